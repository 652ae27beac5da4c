#include "ScriptAPI/Terrain.h"

#include "ScriptAPI/Debug.h"
#include "scriptrt/Exception.h"
#include "scriptrt/ICall.h"
#include "scriptrt/Reflect.h"

namespace QuellinEngine
{
// ---- TerrainData ----
void TerrainData::ctor()
{
    Internal_Create(Ref<TerrainData>(this));
}
void TerrainData::Internal_Create(Ref<TerrainData> self)
{
    SCRIPT_ICALL("QuellinEngine.TerrainData::Internal_Create(QuellinEngine.TerrainData)", void(TerrainData*))
    (self.get());
}
int32_t TerrainData::get_heightmapWidth()
{
    return SCRIPT_ICALL("QuellinEngine.TerrainData::get_heightmapWidth()", int32_t(TerrainData*))(this);
}
int32_t TerrainData::get_heightmapHeight()
{
    return SCRIPT_ICALL("QuellinEngine.TerrainData::get_heightmapHeight()", int32_t(TerrainData*))(this);
}
int32_t TerrainData::get_heightmapResolution()
{
    return SCRIPT_ICALL("QuellinEngine.TerrainData::get_Internal_heightmapResolution()", int32_t(TerrainData*))(this);
}
namespace
{
int32_t ClampResolution(int32_t value, int32_t lo, int32_t hi, Ref<System::String> name);
} // namespace
void TerrainData::set_heightmapResolution(int32_t value)
{
    const int32_t hi = SCRIPT_ICALL("QuellinEngine.TerrainData::Internal_GetMaximumResolution()", int32_t())();
    SCRIPT_ICALL("QuellinEngine.TerrainData::set_Internal_heightmapResolution(System.Int32)",
                 void(TerrainData*, int32_t))
    (this, ClampResolution(value, 0, hi, "heightmapResolution"_s));
}
Vector3 TerrainData::get_size()
{
    Vector3 value{};
    SCRIPT_ICALL("QuellinEngine.TerrainData::INTERNAL_get_size(QuellinEngine.Vector3&)", void(TerrainData*, Vector3*))
    (this, &value);
    return value;
}
void TerrainData::set_size(Vector3 value)
{
    SCRIPT_ICALL("QuellinEngine.TerrainData::INTERNAL_set_size(QuellinEngine.Vector3&)", void(TerrainData*, Vector3*))
    (this, &value);
}
float TerrainData::GetHeight(int32_t x, int32_t y)
{
    return SCRIPT_ICALL("QuellinEngine.TerrainData::GetHeight(System.Int32,System.Int32)",
                        float(TerrainData*, int32_t, int32_t))(this, x, y);
}
float TerrainData::GetInterpolatedHeight(float x, float y)
{
    return SCRIPT_ICALL("QuellinEngine.TerrainData::GetInterpolatedHeight(System.Single,System.Single)",
                        float(TerrainData*, float, float))(this, x, y);
}
Vector3 TerrainData::GetInterpolatedNormal(float x, float y)
{
    Vector3 value{};
    SCRIPT_ICALL("QuellinEngine.TerrainData::INTERNAL_CALL_GetInterpolatedNormal(QuellinEngine.TerrainData,System."
                 "Single,System.Single,QuellinEngine.Vector3&)",
                 void(TerrainData*, float, float, Vector3*))
    (this, x, y, &value);
    return value;
}
Ref<scriptrt::Array2<float>> TerrainData::GetHeights(int32_t xBase, int32_t yBase, int32_t width, int32_t height)
{
    return Ref<scriptrt::Array2<float>>(
        SCRIPT_ICALL("QuellinEngine.TerrainData::GetHeights(System.Int32,System.Int32,System.Int32,System.Int32)",
                     scriptrt::Array2<float> * (TerrainData*, int32_t, int32_t, int32_t, int32_t))(this, xBase, yBase,
                                                                                                   width, height));
}
void TerrainData::SetHeights(int32_t xBase, int32_t yBase, Ref<scriptrt::Array2<float>> heights)
{
    if (heights == nullptr)
        scriptrt::RaiseArgumentNull("heights");
    const int32_t width = int32_t(heights->GetLength(1)), height = int32_t(heights->GetLength(0));
    if (xBase < 0 || xBase + width < 0 || xBase + width > get_heightmapWidth())
        scriptrt::Throw(
            System::ArgumentException::New(System::String::Format("X or Y base out of bounds. Setting up to {0}x{1}"_s,
                                                                  xBase + width, get_heightmapWidth()),
                                           "xBase"_s));
    if (yBase < 0 || yBase + height < 0 || yBase + height > get_heightmapHeight())
        scriptrt::Throw(
            System::ArgumentException::New(System::String::Format("X or Y base out of bounds. Setting up to {0}x{1}"_s,
                                                                  yBase + height, get_heightmapHeight()),
                                           "yBase"_s));
    SCRIPT_ICALL("QuellinEngine.TerrainData::Internal_SetHeights(System.Int32,System.Int32,System.Int32,System.Int32,"
                 "System.Single[0...,0...])",
                 void(TerrainData*, int32_t, int32_t, int32_t, int32_t, scriptrt::Array2<float>*))
    (this, xBase, yBase, width, height, heights.get());
}
namespace
{
int32_t ClampResolution(int32_t value, int32_t lo, int32_t hi, Ref<System::String> name)
{
    if (value >= lo && value <= hi)
        return value;
    Debug::LogWarning(System::String::Format("{0} is clamped to the range of [{1}, {2}]."_s, name, lo, hi));
    return value < lo ? lo : hi;
}
} // namespace

int32_t TerrainData::get_alphamapLayers()
{
    return SCRIPT_ICALL("QuellinEngine.TerrainData::get_alphamapLayers()", int32_t(TerrainData*))(this);
}
int32_t TerrainData::get_alphamapResolution()
{
    return SCRIPT_ICALL("QuellinEngine.TerrainData::get_Internal_alphamapResolution()", int32_t(TerrainData*))(this);
}
void TerrainData::set_alphamapResolution(int32_t value)
{
    const int32_t lo = SCRIPT_ICALL("QuellinEngine.TerrainData::Internal_GetMinimumAlphamapResolution()", int32_t())();
    const int32_t hi = SCRIPT_ICALL("QuellinEngine.TerrainData::Internal_GetMaximumAlphamapResolution()", int32_t())();
    SCRIPT_ICALL("QuellinEngine.TerrainData::set_Internal_alphamapResolution(System.Int32)",
                 void(TerrainData*, int32_t))
    (this, ClampResolution(value, lo, hi, "alphamapResolution"_s));
}
int32_t TerrainData::get_alphamapWidth()
{
    return get_alphamapResolution();
}
int32_t TerrainData::get_alphamapHeight()
{
    return get_alphamapResolution();
}
int32_t TerrainData::get_baseMapResolution()
{
    return SCRIPT_ICALL("QuellinEngine.TerrainData::get_Internal_baseMapResolution()", int32_t(TerrainData*))(this);
}
void TerrainData::set_baseMapResolution(int32_t value)
{
    const int32_t lo = SCRIPT_ICALL("QuellinEngine.TerrainData::Internal_GetMinimumBaseMapResolution()", int32_t())();
    const int32_t hi = SCRIPT_ICALL("QuellinEngine.TerrainData::Internal_GetMaximumBaseMapResolution()", int32_t())();
    SCRIPT_ICALL("QuellinEngine.TerrainData::set_Internal_baseMapResolution(System.Int32)", void(TerrainData*, int32_t))
    (this, ClampResolution(value, lo, hi, "baseMapResolution"_s));
}
Ref<scriptrt::Array3<float>> TerrainData::GetAlphamaps(int32_t x, int32_t y, int32_t width, int32_t height)
{
    return Ref<scriptrt::Array3<float>>(SCRIPT_ICALL(
        "QuellinEngine.TerrainData::GetAlphamaps(System.Int32,System.Int32,System.Int32,System.Int32)",
        scriptrt::Array3<float> * (TerrainData*, int32_t, int32_t, int32_t, int32_t))(this, x, y, width, height));
}
void TerrainData::SetAlphamaps(int32_t x, int32_t y, Ref<scriptrt::Array3<float>> map)
{
    if (map == nullptr)
        scriptrt::RaiseArgumentNull("map");
    const int32_t layers = get_alphamapLayers();
    if (int32_t(map->GetLength(2)) != layers)
        scriptrt::Throw(
            System::Exception::New(System::String::Format("Float array size wrong (layers should be {0})"_s, layers)));
    SCRIPT_ICALL("QuellinEngine.TerrainData::Internal_SetAlphamaps(System.Int32,System.Int32,System.Int32,System.Int32,"
                 "System.Single[0...,0...,0...])",
                 void(TerrainData*, int32_t, int32_t, int32_t, int32_t, scriptrt::Array3<float>*))
    (this, x, y, int32_t(map->GetLength(1)), int32_t(map->GetLength(0)), map.get());
}
Ref<scriptrt::Array<Ref<SplatPrototype>>> TerrainData::get_splatPrototypes()
{
    return Ref<scriptrt::Array<Ref<SplatPrototype>>>(
        SCRIPT_ICALL("QuellinEngine.TerrainData::get_splatPrototypes()",
                     scriptrt::Array<Ref<SplatPrototype>> * (TerrainData*))(this));
}
void TerrainData::set_splatPrototypes(Ref<scriptrt::Array<Ref<SplatPrototype>>> value)
{
    SCRIPT_ICALL("QuellinEngine.TerrainData::set_splatPrototypes(QuellinEngine.SplatPrototype[])",
                 void(TerrainData*, scriptrt::Array<Ref<SplatPrototype>>*))
    (this, value.get());
}
int32_t TerrainData::get_detailResolution()
{
    return SCRIPT_ICALL("QuellinEngine.TerrainData::get_detailResolution()", int32_t(TerrainData*))(this);
}
void TerrainData::SetDetailResolution(int32_t detailResolution, int32_t resolutionPerPatch)
{
    if (detailResolution < 0)
    {
        Debug::LogWarning("detailResolution must not be negative."_s);
        detailResolution = 0;
    }
    const int32_t lo =
        SCRIPT_ICALL("QuellinEngine.TerrainData::Internal_GetMinimumDetailResolutionPerPatch()", int32_t())();
    const int32_t hi =
        SCRIPT_ICALL("QuellinEngine.TerrainData::Internal_GetMaximumDetailResolutionPerPatch()", int32_t())();
    resolutionPerPatch = ClampResolution(resolutionPerPatch, lo, hi, "resolutionPerPatch"_s);
    int32_t patchCount = detailResolution / resolutionPerPatch;
    const int32_t most = SCRIPT_ICALL("QuellinEngine.TerrainData::Internal_GetMaximumDetailPatchCount()", int32_t())();
    if (patchCount > most)
    {
        Debug::LogWarning(
            System::String::Format("Patch count (detailResolution / resolutionPerPatch) is clamped to the "
                                   "range of [0, {0}]."_s,
                                   most));
        patchCount = most;
    }
    SCRIPT_ICALL("QuellinEngine.TerrainData::Internal_SetDetailResolution(System.Int32,System.Int32)",
                 void(TerrainData*, int32_t, int32_t))
    (this, patchCount, resolutionPerPatch);
}
void TerrainData::SetDetailLayer(int32_t xBase, int32_t yBase, int32_t layer, Ref<scriptrt::Array2<int32_t>> details)
{
    if (details == nullptr)
        scriptrt::Throw(System::NullReferenceException::New());
    SCRIPT_ICALL("QuellinEngine.TerrainData::Internal_SetDetailLayer(System.Int32,System.Int32,System.Int32,"
                 "System.Int32,System.Int32,System.Int32[0...,0...])",
                 void(TerrainData*, int32_t, int32_t, int32_t, int32_t, int32_t, scriptrt::Array2<int32_t>*))
    (this, xBase, yBase, int32_t(details->GetLength(1)), int32_t(details->GetLength(0)), layer, details.get());
}
Ref<scriptrt::Array2<int32_t>> TerrainData::GetDetailLayer(int32_t xBase, int32_t yBase, int32_t width, int32_t height,
                                                           int32_t layer)
{
    return Ref<scriptrt::Array2<int32_t>>(
        SCRIPT_ICALL("QuellinEngine.TerrainData::GetDetailLayer(System.Int32,System.Int32,System.Int32,System.Int32,"
                     "System.Int32)",
                     scriptrt::Array2<int32_t> * (TerrainData*, int32_t, int32_t, int32_t, int32_t, int32_t))(
            this, xBase, yBase, width, height, layer));
}
Ref<scriptrt::Array<Ref<DetailPrototype>>> TerrainData::get_detailPrototypes()
{
    return Ref<scriptrt::Array<Ref<DetailPrototype>>>(
        SCRIPT_ICALL("QuellinEngine.TerrainData::get_detailPrototypes()",
                     scriptrt::Array<Ref<DetailPrototype>> * (TerrainData*))(this));
}
void TerrainData::set_detailPrototypes(Ref<scriptrt::Array<Ref<DetailPrototype>>> value)
{
    SCRIPT_ICALL("QuellinEngine.TerrainData::set_detailPrototypes(QuellinEngine.DetailPrototype[])",
                 void(TerrainData*, scriptrt::Array<Ref<DetailPrototype>>*))
    (this, value.get());
}
void TerrainData::set_wavingGrassStrength(float value)
{
    SCRIPT_ICALL("QuellinEngine.TerrainData::set_wavingGrassStrength(System.Single)", void(TerrainData*, float))
    (this, value);
}
void TerrainData::set_wavingGrassAmount(float value)
{
    SCRIPT_ICALL("QuellinEngine.TerrainData::set_wavingGrassAmount(System.Single)", void(TerrainData*, float))
    (this, value);
}
void TerrainData::set_wavingGrassSpeed(float value)
{
    SCRIPT_ICALL("QuellinEngine.TerrainData::set_wavingGrassSpeed(System.Single)", void(TerrainData*, float))
    (this, value);
}
void TerrainData::set_wavingGrassTint(Color value)
{
    SCRIPT_ICALL("QuellinEngine.TerrainData::INTERNAL_set_wavingGrassTint(QuellinEngine.Color&)",
                 void(TerrainData*, Color*))
    (this, &value);
}
void TerrainData::set_treeInstances(Ref<scriptrt::Array<TreeInstance>> value)
{
    SCRIPT_ICALL("QuellinEngine.TerrainData::set_treeInstances(QuellinEngine.TreeInstance[])",
                 void(TerrainData*, scriptrt::Array<TreeInstance>*))
    (this, value.get());
}
Ref<scriptrt::Array<TreeInstance>> TerrainData::get_treeInstances()
{
    return Ref<scriptrt::Array<TreeInstance>>(SCRIPT_ICALL("QuellinEngine.TerrainData::get_treeInstances()",
                                                           scriptrt::Array<TreeInstance> * (TerrainData*))(this));
}
Ref<scriptrt::Array<Ref<TreePrototype>>> TerrainData::get_treePrototypes()
{
    return Ref<scriptrt::Array<Ref<TreePrototype>>>(SCRIPT_ICALL(
        "QuellinEngine.TerrainData::get_treePrototypes()", scriptrt::Array<Ref<TreePrototype>> * (TerrainData*))(this));
}
Ref<scriptrt::Array<Ref<Texture2D>>> TerrainData::get_alphamapTextures()
{
    return Ref<scriptrt::Array<Ref<Texture2D>>>(SCRIPT_ICALL("QuellinEngine.TerrainData::get_alphamapTextures()",
                                                             scriptrt::Array<Ref<Texture2D>> * (TerrainData*))(this));
}
void TerrainData::set_treePrototypes(Ref<scriptrt::Array<Ref<TreePrototype>>> value)
{
    SCRIPT_ICALL("QuellinEngine.TerrainData::set_treePrototypes(QuellinEngine.TreePrototype[])",
                 void(TerrainData*, scriptrt::Array<Ref<TreePrototype>>*))
    (this, value.get());
}

// ---- Terrain ----
#define TERRAIN_PROPERTY(type, name, managed)                                                                 \
    type Terrain::get_##name()                                                                                \
    {                                                                                                         \
        return SCRIPT_ICALL("QuellinEngine.Terrain::get_" #name "()", type(Terrain*))(this);                  \
    }                                                                                                         \
    void Terrain::set_##name(type value)                                                                      \
    {                                                                                                         \
        SCRIPT_ICALL("QuellinEngine.Terrain::set_" #name "(" managed ")", void(Terrain*, type))(this, value); \
    }
TERRAIN_PROPERTY(float, treeDistance, "System.Single")
TERRAIN_PROPERTY(float, treeBillboardDistance, "System.Single")
TERRAIN_PROPERTY(float, treeCrossFadeLength, "System.Single")
TERRAIN_PROPERTY(int32_t, treeMaximumFullLODCount, "System.Int32")
TERRAIN_PROPERTY(float, detailObjectDistance, "System.Single")
TERRAIN_PROPERTY(float, detailObjectDensity, "System.Single")
TERRAIN_PROPERTY(float, heightmapPixelError, "System.Single")
TERRAIN_PROPERTY(int32_t, heightmapMaximumLOD, "System.Int32")
TERRAIN_PROPERTY(float, basemapDistance, "System.Single")
TERRAIN_PROPERTY(bool, castShadows, "System.Boolean")
#undef TERRAIN_PROPERTY

Ref<TerrainData> Terrain::get_terrainData()
{
    return Ref<TerrainData>(SCRIPT_ICALL("QuellinEngine.Terrain::get_terrainData()", TerrainData * (Terrain*))(this));
}
void Terrain::set_terrainData(Ref<TerrainData> value)
{
    SCRIPT_ICALL("QuellinEngine.Terrain::set_terrainData(QuellinEngine.TerrainData)", void(Terrain*, TerrainData*))
    (this, value.get());
}
Ref<Material> Terrain::get_materialTemplate()
{
    return Ref<Material>(SCRIPT_ICALL("QuellinEngine.Terrain::get_materialTemplate()", Material * (Terrain*))(this));
}
void Terrain::set_materialTemplate(Ref<Material> value)
{
    SCRIPT_ICALL("QuellinEngine.Terrain::set_materialTemplate(QuellinEngine.Material)", void(Terrain*, Material*))
    (this, value.get());
}
float Terrain::SampleHeight(Vector3 worldPosition)
{
    return SCRIPT_ICALL("QuellinEngine.Terrain::INTERNAL_CALL_SampleHeight(QuellinEngine.Terrain,QuellinEngine."
                        "Vector3&)",
                        float(Terrain*, Vector3*))(this, &worldPosition);
}
void Terrain::SetNeighbors(Ref<Terrain> left, Ref<Terrain> top, Ref<Terrain> right, Ref<Terrain> bottom)
{
    SCRIPT_ICALL("QuellinEngine.Terrain::SetNeighbors(QuellinEngine.Terrain,QuellinEngine.Terrain,QuellinEngine."
                 "Terrain,QuellinEngine.Terrain)",
                 void(Terrain*, Terrain*, Terrain*, Terrain*, Terrain*))
    (this, left.get(), top.get(), right.get(), bottom.get());
}
void Terrain::Flush()
{
    SCRIPT_ICALL("QuellinEngine.Terrain::Flush()", void(Terrain*))(this);
}
Ref<Terrain> Terrain::get_activeTerrain()
{
    return Ref<Terrain>(SCRIPT_ICALL("QuellinEngine.Terrain::get_activeTerrain()", Terrain * ())());
}
Ref<scriptrt::Array<Ref<Terrain>>> Terrain::get_activeTerrains()
{
    return Ref<scriptrt::Array<Ref<Terrain>>>(
        SCRIPT_ICALL("QuellinEngine.Terrain::get_activeTerrains()", scriptrt::Array<Ref<Terrain>> * ())());
}
Ref<GameObject> Terrain::CreateTerrainGameObject(Ref<TerrainData> assignTerrain)
{
    return Ref<GameObject>(SCRIPT_ICALL("QuellinEngine.Terrain::CreateTerrainGameObject(QuellinEngine.TerrainData)",
                                        GameObject * (TerrainData*))(assignTerrain.get()));
}

// ---- TerrainCollider ----
void TerrainCollider::set_terrainData(Ref<TerrainData> value)
{
    SCRIPT_ICALL("QuellinEngine.TerrainCollider::set_terrainData(QuellinEngine.TerrainData)",
                 void(TerrainCollider*, TerrainData*))
    (this, value.get());
}
} // namespace QuellinEngine

SCRIPT_REFLECT(QuellinEngine::TreeInstance, "QuellinEngine", SCRIPT_FIELD(position), SCRIPT_FIELD(widthScale),
               SCRIPT_FIELD(heightScale), SCRIPT_FIELD(rotation), SCRIPT_FIELD(color), SCRIPT_FIELD(lightmapColor),
               SCRIPT_FIELD(prototypeIndex), SCRIPT_FIELD(temporaryDistance));
static_assert(sizeof(QuellinEngine::TreeInstance) == 40, "TreeInstance keeps the engine's layout");
SCRIPT_REFLECT(QuellinEngine::TerrainData, "QuellinEngine", SCRIPT_PROPERTY(heightmapWidth),
               SCRIPT_PROPERTY(heightmapHeight), SCRIPT_PROPERTY(heightmapResolution), SCRIPT_PROPERTY(size),
               SCRIPT_METHOD(GetHeight), SCRIPT_METHOD(GetInterpolatedHeight), SCRIPT_METHOD(GetInterpolatedNormal),
               SCRIPT_METHOD(GetHeights), SCRIPT_METHOD(SetHeights), SCRIPT_PROPERTY(alphamapLayers),
               SCRIPT_PROPERTY(alphamapResolution), SCRIPT_PROPERTY(alphamapWidth), SCRIPT_PROPERTY(alphamapHeight),
               SCRIPT_PROPERTY(baseMapResolution), SCRIPT_METHOD(GetAlphamaps), SCRIPT_METHOD(SetAlphamaps),
               SCRIPT_PROPERTY(splatPrototypes), SCRIPT_PROPERTY(alphamapTextures), SCRIPT_PROPERTY(detailResolution),
               SCRIPT_METHOD(SetDetailResolution), SCRIPT_METHOD(SetDetailLayer), SCRIPT_METHOD(GetDetailLayer),
               SCRIPT_PROPERTY(detailPrototypes), SCRIPT_PROPERTY(wavingGrassStrength),
               SCRIPT_PROPERTY(wavingGrassAmount), SCRIPT_PROPERTY(wavingGrassSpeed), SCRIPT_PROPERTY(wavingGrassTint),
               SCRIPT_PROPERTY(treeInstances), SCRIPT_PROPERTY(treePrototypes), SCRIPT_CTOR());
SCRIPT_REFLECT(QuellinEngine::Terrain, "QuellinEngine", SCRIPT_PROPERTY(terrainData), SCRIPT_PROPERTY(treeDistance),
               SCRIPT_PROPERTY(treeBillboardDistance), SCRIPT_PROPERTY(treeCrossFadeLength),
               SCRIPT_PROPERTY(treeMaximumFullLODCount), SCRIPT_PROPERTY(detailObjectDistance),
               SCRIPT_PROPERTY(detailObjectDensity), SCRIPT_PROPERTY(heightmapPixelError),
               SCRIPT_PROPERTY(heightmapMaximumLOD), SCRIPT_PROPERTY(basemapDistance), SCRIPT_PROPERTY(castShadows),
               SCRIPT_PROPERTY(materialTemplate), SCRIPT_METHOD(SampleHeight), SCRIPT_METHOD(SetNeighbors),
               SCRIPT_METHOD(Flush), SCRIPT_PROPERTY(activeTerrain), SCRIPT_PROPERTY(activeTerrains),
               SCRIPT_METHOD(CreateTerrainGameObject));
SCRIPT_REFLECT(QuellinEngine::TerrainCollider, "QuellinEngine", SCRIPT_PROPERTY(terrainData));
