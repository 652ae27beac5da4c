#include "Runtime/Terrain/TerrainManager.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <new>

#include "Runtime/Assets/Misc/PlayerSettings.h"
#include "Runtime/BaseClasses/ComponentRules.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Transform/Transform.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Callbacks/ModuleRegistry.h"
#include "Runtime/Core/Callbacks/PlayerLoopCallbacks.h"
#include "Runtime/BaseClasses/GameClock.h"
#include "Runtime/Core/Memory/MemoryLabels.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Geometry/Intersection.h"
#include "Runtime/Core/Geometry/TriStripper.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Terrain/DetailRenderer.h"
#include "Runtime/Terrain/SplatMaterials.h"
#include "Runtime/Terrain/Terrain.h"
#include "Runtime/Terrain/TerrainRenderer.h"
#include "Runtime/Terrain/TerrainSplats.h"
#include "Runtime/Terrain/Trees/TreeRenderer.h"
#include "Runtime/Camera/Lights/Light.h"
#include "Runtime/Terrain/Wind/TreeWind.h"

TerrainManager::TerrainManager()
{
    GetGlobalCallbacks().afterSceneCulling.Register(&TerrainManager::PrepareVisibleTrees);
}

TerrainManager::~TerrainManager()
{
    GetGlobalCallbacks().afterSceneCulling.Unregister(&TerrainManager::PrepareVisibleTrees);
}

template<class F>
void TerrainManager::ForEachTreeRenderer(Camera& camera, F&& f)
{
    for (Terrain* terrain : m_ActiveTerrains)
    {
        if (!terrain->m_DrawTreesAndFoliage || !(terrain->m_TreeDistance > 0.001f))
            continue;
        TerrainRendererSet* set = terrain->GetRenderersForCamera(camera, false);
        if (set != nullptr && set->trees != nullptr)
            f(*set->trees);
    }
}

void TerrainManager::CollectTreeLODData(Camera& camera, const uint8_t** masks, const float** fades, uint32_t count)
{
    uint32_t next = 1;
    ForEachTreeRenderer(camera, [&](TreeRenderer& trees) {
        if (trees.GetCullLODMasks() == nullptr)
            return;
        if (next >= count)
        {
            // Culling reads a node of no known set as without levels: every level shows.
            static bool s_Warned = false;
            if (!s_Warned)
                LogMessage("More terrains with level-of-detail trees in one cull than culling has LOD data sets: "
                           "the trees of the rest show all their levels.",
                           0, __FILE__, __LINE__, kLogModeWarning, 0);
            s_Warned = true;
            trees.SetLODDataSet(0xFFFF);
            return;
        }
        trees.SetLODDataSet(next);
        masks[next] = trees.GetCullLODMasks();
        fades[next] = trees.GetCullLODFades();
        ++next;
    });
}

void TerrainManager::CollectTreeSceneNodes(Camera& camera, std::vector<SceneRendererRecord>& records,
                                           std::vector<AABB>& bounds)
{
    const size_t first = records.size();
    ForEachTreeRenderer(camera, [&](TreeRenderer& trees) { trees.CollectSceneNodes(records, bounds); });
    m_TreeMarks.assign(records.size(), 0);
    // Nodes listed before the trees' are not the terrains' to prepare.
    std::fill(m_TreeMarks.begin(), m_TreeMarks.begin() + std::ptrdiff_t(first), uint8_t(1));
}

void TerrainManager::PrepareVisibleTrees(const CullResults& results)
{
    // Another module may stand in for the terrain manager (tests do): its nodes are not ours.
    auto* manager = dynamic_cast<TerrainManager*>(GetTerrainManagerInterface());
    if (manager == nullptr)
        return;
    const CullingList& list = results.lists[kCullListTerrain];
    const size_t count = std::min<size_t>(list.count, manager->m_TreeMarks.size());
    const dynamic_array<int32_t>& visible = results.visible[kCullListTerrain];
    TreeRenderer::UpdateVisibleTreeWind(visible.data(), visible.size(), list.records, manager->m_TreeMarks.data(),
                                        count);
}

void* TerrainManager::GetPhysicsHeightField(Heightmap& heightmap)
{
    return heightmap.GetPhysicsHeightField();
}

Vector3f TerrainManager::GetHeightmapSize(const Heightmap& heightmap)
{
    return heightmap.GetSize();
}

bool TerrainManager::GetInterpolatedHeight(const Object* terrainData, const Vector3f& terrainPosition,
                                           const Vector3f& position, float& out)
{
    if (terrainData == nullptr || !terrainData->IsDerivedFrom<TerrainData>())
        return false;
    // The object may be a stale pointer: it must still be the live object of its identifier.
    if (Object::IDToPointer(terrainData->GetInstanceID()) != terrainData)
        return false;
    const Heightmap& map = static_cast<const TerrainData*>(terrainData)->GetHeightmap();
    const Vector3f size = GetHeightmapSize(map);
    const float nx = (position.x - terrainPosition.x) * (1.0f / size.x);
    const float nz = (1.0f / size.z) * (position.z - terrainPosition.z);
    // NaN (a zero-size terrain, a NaN point) fails both comparisons and answers false.
    if (!(nx >= 0.0f && nx <= 1.0f && nz >= 0.0f && nz <= 1.0f))
        return false;
    out = terrainPosition.y + map.GetInterpolatedHeight(nx, nz);
    return true;
}

namespace
{
// The object as a live terrain asset, else null (the pointer may be stale or of another class).
const TerrainData* LiveTerrainData(const Object* object)
{
    if (object == nullptr || !object->IsDerivedFrom<TerrainData>() ||
        Object::IDToPointer(object->GetInstanceID()) != object)
        return nullptr;
    return static_cast<const TerrainData*>(object);
}

// The full-resolution patch pattern as one strip, made once.
const dynamic_array<uint16_t>& FullResolutionStrip()
{
    static const dynamic_array<uint16_t> strip = [] {
        const PatchIndices list = GetPatchIndices(15);
        dynamic_array<uint32_t> wide(kMemTerrain);
        for (uint32_t i = 0; i < list.count; ++i)
            wide.push_back(list.indices[i]);
        dynamic_array<uint32_t> stripped(kMemTerrain);
        Stripify(wide.data(), int(wide.size()), stripped);
        dynamic_array<uint16_t> narrow(kMemTerrain);
        for (uint32_t index : stripped)
            narrow.push_back(uint16_t(index));
        return narrow;
    }();
    return strip;
}
} // namespace

bool TerrainManager::CreatePatchMeshes(const Object* terrainData, const Vector3f& position, std::vector<Mesh*>& out)
{
    const TerrainData* data = LiveTerrainData(terrainData);
    if (data == nullptr)
        return false;
    TerrainRenderer renderer(data->GetInstanceID(), position);
    const int32_t side = 1 << renderer.GetLevels();
    out.assign(size_t(side) * size_t(side), nullptr);
    char name[512];
    for (int32_t z = 0; z < side; ++z)
        for (int32_t x = 0; x < side; ++x)
        {
            Mesh* mesh = renderer.CreatePatchMesh(x, z, 0);
            if (mesh != nullptr)
            {
                std::snprintf(name, sizeof(name), "%s[%i][%i]", data->GetName(), x, z);
                mesh->SetName(name);
            }
            out[size_t(z) * size_t(side) + size_t(x)] = mesh;
        }
    return true;
}

bool TerrainManager::CollectPatchMeshData(const Object* terrainData, const Vector3f& position,
                                          std::vector<SharedMeshData*>& out, std::vector<AABB>& outBounds,
                                          const AABB& bounds)
{
    const TerrainData* data = LiveTerrainData(terrainData);
    if (data == nullptr)
        return false;
    out.clear();
    outBounds.clear();
    TerrainRenderer renderer(data->GetInstanceID(), position);
    if (data->GetHeightmap().GetRawHeights().empty())
        return true;
    const int32_t side = 1 << renderer.GetLevels();
    const dynamic_array<uint16_t>& strip = FullResolutionStrip();
    std::vector<TerrainPatchVertex> vertices(static_cast<size_t>(TerrainRenderer::kVertexCount));
    std::vector<Vector3f> positions(vertices.size());
    for (int32_t z = 0; z < side; ++z)
        for (int32_t x = 0; x < side; ++x)
        {
            const QuadTreeNode* node = renderer.FindNode(x, z, 0);
            if (node == nullptr || !IntersectAABBAABBInclusive(node->bounds, bounds))
                continue;
            renderer.GeneratePatchVertices(x, z, 0, vertices.data());
            for (size_t i = 0; i < vertices.size(); ++i)
                positions[i] = vertices[i].position;
            // A hidden mesh builds the vertex layout; its data outlive it by the reference taken.
            Mesh* mesh = static_cast<Mesh*>(Object::Produce(TypeOf<Mesh>(), 0, kMemBaseObject, kCreateObjectDefault));
            if (mesh == nullptr)
                continue;
            mesh->SetHideFlags(61);
            mesh->SetVertices(positions.data(), uint32_t(positions.size()));
            mesh->SetIndices16(strip.data(), uint32_t(strip.size()), 0, kPrimitiveTriangleStrip, false);
            out.push_back(mesh->AcquireSharedMeshData());
            outBounds.push_back(node->bounds);
            Object::Destroy(mesh);
        }
    return true;
}

const char* const TerrainManager::kNeighbourTexts[4] = {
    "Left neighbor of the terrain has a different heightmap resolution. Stop neighboring.",
    "Top neighbor of the terrain has a different heightmap resolution. Stop neighboring.",
    "Right neighbor of the terrain has a different heightmap resolution. Stop neighboring.",
    "Bottom neighbor of the terrain has a different heightmap resolution. Stop neighboring.",
};

void TerrainManager::WarnNeighbour(int32_t side, int32_t terrainID)
{
    if (m_Warned.insert(std::make_pair(side, terrainID)).second)
        LogMessage(kNeighbourTexts[side], 0, __FILE__, __LINE__, kLogModeWarning, terrainID);
}

void TerrainManager::CullAllTerrains(Camera& camera, const CullingParameters& parameters)
{
    struct Culled
    {
        Terrain* terrain;
        TerrainRendererSet* set;
    };
    std::vector<Culled> culled;
    culled.reserve(m_ActiveTerrains.size());
    // A terrain's culling may destroy nothing, but the list is copied: callbacks below reach scripts.
    const std::vector<Terrain*> terrains = m_ActiveTerrains;
    for (Terrain* terrain : terrains)
    {
        if (terrain->GetGameObjectPtr() == nullptr ||
            (parameters.cullingMask & (1u << (terrain->GetGameObject().GetLayer() & 31))) == 0)
            continue;
        const Vector3f position = terrain->GetPosition();
        if (position.x != terrain->m_LastPosition.x || position.y != terrain->m_LastPosition.y ||
            position.z != terrain->m_LastPosition.z)
        {
            terrain->m_LastPosition = position;
            terrain->Flush();
        }
        terrain->CollectUnusedRenderers();
        terrain->ApplyPendingChanges();
        TerrainRendererSet* set = terrain->GetRenderersForCamera(camera, true);
        TerrainData* data = terrain->GetTerrainData();
        if (set == nullptr || data == nullptr)
            continue;
        const Vector3f size = GetHeightmapSize(data->GetHeightmap());
        if (size.x == 0 || size.z == 0)
            continue;
        culled.push_back(Culled{terrain, set});
        // A base map made in another colour space is made again (once: generating stores the space).
        SplatDatabase& splats = data->GetSplatDatabase();
        if (splats.m_ColorSpace != GetActiveColorSpace())
            splats.m_BaseMapDirty = true;
        if (splats.m_BaseMapDirty && splats.m_BaseMap != nullptr)
            GenerateBasemap(*data);
        if (terrain->m_DrawHeightmap)
            set->terrain->SelectLOD(camera, terrain->m_HeightmapMaximumLOD, terrain->m_HeightmapPixelError,
                                    terrain->m_SplatMapDistance);
    }
    // Neighbour links: terrains that draw their heightmap and were culled by this camera, of the
    // same level count.
    for (const Culled& c : culled)
    {
        if (!c.terrain->m_DrawHeightmap)
            continue;
        const int32_t ids[4] = {c.terrain->GetLeftNeighbor(), c.terrain->GetTopNeighbor(),
                                c.terrain->GetRightNeighbor(), c.terrain->GetBottomNeighbor()};
        TerrainRenderer* links[4] = {};
        for (int32_t side = 0; side < 4; ++side)
        {
            Object* object = Object::IDToPointer(ids[side]);
            if (object == nullptr || !object->IsDerivedFrom<Terrain>())
                continue;
            Terrain* neighbour = static_cast<Terrain*>(object);
            if (!neighbour->m_DrawHeightmap)
                continue;
            TerrainRendererSet* set = neighbour->GetRenderersForCamera(camera, false);
            if (set == nullptr)
                continue;
            if (set->terrain->GetLevels() != c.set->terrain->GetLevels())
            {
                WarnNeighbour(side, c.terrain->GetInstanceID());
                continue;
            }
            links[side] = set->terrain;
        }
        c.set->terrain->m_Left = links[0];
        c.set->terrain->m_Top = links[1];
        c.set->terrain->m_Right = links[2];
        c.set->terrain->m_Bottom = links[3];
    }
    for (const Culled& c : culled)
        if (c.terrain->m_DrawHeightmap)
            c.set->terrain->EnforceNeighbourLevels();
    for (const Culled& c : culled)
    {
        const int32_t layer = int32_t(c.terrain->GetGameObject().GetLayer());
        if (c.terrain->m_DrawHeightmap)
            SubmitHeightmap(camera, *c.terrain, *c.set, layer);
        if (c.terrain->m_DrawTreesAndFoliage && c.terrain->m_DetailObjectDistance > 0.001f)
            c.set->details->Render(camera, layer, true, c.terrain->m_DetailObjectDistance,
                                   c.terrain->GetDetailObjectDensity());
        if (c.terrain->m_DrawTreesAndFoliage && c.terrain->m_TreeDistance > 0.001f)
        {
            // The scene's light-probe data record no per-terrain tree range: trees take none.
            c.set->trees->SetLightProbeRange(-1, 0);
            LightManager* lights = GetLightManager();
            const dynamic_array<Light*> directional =
                lights != nullptr ? lights->GetLightsOfTypeInLayer(1, layer) : dynamic_array<Light*>(kMemTempAlloc);
            c.set->trees->Render(camera, directional, c.terrain->m_TreeMaximumFullLODCount, layer,
                                 c.terrain->m_TreeDistance, c.terrain->m_TreeBillboardDistance,
                                 c.terrain->m_TreeCrossFadeLength);
        }
    }
}

void TerrainManager::SubmitHeightmap(Camera& camera, Terrain& terrain, TerrainRendererSet& set, int32_t layer)
{
    TerrainSubmitContext context;
    context.camera = &camera;
    context.layer = layer;
    context.castShadows = terrain.m_CastShadows;
    context.reflectionProbeUsage = terrain.m_ReflectionProbeUsage;
    if (terrain.m_ReflectionProbeUsage > 0)
        if (Transform* transform = terrain.GetGameObject().QueryComponent<Transform>())
            context.probeAnchor = transform->GetInstanceID();
    int32_t passes[SplatMaterials::kMaxPasses] = {};
    if (SplatMaterials* materials = terrain.GetSplatMaterials())
    {
        materials->UpdateIfDataArrived();
        context.passCount = materials->GetPassMaterials(passes);
        context.baseMapMaterial =
            materials->GetBasemapMaterial() != nullptr ? materials->GetBasemapMaterial()->GetInstanceID() : 0;
    }
    context.passMaterials = passes;
    set.terrain->SubmitNodes(context);
}

void TerrainManager::ClearLightmapData()
{
    dynamic_array<Object*> terrains(kMemTempAlloc);
    FindObjectsOfType(TypeOf<Terrain>(), terrains, false);
    for (Object* object : terrains)
    {
        Terrain* terrain = static_cast<Terrain*>(object);
        if (terrain->IsPersistent())
            continue;
        terrain->SetLightmapIndices(0xFFFFFFFFu);
        terrain->SetLightmapScaleOffset(0, Vector4f(1, 1, 0, 0));
        terrain->SetLightmapScaleOffset(1, Vector4f(1, 1, 0, 0));
    }
}

void TerrainManager::ReleaseRenderResources()
{
    for (Terrain* terrain : m_ActiveTerrains)
        for (const TerrainRendererSet& set : terrain->GetRendererSets())
            set.terrain->ReleaseRenderResources();
}

Material* TerrainManager::GetBasemapMaterial(Terrain& terrain)
{
    SplatMaterials* materials = terrain.GetSplatMaterials();
    return materials != nullptr ? materials->GetBasemapMaterial() : nullptr;
}

bool TerrainManager::GetWorldBounds(Terrain& terrain, AABB& out)
{
    out = terrain.GetWorldBounds();
    return true;
}

bool TerrainManager::GetProbeWorldBounds(Terrain& terrain, AABB& out)
{
    return GetWorldBounds(terrain, out);
}

Mesh* TerrainManager::GetQuadMesh(Terrain& terrain)
{
    return terrain.GetQuadMesh();
}

void TerrainManager::ShiftLightmapIndices(const std::vector<int32_t>& renderers, int32_t baked, int32_t realtime)
{
    for (int32_t id : renderers)
    {
        Object* object = Object::IDToPointer(id);
        if (object == nullptr || !object->IsDerivedFrom<Terrain>())
            continue;
        Terrain* terrain = static_cast<Terrain*>(object);
        uint32_t s = terrain->m_LightmapIndex, d = terrain->m_LightmapIndexDynamic;
        if (s != 0xFFFE && s != 0xFFFF)
            s = (s + uint32_t(baked)) & 0xFFFFu;
        if (d != 0xFFFE && d != 0xFFFF)
            d = (d + uint32_t(realtime)) & 0xFFFFu;
        terrain->SetLightmapIndices(s | (d << 16));
    }
}

void TerrainManager::OffsetLightmapIndices(int32_t bakedThreshold, int32_t bakedDelta, int32_t realtimeThreshold,
                                           int32_t realtimeDelta)
{
    for (Terrain* terrain : m_ActiveTerrains)
    {
        int32_t s = terrain->m_LightmapIndex, d = terrain->m_LightmapIndexDynamic;
        if (bakedThreshold <= s && s <= 0xFFFD)
            s += bakedDelta;
        if (realtimeThreshold <= d && d <= 0xFFFD)
            d += realtimeDelta;
        terrain->SetLightmapIndices(uint32_t(s & 0xFFFF) | (uint32_t(d & 0xFFFF) << 16));
    }
}

void TerrainManager::AddTerrain(Terrain& terrain)
{
    if (std::find(m_ActiveTerrains.begin(), m_ActiveTerrains.end(), &terrain) == m_ActiveTerrains.end())
        m_ActiveTerrains.push_back(&terrain);
}

void TerrainManager::RemoveTerrain(Terrain& terrain)
{
    auto it = std::find(m_ActiveTerrains.begin(), m_ActiveTerrains.end(), &terrain);
    if (it != m_ActiveTerrains.end())
        m_ActiveTerrains.erase(it);
}

Terrain* TerrainManager::GetActiveTerrain()
{
    return m_ActiveTerrains.empty() ? nullptr : m_ActiveTerrains.front();
}

TerrainData* TerrainManager::GetTerrainData(Terrain& terrain)
{
    return terrain.GetTerrainData();
}

Vector3f TerrainManager::GetTerrainPosition(Terrain& terrain)
{
    return terrain.GetPosition();
}

GameObject* TerrainManager::CreateTerrainGameObject(TerrainData* data)
{
    GameObject* go = CreateGameObjectWithComponentList("Terrain", true, 0, "Transform", "Terrain", nullptr);
    if (go == nullptr)
        return nullptr;
    if (Terrain* terrain = go->QueryComponent<Terrain>())
        terrain->SetTerrainData(data != nullptr ? data->GetInstanceID() : 0);
    if (ITerrainPhysics* physics = GetTerrainPhysicsInterface())
        physics->CreateTerrainCollider(*go, data);
    return go;
}

namespace
{
// The player loop's tree-wind phase: every tree wind advances to the frame's time.
void UpdateTreeWind()
{
    if (TreeWindManager* wind = GetTreeWindManager())
        wind->Update(float(GetGameClock().GetFrameTime()));
}

void CreateTerrainManager()
{
    void* memory = LabeledNew(sizeof(TerrainManager), kMemTerrain, 16, __FILE__, __LINE__);
    SetTerrainManagerInterface(new (memory) TerrainManager());
    CreateTreeWindManager();
    PlayerLoopCallbacks[kPlayerLoopTreeWindPhase] = &UpdateTreeWind;
}

void DestroyTerrainManager()
{
    // Assets still alive when the module ends (made by scripts and never destroyed, or left by a
    // start-up that deletes no objects) go now, while the manager their terrains report to and
    // the kit their height fields came from are still there.
    dynamic_array<Object*> assets(kMemTempAlloc);
    FindObjectsOfType(TypeOf<TerrainData>(), assets, true);
    for (Object* asset : assets)
        Object::Destroy(asset);
    if (PlayerLoopCallbacks[kPlayerLoopTreeWindPhase] == &UpdateTreeWind)
        PlayerLoopCallbacks[kPlayerLoopTreeWindPhase] = nullptr;
    DestroyTreeWindManager();
    ITerrainManager* manager = GetTerrainManagerInterface();
    SetTerrainManagerInterface(nullptr);
    if (manager != nullptr)
    {
        manager->~ITerrainManager();
        LabeledDelete(manager, kMemTerrain);
    }
}
} // namespace

void RegisterTerrainModule()
{
    ModuleRegistry& modules = ModuleRegistry::Get();
    modules.m_InitializeHooks.Register(&CreateTerrainManager);
    modules.m_CleanupHooks.Register(&DestroyTerrainManager);
}
