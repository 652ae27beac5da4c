#include "Runtime/Navigation/NavMeshManager.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <new>

#include "Runtime/BaseClasses/GameClock.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Core/Callbacks/PlayerLoopCallbacks.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Navigation/HeightMeshQuery.h"
#include "Runtime/Navigation/NavMesh.h"
#include "Runtime/Navigation/NavMeshAlloc.h"
#include "Runtime/Navigation/NavMeshCarving.h"
#include "Runtime/Navigation/NavMeshData.h"
#include "Runtime/Navigation/NavMeshObstacle.h"
#include "Runtime/Navigation/NavMeshQuery.h"

namespace
{
constexpr int kNavMeshUpdateSlot = 47;
// After the scripts' per-frame update and its delayed calls.
constexpr int kNavMeshPostUpdateSlot = 52;

NavMeshManager* s_Manager = nullptr;

void UpdateNavMeshManager()
{
    if (s_Manager != nullptr)
        s_Manager->Update();
}

void PostUpdateNavMeshManager()
{
    if (s_Manager == nullptr)
        return;
    s_Manager->UpdateObstacles(GetGameClock().GetDeltaTime());
    s_Manager->UpdateCarving();
}

const dtTileHeader* BlobHeader(const NavMeshTileBytes& bytes)
{
    if (bytes.size() < sizeof(dtTileHeader))
        return nullptr;
    return reinterpret_cast<const dtTileHeader*>(bytes.data());
}

void LogCreateFailure(const char* step)
{
    char text[96];
    std::snprintf(text, sizeof(text), "Creating NavMesh failed: '%s'", step);
    LogErrorMessage(text);
}
} // namespace

NavMeshManager::NavMeshManager()
{
    dtInstallEngineAllocHooks();
}

NavMeshManager::~NavMeshManager()
{
    Cleanup();
    // Its destructor waits for jobs still running; their results are not applied.
    m_Carving.reset();
    dtSetAllocHooks(nullptr, nullptr, nullptr, nullptr, nullptr);
}

void NavMeshManager::Cleanup()
{
    // Carving jobs read the surfaces: they finish before the mesh and its surfaces go.
    if (m_Carving != nullptr && m_NavMesh != nullptr)
        m_Carving->CompleteCarving();
    if (m_NavMesh != nullptr)
        for (const NavMeshObstacleRecord& record : m_Obstacles)
            record.obstacle->OnNavMeshUnloaded();
    dtDeleteNavMeshQuery(m_NavMeshQuery);
    m_NavMeshQuery = nullptr;
    dtDeleteNavMesh(m_NavMesh);
    m_NavMesh = nullptr;
    delete m_HeightMeshQuery;
    m_HeightMeshQuery = nullptr;
    m_NextSurfaceId = 0;
    m_Surfaces.clear();
}

void NavMeshManager::CreateNavMesh(const NavMeshData& data)
{
    Cleanup();
    if (data.GetNavMeshTiles().empty())
        return;
    m_BakeParams = data.GetNavMeshParams();
    m_QueryExtents[0] = m_BakeParams.walkableRadius;
    m_QueryExtents[1] = m_BakeParams.walkableHeight;
    m_QueryExtents[2] = m_BakeParams.walkableRadius;

    const char* failure = nullptr;
    m_NavMesh = dtNewNavMesh();
    if (m_NavMesh == nullptr)
        failure = "Out of memory";
    else if (dtStatusFailed(m_NavMesh->init(m_BakeParams)))
        failure = "Initialization";
    else if ((m_NavMeshQuery = dtNewNavMeshQuery(m_NavMesh, kNavMeshQueryNodes)) == nullptr)
        failure = "Query allocation";
    else if ((m_HeightMeshQuery = new (std::nothrow) HeightMeshQuery()) == nullptr)
        failure = "Height query allocation";
    else
        m_HeightMeshQuery->Init(m_BakeParams.walkableClimb * 1.05f, m_BakeParams.cellSize);
    if (failure != nullptr)
    {
        LogCreateFailure(failure);
        Cleanup();
        return;
    }
    if (m_Carving == nullptr)
        m_Carving = std::make_unique<NavMeshCarving>();
    for (const NavMeshObstacleRecord& record : m_Obstacles)
        record.obstacle->OnNavMeshLoaded();
}

uint32_t NavMeshManager::AddSurface(NavMeshData& data)
{
    if (m_NextSurfaceId == 0)
        m_NextSurfaceId = 1;
    const uint32_t surfaceId = m_NextSurfaceId++;

    NavMeshSurface surface;
    surface.data = &data;
    dynamic_array<NavMeshTileData>& tiles = data.GetNavMeshTiles();
    for (size_t i = 0; i < tiles.size(); ++i)
    {
        NavMeshTileBytes& bytes = tiles[i].m_MeshData;
        if (bytes.empty())
            continue;
        dtTileHandle handle = 0;
        const dtNavStatus status = m_NavMesh->addTile(bytes.data(), int(bytes.size()), 0, surfaceId, &handle);
        if (dtStatusFailed(status))
        {
            char text[128];
            if (dtStatusDetail(status, kNavWrongMagic | kNavWrongVersion))
                std::snprintf(text, sizeof(text), "Loading NavMesh failed - wrong format. Please rebake the NavMesh.");
            else if (dtStatusDetail(status, kNavOutOfMemory))
                std::snprintf(text, sizeof(text), "Loading NavMesh failed - out of memory.");
            else
                std::snprintf(text, sizeof(text), "Loading NavMesh tile #%i failed. Error code: %x", int(i), status);
            LogErrorMessage(text);
            // The tiles already added would point into an asset that gets no surface: take them out.
            for (const std::pair<int, int>& xy : surface.tiles)
                m_NavMesh->removeTile(m_NavMesh->tileHandleAt(surfaceId, xy.first, xy.second), nullptr, nullptr);
            return 0;
        }
        const dtMeshTile* tile = m_NavMesh->tileFromHandle(handle);
        surface.tiles.emplace_back(tile->header->x, tile->header->y);
    }

    m_HeightMeshQuery->AddTile(int32_t(surfaceId), data.GetHeightMeshes(), data.GetHeightmaps());

    for (const AutoOffMeshLinkData& link : data.GetOffMeshLinks())
    {
        dtOffMeshLinkParams params = {};
        params.start[0] = link.m_Start.x;
        params.start[1] = link.m_Start.y;
        params.start[2] = link.m_Start.z;
        params.end[0] = link.m_End.x;
        params.end[1] = link.m_End.y;
        params.end[2] = link.m_End.z;
        params.radius = link.m_Radius;
        params.costOverride = -1.0f;
        params.direction = link.m_LinkDirection;
        params.flags = 1u << (link.m_Area & 31);
        params.area = link.m_Area;
        params.linkType = link.m_LinkType;
        params.userId = 0;
        const dtPolyHandle handle = m_NavMesh->addOffMeshLink(params);
        if (handle != 0)
            surface.offMeshLinks.push_back(handle);
    }
    m_Surfaces[int32_t(surfaceId)] = std::move(surface);
    if (m_Carving != nullptr)
        m_Carving->AddSurface(int32_t(surfaceId));
    return surfaceId;
}

uint32_t NavMeshManager::LoadData(NavMeshData* data)
{
    if (data == nullptr)
        return 0;
    // Running carving jobs read the surface list this changes: they finish first.
    if (m_Carving != nullptr && m_NavMesh != nullptr)
        m_Carving->CompleteCarving();
    if (m_NavMesh == nullptr)
    {
        CreateNavMesh(*data);
        if (m_NavMesh == nullptr)
            return 0;
    }
    else if (!AreNavMeshParamsCompatible(data->GetNavMeshParams(), m_BakeParams))
    {
        LogErrorMessage("Loading additional NavMesh failed. NavMeshes must be baked using identical bake settings.");
        return 0;
    }
    const uint32_t surfaceId = AddSurface(*data);
    if (surfaceId == 0 && m_Surfaces.empty())
        Cleanup();
    return surfaceId;
}

void NavMeshManager::RemoveSurface(int32_t surfaceId)
{
    std::map<int32_t, NavMeshSurface>::iterator found = m_Surfaces.find(surfaceId);
    if (found == m_Surfaces.end())
        return;
    if (m_Carving != nullptr)
        m_Carving->CompleteCarving();
    if (m_HeightMeshQuery != nullptr)
        m_HeightMeshQuery->RemoveTile(surfaceId);
    if (m_NavMesh != nullptr)
    {
        for (const std::pair<int, int>& xy : found->second.tiles)
        {
            const dtTileHandle handle = m_NavMesh->tileHandleAt(uint32_t(surfaceId), xy.first, xy.second);
            if (handle != 0)
                m_NavMesh->removeTile(handle, nullptr, nullptr);
        }
        for (dtPolyHandle link : found->second.offMeshLinks)
            m_NavMesh->removeOffMeshLink(link);
    }
    m_Surfaces.erase(found);
    if (m_Surfaces.empty())
        Cleanup();
}

void NavMeshManager::RemoveData(NavMeshData* data)
{
    std::vector<int32_t> ids;
    for (const std::pair<const int32_t, NavMeshSurface>& entry : m_Surfaces)
        if (entry.second.data == data)
            ids.push_back(entry.first);
    for (int32_t id : ids)
        RemoveSurface(id);

    std::vector<int32_t> scenes;
    for (const NavMeshSceneReference& reference : m_SceneReferences)
        if (reference.data == data)
            scenes.push_back(reference.sceneHandle);
    for (int32_t scene : scenes)
        m_SceneReferences.erase(
            std::remove_if(m_SceneReferences.begin(), m_SceneReferences.end(),
                           [scene](const NavMeshSceneReference& r) { return r.sceneHandle == scene; }),
            m_SceneReferences.end());
}

void NavMeshManager::AddSceneData(int32_t sceneHandle, NavMeshData* data)
{
    if (data == nullptr)
        return;
    const bool known = std::any_of(m_SceneReferences.begin(), m_SceneReferences.end(),
                                   [data](const NavMeshSceneReference& r) { return r.data == data; });
    if (!known)
        LoadData(data);
    m_SceneReferences.push_back({sceneHandle, data});
}

void NavMeshManager::RemoveSceneData(int32_t sceneHandle)
{
    std::vector<NavMeshData*> assets;
    for (size_t i = 0; i < m_SceneReferences.size();)
    {
        if (m_SceneReferences[i].sceneHandle == sceneHandle)
        {
            assets.push_back(m_SceneReferences[i].data);
            m_SceneReferences[i] = m_SceneReferences.back();
            m_SceneReferences.pop_back();
        }
        else
            ++i;
    }
    for (NavMeshData* data : assets)
    {
        const bool stillNamed = std::any_of(m_SceneReferences.begin(), m_SceneReferences.end(),
                                            [data](const NavMeshSceneReference& r) { return r.data == data; });
        if (!stillNamed)
            RemoveData(data);
    }
}

int32_t NavMeshManager::GetSurfaceDataInstanceID(int32_t index) const
{
    if (index < 0 || index >= int32_t(m_Surfaces.size()))
        return 0;
    std::map<int32_t, NavMeshSurface>::const_iterator it = m_Surfaces.begin();
    std::advance(it, index);
    return it->second.data != nullptr ? it->second.data->GetInstanceID() : 0;
}

void NavMeshManager::Update()
{
    // Without a mesh there is nothing to bring up to date. The crowd's steps join here once the
    // crowd exists.
    if (m_NavMeshQuery == nullptr)
        return;
    if (m_Carving != nullptr)
        m_Carving->CompleteCarving();
}

void NavMeshManager::RegisterObstacle(NavMeshObstacle* obstacle, int32_t& index)
{
    m_Obstacles.push_back({obstacle, -1, -1});
    index = int32_t(m_Obstacles.size()) - 1;
}

void NavMeshManager::UnregisterObstacle(int32_t& index)
{
    if (index < 0 || index >= int32_t(m_Obstacles.size()))
    {
        index = -1;
        return;
    }
    NavMeshObstacleRecord& record = m_Obstacles[size_t(index)];
    if (record.carveHandle != -1 && m_Carving != nullptr)
        m_Carving->RemoveObstacle(record.carveHandle);
    if (size_t(index) + 1 != m_Obstacles.size())
    {
        record = m_Obstacles.back();
        record.obstacle->SetManagerHandle(index);
    }
    m_Obstacles.pop_back();
    index = -1;
}

void NavMeshManager::UpdateObstacles(float deltaTime)
{
    for (NavMeshObstacleRecord& record : m_Obstacles)
    {
        NavMeshObstacle& obstacle = *record.obstacle;
        obstacle.UpdateState(deltaTime);
        if (m_Carving == nullptr)
            continue;
        // A carving obstacle that stands still cuts the mesh; every other one is the crowd's.
        if (obstacle.GetCarving() && !obstacle.IsMoving())
        {
            if (record.carveHandle == -1)
                m_Carving->AddObstacle(obstacle, record.carveHandle);
        }
        else if (record.carveHandle != -1)
            m_Carving->RemoveObstacle(record.carveHandle);
    }
}

void NavMeshManager::UpdateCarving()
{
    if (m_Carving == nullptr)
        return;
    m_Carving->PrepareCarving();
    m_Carving->ScheduleCarving();
    // Outside play a carve shows at once; in play the jobs run on while the frame goes on and
    // the next frame's update applies them.
    if (!IsWorldPlaying())
        m_Carving->CompleteCarving();
}

dtPolyHandle NavMeshManager::AddOffMeshLink(const float* start, const float* end, int32_t userId, int32_t direction,
                                            uint8_t area)
{
    if (m_NavMesh == nullptr)
        return 0;
    dtOffMeshLinkParams params = {};
    std::copy(start, start + 3, params.start);
    std::copy(end, end + 3, params.end);
    params.radius = m_BakeParams.walkableRadius;
    params.costOverride = -1.0f;
    params.direction = uint8_t(direction);
    params.flags = 1u << (area & 31);
    params.area = area;
    params.linkType = 0;
    params.userId = uint32_t(userId);
    return m_NavMesh->addOffMeshLink(params);
}

void NavMeshManager::SetOffMeshLinkCostOverride(dtPolyHandle handle, float cost)
{
    if (m_NavMesh != nullptr)
        m_NavMesh->setOffMeshLinkCostOverride(handle, cost);
}

void NavMeshManager::SetOffMeshLinkActivated(dtPolyHandle handle, int32_t activated)
{
    if (m_NavMesh == nullptr)
        return;
    const dtOffMeshLink* link = m_NavMesh->offMeshLinkFromHandle(handle);
    if (link == nullptr)
        return;
    if (activated == 1 && link->flags == 0)
        m_NavMesh->setOffMeshLinkFlags(handle, 1u << (link->area & 31));
    else if (activated == 0 && link->flags != 0)
        m_NavMesh->setOffMeshLinkFlags(handle, 0);
}

void NavMeshManager::RemoveOffMeshLink(dtPolyHandle handle)
{
    if (m_NavMesh != nullptr)
        m_NavMesh->removeOffMeshLink(handle);
}

bool NavMeshManager::GetOffMeshLinkEndPoints(dtPolyHandle handle, float* start, float* end, float* radius) const
{
    if (m_NavMesh == nullptr)
        return false;
    const dtOffMeshLink* link = m_NavMesh->offMeshLinkFromHandle(handle);
    if (link == nullptr)
        return false;
    std::copy(link->ends[0].pos, link->ends[0].pos + 3, start);
    std::copy(link->ends[1].pos, link->ends[1].pos + 3, end);
    *radius = link->radius;
    return true;
}

void NavMeshManager::GetTileInfos(std::vector<NavMeshTileInfo>& out) const
{
    out.clear();
    for (const std::pair<const int32_t, NavMeshSurface>& entry : m_Surfaces)
        for (const NavMeshTileData& tile : entry.second.data->GetNavMeshTiles())
        {
            const dtTileHeader* h = BlobHeader(tile.m_MeshData);
            if (h == nullptr)
                continue;
            NavMeshTileInfo info = {
                {h->bmin[0], h->bmin[1], h->bmin[2]}, {h->bmax[0], h->bmax[1], h->bmax[2]}, h->x, h->y, entry.first};
            out.push_back(info);
        }
}

const uint8_t* NavMeshManager::FindBakedTile(int32_t surfaceId, int32_t x, int32_t y, int32_t* size) const
{
    std::map<int32_t, NavMeshSurface>::const_iterator found = m_Surfaces.find(surfaceId);
    if (found == m_Surfaces.end())
        return nullptr;
    for (const NavMeshTileData& tile : found->second.data->GetNavMeshTiles())
    {
        const dtTileHeader* h = BlobHeader(tile.m_MeshData);
        if (h != nullptr && h->x == x && h->y == y)
        {
            if (size != nullptr)
                *size = int32_t(tile.m_MeshData.size());
            return tile.m_MeshData.data();
        }
    }
    return nullptr;
}

void NavMeshManager::RemoveTileAt(int32_t surfaceId, int32_t x, int32_t y)
{
    if (m_NavMesh == nullptr)
        return;
    const dtTileHandle handle = m_NavMesh->tileHandleAt(uint32_t(surfaceId), x, y);
    if (handle != 0)
        m_NavMesh->removeTile(handle, nullptr, nullptr);
}

void NavMeshManager::RestoreBakedTile(int32_t surfaceId, int32_t x, int32_t y)
{
    if (m_NavMesh == nullptr)
        return;
    int32_t size = 0;
    const uint8_t* baked = FindBakedTile(surfaceId, x, y, &size);
    if (baked == nullptr || size == 0)
        return;
    const dtTileHandle handle = m_NavMesh->tileHandleAt(uint32_t(surfaceId), x, y);
    if (handle != 0)
    {
        const dtMeshTile* tile = m_NavMesh->tileFromHandle(handle);
        if (tile != nullptr && tile->data == baked)
            return;
        m_NavMesh->removeTile(handle, nullptr, nullptr);
    }
    m_NavMesh->addTile(const_cast<uint8_t*>(baked), size, 0, uint32_t(surfaceId), nullptr);
}

void NavMeshManager::AddCarvedTile(uint8_t* data, int32_t size, int32_t surfaceId)
{
    if (m_NavMesh == nullptr ||
        dtStatusFailed(m_NavMesh->addTile(data, size, kTileOwnsData, uint32_t(surfaceId), nullptr)))
        dtDeallocate(data);
}

void InitializeNavMeshManager()
{
    if (s_Manager != nullptr)
        return;
    s_Manager = new NavMeshManager();
    PlayerLoopCallbacks[kNavMeshUpdateSlot] = &UpdateNavMeshManager;
    PlayerLoopCallbacks[kNavMeshPostUpdateSlot] = &PostUpdateNavMeshManager;
}

void CleanupNavMeshManager()
{
    if (PlayerLoopCallbacks[kNavMeshUpdateSlot] == &UpdateNavMeshManager)
        PlayerLoopCallbacks[kNavMeshUpdateSlot] = nullptr;
    if (PlayerLoopCallbacks[kNavMeshPostUpdateSlot] == &PostUpdateNavMeshManager)
        PlayerLoopCallbacks[kNavMeshPostUpdateSlot] = nullptr;
    delete s_Manager;
    s_Manager = nullptr;
}

NavMeshManager* GetNavMeshManager()
{
    return s_Manager;
}
