#pragma once
// TerrainTileTemplate: the prototype lists and terrain settings of a tile, kept for stored
// settings.
#include "Game/ScriptAssembly/ScriptAssemblyTypes.h"

namespace Game::ScriptAssembly
{
class TerrainTileTemplate : public System::Object
{
    SCRIPT_CLASS(TerrainTileTemplate, System::Object);

public:
    bool enabled = true;
    Color displayColor = Color(2, 2, 2, 1);
    Ref<TerrainArea> area;
    Ref<List<Ref<SplatTextureEntry>>> splatTextures;
    Ref<SplatTextureEntry> colorMapEntry;
    Ref<List<Ref<TreePrototypeSettings>>> treePrototypes;
    Ref<List<Ref<DetailPrototypeSettings>>> detailPrototypes;
    Ref<List<Vector4>> extraValues;
    int32_t heightmapResolutionChoice = 4;
    int32_t alphamapResolutionChoice = 4;
    int32_t baseMapResolutionChoice = 4;
    Vector3 size = Vector3(1000, 250, 1000);
    bool flagB;
    Vector2 gridCount = Vector2(1, 1);
    bool flagC;
    bool flagD;
    int32_t selection = -1;
    Ref<FilePathRecord> filePath;
    int32_t heightmapResolution = 129;
    int32_t alphamapResolution = 128;
    int32_t detailResolution = 128;
    int32_t detailResolutionPerPatch = 8;
    int32_t baseMapResolution = 128;
    bool sizeSynced;
    bool resolutionsSynced;
    bool splatsSynced;
    bool treesSynced;
    bool detailsSynced;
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
    bool settingsOnTerrain = true;
    float wavingGrassSpeed = 0.5f;
    float wavingGrassAmount = 0.5f;
    float wavingGrassStrength = 0.5f;
    Color wavingGrassTint = Color(0.698f, 0.6f, 0.5f, 1);
    Ref<TileNeighborIndices> neighbourIndices;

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
};
} // namespace Game::ScriptAssembly
