#pragma once
// TerrainGenerator: the behaviour that carries the whole terrain generator: layer groups and their
// layers, the filter and mask pools that layers reference by position, the terrain tiles that runs
// write into, the output switches, the run state and the tools. The engine never calls it by
// itself (no engine messages); the terrain streamer and an editor front end call its operations.
//
// Editing keeps every index list pointing at the right pool entry: a removal exchanges the entry
// with the last one, drops the last and re-points the one reference to the old last position.
//
//     Ref<TerrainGenerator> g = object->AddComponent<TerrainGenerator>();
//     g->AddLayerGroup(false);
//     g->InsertLayer(g->layerGroups->get_Item(0), 0, 2, 0, 0, true, true, false);  // a splat layer
//     g->CheckLayers(Text(GeneratorRequests::kCount), 0, false);                  // logs bad indices
#include <vector>

#include "Game/ScriptAssembly/ScriptAssemblyTypes.h"
#include "ScriptAPI/RaycastHit.h"
#include "ScriptAPI/SplatPrototype.h"

namespace Game::ScriptAssembly
{
class TerrainGenerator;

// The throw-away behaviour that deep copies pass through the engine's cloning: one slot per
// copyable class.
class CopyHolder : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(CopyHolder, QuellinEngine::CodeBehaviour);

public:
    Ref<TerrainTile> tileSlot;
    Ref<IntPair> spareSlotA;
    Ref<LayerGroup> groupSlot;
    Ref<GeneratorLayer> layerSlot;
    Ref<TerrainFilter> filterSlot;
    Ref<TerrainMask> maskSlot;
    Ref<ColorRangeSet> rangesSlot;
    Ref<ColoredCurve> rangeSlot;
    Ref<TreeEntry> treeEntrySlot;
    Ref<ObjectItem> objectItemSlot;
    Ref<ColorKeyInput> colorKeySlot;
    Ref<TerrainCurve> curveSlot;
    Ref<ScalePair> spareSlotB;
};

// A separate home for exported layers: filter, mask and group lists laid out like the generator's,
// indices inside it naming its own lists.
class LayerPackage : public System::Object
{
    SCRIPT_CLASS(LayerPackage, System::Object);

public:
    Ref<List<Ref<TerrainFilter>>> filters;
    Ref<List<Ref<TerrainMask>>> masks;
    Ref<List<Ref<LayerGroup>>> layerGroups;

    void ctor();
};

// The vertices of one tile converted to a mesh, kept so that the normals of a vertex on a tile
// edge can take their ring from the neighbouring tile's mesh.
class TileMeshRecord : public System::Object
{
    SCRIPT_CLASS(TileMeshRecord, System::Object);

public:
    Ref<Array<Vector3>> vertices;
};

class TerrainGenerator : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(TerrainGenerator, QuellinEngine::CodeBehaviour);

public:
    int32_t colorMapResolution = 2048;
    Text captionText;
    int32_t layerMarkTotal = 0;
    Text messageText;
    int32_t editorSelection = -1;
    Ref<Array<Text>> choiceLabelsA;
    Ref<Array<Text>> choiceLabelsB;
    Ref<Array<Text>> choiceLabelsC;
    Ref<Array<Text>> choiceLabelsD;
    Ref<Array<Text>> choiceLabelsE;
    int32_t runCounter = 0;
    Ref<List<Ref<TerrainMask>>> masks;
    Ref<List<Ref<TerrainFilter>>> filters;
    Ref<List<Ref<System::Object>>> hostListA;
    Ref<TerrainGenerator> maskResourceOwner;
    Ref<List<Ref<LayerGroup>>> layerGroups;
    Ref<LayerGroup> activeGroup;
    Ref<List<int32_t>> pendingGroups;
    Ref<List<Vector3>> hostListB;
    bool multiGroupRun = false;
    Ref<List<Ref<System::Object>>> hostListC;
    bool countLayerKinds = true;
    bool hostFlagA = true;
    bool sampleOccupied = false;
    int32_t heightLayerCount = 0;
    int32_t colorLayerCount = 0;
    int32_t splatLayerCount = 0;
    int32_t treeLayerCount = 0;
    int32_t grassLayerCount = 0;
    int32_t objectLayerCount = 0;
    Ref<GeneratorLayer> currentLayer;
    Ref<TerrainFilter> profileFilter;
    Ref<TerrainMask> currentMask;
    Text terrainCountText;
    Ref<TerrainTile> splatReferenceTile;
    Ref<List<Ref<TerrainTile>>> terrainTiles;
    Text hostTextA;
    Text hostTextB;
    bool hostFlagB = true;
    Ref<QuellinEngine::Component> terrainRoot;
    bool activateAllTiles = true;
    bool expandAllTiles = true;
    Ref<FoldoutState> foldoutA;
    Ref<FoldoutState> foldoutB;
    int32_t missingTileCount = 1;
    Vector2 gridShortfall = Vector2(0, 0);
    int32_t gridColumnSetting = 1;
    float gridTilesX = 0.0f;
    float gridTilesZ = 0.0f;
    bool hostFlagC = true;
    Ref<Transform> tileParent;
    Text tileNamePrefix;
    Text hostTextC;
    float snapSize = 10.0f;
    Ref<QuellinEngine::Component> meshRoot;
    Ref<List<Ref<MeshSource>>> meshSources;
    int32_t layerFilter = 0;
    bool includeAllMeshSources = true;
    bool hostFlagD = true;
    bool expandAllMeshSources = true;
    float meshHeightRange = 0.0f;
    Ref<TerrainArea> meshArea;
    Text hostTextD;
    Ref<SurfaceProbeRecord> surfaceProbe;
    // Selection results of the mark searches; ClearSelections clears the twelve flags.
    bool choiceSelected = false;
    bool treeEntrySelected = false;
    bool objectItemSelected = false;
    bool folderASelected = false;
    bool folderBSelected = false;
    bool layerASelected = false;
    bool layerBSelected = false;
    bool filterASelected = false;
    bool filterBSelected = false;
    bool maskASelected = false;
    bool maskBSelected = false;
    bool rangeSelected = false;
    Ref<WeightedChoice> markedChoice;
    int32_t markedChoiceEntry = -1;
    Ref<TreeOutput> markedTreeEntry;
    int32_t markedTreeEntryIndex = -1;
    Ref<ObjectOutput> markedObjectItem;
    int32_t markedObjectItemIndex = -1;
    int32_t markedFolderAGroup = -1;
    int32_t markedFolderA = -1;
    int32_t markedFolderBGroup = -1;
    int32_t markedFolderB = -1;
    int32_t markedLayerAGroup = -1;
    int32_t markedLayerA = -1;
    int32_t markedLayerBGroup = -1;
    int32_t markedLayerB = -1;
    bool maskSelectionActive = false;
    Ref<TerrainTile> currentTile;
    Ref<MeshSource> currentMeshSource;
    float tileSize = 2048.0f;
    int32_t hostValueA = 1;
    float rad2Deg = 57.29578f;
    Ref<Array<Ref<DetailMap>>> detailLayerBuffers;
    Ref<QuellinEngine::SplatPrototype> defaultSplatPrototype;
    int32_t channelIndex = 0;
    int32_t imageLoopIndex = 0;
    int32_t checkGroupIndex = 0;
    int32_t checkLayerIndex = 0;
    int32_t checkEntryIndex = 0;
    int32_t checkFilterPosition = 0;
    int32_t checkMaskPosition = 0;
    int32_t checkInOutputEntry = 0;
    float sampleRandom = 0.0f;
    float lastRandom = 0.0f;
    Color drawColor = Color(0, 0, 0, 0);
    bool generateHeights = true;
    bool keepHeights = false;
    bool generateColorMap = true;
    bool generateSplatMap = true;
    bool generateTrees = true;
    bool generateGrass = true;
    bool generateObjects = true;
    bool areaInWorld = false;
    bool objectsLinked = false;
    bool previewEnabled = false;
    Text hostTextE;
    Ref<Texture2D> previewTexture;
    Ref<Array<uint8_t>> rawHeightBytes;
    Text progressTemplate;
    Text progressText;
    bool treeTintEnabled = true;
    Color treeTint = Color(1, 1, 1, 1);
    bool separateChannelCurves = false;
    Ref<AnimationCurve> treeCurve;
    Ref<AnimationCurve> treeCurveRed;
    Ref<AnimationCurve> treeCurveGreen;
    Ref<AnimationCurve> treeCurveBlue;
    int32_t seed = 10;
    bool generating = false;
    bool runFinished = false;
    int32_t rowLimit = 10;
    bool runStopped = false;
    float rowStartTime = 0.0f;
    float runElapsed = 0.0f;
    float runStartTime = 0.0f;
    bool hostFlagE = true;
    bool areaSpansTiles = false;
    int32_t hostValueB = 1;
    float hostValueC = 0.2f;
    bool stepRunning = false;
    bool previewDone = false;
    Ref<scriptrt::Array2<float>> heightBuffer;
    Ref<List<QuellinEngine::TreeInstance>> treeInstances;
    int32_t currentDetailResolution = 0;
    Color sampledColor = Color(0, 0, 0, 0);
    int32_t hostValueD = 3;
    bool readTileColorMaps = false;
    bool instanceFlag = false;
    float lastFrameTime = 0.0f;
    int32_t hostValueE = 3;
    float measuredFrameRate = 0.0f;
    int32_t framesPerSecond = 60;
    bool heightsOnly = false;
    int32_t hostValueF = -1;
    Color treeColor = Color(0, 0, 0, 0);
    float gridX = 0.0f;
    float gridZ = 0.0f;
    bool hostFlagF = true;
    bool hostFlagG = true;
    Ref<List<Ref<PlacementBox>>> sharedBoxes;
    Ref<PlacementBox> candidateBox;
    int32_t heightX = 0;
    int32_t heightZ = 0;
    int32_t heightXUnclamped = 0;
    int32_t heightZUnclamped = 0;
    int32_t grassX = 0;
    int32_t grassZ = 0;
    int32_t mapX = 0;
    int32_t mapZ = 0;
    bool sampleNormals = false;
    bool placeMarked = true;
    Vector3 placePosition = Vector3(0, 0, 0);
    Vector3 placeScale = Vector3(0, 0, 0);
    float sampleHeight = 0.0f;
    float groundHeight = 0.0f;
    float sampleSteepness = 0.0f;
    Vector3 sampleNormal = Vector3(0, 0, 0);
    float localX = 0.0f;
    float localZ = 0.0f;
    float unrotatedX = 0.0f;
    float unrotatedZ = 0.0f;
    Ref<System::Random> random;
    bool hostFlagH = true;
    float hostValueG = 10000.0f;
    bool hostFlagI = true;
    bool hostFlagJ = true;
    float hostValueH = 20.0f;
    Ref<AnimationCurve> hostCurve;
    float hostValueI = 1.0f;
    bool hostFlagK = true;
    bool hostFlagL = true;
    float hostValueJ = 1.0f;
    int32_t smoothIterations = 1;
    bool smoothUseCurves = false;
    float smoothStrength = 1.0f;
    bool applyHeightCurve = false;
    Ref<Array<Text>> tileNames;
    int32_t tileNameChoice = 0;
    Ref<TerrainCurve> smoothHeightCurve;
    Ref<TerrainCurve> smoothSteepnessCurve;
    bool hostFlagM = true;
    bool referenceRectEnabled = true;
    bool hostFlagN = true;
    Rect referenceRect = Rect(0, 0, 0, 0);
    Ref<Terrain> referenceTerrain;
    bool hostFlagO = true;
    Vector2 hostPair = Vector2(0, 0);
    bool hostFlagP = true;
    float hostValueK = 10.0f;
    Ref<ColorMapInput> colorMapInput;
    Ref<PaintTool> paintTool;
    Ref<NoiseTool> noiseTool;
    bool hostFlagQ = true;
    float hostValueL = 15.0f;
    bool hostFlagR = true;
    bool hostFlagS = true;
    Ref<GameObject> wireSource;
    Ref<Texture2D> wireTexture;
    Ref<Transform> wireOrigin;
    int32_t wireWidth = 128;
    int32_t wireHeight = 128;
    float wireScale = 1.0f;
    bool wireStoreScale = true;
    bool wireShade = false;
    Color wireColor = Color(1, 1, 1, 1);
    Color wireBackground = Color(0, 0, 0, 1);
    int32_t objectsThisStep = 0;
    bool stepTimedOut = false;
    float hostValueM = 0.2f;
    bool hostFlagT = true;
    int32_t gridWidth = 1000;
    int32_t gridDepth = 1000;
    Ref<TerrainGenerator> previewViewer;
    Ref<QuellinEngine::Component> treeSource;
    Ref<QuellinEngine::Component> grassSource;
    Ref<GeneratorSettings> settings;
    QuellinEngine::RaycastHit probeHit;
    int32_t hitLayerBit = 0;
    float sampleValue = 0.0f;
    float filterStrength = 0.0f;
    float filterValue = 0.0f;
    float filterCarry = 0.0f;
    float filterHold = 0.0f;
    float maskValue = 0.0f;
    int32_t heightTopByte = 0;
    int32_t heightHighByte = 0;
    int32_t heightLowByte = 0;
    Ref<List<Ref<FilePathRecord>>> heightImages;
    float dataVersion = 0.0f;
    Ref<GameObject> linkedSceneObject;
    Ref<QuellinEngine::Component> linkedSceneComponent;
    Ref<List<Ref<PlacedObjectRecord>>> placedRecords;
    Ref<List<Ref<GameObject>>> hiddenObjects;
    float imagePixelX = 0.0f;
    float imagePixelY = 0.0f;
    // The meshes and vertex records of the last tile conversion, in the order of the active tiles.
    Ref<List<Ref<QuellinEngine::Mesh>>> tileMeshes;
    Ref<List<Ref<TileMeshRecord>>> tileMeshRecords;

    // Texts the operations write or look for.
    static constexpr const char* kDefaultCaption = "Entry";
    static constexpr const char* kCopyCaption = "Copy";
    static constexpr const char* kCopyCurveCaption = "Copied curve";
    static constexpr const char* kFolderCopySuffix = " (copy)";
    static constexpr const char* kPlacedObjectName = "Placed objects";
    static constexpr const char* kAllTilesText = "All tiles";
    static constexpr const char* kLinkedObjectName = "Terrain generator link";
    static constexpr const char* kLinkedComponentType = "TerrainGeneratorLink";
    static constexpr const char* kAlphamapTexturesProperty = "alphamapTextures";
    // Grid terrain names: prefix, "_x", column, "_z", row.
    static constexpr const char* kColumnSeparator = "_x";
    static constexpr const char* kRowSeparator = "_z";
    // Everything but the digits is stripped from a scene terrain's name before it is read as a number.
    static constexpr const char* kTerrainNumberPattern = "[^0-9]";
    // The linked shading component: the field holding its texture set, and the set's three arrays.
    static constexpr const char* kLinkedTextureSetField = "textureSet";
    static constexpr const char* kLinkedMainTexturesField = "mainTextures";
    static constexpr const char* kLinkedSecondTexturesField = "secondTextures";
    static constexpr const char* kLinkedThirdTexturesField = "thirdTextures";
    // The linked component's field holding the tile's own colour-map texture.
    static constexpr const char* kLinkedColorMapField = "colorMap";
    // The tree and grass source components of other scripts and the fields read from them: the
    // component's `tiles` array holds one record a tile index; a tree tile's `trees` array holds
    // items with `position` (normalised x and z), `width`, `height`, `color`, `lightmapColor` and
    // `slot`; a grass tile holds its `resolution` and `layers`, one int array of densities a
    // detail prototype.
    static constexpr const char* kTreeSourceType = "TerrainTreeSource";
    static constexpr const char* kGrassSourceType = "TerrainGrassSource";
    static constexpr const char* kSourceTilesField = "tiles";
    static constexpr const char* kTreeSourceItemsField = "trees";
    static constexpr const char* kGrassSourceLayersField = "layers";
    static constexpr const char* kTileMeshParentName = "Terrain tile meshes";
    static constexpr const char* kMeshErrorNoTerrain = "A tile has no terrain";
    static constexpr const char* kMeshErrorNoTerrainData = "A tile's terrain has no terrain data";
    static constexpr const char* kMeshErrorResolution = "Meshes are made only for heightmap resolutions up to 129";
    static constexpr const char* kMeshErrorNoActiveTile = "No tile is active";
    static constexpr const char* kMeshStatusBefore = "Converted ";
    static constexpr const char* kMeshStatusAfter = " tiles to meshes";

    void ctor();

    // ---- Layer groups, folders and layers ----
    void AddLayerGroup(bool recompute);
    void RemoveLayerGroup(int32_t index);
    void SwapLayerGroups(int32_t a, int32_t b);
    // Re-points the first object item naming the group count (the moved group's old number).
    void RepointGroupReference(int32_t newNumber);
    void UpdateGroupDepth(int32_t group, int32_t target, int32_t depth);
    bool RenameReferences(Ref<LayerGroup> group, Ref<LayerGroup> owner, Ref<GeneratorLayer> layer, Text oldText,
                          Text newText);
    void SetGroupOutputKind(Ref<LayerGroup> group, int32_t kind, bool exclusive);
    void DeleteFolderWithLayers(Ref<LayerGroup> group, int32_t folder);
    // Keeps the last folder (and then its layers); recounts in every case.
    void DeleteFolder(Ref<LayerGroup> group, int32_t folder);
    void SwapFolders(Ref<LayerGroup> group, int32_t a, int32_t b);
    void MoveLayerToFolder(int32_t position, int32_t fromFolder, int32_t toFolder, Ref<LayerGroup> group);
    int32_t FolderLayerPosition(int32_t offset, int32_t folder, Ref<LayerGroup> group);
    int32_t FindFolderOfLayer(Ref<LayerGroup> group, int32_t layerIndex);
    void SelectionSortFolder(Ref<LayerGroup> group, int32_t folder);
    void GnomeSortFolder(Ref<LayerGroup> group, int32_t folder);
    void SortAllFolders(Ref<LayerGroup> group);
    void InsertLayer(Ref<LayerGroup> group, int32_t index, int32_t kind, int32_t folder, int32_t position,
                     bool addFilter, bool recount, bool markHeightFilter);
    void RemoveLayer(Ref<LayerGroup> group, int32_t index, int32_t folder, int32_t position, bool updateFolders,
                     bool release, bool recount);
    void RemoveAllLayers(Ref<LayerGroup> group);
    void ReleaseLayerGroups(Ref<LayerGroup> group, int32_t index);
    void SwapLayers(Ref<LayerGroup> groupA, int32_t a, Ref<LayerGroup> groupB, int32_t b, bool highlight);
    void CountLayerKinds();
    void ResetLayerMarks();
    int32_t LayerItemCount(Ref<GeneratorLayer> layer);
    void ResetGenerator();
    void ClearSelections();
    void SelectOutput(int32_t kind);
    void ClearOutputFlags();
    void ResetTreeItemCounters();

    // ---- Filter, mask and output-entry lists ----
    void AddFilter(int32_t position, Ref<FilterIndexList> holder);
    void RemoveFilterRef(int32_t position, Ref<FilterIndexList> holder);
    void RemoveAllFilterRefs(Ref<FilterIndexList> holder);
    void RemoveFilterIndex(Ref<FilterIndexList> holder, int32_t position);
    void RemoveFilter(int32_t index);
    void SwapFilters(int32_t a, int32_t b, bool highlight);
    void SwapFilterRefs(Ref<FilterIndexList> holderA, int32_t a, Ref<FilterIndexList> holderB, int32_t b);
    void AddMask(int32_t position, Ref<LayerIndexList> holder);
    void RemoveMaskRef(int32_t position, Ref<LayerIndexList> holder);
    void RemoveAllMaskRefs(Ref<TerrainFilter> filter);
    void RemoveMaskIndex(Ref<LayerIndexList> holder, int32_t position);
    void RemoveMask(int32_t index);
    void SwapMasks(int32_t a, int32_t b, bool highlight);
    void SwapMaskRefs(Ref<LayerIndexList> holderA, int32_t a, Ref<LayerIndexList> holderB, int32_t b);
    void InsertCurve(Ref<List<Ref<TerrainCurve>>> list, int32_t index, bool copyPrevious);
    void RemoveCurve(Ref<List<Ref<TerrainCurve>>> list, int32_t index);
    void SwapCurves(Ref<List<Ref<TerrainCurve>>> list, int32_t a, int32_t b);
    void InsertShapeRecord(Ref<List<Ref<ShapeRecord>>> list, int32_t index);
    void RemoveShapeRecord(Ref<List<Ref<ShapeRecord>>> list, int32_t index);
    void InsertObjectItem(Ref<ObjectOutput> output, int32_t index);
    void RemoveObjectItem(Ref<ObjectOutput> output, int32_t index);
    void RemoveAllObjectItems(Ref<ObjectOutput> output);
    void SwapObjectItems(Ref<ObjectOutput> outputA, int32_t a, Ref<ObjectOutput> outputB, int32_t b);
    void SwapTreeItems(Ref<TreeOutput> outputA, int32_t a, Ref<TreeOutput> outputB, int32_t b);
    void SwapColorRanges(Ref<ColorRangeSet> setA, int32_t a, Ref<ColorRangeSet> setB, int32_t b);
    void SetFilterRefsFlagA(Ref<FilterIndexList> holder, bool toggle);
    void SetFilterRefsFlagB(Ref<FilterIndexList> holder, bool toggle);
    void SetMaskRefsFlagA(Ref<LayerIndexList> holder, bool toggle);
    void SetMaskRefsFlagB(Ref<LayerIndexList> holder, bool toggle);
    void SetAllTilesActive(bool toggle);
    void SetAllTilesExpanded(bool toggle);
    void SetAllMeshSourcesIncluded(bool toggle);
    void SetAllMeshSourcesExpanded(bool toggle);
    void SetAllTreeWeightsFlag(Ref<TreeOutput> output, bool toggle);
    void SetAllTreeItemsFlag(Ref<TreeOutput> output, bool toggle);
    void SetAllObjectWeightsFlag(Ref<ObjectOutput> output, bool toggle);
    void SetAllObjectItemsFlag(Ref<ObjectOutput> output, bool toggle);
    void SetAllRangeWeightsFlag(Ref<ColorRangeSet> set, bool toggle);
    void SetAllSplatTexturesFlag(Ref<TerrainTile> tile, bool toggle);
    void SetAllSettingsSplatTexturesFlag(Ref<TerrainTile> tile, bool toggle);
    void SetAllTreePrototypesFlag(Ref<TerrainTile> tile, bool toggle);
    void SetAllDetailPrototypesFlag(Ref<TerrainTile> tile, bool toggle);

    // ---- Terrain tiles, clearing outputs and scene references ----
    void SetTileCount(int32_t wanted);
    void InsertTile(int32_t index);
    // Refuses to remove the only tile: tile 0 is read by the grid operations and the starts.
    void RemoveTile(int32_t index);
    void ResetTileSize(Ref<TerrainTile> tile);
    void ResetTiles();
    void RemoveExtraTiles(bool destroy);
    void DestroyTileTerrain(Ref<TerrainTile> tile);
    bool ReleaseDuplicateTerrain(Ref<TerrainTile> tile);
    void UpdateTerrainCountText();
    void PlaceOverTile(int32_t index);
    void FitAreaToTiles(Ref<TerrainArea> area);
    void ClampAreaToBounds(Ref<TerrainArea> area);
    void ClearHeights(Ref<TerrainTile> tile, bool all);
    void ClearSplatMap(Ref<TerrainTile> tile);
    void ClearAllSplatMaps();
    void ClearTrees(Ref<TerrainTile> tile, bool all);
    void ClearGrass(Ref<TerrainTile> tile, bool all);
    void ClearAllOutputs();
    void FillTexture(Ref<Texture2D> texture, bool apply, Color color);
    void FillTextureBlock(Ref<Texture2D> texture, Color color);
    bool RemoveHeightImage(int32_t index);
    int32_t FindHeightImage(Text path);
    void PurgeUnusedHeightImages();
    bool ScanHeightImageReferences(int32_t a, bool count, bool remap, bool mark);
    void UnlinkHeightImage(int32_t a);
    void ParseTileFileName(Ref<TileFileName> name);
    void StoreReferenceNames();
    void ResolveReferencesByName();

    // ---- Layer check passes ----
    void CheckLayers(Text request, int32_t findIndex, bool includeInactive);
    void RemoveUnselectedEntries(Ref<ColorRangeSet> choice);
    void RemoveDisabledCurves(Ref<List<Ref<TerrainCurve>>> curves);
    void ClearPlacedObjects(Ref<ObjectItem> item);

    // ---- Lookups and bookkeeping ----
    void ClearGroupUseMarks();
    void ClearFilterReachMarks();
    void ClearMaskReachMarks();
    // Group 0 is never reported.
    void ReportUnusedGroups(bool remove);
    void ReportUnusedFilters(bool remove);
    void ReportUnusedMasks(bool remove);
    int32_t IsFilterUsed(int32_t index);
    int32_t IsMaskUsed(int32_t index);
    void ReplaceNewFilterIndex(int32_t newIndex);
    void ReplaceNewMaskIndex(int32_t newIndex);
    void RemoveIndexFromSplatFilters(Ref<FilterIndexList> holder, int32_t index);
    void ClearSplatFilterFlags(Ref<FilterIndexList> holder);
    int32_t FirstFilterWithMarkA();
    int32_t FirstFilterWithMarkB();
    int32_t FirstMaskWithMarkA();
    int32_t FirstMaskWithMarkB();
    void FindLayerWithMarkA();
    void FindLayerWithMarkB();
    void FindFolderWithMarkA();
    void FindFolderWithMarkB();
    void FindObjectItemWithMarkA();
    Ref<ObjectItem> GetObjectItemWithMarkB();
    void FindTreeEntryWithMarkA();
    Ref<TreeEntry> GetTreeEntryWithMarkB();
    void FindChoiceWithMarkA();
    Ref<ColoredCurve> GetChoiceWithMarkB();
    void ClearLayerMarks(Ref<GeneratorLayer> layer);
    void ClearReferredGroupMarks(Ref<ObjectItem> item);
    void CopyReferredGroups(Ref<GeneratorLayer> layer, int32_t mode);
    void ShareEntryFilters(Ref<TreeOutput> output, int32_t sourceIndex, bool all);
    void ShareEntryChoice(Ref<TreeOutput> output, int32_t sourceIndex, bool all);
    void UnloadSourceTextures();
    int32_t ImportObjectItemsFromChildren(Ref<ObjectOutput> output);

    // ---- Deep copies and layer packages ----
    Ref<TerrainTile> CopyTile(Ref<TerrainTile> tile);
    Ref<LayerGroup> CopyLayerGroup(Ref<LayerGroup> group, Ref<System::Object> copyFilters);
    Ref<LayerGroup> CopyFolderAsGroup(Ref<LayerGroup> group, int32_t folderIndex, bool copyFilters);
    Ref<GeneratorLayer> CopyLayer(Ref<GeneratorLayer> layer, bool copyFilters, bool copyChildGroups);
    Ref<TerrainFilter> CopyFilter(Ref<TerrainFilter> filter, bool copyMasks);
    Ref<TerrainMask> CopyMask(Ref<TerrainMask> mask);
    Ref<ColorRangeSet> CopyColorRanges(Ref<ColorRangeSet> ranges);
    Ref<ColoredCurve> CopyColorRange(Ref<ColoredCurve> range);
    Ref<TreeEntry> CopyTreeOutputEntry(Ref<TreeEntry> entry);
    Ref<ObjectItem> CopyObjectItem(Ref<ObjectItem> item);
    Ref<TerrainCurve> CopyCurve(Ref<TerrainCurve> curve);
    Ref<IntPair> CopySpareValueA(Ref<IntPair> value);
    Ref<ScalePair> CopySpareValueB(Ref<ScalePair> value);
    Ref<ColorKeyInput> CopyColorKey(Ref<ColorKeyInput> value);
    Ref<FilterIndexList> CopyFilterSelection(Ref<FilterIndexList> selection);
    void CopyFolderToGroup(Ref<LayerGroup> source, int32_t sourceFolder, Ref<LayerGroup> target, int32_t targetFolder);
    void ExportLayer(int32_t group, int32_t layer, int32_t packageGroup, int32_t packageLayer,
                     Ref<LayerPackage> package);
    void ImportLayer(int32_t group, int32_t layer, int32_t packageGroup, int32_t packageLayer,
                     Ref<LayerPackage> package);

    // ---- Float colour codec, point rotation, rank ----
    static Color FloatToColor(float x);
    static float ColorToFloat(Color c);
    static float ReadFloatFromTexture(Ref<Texture2D> texture);
    static Vector2 RotatePoint(Vector2 point, Vector2 pivot, float angleDegrees);
    static int32_t CountSmallerValues(Ref<List<int32_t>> list, int32_t index);

    // ---- Tile lookups, grid bookkeeping and area grids ----
    int32_t FindTileAt(float x, float z);
    // Answers 0 for a missing cell (and resets the preview viewer's grid once per step).
    int32_t FindTileByGrid(int32_t column, int32_t row);
    int32_t FindTileByTerrainName(Ref<QuellinEngine::Object> object);
    void UpdateGridShortfall();
    void SetGridColumnSetting();
    void ResetTileGrids(Ref<TerrainGenerator> other);
    void AssignTileNeighbourIndices();
    void BuildTileNameList();
    static Ref<TileCoord> IndexToTileCoord(int32_t index, Ref<TileCoord> size);
    static int32_t TileCoordToIndex(Ref<TileCoord> coord, Ref<TileCoord> size);
    void FindLinkedComponent();
    int32_t FindTileIndex(int32_t x, int32_t y);
    void ChooseAreaOutput(Ref<TerrainTile> tile, Ref<TerrainArea> area);
    void UseSnapAsTileSize(Ref<TerrainArea> area);
    void SetupAreaGrid(Ref<TerrainTile> tile, Ref<TerrainArea> area);
    void SetupGroupAreas(Ref<TerrainTile> tile);
    void SetAreaGridToSnap(Ref<TerrainArea> area);
    void ResetTileArea(Ref<TerrainTile> tile);
    void ResolutionsToChoices(Ref<TerrainTile> tile);
    void ChoicesToResolutions(Ref<TerrainTile> tile);
    static int32_t SizeToChoice(int32_t size);
    static int32_t ChoiceToSize(int32_t choice);
    Rect GetTileSizeRect(int32_t index);
    Rect GetGridSizeRect();
    void FetchTerrainArray(Ref<TerrainTile> tile);
    void FetchAllTerrainArrays();
    void UpdateTileRects();
    void CollectChildEntries(Ref<ObjectItem> item);
    void AttachChildEntries(Ref<ObjectItem> item, float eulerX, float eulerY, float eulerZ);

    // ---- Tile grid ----
    // Counts below 1 count as 1, so the list always keeps its first record and a terrain for it.
    void CreateTerrainGrid(Ref<TerrainTile> layoutTile, float columns, float rows);
    void CreateTerrains(Ref<TerrainTile> tileTemplate, int32_t count, int32_t firstNumber);
    void AdoptSceneTerrains();
    void StoreGridWidth(bool second);
    void CopyAreaToAllTiles(Ref<TerrainTile> source);
    void RandomizeLayerOffsets(int32_t kind, int32_t seed, float min, float max);

    // ---- Tile refresh and apply ----
    void RefreshTileFromTerrain(Ref<TerrainTile> tile, Text request);
    void RefreshAllTiles(Text request);
    void ApplyTileToTerrain(Ref<TerrainTile> tile, Text request);
    void ApplyToAllTiles(Ref<TerrainTile> source, Text request);

    // ---- Terrain settings of the tiles ----
    void GatherTerrainSettings(Ref<TerrainTile> source);
    void CopyTerrainSettings(Ref<TerrainTile> target, Ref<TerrainTile> source);
    void SetPixelError(Ref<TerrainTile> tile, bool all);
    void SetMaximumLod(Ref<TerrainTile> tile, bool all);
    void SetBasemapDistance(Ref<TerrainTile> tile, bool all);
    void SetDetailDistance(Ref<TerrainTile> tile, bool all);
    void SetDetailDensity(Ref<TerrainTile> tile, bool all);
    void SetTreeDistance(Ref<TerrainTile> tile, bool all);
    void SetBillboardDistance(Ref<TerrainTile> tile, bool all);
    void SetCrossFadeLength(Ref<TerrainTile> tile, bool all);
    void SetFullLodCount(Ref<TerrainTile> tile, bool all);
    void SetCastShadows(Ref<TerrainTile> tile, bool all);
    void SetDrawTreesAndDetails(Ref<TerrainTile> tile, bool all, bool on);
    void SetMaterialTemplate(Ref<TerrainTile> tile, bool all);
    void SetWavingGrassSpeed(Ref<TerrainTile> tile, bool all);
    void SetWavingGrassAmount(Ref<TerrainTile> tile, bool all);
    void SetWavingGrassStrength(Ref<TerrainTile> tile, bool all);
    void SetWavingGrassTint(Ref<TerrainTile> tile, bool all);

    // ---- Prototype synchronisation ----
    void ApplyGeneratorSplats(Ref<TerrainTile> tile);
    void ApplyGeneratorSplatsToAllTiles(bool resetColor);
    void ApplyTileSplats(Ref<TerrainTile> source, Ref<TerrainTile> target);
    void ApplySplatsToAllTiles(Ref<TerrainTile> source, bool fromSource, bool resetColor);
    void ReadTileSplats(Ref<TerrainTile> tile);
    void CheckTileSplats(Ref<TerrainTile> tile);
    void CheckTileSplatsOf(Ref<TerrainTile> tile);
    void CheckGeneratorSplats(Ref<TerrainTile> tile);
    void ReadAndCheckAllTileSplats();
    void CheckAllTileSplats();
    void CheckAllTileSplatsDirect();
    void CheckAllGeneratorSplats();
    static void CopySplatEntry(Ref<SplatTextureEntry> from, Ref<SplatTextureEntry> to);
    void CopySplatEntries(Ref<TerrainTile> fromTile, Ref<TerrainTile> toTile);
    void SwapSplatEntries(Ref<TerrainTile> tile, int32_t i, int32_t j);
    void SetColorMapLayer(bool enabled, bool insertSlot);
    void ShiftSplatIndices(bool up);
    void ResetLinkedObjects(bool keep);
    void RefreshLinkedObject(Ref<TerrainTile> tile);
    void ApplyTreePrototypes(Ref<TerrainTile> tile);
    void ShareTreePrototypes(Ref<TerrainTile> source);
    void ReadTreePrototypes(Ref<TerrainTile> tile);
    void CheckTreePrototypes(Ref<TerrainTile> tile);
    void ReadAndCheckAllTreePrototypes();
    static void CopyTreeEntry(Ref<TreePrototypeSettings> from, Ref<TreePrototypeSettings> to);
    void CopyTreeEntries(Ref<TerrainTile> fromTile, Ref<TerrainTile> toTile);
    void SwapTreeEntries(Ref<TerrainTile> tile, int32_t i, int32_t j);
    void CopyTreeBendFactor(Ref<TerrainTile> tile, int32_t index);
    void ShareTreeBendFactor(Ref<TerrainTile> source, int32_t index);
    void ApplyDetailPrototypes(Ref<TerrainTile> tile);
    void ShareDetailPrototypes(Ref<TerrainTile> source);
    void ReadDetailPrototypes(Ref<TerrainTile> tile);
    void CheckDetailPrototypes(Ref<TerrainTile> tile);
    void ReadAndCheckAllDetailPrototypes();
    static void CopyDetailEntry(Ref<DetailPrototypeSettings> from, Ref<DetailPrototypeSettings> to);
    void CopyDetailEntries(Ref<TerrainTile> fromTile, Ref<TerrainTile> toTile);
    void SwapDetailEntries(Ref<TerrainTile> tile, int32_t i, int32_t j);
    void ScaleDetailSizes(Ref<TerrainTile> tile);

    // ---- Tile discovery and grid layout ----
    void FindTerrains();
    void SortTilesIntoGrid();
    static Rect GetTerrainsBounds(Ref<Array<Ref<Terrain>>> terrains);
    Rect GetTilesBounds();
    bool AllTilesHaveTerrainData();
    bool IsSquareTileCount();
    void CenterSingleTerrain(Ref<TerrainTile> tile);
    int32_t ArrangeTilesInGrid(Ref<TerrainTile> layout, bool moveTerrains);
    int32_t ArrangeTilesInSquare(Ref<TerrainTile> layout, bool moveTerrains);
    void UpdateNeighbourComponents(int32_t mode);
    void UpdateSettingsComponents(int32_t mode);
    void CheckTileSize(Ref<TerrainTile> tile);
    void CheckTileResolutions(Ref<TerrainTile> tile);
    int32_t CheckHeightmapResolutions();

    // ---- Tiles to meshes and seam-aware vertex normals ----
    Text ConvertTilesToMeshes();
    Ref<QuellinEngine::Mesh> CreateTileMesh(Ref<TerrainTile> tile, Ref<GameObject> parent);
    static Ref<TerrainMeshData> VertexNormalInner(Ref<TileMeshRecord> record, int32_t index, int32_t width, float step);
    static Ref<TerrainMeshData> VertexNormalLeftEdge(Ref<TerrainTile> tile, Ref<List<Ref<TileMeshRecord>>> records,
                                                     int32_t row, int32_t width, float step, float sizeX);
    static Ref<TerrainMeshData> VertexNormalRightEdge(Ref<TerrainTile> tile, Ref<List<Ref<TileMeshRecord>>> records,
                                                      int32_t row, int32_t width, float step, float sizeX);
    static Ref<TerrainMeshData> VertexNormalBottomEdge(Ref<TerrainTile> tile, Ref<List<Ref<TileMeshRecord>>> records,
                                                       int32_t column, int32_t width, float step, Vector3 size);
    static Ref<TerrainMeshData> VertexNormalTopEdge(Ref<TerrainTile> tile, Ref<List<Ref<TileMeshRecord>>> records,
                                                    int32_t column, int32_t width, float step, Vector3 size);

    // ---- Settings upgrade and small utilities ----
    void UpgradeSettings();
    void RebuildRangeChoice(Ref<ColorRangeSet> ranges);
    void SyncSplatOutputs();
    static Ref<AnimationCurve> LinearTangentCurve(Ref<AnimationCurve> source);
    static Text FormatDuration(bool withHundredths, float seconds);
    static float Truncate(float x);
    void Main();

    // ---- Mesh sources, the surface probe, wireframe drawing and value operations ----
    void ResetMeshSources();
    Rect MeshSourceRect(int32_t index);
    void UpdateMeshSourceRects();
    void UpdateMeshArea();
    // The layer test compares the layer number itself with `layerFilter`, not a bit made from it:
    // stored settings rely on that.
    void RaycastDown(Ref<MeshSource> source, float x, float z);
    // -1 without a live `wireSource`; texels a triangle puts outside the texture go to its clamp.
    int32_t DrawMeshWireframe();
    static void DrawLine(Ref<Texture2D> texture, int32_t x0, int32_t y0, int32_t x1, int32_t y1, Color color);
    static bool ColorInRange(Color x, Color a, Color b);
    static float ColorRangePosition(Color x, Color a, Color b);
    static Color RandomColorBetween(Color a, Color b);
    void EncodeHeight16(float h);
    void EncodeHeight24(float h);
    static int32_t SourceKindToChoice(int32_t kind);
    static int32_t ChoiceToSourceKind(int32_t position);
    bool AnyTreePrototypeEnabled();
    bool AnyGrassPrototypeEnabled();

    // ---- Filter and mask evaluation ----
    // Both talk through the per-sample fields (filterValue, maskValue, sampleValue, ...), so the
    // order of their steps and random draws is behaviour.
    void ApplyFilter(Ref<TerrainFilter> filter, float z, float x);
    void RenderFilterPreview(Ref<TerrainFilter> filter);
    void ApplyMask(Ref<TerrainFilter> filter, Ref<TerrainMask> mask, float z, float x);

    // ---- Image sources ----
    Color SampleImageColor(Ref<ImageInput> image, float a, float b);
    Color SampleImageSource(Ref<ImageInput> image, float a, float b);
    // A height image shorter than its resolution logs one line and ends the run.
    void SampleHeightImage(Ref<HeightImageInput> source, float a, float b);
    void SelectTileImage(Ref<HeightImageInput> source);
    static float Frac(float x);
    void SelectImagesForTile(int32_t tileIndex);

    // ---- Fractal noise, its preview and 16-bit export ----
    float FractalNoise(float x, float z, float offsetX, float offsetZ, float scale, float octaves, float lacunarity);
    void RenderNoisePreview(int32_t pixels, int32_t samples, int32_t mode, bool exportFlag);
    static float Lerp(float t, float a, float b);

    // ---- Height smoothing, steepness, ranges and tile seams ----
    float Steepness(Ref<TerrainTile> tile, int32_t radius, float x, float z);
    void SmoothTileHeights(Ref<TerrainTile> tile, float strength);
    void SmoothActiveTiles(float strength);
    void MeasureTileRanges();
    void MeasureMeshRanges();
    bool BlendTileSeamHeights(float bandWidth);
    void MatchTileSeamAlphamaps();
    int32_t FindTileAbove(Ref<TerrainTile> tile);
    int32_t FindTileLeft(Ref<TerrainTile> tile);
    // A texel whose weights sum to 0 gets weight 1 on layer 0.
    void NormalizeTileAlphamaps(Ref<TerrainTile> tile);

    // ---- Generation runs ----
    // The starts answer 1 when the run has started, otherwise a failure code (-1 nothing to step
    // through, -2 nothing to generate, -3, -5 and -7 splat prototypes, -8 detail prototypes). The
    // caller then sets `generating` and calls GenerateStep once per frame until it clears.
    int32_t StartRun();
    int32_t StartQuickRun();
    int32_t StartMeshRun();
    void BeginTile();
    void SnapGroupArea();
    // Scans samples until 1 / `framesPerSecond` of a second has passed: -1 zero grid step, 1 row
    // guard, 2 group finished, 3 a child group opened, 4 the time budget is spent.
    int32_t GenerateStep(Ref<LayerGroup> group);
    // The tree of a tree layer at the sample (x, z), after the layer's filters; `edge`, the corner
    // product (z + 1)(x + 1) and the product z x seed a seeded layer.
    void PlaceTree(Ref<LayerGroup> group, Ref<GeneratorLayer> layer, int32_t layerIndex, float x, float z, bool edge,
                   float cornerProduct, float product);
    // The object of an object layer at the sample (x, z), seeded like a tree; true when the placed
    // object opened a child group, which ends the step with code 3.
    bool PlaceObject(Ref<LayerGroup> group, Ref<GeneratorLayer> layer, int32_t layerIndex, float x, float z, bool edge,
                     float cornerProduct, float product);
    void WriteTileResults(Ref<TerrainTile> tile);
    void FlushActiveTerrains();
    void ShowHiddenObjects();
    void LinkPreviewOutputs();
    void PickRandomImage(Ref<TerrainFilter> filter);
    void PickRandomMaskImages(Ref<TerrainFilter> filter);
    void PickRandomImagesOfActiveGroup();
    float ReadTextureChannel(Ref<TerrainTile> tile, int32_t x, int32_t y, int32_t channel);
    int32_t TryAddBox(Ref<List<Ref<PlacementBox>>> boxes);
    static int32_t FindNearbyPoint(Ref<List<Vector3>> points, int32_t maxDx, int32_t maxDz, Vector3 position);
    bool PrepareNextTile(bool keepBuffers);
    // Ready-made trees and grass densities of a source layer's component for tile `tileIndex`; a
    // source object without the component raises the null-reference error.
    void ImportTreesFromSource(int32_t sourceIndex, int32_t tileIndex);
    void ImportGrassFromSource(int32_t sourceIndex, int32_t tileIndex);
    bool HasMoreMeshSources();
    void CollectMeshSources();

    // ---- Raw height images loaded before a run ----
    void LoadHeightImages();
    void LoadMaskHeightImages(Ref<TerrainFilter> filter, int32_t group, int32_t layer);

    // ---- Object counting scan ----
    // One step over the group's area (at most `rowLimit` + 1 rows) that takes the placement
    // decisions of every object layer at every sample and counts them per item, per output and per
    // step, without making an object: 1 the row budget is spent, call again; 2 the group (or the
    // run of groups) is finished for now; 3 a child group has become `activeGroup`.
    int32_t CountObjectsStep(Ref<LayerGroup> group);

    // ---- Stamp painting and the colour-map preview ----
    // Clears the canvas (when asked) and resets every entry; false at the first entry without a
    // live stamp.
    bool PrepareCanvas();
    // One stamp of a random unfinished entry; true once no enabled entry is left unfinished.
    bool PaintStep();
    // Leaves `current` unset when no enabled entry is unfinished.
    void PickPaintEntry();
    void PaintStamp();
    // Bit 0 recolours the matched pixels by their range, bit 1 keeps the unmatched ones.
    void RenderColorMapPreview(int32_t flags);
    static Color ColorByIndex(int32_t index, float factor);

private:
    // A run over tiles gives group 0 each tile's area in turn (BeginTile). Its own area comes back
    // before the next run reads it: that run would otherwise take the last tile's area (enabled)
    // for one spanning every tile, and scan that one tile alone.
    void RestoreGroupArea();
    Ref<TerrainArea> ownGroupArea;

    // The guarded walks carry the group numbers on their current reference path, so a reference
    // cycle ends the walk instead of the stack.
    using GroupPath = std::vector<int32_t>;
    static bool OnReferencePath(const GroupPath& path, int32_t group, const char* operation);
    void UpdateGroupDepthOnPath(int32_t group, int32_t target, int32_t depth, GroupPath& path);
    void RenameReferencesOnPath(Ref<LayerGroup> group, Ref<GeneratorLayer> layer, Text oldText, Text newText,
                                GroupPath& path);
    void ClearLayerMarksOnPath(Ref<GeneratorLayer> layer, GroupPath& path);
    void CopyReferredGroupsOnPath(Ref<GeneratorLayer> layer, int32_t mode, GroupPath& path);
    void CheckFilterList(Ref<FilterIndexList> holder, int32_t findIndex, bool repair, bool count, bool includeInactive,
                         bool bindImages, int32_t options);
    void BindImageToArea(Ref<ImageInput> image);
    void ResetCopiedRanges(Ref<ImageInput> image);
    // The curve, random-offset and noise stages of a filter or mask applied to `value` at (x, z).
    float ApplyStages(Ref<List<Ref<TerrainCurve>>> stages, float value, float x, float z);
    // The ray (mode 1) or sphere (mode 0) test of a filter or mask from the sample at world x:
    // 1 for a hit on a layer of `layerMask` (its height in `hitY`), 0 for a hit elsewhere, -1 for
    // no hit, -2 for another mode.
    int32_t CastLayerTest(int32_t mode, float x, float height, Vector3 direction, float distance, float radius,
                          int32_t layerMask, float& hitY);
    void ExportFilters(Ref<FilterIndexList> source, Ref<FilterIndexList> target, Ref<LayerPackage> package);
    void ImportFilters(Ref<FilterIndexList> source, Ref<FilterIndexList> target, Ref<LayerPackage> package);
};
} // namespace Game::ScriptAssembly
