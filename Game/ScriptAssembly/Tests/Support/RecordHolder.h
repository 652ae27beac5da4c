#pragma once
// A behaviour holding one record of every class of the terrain generator's assembly, for the clone tests.
#include "Game/ScriptAssembly/ScriptAssemblyRecords.h"

namespace ScriptAssemblyTests
{
class RecordHolder : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(RecordHolder, QuellinEngine::CodeBehaviour);

public:
    scriptrt::Ref<Game::ScriptAssembly::CurveUtility> theCurveUtility;
    scriptrt::Ref<Game::ScriptAssembly::TerrainCurve> theTerrainCurve;
    scriptrt::Ref<Game::ScriptAssembly::ColoredCurve> theColoredCurve;
    scriptrt::Ref<Game::ScriptAssembly::TerrainArea> theTerrainArea;
    scriptrt::Ref<Game::ScriptAssembly::TileFileName> theTileFileName;
    scriptrt::Ref<Game::ScriptAssembly::WeightedChoice> theWeightedChoice;
    scriptrt::Ref<Game::ScriptAssembly::WeightedChoiceB> theWeightedChoiceB;
    scriptrt::Ref<Game::ScriptAssembly::FoldoutState> theFoldoutState;
    scriptrt::Ref<Game::ScriptAssembly::LayerIndexList> theLayerIndexList;
    scriptrt::Ref<Game::ScriptAssembly::TileCoord> theTileCoord;
    scriptrt::Ref<Game::ScriptAssembly::TerrainFilter> theTerrainFilter;
    scriptrt::Ref<Game::ScriptAssembly::ColorRangeSetList> theColorRangeSetList;
    scriptrt::Ref<Game::ScriptAssembly::GroupEntry> theGroupEntry;
    scriptrt::Ref<Game::ScriptAssembly::DetailMap> theDetailMap;
    scriptrt::Ref<Game::ScriptAssembly::IndexList> theIndexList;
    scriptrt::Ref<Game::ScriptAssembly::DetailPrototypeSettings> theDetailPrototypeSettings;
    scriptrt::Ref<Game::ScriptAssembly::EditableText> theEditableText;
    scriptrt::Ref<Game::ScriptAssembly::GuiColors> theGuiColors;
    scriptrt::Ref<Game::ScriptAssembly::MarkerRecord> theMarkerRecord;
    scriptrt::Ref<Game::ScriptAssembly::EmptyRecord> theEmptyRecord;
    scriptrt::Ref<Game::ScriptAssembly::PlacementBox> thePlacementBox;
    scriptrt::Ref<Game::ScriptAssembly::ColorRangeSet> theColorRangeSet;
    scriptrt::Ref<Game::ScriptAssembly::ImageInput> theImageInput;
    scriptrt::Ref<Game::ScriptAssembly::ColorKeyInput> theColorKeyInput;
    scriptrt::Ref<Game::ScriptAssembly::ColorMapInput> theColorMapInput;
    scriptrt::Ref<Game::ScriptAssembly::LayerFolderSet> theLayerFolderSet;
    scriptrt::Ref<Game::ScriptAssembly::NoiseSettings> theNoiseSettings;
    scriptrt::Ref<Game::ScriptAssembly::NoiseTool> theNoiseTool;
    scriptrt::Ref<Game::ScriptAssembly::PaintEntry> thePaintEntry;
    scriptrt::Ref<Game::ScriptAssembly::PaintTool> thePaintTool;
    scriptrt::Ref<Game::ScriptAssembly::ShapeRecord> theShapeRecord;
    scriptrt::Ref<Game::ScriptAssembly::TileNeighborIndices> theTileNeighborIndices;
    scriptrt::Ref<Game::ScriptAssembly::TerrainMeshData> theTerrainMeshData;
    scriptrt::Ref<Game::ScriptAssembly::SurfaceProbeRecord> theSurfaceProbeRecord;
    scriptrt::Ref<Game::ScriptAssembly::GradientRecord> theGradientRecord;
    scriptrt::Ref<Game::ScriptAssembly::ToggleListRecord> theToggleListRecord;
    scriptrt::Ref<Game::ScriptAssembly::ListRecord> theListRecord;
    scriptrt::Ref<Game::ScriptAssembly::ImageInputHolder> theImageInputHolder;
    scriptrt::Ref<Game::ScriptAssembly::ScaleRecordA> theScaleRecordA;
    scriptrt::Ref<Game::ScriptAssembly::ScaleRecordB> theScaleRecordB;
    scriptrt::Ref<Game::ScriptAssembly::FilterIndexList> theFilterIndexList;
    scriptrt::Ref<Game::ScriptAssembly::GrassOutputEntry> theGrassOutputEntry;
    scriptrt::Ref<Game::ScriptAssembly::GrassOutput> theGrassOutput;
    scriptrt::Ref<Game::ScriptAssembly::SplatSpread> theSplatSpread;
    scriptrt::Ref<Game::ScriptAssembly::SplatOutput> theSplatOutput;
    scriptrt::Ref<Game::ScriptAssembly::TreeEntry> theTreeEntry;
    scriptrt::Ref<Game::ScriptAssembly::TreeOutput> theTreeOutput;
    scriptrt::Ref<Game::ScriptAssembly::ParentGroupSet> theParentGroupSet;
    scriptrt::Ref<Game::ScriptAssembly::PlacedObjectRecord> thePlacedObjectRecord;
    scriptrt::Ref<Game::ScriptAssembly::MeshSource> theMeshSource;
    scriptrt::Ref<Game::ScriptAssembly::ObjectItem> theObjectItem;
    scriptrt::Ref<Game::ScriptAssembly::ObjectOutput> theObjectOutput;
    scriptrt::Ref<Game::ScriptAssembly::GeneratorLayer> theGeneratorLayer;
    scriptrt::Ref<Game::ScriptAssembly::SplatTextureEntry> theSplatTextureEntry;
    scriptrt::Ref<Game::ScriptAssembly::TreePrototypeSettings> theTreePrototypeSettings;
    scriptrt::Ref<Game::ScriptAssembly::FilePathRecord> theFilePathRecord;
    scriptrt::Ref<Game::ScriptAssembly::TerrainTile> theTerrainTile;
    scriptrt::Ref<Game::ScriptAssembly::TerrainTileTemplate> theTerrainTileTemplate;
    scriptrt::Ref<Game::ScriptAssembly::TreeSourceEntry> theTreeSourceEntry;
    scriptrt::Ref<Game::ScriptAssembly::TreeSourceLayer> theTreeSourceLayer;
    scriptrt::Ref<Game::ScriptAssembly::GrassSourceEntry> theGrassSourceEntry;
    scriptrt::Ref<Game::ScriptAssembly::GrassSourceLayer> theGrassSourceLayer;
    scriptrt::Ref<Game::ScriptAssembly::GeneratorSettings> theGeneratorSettings;
    scriptrt::Ref<Game::ScriptAssembly::LayerGroup> theLayerGroup;
    scriptrt::Ref<Game::ScriptAssembly::TerrainMask> theTerrainMask;
    scriptrt::Ref<Game::ScriptAssembly::HeightImageInput> theHeightImageInput;
    scriptrt::Ref<Game::ScriptAssembly::IntPair> theIntPair;
    scriptrt::Ref<Game::ScriptAssembly::ToggleList> theToggleList;
    scriptrt::Ref<Game::ScriptAssembly::ScalePair> theScalePair;
    scriptrt::Ref<Game::ScriptAssembly::ListHolder> theListHolder;
    scriptrt::Ref<Game::ScriptAssembly::ObjectRange> theObjectRange;
    scriptrt::Ref<Game::ScriptAssembly::BlankRecordA> theBlankRecordA;
    scriptrt::Ref<Game::ScriptAssembly::BlankRecordB> theBlankRecordB;
    scriptrt::Ref<Game::ScriptAssembly::BlankRecordC> theBlankRecordC;
    scriptrt::Ref<Game::ScriptAssembly::BlankRecordD> theBlankRecordD;
    scriptrt::Ref<Game::ScriptAssembly::BlankRecordE> theBlankRecordE;
    scriptrt::Ref<Game::ScriptAssembly::GeoPoint> theGeoPoint;
    scriptrt::Ref<Game::ScriptAssembly::GeoArea> theGeoArea;
    scriptrt::Ref<Game::ScriptAssembly::TileSelection> theTileSelection;

    // Every field, a record of its class each (the constructors' defaults).
    void Fill();
};
} // namespace ScriptAssemblyTests
