#include "Runtime/Navigation/NavMeshManager.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <new>

#include "Runtime/BaseClasses/GameClock.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Core/Callbacks/PlayerLoopCallbacks.h"
#include "Runtime/Core/Jobs/JobSystem.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Navigation/Crowd.h"
#include "Runtime/Navigation/HeightMeshQuery.h"
#include "Runtime/Navigation/NavMesh.h"
#include "Runtime/Navigation/NavMeshAgentBridge.h"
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

constexpr int kMaxWriteBackJobs = 16;

// One write-back job per consecutive share of the agent registry.
struct WriteBackJobs
{
    const Crowd* crowd;
    NavMeshAgentInterface* const* agents;
    uint32_t* bits;
    int32_t start[kMaxWriteBackJobs + 1];
    float deltaTime;
};

void RunWriteBackJob(void* data, uint32_t index)
{
    WriteBackJobs& jobs = *static_cast<WriteBackJobs*>(data);
    for (int32_t i = jobs.start[index]; i < jobs.start[index + 1]; ++i)
        jobs.bits[i] = NavMeshAgentBridge::WriteBack(*jobs.crowd, *jobs.agents[i], jobs.deltaTime);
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
    m_Crowd.reset();
    dtSetAllocHooks(nullptr, nullptr, nullptr, nullptr, nullptr);
}

void NavMeshManager::Cleanup()
{
    // Carving jobs read the surfaces: they finish before the mesh and its surfaces go.
    if (m_Carving != nullptr && m_NavMesh != nullptr)
        m_Carving->CompleteCarving();
    for (NavMeshAgentInterface* agent : m_Agents)
        NavMeshAgentBridge::RemoveMember(*this, *agent);
    if (m_NavMesh != nullptr)
        for (const NavMeshObstacleRecord& record : m_Obstacles)
            record.obstacle->OnNavMeshUnloaded();
    for (NavMeshLinkInterface* link : m_Links)
        NavMeshAgentBridge::Remove(*this, *link);
    dtDeleteNavMeshQuery(m_NavMeshQuery);
    m_NavMeshQuery = nullptr;
    dtDeleteNavMesh(m_NavMesh);
    m_NavMesh = nullptr;
    delete m_HeightMeshQuery;
    m_HeightMeshQuery = nullptr;
    m_NextSurfaceId = 0;
    m_Surfaces.clear();
    m_PredictionHorizon = 2.0f;
    m_SearchBudget = 100;
}

void NavMeshManager::SetCrowdSettings(float predictionHorizon, int32_t searchBudget)
{
    m_PredictionHorizon = predictionHorizon;
    m_SearchBudget = searchBudget;
}

bool NavMeshManager::InitCrowd()
{
    if (m_Crowd == nullptr)
    {
        std::unique_ptr<Crowd> crowd(new (std::nothrow) Crowd());
        if (crowd == nullptr || !crowd->Init(4))
            return false;
        // Sampling counts per avoidance quality: (divisions, rings, depth).
        const uint8_t counts[4][3] = {{5, 2, 1}, {5, 2, 2}, {7, 2, 3}, {7, 3, 3}};
        for (int type = 1; type <= 4; ++type)
        {
            AvoidanceSettings settings = crowd->GetAvoidanceSettings(0);
            settings.divisions = counts[type - 1][0];
            settings.rings = counts[type - 1][1];
            settings.depth = counts[type - 1][2];
            crowd->SetAvoidanceSettings(type, settings);
        }
        m_Crowd = std::move(crowd);
    }
    m_Crowd->SetPredictionHorizon(m_PredictionHorizon);
    m_Crowd->SetSearchBudget(m_SearchBudget);
    return m_Crowd->InitQueries(m_NavMesh, m_HeightMeshQuery, kNavMeshQueryNodes, m_BakeParams.walkableRadius * 10.0f);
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
    {
        m_HeightMeshQuery->Init(m_BakeParams.walkableClimb * 1.05f, m_BakeParams.cellSize);
        if (!InitCrowd())
            failure = "Crowd initialization";
    }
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
    if (surfaceId != 0)
        for (NavMeshAgentInterface* agent : m_Agents)
            if (agent->memberHandle == -1)
                NavMeshAgentBridge::CreateMember(*this, *agent);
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
    UpdateWithDeltaTime(GetGameClock().GetDeltaTime());
}

void NavMeshManager::UpdateWithDeltaTime(float deltaTime)
{
    // Without a mesh there is nothing to bring up to date.
    if (m_NavMeshQuery == nullptr)
        return;
    if (m_Carving != nullptr)
        m_Carving->CompleteCarving();

    // Agents crossing a link that the refresh below re-creates must follow it to its new handle.
    struct Crossing
    {
        size_t agent;
        uint32_t userId;
    };
    std::vector<Crossing> crossings;
    for (size_t i = 0; i < m_Agents.size(); ++i)
    {
        const dtPolyHandle reference = NavMeshAgentBridge::GetLinkReference(*this, *m_Agents[i]);
        uint32_t userId = 0;
        if (reference != 0 && dtStatusSucceeded(m_NavMesh->offMeshLinkUserId(reference, &userId)) && userId != 0)
            crossings.push_back({i, userId});
    }
    const bool playing = IsWorldPlaying();
    for (NavMeshLinkInterface* link : m_Links)
    {
        if (playing)
            NavMeshAgentBridge::Update(*this, *link);
        else
            NavMeshAgentBridge::Refresh(*this, *link);
    }
    for (const Crossing& crossing : crossings)
        for (NavMeshLinkInterface* link : m_Links)
            if (uint32_t(link->GetLinkInstanceID()) == crossing.userId && link->linkHandle != 0)
            {
                NavMeshAgentBridge::SetLinkReference(*this, *m_Agents[crossing.agent], link->linkHandle);
                break;
            }

    m_LastWriteBackJobs = 0;
    if (deltaTime != 0.0f && !m_Agents.empty() && m_Crowd != nullptr)
        StepCrowd(deltaTime);
}

void NavMeshManager::StepCrowd(float deltaTime)
{
    m_Crowd->Update(deltaTime);

    const int32_t count = int32_t(m_Agents.size());
    const int32_t jobs = std::min(count / 10 + 1, kMaxWriteBackJobs);
    std::vector<uint32_t> bits(size_t(count), 0u);
    WriteBackJobs work = {m_Crowd.get(), m_Agents.data(), bits.data(), {}, deltaTime};
    int32_t start = 0;
    for (int32_t k = 0; k < jobs; ++k)
    {
        work.start[k] = start;
        start += (count - start) / (jobs - k);
    }
    work.start[jobs] = count;
    m_LastWriteBackJobs = jobs;
    JobFence fence;
    ScheduleJobForEach(fence, RunWriteBackJob, &work, jobs, nullptr);
    WaitForJobFence(fence);

    // Only now, with every job done, do the transforms announce the change; the agents' own
    // handlers skip it since the change came from their members.
    SetNavMeshAgentTransformHandlingEnabled(false);
    for (int32_t i = 0; i < count; ++i)
        if (bits[size_t(i)] != 0)
            m_Agents[size_t(i)]->SendAgentTransformChanged(bits[size_t(i)]);
    SetNavMeshAgentTransformHandlingEnabled(true);
}

void NavMeshManager::RegisterAgent(NavMeshAgentInterface* agent)
{
    if (agent == nullptr || std::find(m_Agents.begin(), m_Agents.end(), agent) != m_Agents.end())
        return;
    m_Agents.push_back(agent);
    agent->registered = true;
}

void NavMeshManager::UnregisterAgent(NavMeshAgentInterface* agent)
{
    std::vector<NavMeshAgentInterface*>::iterator found = std::find(m_Agents.begin(), m_Agents.end(), agent);
    if (found == m_Agents.end())
        return;
    NavMeshAgentBridge::RemoveMember(*this, *agent);
    agent->registered = false;
    m_Agents.erase(found);
}

void NavMeshManager::RegisterLink(NavMeshLinkInterface* link)
{
    if (link == nullptr || std::find(m_Links.begin(), m_Links.end(), link) != m_Links.end())
        return;
    m_Links.push_back(link);
}

void NavMeshManager::UnregisterLink(NavMeshLinkInterface* link)
{
    std::vector<NavMeshLinkInterface*>::iterator found = std::find(m_Links.begin(), m_Links.end(), link);
    if (found == m_Links.end())
        return;
    NavMeshAgentBridge::Remove(*this, *link);
    m_Links.erase(found);
}

void NavMeshManager::RegisterObstacle(NavMeshObstacle* obstacle, int32_t& index)
{
    m_Obstacles.push_back({obstacle, -1, -1});
    index = int32_t(m_Obstacles.size()) - 1;
    const GameObject* go = obstacle->GetGameObjectPtr();
    if (go == nullptr)
        return;
    for (const NavMeshAgentInterface* agent : m_Agents)
        if (agent->memberHandle != -1 && agent->GetAgentGameObjectInstanceID() == go->GetInstanceID())
        {
            LogMessage("NavMeshAgent and NavMeshObstacle components are active at the same time. This can lead to "
                       "errorneous behavior.",
                       0, __FILE__, __LINE__, kLogModeWarning, go->GetInstanceID());
            break;
        }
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
    if (record.crowdHandle != -1 && m_Crowd != nullptr)
        m_Crowd->FreeObstacle(record.crowdHandle);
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
        if (m_Crowd == nullptr)
            continue;
        if (obstacle.GetCarving() && !obstacle.IsMoving())
        {
            if (record.crowdHandle != -1)
                m_Crowd->FreeObstacle(record.crowdHandle);
            continue;
        }
        if (record.crowdHandle == -1 && !m_Crowd->AllocObstacle(record.crowdHandle))
            continue;
        Vector3f center, axisX, axisY, axisZ;
        obstacle.GetWorldCenterAndAxes(center, axisX, axisY, axisZ);
        m_Crowd->SetObstacleMotion(record.crowdHandle, center, obstacle.GetVelocity());
        const Vector3f extents = obstacle.GetScaledExtents();
        if (obstacle.GetShape() != 0)
            m_Crowd->SetObstacleBox(record.crowdHandle, extents, axisX, axisY, axisZ);
        else
            m_Crowd->SetObstacleCapsule(record.crowdHandle, extents, axisX, axisY, axisZ);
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
