#include "Runtime/Terrain/TerrainManager.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "Runtime/BaseClasses/ComponentRules.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Core/Callbacks/ModuleRegistry.h"
#include "Runtime/Core/Memory/MemoryLabels.h"
#include "Runtime/Terrain/Terrain.h"

TerrainManager::TerrainManager() = default;
TerrainManager::~TerrainManager() = default;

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
void CreateTerrainManager()
{
    void* memory = LabeledNew(sizeof(TerrainManager), kMemTerrain, 16, __FILE__, __LINE__);
    SetTerrainManagerInterface(new (memory) TerrainManager());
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
