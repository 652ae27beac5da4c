// The internal calls of QuellinEngine.Terrain, QuellinEngine.TerrainData and
// QuellinEngine.TerrainCollider: the terrain's settings and height queries, the manager's active
// terrains and script-made terrain objects, the asset's limits, heightmap and trees, and the
// collider's data.
#include <cmath>
#include <cstring>

#include "Runtime/Bindings/RegisterInternalCalls.h"
#include "Runtime/Core/Interfaces/ModuleInterfaces.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Scripting/InternalCallConventions.h"
#include "Runtime/Scripting/ModuleScriptingClasses.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/ScriptingExceptionRaisers.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Scripting/ScriptingObjectBinding.h"
#include "Runtime/Terrain/Physics/TerrainCollider.h"
#include "Runtime/Terrain/Terrain.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Terrain/TerrainSplats.h"

namespace
{
const char* const kOutOfBoundsText = "Trying to access out-of-bounds terrain height information.";

ScriptingClassPtr SingleClass()
{
    const ScriptingManager* manager = GetScriptingManager();
    return manager != nullptr && manager->GetCoreClasses().single != nullptr
               ? manager->GetCoreClasses().single
               : ScriptingClassFromName(ScriptingGetCorlibImage(), "System", "Single");
}

ScriptingClassPtr Int32Class()
{
    const ScriptingManager* manager = GetScriptingManager();
    return manager != nullptr && manager->GetCoreClasses().int32 != nullptr
               ? manager->GetCoreClasses().int32
               : ScriptingClassFromName(ScriptingGetCorlibImage(), "System", "Int32");
}

Terrain& Self(ScriptingObjectPtr self)
{
    return GetNativeOrRaise<Terrain>(self);
}
TerrainData& Data(ScriptingObjectPtr self)
{
    return GetNativeOrRaise<TerrainData>(self);
}
ScriptingObjectPtr Wrap(Object* object)
{
    return object != nullptr ? GetOrCreateScriptingWrapper(object) : nullptr;
}

// ---- Terrain ----
#define TERRAIN_FIELD(type, script, field)                         \
    type Terrain_get_##script(ScriptingObjectPtr self)             \
    {                                                              \
        return Self(self).field;                                   \
    }                                                              \
    void Terrain_set_##script(ScriptingObjectPtr self, type value) \
    {                                                              \
        Self(self).field = value;                                  \
    }
TERRAIN_FIELD(float, treeDistance, m_TreeDistance)
TERRAIN_FIELD(float, treeBillboardDistance, m_TreeBillboardDistance)
TERRAIN_FIELD(float, treeCrossFadeLength, m_TreeCrossFadeLength)
TERRAIN_FIELD(int32_t, treeMaximumFullLODCount, m_TreeMaximumFullLODCount)
TERRAIN_FIELD(float, detailObjectDistance, m_DetailObjectDistance)
TERRAIN_FIELD(float, heightmapPixelError, m_HeightmapPixelError)
TERRAIN_FIELD(int32_t, heightmapMaximumLOD, m_HeightmapMaximumLOD)
TERRAIN_FIELD(float, basemapDistance, m_SplatMapDistance)
#undef TERRAIN_FIELD

bool Terrain_get_castShadows(ScriptingObjectPtr self)
{
    return Self(self).m_CastShadows;
}
void Terrain_set_castShadows(ScriptingObjectPtr self, bool value)
{
    Self(self).m_CastShadows = value;
}
ScriptingObjectPtr Terrain_get_terrainData(ScriptingObjectPtr self)
{
    return Wrap(Self(self).GetTerrainData());
}
void Terrain_set_terrainData(ScriptingObjectPtr self, ScriptingObjectPtr data)
{
    Self(self).SetTerrainData(ScriptingObjectToInstanceID(data));
}
float Terrain_get_detailObjectDensity(ScriptingObjectPtr self)
{
    return Self(self).GetDetailObjectDensity();
}
void Terrain_set_detailObjectDensity(ScriptingObjectPtr self, float value)
{
    Self(self).SetDetailObjectDensity(value);
}
ScriptingObjectPtr Terrain_get_materialTemplate(ScriptingObjectPtr self)
{
    return Wrap(Object::IDToPointer(Self(self).GetMaterialTemplateID()));
}
void Terrain_set_materialTemplate(ScriptingObjectPtr self, ScriptingObjectPtr material)
{
    Self(self).SetMaterialTemplate(ScriptingObjectToInstanceID(material));
}
float Terrain_INTERNAL_CALL_SampleHeight(ScriptingObjectPtr self, const Vector3f* position)
{
    const Vector3f copy = *position;
    return Self(self).SampleHeight(copy);
}
Terrain* NeighbourOrNull(ScriptingObjectPtr terrain)
{
    Object* object = terrain != nullptr ? Object::IDToPointer(ScriptingObjectToInstanceID(terrain)) : nullptr;
    return object != nullptr && object->IsDerivedFrom<Terrain>() ? static_cast<Terrain*>(object) : nullptr;
}
void Terrain_SetNeighbors(ScriptingObjectPtr self, ScriptingObjectPtr left, ScriptingObjectPtr top,
                          ScriptingObjectPtr right, ScriptingObjectPtr bottom)
{
    Self(self).SetNeighbors(NeighbourOrNull(left), NeighbourOrNull(top), NeighbourOrNull(right),
                            NeighbourOrNull(bottom));
}
void Terrain_Flush(ScriptingObjectPtr self)
{
    Self(self).Flush();
}
ScriptingObjectPtr Terrain_get_activeTerrain()
{
    ITerrainManager* manager = GetTerrainManagerInterface();
    return manager != nullptr ? Wrap(manager->GetActiveTerrain()) : nullptr;
}
ScriptingArrayPtr Terrain_get_activeTerrains()
{
    ITerrainManager* manager = GetTerrainManagerInterface();
    const std::vector<Terrain*>* list = manager != nullptr ? manager->GetActiveTerrains() : nullptr;
    const int64_t count = list != nullptr ? int64_t(list->size()) : 0;
    ScriptingArrayPtr array = ScriptingArrayNew(GetTerrainScriptingClasses().terrain, sizeof(void*), count);
    for (int64_t i = 0; i < count; ++i)
        ScriptingArrayStoreReference(array, i, Wrap((*list)[size_t(i)]));
    return array;
}
ScriptingObjectPtr Terrain_CreateTerrainGameObject(ScriptingObjectPtr data)
{
    ITerrainManager* manager = GetTerrainManagerInterface();
    if (manager == nullptr)
        return nullptr;
    Object* object = data != nullptr ? Object::IDToPointer(ScriptingObjectToInstanceID(data)) : nullptr;
    TerrainData* asset =
        object != nullptr && object->IsDerivedFrom<TerrainData>() ? static_cast<TerrainData*>(object) : nullptr;
    return Wrap(manager->CreateTerrainGameObject(asset));
}

// ---- TerrainData ----
int32_t TerrainData_Internal_GetMaximumResolution()
{
    return TerrainData::kMaximumResolution;
}
int32_t TerrainData_Internal_GetMinimumDetailResolutionPerPatch()
{
    return TerrainData::kMinimumDetailResolutionPerPatch;
}
int32_t TerrainData_Internal_GetMaximumDetailResolutionPerPatch()
{
    return TerrainData::kMaximumDetailResolutionPerPatch;
}
int32_t TerrainData_Internal_GetMaximumDetailPatchCount()
{
    return TerrainData::kMaximumDetailPatchCount;
}
int32_t TerrainData_Internal_GetMinimumAlphamapResolution()
{
    return TerrainData::kMinimumAlphamapResolution;
}
int32_t TerrainData_Internal_GetMaximumAlphamapResolution()
{
    return TerrainData::kMaximumAlphamapResolution;
}
int32_t TerrainData_Internal_GetMinimumBaseMapResolution()
{
    return TerrainData::kMinimumBaseMapResolution;
}
int32_t TerrainData_Internal_GetMaximumBaseMapResolution()
{
    return TerrainData::kMaximumBaseMapResolution;
}
void TerrainData_Internal_Create(ScriptingObjectPtr self)
{
    TerrainData* data =
        static_cast<TerrainData*>(Object::Produce(TypeOf<TerrainData>(), 0, kMemBaseObject, kCreateObjectDefault));
    data->GetHeightmap().SetResolution(0);
    BindScriptingObject(self, data);
    data->AwakeAfterLoad(kAwakeFromLoadCreatedOrCloned);
}
int32_t TerrainData_get_heightmapWidth(ScriptingObjectPtr self)
{
    return Data(self).GetHeightmap().GetWidth();
}
int32_t TerrainData_get_heightmapHeight(ScriptingObjectPtr self)
{
    return Data(self).GetHeightmap().GetHeight();
}
int32_t TerrainData_get_Internal_heightmapResolution(ScriptingObjectPtr self)
{
    return Data(self).GetHeightmap().GetWidth();
}
void TerrainData_set_Internal_heightmapResolution(ScriptingObjectPtr self, int32_t resolution)
{
    TerrainData& data = Data(self);
    if (resolution < 0 || resolution > TerrainData::kMaximumResolution)
    {
        LogWarningMessage("heightmapResolution is clamped to the range of [0, 34816].");
        resolution = resolution < 0 ? 0 : TerrainData::kMaximumResolution;
    }
    data.GetHeightmap().SetResolution(resolution);
}
void TerrainData_INTERNAL_get_size(ScriptingObjectPtr self, Vector3f* out)
{
    *out = Data(self).GetHeightmap().GetSize();
}
void TerrainData_INTERNAL_set_size(ScriptingObjectPtr self, const Vector3f* size)
{
    Data(self).GetHeightmap().SetSize(*size);
}
float TerrainData_GetHeight(ScriptingObjectPtr self, int32_t x, int32_t y)
{
    return Data(self).GetHeightmap().GetHeight(x, y);
}
float TerrainData_GetInterpolatedHeight(ScriptingObjectPtr self, float x, float y)
{
    return Data(self).GetHeightmap().GetInterpolatedHeight(x, y);
}
void TerrainData_INTERNAL_CALL_GetInterpolatedNormal(ScriptingObjectPtr self, float x, float y, Vector3f* out)
{
    *out = Data(self).GetHeightmap().GetInterpolatedNormal(x, y);
}
// The block inside the heightmap, the widths not negative (a negative width or height is out of
// bounds too, though their sums with the bases may not be).
bool BlockInside(const Heightmap& map, int32_t xBase, int32_t yBase, int32_t width, int32_t height)
{
    return xBase >= 0 && yBase >= 0 && width >= 0 && height >= 0 && int64_t(xBase) + width <= map.GetWidth() &&
           int64_t(yBase) + height <= map.GetHeight();
}
ScriptingArrayPtr TerrainData_GetHeights(ScriptingObjectPtr self, int32_t xBase, int32_t yBase, int32_t width,
                                         int32_t height)
{
    const Heightmap& map = Data(self).GetHeightmap();
    if (!BlockInside(map, xBase, yBase, width, height))
        RaiseArgumentException("%s", kOutOfBoundsText);
    ScriptingArrayPtr array = ScriptingArrayNew2D(SingleClass(), sizeof(float), height, width);
    if (int64_t(width) * height > 0)
        map.GetHeights(xBase, yBase, width, height,
                       static_cast<float*>(ScriptingArrayElementPtr(array, 0, sizeof(float))));
    return array;
}
int32_t TerrainData_get_alphamapLayers(ScriptingObjectPtr self)
{
    return GetAlphaLayerCount(Data(self));
}
int32_t TerrainData_get_Internal_alphamapResolution(ScriptingObjectPtr self)
{
    return Data(self).GetSplatDatabase().m_AlphamapResolution;
}
void TerrainData_set_Internal_alphamapResolution(ScriptingObjectPtr self, int32_t resolution)
{
    SetAlphamapResolution(Data(self), resolution);
}
int32_t TerrainData_get_Internal_baseMapResolution(ScriptingObjectPtr self)
{
    return Data(self).GetSplatDatabase().m_BaseMapResolution;
}
void TerrainData_set_Internal_baseMapResolution(ScriptingObjectPtr self, int32_t resolution)
{
    SplatDatabase& splats = Data(self).GetSplatDatabase();
    splats.m_BaseMapResolution = resolution;
    splats.m_BaseMapDirty = true;
}
ScriptingArrayPtr TerrainData_GetAlphamaps(ScriptingObjectPtr self, int32_t x, int32_t y, int32_t width, int32_t height)
{
    TerrainData& data = Data(self);
    if (x < 0 || y < 0 || width < 0 || height < 0)
        RaiseArgumentException("%s", "Invalid argument for GetAlphaMaps");
    const int32_t layers = GetAlphaLayerCount(data);
    ScriptingArrayPtr array = ScriptingArrayNew3D(SingleClass(), sizeof(float), height, width, layers);
    if (int64_t(width) * height * layers > 0)
        GetAlphamaps(data, x, y, width, height, static_cast<float*>(ScriptingArrayElementPtr(array, 0, sizeof(float))));
    return array;
}
void TerrainData_Internal_SetAlphamaps(ScriptingObjectPtr self, int32_t x, int32_t y, int32_t width, int32_t height,
                                       ScriptingArrayPtr weights)
{
    TerrainData& data = Data(self);
    if (weights == nullptr)
        RaiseNullReferenceException("map");
    if (int64_t(width) * height * GetAlphaLayerCount(data) <= 0)
        return;
    if (ScriptingArrayLength(weights) < int64_t(width) * height * GetAlphaLayerCount(data))
        RaiseArgumentException("%s", "Invalid argument for SetAlphaMaps");
    SetAlphamaps(data, x, y, width, height,
                 static_cast<const float*>(ScriptingArrayElementPtr(weights, 0, sizeof(float))));
    data.UpdateUsers(0);
}
void TerrainData_Internal_SetHeights(ScriptingObjectPtr self, int32_t xBase, int32_t yBase, int32_t width,
                                     int32_t height, ScriptingArrayPtr heights)
{
    TerrainData& data = Data(self);
    if (heights == nullptr)
        RaiseNullReferenceException("heights");
    if (!BlockInside(data.GetHeightmap(), xBase, yBase, width, height))
        RaiseArgumentException("X or Y base out of bounds. Setting up to %dx%d", data.GetHeightmap().GetWidth(),
                               data.GetHeightmap().GetHeight());
    const int64_t count = ScriptingArrayLength(heights);
    const float* values =
        count > 0 ? static_cast<const float*>(ScriptingArrayElementPtr(heights, 0, sizeof(float))) : nullptr;
    data.SetHeightsFromScript(xBase, yBase, width, height, values, size_t(count));
}
void TerrainData_set_treeInstances(ScriptingObjectPtr self, ScriptingArrayPtr instances)
{
    TerrainData& data = Data(self);
    if (instances == nullptr)
        RaiseNullReferenceException("treeInstances");
    const int64_t count = ScriptingArrayLength(instances);
    const TreeInstance* first =
        count > 0 ? static_cast<const TreeInstance*>(ScriptingArrayElementPtr(instances, 0, sizeof(TreeInstance)))
                  : nullptr;
    data.SetTreeInstances(first, size_t(count));
}

// The tree database's instances, copied out element for element (one layout on both sides).
ScriptingArrayPtr TerrainData_get_treeInstances(ScriptingObjectPtr self)
{
    const dynamic_array<TreeInstance>& instances = Data(self).GetTreeDatabase().GetInstances();
    ScriptingClassPtr klass = FindScriptingClassByPath("QuellinEngine.dll", "QuellinEngine", "TreeInstance");
    if (klass == nullptr)
        RaiseQuellinException("The script class %s is not loaded.", "TreeInstance");
    ScriptingArrayPtr array = ScriptingArrayNew(klass, sizeof(TreeInstance), int64_t(instances.size()));
    if (!instances.empty())
        std::memcpy(ScriptingArrayElementPtr(array, 0, sizeof(TreeInstance)), instances.data(),
                    instances.size() * sizeof(TreeInstance));
    return array;
}

// Script tree prototypes: the prefab reference and the bend factor at their fields' offsets.
struct TreePrototypeFields
{
    int32_t prefab = -1, bendFactor = -1;
};
TreePrototypeFields PrototypeFields(ScriptingClassPtr klass)
{
    TreePrototypeFields fields;
    if (klass == nullptr)
        return fields;
    if (ScriptingFieldPtr f = ScriptingClassGetFieldFromName(klass, "m_Prefab"))
        fields.prefab = ScriptingFieldGetOffset(f);
    if (ScriptingFieldPtr f = ScriptingClassGetFieldFromName(klass, "m_BendFactor"))
        fields.bendFactor = ScriptingFieldGetOffset(f);
    return fields;
}
// The splat database's alphamap textures, as they stand (none until layers are set).
ScriptingArrayPtr TerrainData_get_alphamapTextures(ScriptingObjectPtr self)
{
    const auto& textures = Data(self).GetSplatDatabase().m_AlphaTextures;
    ScriptingClassPtr klass = FindScriptingClassByPath("QuellinEngine.dll", "QuellinEngine", "Texture2D");
    if (klass == nullptr)
        RaiseQuellinException("The script class %s is not loaded.", "Texture2D");
    ScriptingArrayPtr array = ScriptingArrayNew(klass, sizeof(ScriptingObjectPtr), int64_t(textures.size()));
    for (size_t i = 0; i < textures.size(); ++i)
        ScriptingArrayStoreReference(array, int64_t(i), Wrap(static_cast<Texture2D*>(textures[i])));
    return array;
}
ScriptingArrayPtr TerrainData_get_treePrototypes(ScriptingObjectPtr self)
{
    const dynamic_array<TreePrototype>& prototypes = Data(self).GetTreeDatabase().GetTreePrototypes();
    ScriptingClassPtr klass = GetTerrainScriptingClasses().treePrototype;
    if (klass == nullptr)
        RaiseQuellinException("The script class %s is not loaded.", "TreePrototype");
    const TreePrototypeFields fields = PrototypeFields(klass);
    ScriptingArrayPtr array = ScriptingArrayNew(klass, sizeof(void*), int64_t(prototypes.size()));
    for (size_t i = 0; i < prototypes.size(); ++i)
    {
        ScriptingObjectPtr prototype = ScriptingObjectNewLogged(klass);
        if (prototype == nullptr)
            continue;
        uint8_t* bytes = reinterpret_cast<uint8_t*>(prototype);
        if (fields.prefab >= 0)
        {
            ScriptingObjectPtr prefab = Wrap(static_cast<GameObject*>(prototypes[i].prefab));
            std::memcpy(bytes + fields.prefab, &prefab, sizeof(prefab));
        }
        if (fields.bendFactor >= 0)
            std::memcpy(bytes + fields.bendFactor, &prototypes[i].bendFactor, sizeof(float));
        ScriptingArrayStoreReference(array, int64_t(i), prototype);
    }
    return array;
}
void TerrainData_set_treePrototypes(ScriptingObjectPtr self, ScriptingArrayPtr prototypes)
{
    TerrainData& data = Data(self);
    if (prototypes == nullptr)
        RaiseNullReferenceException("treePrototypes");
    const TreePrototypeFields fields = PrototypeFields(GetTerrainScriptingClasses().treePrototype);
    dynamic_array<TreePrototype> copy(kMemTempAlloc);
    const int64_t count = ScriptingArrayLength(prototypes);
    for (int64_t i = 0; i < count; ++i)
    {
        TreePrototype prototype;
        if (ScriptingObjectPtr element = ScriptingArrayLoadReference(prototypes, i))
        {
            const uint8_t* bytes = reinterpret_cast<const uint8_t*>(element);
            if (fields.prefab >= 0)
            {
                ScriptingObjectPtr prefab = nullptr;
                std::memcpy(&prefab, bytes + fields.prefab, sizeof(prefab));
                prototype.prefab.SetInstanceID(ScriptingObjectToInstanceID(prefab));
            }
            if (fields.bendFactor >= 0)
                std::memcpy(&prototype.bendFactor, bytes + fields.bendFactor, sizeof(float));
        }
        copy.push_back(prototype);
    }
    data.SetTreePrototypes(copy.data(), copy.size());
}

// Script splat prototypes: texture and normal-map references, tile size and offset, the
// specular-metallic value and the smoothness at their fields' offsets.
struct SplatPrototypeFields
{
    int32_t texture = -1, normalMap = -1, tileSize = -1, tileOffset = -1, specularMetallic = -1, smoothness = -1;
};
SplatPrototypeFields SplatFields(ScriptingClassPtr klass)
{
    SplatPrototypeFields fields;
    if (klass == nullptr)
        return fields;
    const struct
    {
        const char* name;
        int32_t* offset;
    } named[] = {{"m_Texture", &fields.texture},
                 {"m_NormalMap", &fields.normalMap},
                 {"m_TileSize", &fields.tileSize},
                 {"m_TileOffset", &fields.tileOffset},
                 {"m_SpecularMetallic", &fields.specularMetallic},
                 {"m_Smoothness", &fields.smoothness}};
    for (const auto& field : named)
        if (ScriptingFieldPtr f = ScriptingClassGetFieldFromName(klass, field.name))
            *field.offset = ScriptingFieldGetOffset(f);
    return fields;
}
ScriptingArrayPtr TerrainData_get_splatPrototypes(ScriptingObjectPtr self)
{
    const dynamic_array<SplatPrototype>& layers = Data(self).GetSplatDatabase().m_Splats;
    ScriptingClassPtr klass = GetTerrainScriptingClasses().splatPrototype;
    if (klass == nullptr)
        RaiseQuellinException("The script class %s is not loaded.", "SplatPrototype");
    const SplatPrototypeFields fields = SplatFields(klass);
    ScriptingArrayPtr array = ScriptingArrayNew(klass, sizeof(void*), int64_t(layers.size()));
    for (size_t i = 0; i < layers.size(); ++i)
    {
        ScriptingObjectPtr prototype = ScriptingObjectNewLogged(klass);
        if (prototype == nullptr)
            continue;
        uint8_t* bytes = reinterpret_cast<uint8_t*>(prototype);
        const SplatPrototype& layer = layers[i];
        const auto Store = [&](int32_t offset, const void* value, size_t size) {
            if (offset >= 0)
                std::memcpy(bytes + offset, value, size);
        };
        ScriptingObjectPtr texture = Wrap(static_cast<Texture2D*>(layer.texture));
        ScriptingObjectPtr normalMap = Wrap(static_cast<Texture2D*>(layer.normalMap));
        Store(fields.texture, &texture, sizeof(texture));
        Store(fields.normalMap, &normalMap, sizeof(normalMap));
        Store(fields.tileSize, &layer.tileSize, sizeof(Vector2f));
        Store(fields.tileOffset, &layer.tileOffset, sizeof(Vector2f));
        Store(fields.specularMetallic, &layer.specularMetallic, sizeof(Vector4f));
        Store(fields.smoothness, &layer.smoothness, sizeof(float));
        ScriptingArrayStoreReference(array, int64_t(i), prototype);
    }
    return array;
}
void TerrainData_set_splatPrototypes(ScriptingObjectPtr self, ScriptingArrayPtr prototypes)
{
    TerrainData& data = Data(self);
    if (prototypes == nullptr)
        RaiseNullReferenceException("splatPrototypes");
    const SplatPrototypeFields fields = SplatFields(GetTerrainScriptingClasses().splatPrototype);
    dynamic_array<SplatPrototype> copy(kMemTerrain);
    const int64_t count = ScriptingArrayLength(prototypes);
    for (int64_t i = 0; i < count; ++i)
    {
        SplatPrototype layer;
        if (ScriptingObjectPtr element = ScriptingArrayLoadReference(prototypes, i))
        {
            const uint8_t* bytes = reinterpret_cast<const uint8_t*>(element);
            const auto Load = [&](int32_t offset, void* value, size_t size) {
                if (offset >= 0)
                    std::memcpy(value, bytes + offset, size);
            };
            ScriptingObjectPtr texture = nullptr, normalMap = nullptr;
            Load(fields.texture, &texture, sizeof(texture));
            Load(fields.normalMap, &normalMap, sizeof(normalMap));
            layer.texture.SetInstanceID(ScriptingObjectToInstanceID(texture));
            layer.normalMap.SetInstanceID(ScriptingObjectToInstanceID(normalMap));
            Load(fields.tileSize, &layer.tileSize, sizeof(Vector2f));
            Load(fields.tileOffset, &layer.tileOffset, sizeof(Vector2f));
            Load(fields.specularMetallic, &layer.specularMetallic, sizeof(Vector4f));
            Load(fields.smoothness, &layer.smoothness, sizeof(float));
        }
        copy.push_back(layer);
    }
    SetSplatPrototypes(data, copy.data(), copy.size());
}

// ---- Detail layers ----
void TerrainData_Internal_SetDetailResolution(ScriptingObjectPtr self, int32_t patchCount, int32_t samplesPerPatch)
{
    Data(self).GetDetailDatabase().SetDetailResolution(patchCount, samplesPerPatch);
}
int32_t TerrainData_get_detailResolution(ScriptingObjectPtr self)
{
    return Data(self).GetDetailDatabase().GetResolution();
}
void TerrainData_Internal_SetDetailLayer(ScriptingObjectPtr self, int32_t xBase, int32_t yBase, int32_t width,
                                         int32_t height, int32_t layer, ScriptingArrayPtr values)
{
    TerrainData& data = Data(self);
    if (values == nullptr)
        RaiseNullReferenceException("details");
    const int64_t count = ScriptingArrayLength(values);
    if (width <= 0 || height <= 0 || count < int64_t(width) * int64_t(height))
        return;
    data.GetDetailDatabase().SetDetailLayer(
        xBase, yBase, width, height, layer,
        static_cast<const int32_t*>(ScriptingArrayElementPtr(values, 0, sizeof(int32_t))));
}

// The counts of one layer over a block, [row][column]; the block must lie inside the layers.
ScriptingArrayPtr TerrainData_GetDetailLayer(ScriptingObjectPtr self, int32_t xBase, int32_t yBase, int32_t width,
                                             int32_t height, int32_t layer)
{
    const DetailDatabase& details = Data(self).GetDetailDatabase();
    const int32_t resolution = details.GetResolution();
    if (xBase < 0 || yBase < 0 || width < 0 || height < 0 || int64_t(xBase) + width > resolution ||
        int64_t(yBase) + height > resolution)
        RaiseArgumentException("%s", "Trying to access out-of-bounds terrain detail information.");
    ScriptingArrayPtr array = ScriptingArrayNew2D(Int32Class(), sizeof(int32_t), height, width);
    if (int64_t(width) * height > 0)
    {
        int32_t* out = static_cast<int32_t*>(ScriptingArrayElementPtr(array, 0, sizeof(int32_t)));
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x)
                out[int64_t(y) * width + x] = details.GetDetailCount(xBase + x, yBase + y, layer);
    }
    return array;
}

// Script detail prototypes: the object references, sizes, noise, bend, colours, render mode and
// mesh flag at their fields' offsets.
struct DetailPrototypeFields
{
    int32_t prototype = -1, texture = -1, minWidth = -1, maxWidth = -1, minHeight = -1, maxHeight = -1,
            noiseSpread = -1, bendFactor = -1, healthy = -1, dry = -1, renderMode = -1, useMesh = -1;
};
DetailPrototypeFields DetailFields(ScriptingClassPtr klass)
{
    DetailPrototypeFields fields;
    if (klass == nullptr)
        return fields;
    const struct
    {
        const char* name;
        int32_t* offset;
    } named[] = {{"m_Prototype", &fields.prototype},     {"m_PrototypeTexture", &fields.texture},
                 {"m_MinWidth", &fields.minWidth},       {"m_MaxWidth", &fields.maxWidth},
                 {"m_MinHeight", &fields.minHeight},     {"m_MaxHeight", &fields.maxHeight},
                 {"m_NoiseSpread", &fields.noiseSpread}, {"m_BendFactor", &fields.bendFactor},
                 {"m_HealthyColor", &fields.healthy},    {"m_DryColor", &fields.dry},
                 {"m_RenderMode", &fields.renderMode},   {"m_UsePrototypeMesh", &fields.useMesh}};
    for (const auto& field : named)
        if (ScriptingFieldPtr f = ScriptingClassGetFieldFromName(klass, field.name))
            *field.offset = ScriptingFieldGetOffset(f);
    return fields;
}
ScriptingArrayPtr TerrainData_get_detailPrototypes(ScriptingObjectPtr self)
{
    const dynamic_array<DetailPrototype>& prototypes = Data(self).GetDetailDatabase().m_DetailPrototypes;
    ScriptingClassPtr klass = GetTerrainScriptingClasses().detailPrototype;
    if (klass == nullptr)
        RaiseQuellinException("The script class %s is not loaded.", "DetailPrototype");
    const DetailPrototypeFields fields = DetailFields(klass);
    ScriptingArrayPtr array = ScriptingArrayNew(klass, sizeof(void*), int64_t(prototypes.size()));
    for (size_t i = 0; i < prototypes.size(); ++i)
    {
        ScriptingObjectPtr element = ScriptingObjectNewLogged(klass);
        if (element == nullptr)
            continue;
        uint8_t* bytes = reinterpret_cast<uint8_t*>(element);
        const DetailPrototype& p = prototypes[i];
        const auto Store = [&](int32_t offset, const void* value, size_t size) {
            if (offset >= 0)
                std::memcpy(bytes + offset, value, size);
        };
        ScriptingObjectPtr prototype = Wrap(Object::IDToPointer(p.prototype.GetInstanceID()));
        ScriptingObjectPtr texture = Wrap(Object::IDToPointer(p.prototypeTexture.GetInstanceID()));
        const bool useMesh = p.usePrototypeMesh != 0;
        Store(fields.prototype, &prototype, sizeof(prototype));
        Store(fields.texture, &texture, sizeof(texture));
        Store(fields.minWidth, &p.minWidth, sizeof(float));
        Store(fields.maxWidth, &p.maxWidth, sizeof(float));
        Store(fields.minHeight, &p.minHeight, sizeof(float));
        Store(fields.maxHeight, &p.maxHeight, sizeof(float));
        Store(fields.noiseSpread, &p.noiseSpread, sizeof(float));
        Store(fields.bendFactor, &p.bendFactor, sizeof(float));
        Store(fields.healthy, &p.healthyColor, sizeof(ColorRGBAf));
        Store(fields.dry, &p.dryColor, sizeof(ColorRGBAf));
        Store(fields.renderMode, &p.renderMode, sizeof(int32_t));
        Store(fields.useMesh, &useMesh, sizeof(bool));
        ScriptingArrayStoreReference(array, int64_t(i), element);
    }
    return array;
}
void TerrainData_set_detailPrototypes(ScriptingObjectPtr self, ScriptingArrayPtr prototypes)
{
    TerrainData& data = Data(self);
    if (prototypes == nullptr)
        RaiseNullReferenceException("(null)");
    const DetailPrototypeFields fields = DetailFields(GetTerrainScriptingClasses().detailPrototype);
    dynamic_array<DetailPrototype> copy(kMemTerrain);
    const int64_t count = ScriptingArrayLength(prototypes);
    // Every element is checked before anything changes.
    for (int64_t i = 0; i < count; ++i)
        if (ScriptingArrayLoadReference(prototypes, i) == nullptr)
            RaiseNullReferenceException("Element %d is null", int(i));
    for (int64_t i = 0; i < count; ++i)
    {
        const uint8_t* bytes = reinterpret_cast<const uint8_t*>(ScriptingArrayLoadReference(prototypes, i));
        const auto Load = [&](int32_t offset, void* value, size_t size) {
            if (offset >= 0)
                std::memcpy(value, bytes + offset, size);
        };
        DetailPrototype p;
        ScriptingObjectPtr prototype = nullptr, texture = nullptr;
        bool useMesh = false;
        Load(fields.prototype, &prototype, sizeof(prototype));
        Load(fields.texture, &texture, sizeof(texture));
        p.prototype.SetInstanceID(ScriptingObjectToInstanceID(prototype));
        p.prototypeTexture.SetInstanceID(ScriptingObjectToInstanceID(texture));
        Load(fields.minWidth, &p.minWidth, sizeof(float));
        Load(fields.maxWidth, &p.maxWidth, sizeof(float));
        Load(fields.minHeight, &p.minHeight, sizeof(float));
        Load(fields.maxHeight, &p.maxHeight, sizeof(float));
        Load(fields.noiseSpread, &p.noiseSpread, sizeof(float));
        Load(fields.bendFactor, &p.bendFactor, sizeof(float));
        Load(fields.healthy, &p.healthyColor, sizeof(ColorRGBAf));
        Load(fields.dry, &p.dryColor, sizeof(ColorRGBAf));
        Load(fields.renderMode, &p.renderMode, sizeof(int32_t));
        Load(fields.useMesh, &useMesh, sizeof(bool));
        p.usePrototypeMesh = useMesh ? 1 : 0;
        copy.push_back(p);
    }
    data.GetDetailDatabase().SetDetailPrototypes(copy.data(), copy.size());
}
void TerrainData_set_wavingGrassStrength(ScriptingObjectPtr self, float value)
{
    Data(self).GetDetailDatabase().m_WavingGrassStrength = value;
}
void TerrainData_set_wavingGrassAmount(ScriptingObjectPtr self, float value)
{
    Data(self).GetDetailDatabase().m_WavingGrassAmount = value;
}
void TerrainData_set_wavingGrassSpeed(ScriptingObjectPtr self, float value)
{
    Data(self).GetDetailDatabase().m_WavingGrassSpeed = value;
}
void TerrainData_INTERNAL_set_wavingGrassTint(ScriptingObjectPtr self, const ColorRGBAf* value)
{
    if (value != nullptr)
        Data(self).GetDetailDatabase().m_WavingGrassTint = *value;
}

// ---- TerrainCollider ----
void TerrainCollider_set_terrainData(ScriptingObjectPtr self, ScriptingObjectPtr data)
{
    TerrainCollider& collider = GetNativeOrRaise<TerrainCollider>(self);
    Object* object = data != nullptr ? Object::IDToPointer(ScriptingObjectToInstanceID(data)) : nullptr;
    collider.SetTerrainData(
        object != nullptr && object->IsDerivedFrom<TerrainData>() ? static_cast<TerrainData*>(object) : nullptr);
}
} // namespace

void RegisterTerrainInternalCalls()
{
#define REGISTER_FIELD(name)                                                        \
    RegisterInternalCall("QuellinEngine.Terrain::get_" #name, &Terrain_get_##name); \
    RegisterInternalCall("QuellinEngine.Terrain::set_" #name, &Terrain_set_##name)
    REGISTER_FIELD(treeDistance);
    REGISTER_FIELD(treeBillboardDistance);
    REGISTER_FIELD(treeCrossFadeLength);
    REGISTER_FIELD(treeMaximumFullLODCount);
    REGISTER_FIELD(detailObjectDistance);
    REGISTER_FIELD(heightmapPixelError);
    REGISTER_FIELD(heightmapMaximumLOD);
    REGISTER_FIELD(basemapDistance);
    REGISTER_FIELD(castShadows);
    REGISTER_FIELD(terrainData);
    REGISTER_FIELD(detailObjectDensity);
    REGISTER_FIELD(materialTemplate);
#undef REGISTER_FIELD
    RegisterInternalCall("QuellinEngine.Terrain::INTERNAL_CALL_SampleHeight", &Terrain_INTERNAL_CALL_SampleHeight);
    RegisterInternalCall("QuellinEngine.Terrain::SetNeighbors", &Terrain_SetNeighbors);
    RegisterInternalCall("QuellinEngine.Terrain::Flush", &Terrain_Flush);
    RegisterInternalCall("QuellinEngine.Terrain::get_activeTerrain", &Terrain_get_activeTerrain);
    RegisterInternalCall("QuellinEngine.Terrain::get_activeTerrains", &Terrain_get_activeTerrains);
    RegisterInternalCall("QuellinEngine.Terrain::CreateTerrainGameObject", &Terrain_CreateTerrainGameObject);

#define REGISTER_DATA(name) RegisterInternalCall("QuellinEngine.TerrainData::" #name, &TerrainData_##name)
    REGISTER_DATA(Internal_GetMaximumResolution);
    REGISTER_DATA(Internal_GetMinimumDetailResolutionPerPatch);
    REGISTER_DATA(Internal_GetMaximumDetailResolutionPerPatch);
    REGISTER_DATA(Internal_GetMaximumDetailPatchCount);
    REGISTER_DATA(Internal_GetMinimumAlphamapResolution);
    REGISTER_DATA(Internal_GetMaximumAlphamapResolution);
    REGISTER_DATA(Internal_GetMinimumBaseMapResolution);
    REGISTER_DATA(Internal_GetMaximumBaseMapResolution);
    REGISTER_DATA(Internal_Create);
    REGISTER_DATA(get_heightmapWidth);
    REGISTER_DATA(get_heightmapHeight);
    REGISTER_DATA(get_Internal_heightmapResolution);
    REGISTER_DATA(set_Internal_heightmapResolution);
    REGISTER_DATA(INTERNAL_get_size);
    REGISTER_DATA(INTERNAL_set_size);
    REGISTER_DATA(GetHeight);
    REGISTER_DATA(GetInterpolatedHeight);
    REGISTER_DATA(GetHeights);
    REGISTER_DATA(Internal_SetHeights);
    REGISTER_DATA(INTERNAL_CALL_GetInterpolatedNormal);
    REGISTER_DATA(get_alphamapLayers);
    REGISTER_DATA(get_Internal_alphamapResolution);
    REGISTER_DATA(set_Internal_alphamapResolution);
    REGISTER_DATA(get_Internal_baseMapResolution);
    REGISTER_DATA(set_Internal_baseMapResolution);
    REGISTER_DATA(GetAlphamaps);
    REGISTER_DATA(Internal_SetAlphamaps);
    REGISTER_DATA(get_splatPrototypes);
    REGISTER_DATA(set_splatPrototypes);
    REGISTER_DATA(Internal_SetDetailResolution);
    REGISTER_DATA(get_detailResolution);
    REGISTER_DATA(Internal_SetDetailLayer);
    REGISTER_DATA(GetDetailLayer);
    REGISTER_DATA(get_detailPrototypes);
    REGISTER_DATA(set_detailPrototypes);
    REGISTER_DATA(set_wavingGrassStrength);
    REGISTER_DATA(set_wavingGrassAmount);
    REGISTER_DATA(set_wavingGrassSpeed);
    REGISTER_DATA(INTERNAL_set_wavingGrassTint);
    REGISTER_DATA(set_treeInstances);
    REGISTER_DATA(get_treeInstances);
    REGISTER_DATA(get_treePrototypes);
    REGISTER_DATA(get_alphamapTextures);
    REGISTER_DATA(set_treePrototypes);
#undef REGISTER_DATA
    RegisterInternalCall("QuellinEngine.TerrainCollider::set_terrainData", &TerrainCollider_set_terrainData);
}
