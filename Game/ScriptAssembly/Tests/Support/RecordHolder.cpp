#include "Game/ScriptAssembly/Tests/Support/RecordHolder.h"

#include "scriptrt/Reflect.h"

SCRIPT_REFLECT(ScriptAssemblyTests::RecordHolder, "ScriptAssemblyTests", SCRIPT_FIELD(theCurveUtility),
               SCRIPT_FIELD(theTerrainCurve), SCRIPT_FIELD(theColoredCurve), SCRIPT_FIELD(theTerrainArea),
               SCRIPT_FIELD(theTileFileName), SCRIPT_FIELD(theWeightedChoice), SCRIPT_FIELD(theWeightedChoiceB),
               SCRIPT_FIELD(theFoldoutState), SCRIPT_FIELD(theLayerIndexList), SCRIPT_FIELD(theTileCoord),
               SCRIPT_FIELD(theTerrainFilter), SCRIPT_FIELD(theColorRangeSetList), SCRIPT_FIELD(theGroupEntry),
               SCRIPT_FIELD(theDetailMap), SCRIPT_FIELD(theIndexList), SCRIPT_FIELD(theDetailPrototypeSettings),
               SCRIPT_FIELD(theEditableText), SCRIPT_FIELD(theGuiColors), SCRIPT_FIELD(theMarkerRecord),
               SCRIPT_FIELD(theEmptyRecord), SCRIPT_FIELD(thePlacementBox), SCRIPT_FIELD(theColorRangeSet),
               SCRIPT_FIELD(theImageInput), SCRIPT_FIELD(theColorKeyInput), SCRIPT_FIELD(theColorMapInput),
               SCRIPT_FIELD(theLayerFolderSet), SCRIPT_FIELD(theNoiseSettings), SCRIPT_FIELD(theNoiseTool),
               SCRIPT_FIELD(thePaintEntry), SCRIPT_FIELD(thePaintTool), SCRIPT_FIELD(theShapeRecord),
               SCRIPT_FIELD(theTileNeighborIndices), SCRIPT_FIELD(theTerrainMeshData),
               SCRIPT_FIELD(theSurfaceProbeRecord), SCRIPT_FIELD(theGradientRecord), SCRIPT_FIELD(theToggleListRecord),
               SCRIPT_FIELD(theListRecord), SCRIPT_FIELD(theImageInputHolder), SCRIPT_FIELD(theScaleRecordA),
               SCRIPT_FIELD(theScaleRecordB), SCRIPT_FIELD(theFilterIndexList), SCRIPT_FIELD(theGrassOutputEntry),
               SCRIPT_FIELD(theGrassOutput), SCRIPT_FIELD(theSplatSpread), SCRIPT_FIELD(theSplatOutput),
               SCRIPT_FIELD(theTreeEntry), SCRIPT_FIELD(theTreeOutput), SCRIPT_FIELD(theParentGroupSet),
               SCRIPT_FIELD(thePlacedObjectRecord), SCRIPT_FIELD(theMeshSource), SCRIPT_FIELD(theObjectItem),
               SCRIPT_FIELD(theObjectOutput), SCRIPT_FIELD(theGeneratorLayer), SCRIPT_FIELD(theSplatTextureEntry),
               SCRIPT_FIELD(theTreePrototypeSettings), SCRIPT_FIELD(theFilePathRecord), SCRIPT_FIELD(theTerrainTile),
               SCRIPT_FIELD(theTerrainTileTemplate), SCRIPT_FIELD(theTreeSourceEntry), SCRIPT_FIELD(theTreeSourceLayer),
               SCRIPT_FIELD(theGrassSourceEntry), SCRIPT_FIELD(theGrassSourceLayer), SCRIPT_FIELD(theGeneratorSettings),
               SCRIPT_FIELD(theLayerGroup), SCRIPT_FIELD(theTerrainMask), SCRIPT_FIELD(theHeightImageInput),
               SCRIPT_FIELD(theIntPair), SCRIPT_FIELD(theToggleList), SCRIPT_FIELD(theScalePair),
               SCRIPT_FIELD(theListHolder), SCRIPT_FIELD(theObjectRange), SCRIPT_FIELD(theBlankRecordA),
               SCRIPT_FIELD(theBlankRecordB), SCRIPT_FIELD(theBlankRecordC), SCRIPT_FIELD(theBlankRecordD),
               SCRIPT_FIELD(theBlankRecordE), SCRIPT_FIELD(theGeoPoint), SCRIPT_FIELD(theGeoArea),
               SCRIPT_FIELD(theTileSelection));

namespace ScriptAssemblyTests
{
using namespace Game::ScriptAssembly;

void RecordHolder::Fill()
{
    theCurveUtility = CurveUtility::New();
    theTerrainCurve = TerrainCurve::New();
    theColoredCurve = ColoredCurve::New();
    theTerrainArea = TerrainArea::New();
    theTileFileName = TileFileName::New();
    theWeightedChoice = WeightedChoice::New();
    theWeightedChoiceB = WeightedChoiceB::New();
    theFoldoutState = FoldoutState::New();
    theLayerIndexList = LayerIndexList::New();
    theTileCoord = TileCoord::New();
    theTerrainFilter = TerrainFilter::New();
    theColorRangeSetList = ColorRangeSetList::New();
    theGroupEntry = GroupEntry::New();
    theDetailMap = DetailMap::New();
    theIndexList = IndexList::New();
    theDetailPrototypeSettings = DetailPrototypeSettings::New();
    theEditableText = EditableText::New();
    theGuiColors = GuiColors::New();
    theMarkerRecord = MarkerRecord::New(Rect(1, 2, 3, 4), 5.0f, 6.0f, nullptr);
    theEmptyRecord = EmptyRecord::New();
    thePlacementBox = PlacementBox::New();
    theColorRangeSet = ColorRangeSet::New(1, true);
    theImageInput = ImageInput::New();
    theColorKeyInput = ColorKeyInput::New();
    theColorMapInput = ColorMapInput::New();
    theLayerFolderSet = LayerFolderSet::New();
    theNoiseSettings = NoiseSettings::New();
    theNoiseTool = NoiseTool::New();
    thePaintEntry = PaintEntry::New();
    thePaintTool = PaintTool::New();
    theShapeRecord = ShapeRecord::New();
    theTileNeighborIndices = TileNeighborIndices::New();
    theTerrainMeshData = TerrainMeshData::New();
    theSurfaceProbeRecord = SurfaceProbeRecord::New();
    theGradientRecord = GradientRecord::New();
    theToggleListRecord = ToggleListRecord::New();
    theListRecord = ListRecord::New();
    theImageInputHolder = ImageInputHolder::New();
    theScaleRecordA = ScaleRecordA::New();
    theScaleRecordB = ScaleRecordB::New();
    theFilterIndexList = FilterIndexList::New();
    theGrassOutputEntry = GrassOutputEntry::New();
    theGrassOutput = GrassOutput::New();
    theSplatSpread = SplatSpread::New(2);
    theSplatOutput = SplatOutput::New();
    theTreeEntry = TreeEntry::New();
    theTreeOutput = TreeOutput::New();
    theParentGroupSet = ParentGroupSet::New();
    thePlacedObjectRecord = PlacedObjectRecord::New(nullptr, Vector3(1, 2, 3));
    theMeshSource = MeshSource::New();
    theObjectItem = ObjectItem::New();
    theObjectOutput = ObjectOutput::New();
    theGeneratorLayer = GeneratorLayer::New();
    theSplatTextureEntry = SplatTextureEntry::New();
    theTreePrototypeSettings = TreePrototypeSettings::New();
    theFilePathRecord = FilePathRecord::New();
    theTerrainTile = TerrainTile::New();
    theTerrainTileTemplate = TerrainTileTemplate::New();
    theTreeSourceEntry = TreeSourceEntry::New();
    theTreeSourceLayer = TreeSourceLayer::New();
    theGrassSourceEntry = GrassSourceEntry::New();
    theGrassSourceLayer = GrassSourceLayer::New();
    theGeneratorSettings = GeneratorSettings::New();
    theLayerGroup = LayerGroup::New(2, 1);
    theTerrainMask = TerrainMask::New();
    theHeightImageInput = HeightImageInput::New();
    theIntPair = IntPair::New(3, 4);
    theToggleList = ToggleList::New();
    theScalePair = ScalePair::New();
    theListHolder = ListHolder::New();
    theObjectRange = ObjectRange::New(nullptr, 1.0f, 2.0f);
    theBlankRecordA = BlankRecordA::New();
    theBlankRecordB = BlankRecordB::New();
    theBlankRecordC = BlankRecordC::New();
    theBlankRecordD = BlankRecordD::New();
    theBlankRecordE = BlankRecordE::New();
    theGeoPoint = GeoPoint::New();
    theGeoArea = GeoArea::New();
    theTileSelection = TileSelection::New();
}
} // namespace ScriptAssemblyTests
