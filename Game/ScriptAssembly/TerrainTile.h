#pragma once
// TerrainTile: the generator's record of one terrain tile: its engine terrain, place in the grid,
// sizes and resolutions, splat, tree and detail prototype lists (in the terrain's prototype order),
// display settings, and the per-sample weights a run fills. Neighbours are found by exact
// positions: a terrain whose position is off by a rounding error is no neighbour.
#include "Game/ScriptAssembly/ScriptAssemblyTypes.h"

namespace Game::ScriptAssembly
{
class TerrainTile : public System::Object
{
    SCRIPT_CLASS(TerrainTile, System::Object);

public:
    // Not serialized: each neighbour would be written out again inside this record, and its
    // neighbours inside it, down to the depth limit. The links are made again by LinkAllNeighbours.
    Ref<Array<Ref<TerrainTile>>> neighbours;
    bool active = true;
    bool expanded = false;
    int32_t index = 0;
    int32_t sequenceNumber = 0;
    bool current = false;
    Color displayColor = Color(2, 2, 2, 1);
    bool flagA = true;
    Ref<QuellinEngine::Object> linkedObject;
    Ref<TileNeighborIndices> neighbourIndices;
    Ref<Array<Ref<System::Object>>> reflectedArray;
    Ref<Texture2D> colorMapTexture;
    Ref<Terrain> terrain;
    Ref<Transform> parent;
    Ref<GameObject> objectParent;
    Text terrainName;
    Ref<TerrainArea> area;
    Ref<List<Ref<SplatTextureEntry>>> splatTextures;
    Ref<SplatTextureEntry> colorMapEntry;
    bool allSplatTexturesFlag = false;
    Ref<List<Ref<TreePrototypeSettings>>> treePrototypes;
    bool allTreePrototypesFlag = false;
    Ref<List<Ref<DetailPrototypeSettings>>> detailPrototypes;
    bool allDetailPrototypesFlag = false;
    Ref<Array<float>> splatWeights;
    Ref<Array<float>> splatKeyWeights;
    Ref<Array<float>> splatTotals;
    int32_t splatCount = 0;
    Ref<Array<float>> colorWeights;
    Ref<Array<float>> colorTotals;
    int32_t colorChannelCount = 0;
    Ref<Array<float>> grassWeights;
    int32_t heightmapResolutionChoice = 0;
    int32_t alphamapResolutionChoice = 0;
    int32_t baseMapResolutionChoice = 0;
    int32_t detailPerPatchChoice = 0;
    Vector3 size = Vector3(0, 0, 0);
    bool flagB = true;
    float gridX = 0.0f;
    float gridY = 0.0f;
    Vector2 gridCount = Vector2(1, 1);
    Rect worldRect = Rect(0, 0, 0, 0);
    bool flagC = true;
    Vector3 heightmapScale = Vector3(0, 0, 0);
    int32_t selection = -1;
    Ref<FilePathRecord> filePath;
    float heightmapResolution = 256.0f;
    float alphamapResolution = 256.0f;
    float detailResolution = 256.0f;
    float detailResolutionPerPatch = 8.0f;
    float baseMapResolution = 256.0f;
    bool sizeSynced = true;
    bool resolutionsSynced = true;
    bool splatsSynced = true;
    bool treesSynced = true;
    bool detailsSynced = true;
    Vector2 alphamapSpacing = Vector2(0, 0);
    Vector2 heightmapSpacing = Vector2(0, 0);
    Vector2 detailSpacing = Vector2(0, 0);
    float detailScale = 1.0f;
    bool flagD = true;
    bool flagE = true;
    bool flagF = true;
    bool flagG = true;
    float heightmapPixelError = 5.0f;
    int32_t heightmapMaximumLOD = 0;
    bool castShadows = false;
    float basemapDistance = 20000.0f;
    float treeDistance = 20000.0f;
    float detailObjectDistance = 250.0f;
    float detailObjectDensity = 1.0f;
    int32_t treeMaximumFullLODCount = 50;
    float treeBillboardDistance = 250.0f;
    float treeCrossFadeLength = 200.0f;
    bool drawTreesAndDetails = true;
    bool terrainDrawTreesAndDetails = true;
    Ref<TerrainSettings> settingsComponent;
    bool settingsFlagB = false;
    bool settingsOnTerrain = true;
    float wavingGrassSpeed = 0.5f;
    float wavingGrassAmount = 0.5f;
    float wavingGrassStrength = 0.5f;
    Color wavingGrassTint = Color(0.698f, 0.6f, 0.5f, 1);

    void ctor();
    void InsertSplatTexture(int32_t i);
    void RemoveSplatTexture(int32_t i);
    void ClearSplatTextures();
    void InsertTreePrototype(int32_t i);
    void RemoveTreePrototype(int32_t i);
    void ClearTreePrototypes();
    void InsertDetailPrototype(int32_t i);
    void RemoveDetailPrototype(int32_t i);
    void ClearDetailPrototypes();
    // Removes, front to back, every entry without a live texture (prefab, prototype).
    void RemoveEmptySplatTextures();
    void RemoveEmptyTreePrototypes();
    void RemoveEmptyDetailPrototypes();
    void LinkAllNeighbours(Ref<List<Ref<TerrainTile>>> tiles);
    // Finds the four neighbours in `tiles` and hands their terrains to this tile's terrain.
    void LinkNeighbours(Ref<List<Ref<TerrainTile>>> tiles);
    // Place `direction` of `neighbours` (0 above, 1 right, 2 below, 3 left): the first tile whose
    // terrain stands exactly one terrain size away; never this tile itself.
    void FindNeighbour(Ref<List<Ref<TerrainTile>>> tiles, int32_t direction);
};
} // namespace Game::ScriptAssembly
