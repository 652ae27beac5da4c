#pragma once
// QuellinEngine.TerrainData, Terrain, TerrainCollider and TreeInstance: terrain assets made and
// edited from script, the component that places one, and its collider.
//
//     Ref<TerrainData> data = TerrainData::New();          // 33 x 33 flat samples
//     data->set_heightmapResolution(257);
//     data->set_size(Vector3(1024, 120, 1024));
//     data->SetHeights(0, 0, heights);                      // float[,] of normalised heights
//     Ref<GameObject> go = Terrain::CreateTerrainGameObject(data);   // with a TerrainCollider
//     float y = go->GetComponent<Terrain>()->SampleHeight(position);
#include <cstdint>

#include "ScriptAPI/Behaviour.h"
#include "ScriptAPI/Collider.h"
#include "ScriptAPI/Color32.h"
#include "ScriptAPI/DetailPrototype.h"
#include "ScriptAPI/GameObject.h"
#include "ScriptAPI/Material.h"
#include "ScriptAPI/Object.h"
#include "ScriptAPI/SplatPrototype.h"
#include "ScriptAPI/Texture2D.h"
#include "ScriptAPI/TreePrototype.h"
#include "ScriptAPI/Vector3.h"
#include "scriptrt/Array.h"

namespace QuellinEngine
{
using scriptrt::Ref;

// One tree: 40 bytes in the engine's own layout.
struct TreeInstance
{
    SCRIPT_STRUCT(TreeInstance);
    Vector3 position;
    float widthScale;
    float heightScale;
    float rotation;
    Color32 color;
    Color32 lightmapColor;
    int32_t prototypeIndex;
    float temporaryDistance;
};

class TerrainData : public Object
{
    SCRIPT_CLASS(TerrainData, Object);

public:
    void ctor();
    static void Internal_Create(Ref<TerrainData> self);
    int32_t get_heightmapWidth();
    int32_t get_heightmapHeight();
    int32_t get_heightmapResolution();
    // Clamped to 0 .. 34816 with a warning; rounded to 16 * 2^L + 1 samples.
    void set_heightmapResolution(int32_t value);
    Vector3 get_size();
    void set_size(Vector3 value);
    float GetHeight(int32_t x, int32_t y);
    float GetInterpolatedHeight(float x, float y);
    Vector3 GetInterpolatedNormal(float x, float y);
    // Normalised heights of a block, [height, width], y along Z.
    Ref<scriptrt::Array2<float>> GetHeights(int32_t xBase, int32_t yBase, int32_t width, int32_t height);
    // ArgumentNullException for no array, ArgumentException for a block outside the heightmap.
    void SetHeights(int32_t xBase, int32_t yBase, Ref<scriptrt::Array2<float>> heights);
    // The splat layers' weights: alphamapResolution texels a side (clamped to 16 .. 2048 with a
    // warning), alphamapLayers weights a texel.
    int32_t get_alphamapLayers();
    int32_t get_alphamapResolution();
    void set_alphamapResolution(int32_t value);
    int32_t get_alphamapWidth();
    int32_t get_alphamapHeight();
    int32_t get_baseMapResolution();
    // Clamped to 16 .. 2048 with a warning.
    void set_baseMapResolution(int32_t value);
    // Weights of a block, [height, width, layers]; ArgumentException for a negative argument.
    Ref<scriptrt::Array3<float>> GetAlphamaps(int32_t x, int32_t y, int32_t width, int32_t height);
    // An Exception when the map's third dimension is not alphamapLayers.
    void SetAlphamaps(int32_t x, int32_t y, Ref<scriptrt::Array3<float>> map);
    // The layers, copied out and in; NullReferenceException for no array.
    Ref<scriptrt::Array<Ref<SplatPrototype>>> get_splatPrototypes();
    void set_splatPrototypes(Ref<scriptrt::Array<Ref<SplatPrototype>>> value);
    // Detail layers: detailResolution samples a side in patches of resolutionPerPatch (clamped to
    // 8 .. 1000, at most 10000 patches a side, with warnings); counts [y, x] per layer.
    int32_t get_detailResolution();
    void SetDetailResolution(int32_t detailResolution, int32_t resolutionPerPatch);
    void SetDetailLayer(int32_t xBase, int32_t yBase, int32_t layer, Ref<scriptrt::Array2<int32_t>> details);
    // The counts of `layer` over a block, [row][column]; a block outside the layers raises the
    // argument error.
    Ref<scriptrt::Array2<int32_t>> GetDetailLayer(int32_t xBase, int32_t yBase, int32_t width, int32_t height,
                                                  int32_t layer);
    // Copies out and in; NullReferenceException for no array or a null element (nothing changes).
    Ref<scriptrt::Array<Ref<DetailPrototype>>> get_detailPrototypes();
    void set_detailPrototypes(Ref<scriptrt::Array<Ref<DetailPrototype>>> value);
    void set_wavingGrassStrength(float value);
    void set_wavingGrassAmount(float value);
    void set_wavingGrassSpeed(float value);
    void set_wavingGrassTint(Color value);
    void set_treeInstances(Ref<scriptrt::Array<TreeInstance>> value);
    // A copy of the terrain's tree instances.
    Ref<scriptrt::Array<TreeInstance>> get_treeInstances();
    Ref<scriptrt::Array<Ref<TreePrototype>>> get_treePrototypes();
    void set_treePrototypes(Ref<scriptrt::Array<Ref<TreePrototype>>> value);
    // The splat layers' weight textures, four layers a texture (RGBA), as the terrain holds them.
    Ref<scriptrt::Array<Ref<Texture2D>>> get_alphamapTextures();
};

class Terrain : public Behaviour
{
    SCRIPT_CLASS(Terrain, Behaviour);

public:
    Ref<TerrainData> get_terrainData();
    void set_terrainData(Ref<TerrainData> value);
    float get_treeDistance();
    void set_treeDistance(float value);
    float get_treeBillboardDistance();
    void set_treeBillboardDistance(float value);
    float get_treeCrossFadeLength();
    void set_treeCrossFadeLength(float value);
    int32_t get_treeMaximumFullLODCount();
    void set_treeMaximumFullLODCount(int32_t value);
    float get_detailObjectDistance();
    void set_detailObjectDistance(float value);
    float get_detailObjectDensity();
    void set_detailObjectDensity(float value);
    float get_heightmapPixelError();
    void set_heightmapPixelError(float value);
    int32_t get_heightmapMaximumLOD();
    void set_heightmapMaximumLOD(int32_t value);
    float get_basemapDistance();
    void set_basemapDistance(float value);
    bool get_castShadows();
    void set_castShadows(bool value);
    Ref<Material> get_materialTemplate();
    void set_materialTemplate(Ref<Material> value);
    float SampleHeight(Vector3 worldPosition);
    void SetNeighbors(Ref<Terrain> left, Ref<Terrain> top, Ref<Terrain> right, Ref<Terrain> bottom);
    void Flush();
    static Ref<Terrain> get_activeTerrain();
    static Ref<scriptrt::Array<Ref<Terrain>>> get_activeTerrains();
    static Ref<GameObject> CreateTerrainGameObject(Ref<TerrainData> assignTerrain);
};

class TerrainCollider : public Collider
{
    SCRIPT_CLASS(TerrainCollider, Collider);

public:
    void set_terrainData(Ref<TerrainData> value);
};
} // namespace QuellinEngine
