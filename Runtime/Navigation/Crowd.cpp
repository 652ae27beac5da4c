#include "Runtime/Navigation/Crowd.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>

#include "Runtime/Core/Jobs/JobSystem.h"
#include "Runtime/Navigation/HeightMeshQuery.h"
#include "Runtime/Navigation/CrowdMath.h"
#include "Runtime/Navigation/NavMesh.h"
#include "Runtime/Navigation/NavMeshAlloc.h"
#include "Runtime/Navigation/ObstacleHull.h"

namespace
{
constexpr int kPathBufferStep = 32;
constexpr int kMinRangeMembers = 50;
// Overlap resolution: the passes that always run, the most that run while members still
// overlap, and the overlap (a share of the smaller radius) at which it stops early.
constexpr int kOverlapPasses = 4;
constexpr int kMaxOverlapPasses = 32;
constexpr float kSettledOverlap = 0.05f;

bool FiniteParams(const CrowdMemberParams& p)
{
    return std::isfinite(p.radius) && std::isfinite(p.height) && std::isfinite(p.maxAcceleration) &&
           std::isfinite(p.maxSpeed) && std::isfinite(p.stoppingDistance);
}

template<class T>
bool GrowArray(T*& array, int oldCount, int newCount)
{
    void* grown = dtReallocate(array, sizeof(T) * size_t(newCount));
    if (grown == nullptr)
        return false;
    array = static_cast<T*>(grown);
    if (newCount > oldCount)
        std::memset(static_cast<void*>(array + oldCount), 0, sizeof(T) * size_t(newCount - oldCount));
    return true;
}

void RunCrowdPhase(void* data, uint32_t index)
{
    Crowd::PhaseJob* job = static_cast<Crowd::PhaseJob*>(data);
    (job->crowd->*(job->phase))(int(index));
}
} // namespace

void WallCache::Clear()
{
    const float big = std::numeric_limits<float>::max();
    center = Vector3f(big, big, big);
    count = 0;
}

Crowd::Crowd()
{
    std::memset(&m_Search, 0, sizeof(m_Search));
    m_Search.nextRequest = 1;
    for (float& c : m_DefaultFilter.areaCost)
        c = 1.0f;
    m_DefaultFilter.includeFlags = 0xFFFFFFFFu;
    std::memset(m_Avoidance, 0, sizeof(m_Avoidance));
}

Crowd::~Crowd()
{
    Release();
}

void Crowd::Release()
{
    for (int i = 0; i < m_MemberCapacity; ++i)
        m_Members[i].path.Release();
    dtDeallocate(m_Members);
    dtDeallocate(m_Links);
    dtDeallocate(m_Filters);
    dtDeallocate(m_Obstacles);
    dtDeallocate(m_Active);
    dtDeallocate(m_ActiveObstacles);
    dtDeallocate(m_Queue);
    dtDeallocate(m_PathBuffer);
    dtDeallocate(m_Search.result);
    dtDeallocate(m_Snapshot);
    if (m_Sampler != nullptr)
        dtDeallocate(m_Sampler);
    if (m_JobSamplers != nullptr)
        dtDeallocate(m_JobSamplers);
    dtDeleteNavMeshQuery(m_Search.query);
    dtDeleteNavMeshQuery(m_Query);
    for (dtNavMeshQuery*& q : m_JobQueries)
    {
        dtDeleteNavMeshQuery(q);
        q = nullptr;
    }
    m_Members = nullptr;
    m_Links = nullptr;
    m_Filters = nullptr;
    m_Obstacles = nullptr;
    m_Active = nullptr;
    m_ActiveObstacles = nullptr;
    m_Queue = nullptr;
    m_PathBuffer = nullptr;
    m_Snapshot = nullptr;
    m_Sampler = nullptr;
    m_JobSamplers = nullptr;
    m_Query = nullptr;
    std::memset(&m_Search, 0, sizeof(m_Search));
    m_Search.nextRequest = 1;
    m_MemberCapacity = m_ObstacleCapacity = 0;
    m_FreeMember = m_FreeObstacle = -1;
    m_ActiveCount = m_ActiveObstacleCount = m_QueueCount = 0;
    m_PathBufferCapacity = 0;
    m_ActiveRequest = 0;
    m_LinksInUse.clear();
    m_Mesh = nullptr;
    m_HeightQuery = nullptr;
}

bool Crowd::Init(int capacity)
{
    Release();
    m_Sampler = static_cast<VelocitySampler*>(dtAllocate(sizeof(VelocitySampler)));
    if (m_Sampler == nullptr)
        return false;
    new (m_Sampler) VelocitySampler();
    const AvoidanceSettings defaults = {0.7f, 0.2f, 0.1f, 2.0f, 7, 3, 3};
    for (AvoidanceSettings& s : m_Avoidance)
        s = defaults;
    for (float& c : m_DefaultFilter.areaCost)
        c = 1.0f;
    m_DefaultFilter.includeFlags = 0xFFFFFFFFu;
    capacity = std::max(1, capacity);
    if (!GrowMembers(capacity) || !GrowObstacles(capacity))
        return false;
    m_PathBuffer = static_cast<dtPolyHandle*>(dtAllocate(sizeof(dtPolyHandle) * kPathBufferStep));
    if (m_PathBuffer == nullptr)
        return false;
    m_PathBufferCapacity = kPathBufferStep;
    return true;
}

bool Crowd::InitQueries(const dtNavMesh* mesh, const HeightMeshQuery* heightQuery, int nodes, float extentsBase)
{
    // Searches of the old mesh cannot go on over a new one.
    CancelSearchFor(-1);
    dtDeleteNavMeshQuery(m_Search.query);
    dtDeleteNavMeshQuery(m_Query);
    m_Search.query = nullptr;
    m_Query = nullptr;
    for (dtNavMeshQuery*& q : m_JobQueries)
    {
        dtDeleteNavMeshQuery(q);
        q = nullptr;
    }
    m_Mesh = mesh;
    m_HeightQuery = heightQuery;
    m_QueryExtents[0] = 2.0f * extentsBase;
    m_QueryExtents[1] = 1.5f * extentsBase;
    m_QueryExtents[2] = 2.0f * extentsBase;
    m_Search.query = dtNewNavMeshQuery(mesh, nodes);
    m_Query = dtNewNavMeshQuery(mesh, std::min(nodes, 512));
    if (m_Search.query == nullptr || m_Query == nullptr)
        return false;
    for (dtNavMeshQuery*& q : m_JobQueries)
        if ((q = dtNewNavMeshQuery(mesh, kJobQueryNodes)) == nullptr)
            return false;
    if (m_JobSamplers == nullptr)
    {
        m_JobSamplers = static_cast<VelocitySampler*>(dtAllocate(sizeof(VelocitySampler) * kMaxJobRanges));
        if (m_JobSamplers == nullptr)
            return false;
        for (int i = 0; i < kMaxJobRanges; ++i)
            new (&m_JobSamplers[i]) VelocitySampler();
    }
    return true;
}

bool Crowd::GrowMembers(int capacity)
{
    const int old = m_MemberCapacity;
    if (!GrowArray(m_Members, old, capacity) || !GrowArray(m_Links, old, capacity) ||
        !GrowArray(m_Filters, old, capacity) || !GrowArray(m_Active, old, capacity) ||
        !GrowArray(m_Queue, old, capacity) || !GrowArray(m_Snapshot, old, capacity + m_ObstacleCapacity))
    {
        // Arrays that did grow keep their new size; the capacity stays the smaller one.
        return false;
    }
    for (int i = capacity - 1; i >= old; --i)
    {
        new (&m_Members[i]) CrowdMember();
        m_Members[i].nextFree = m_FreeMember;
        m_FreeMember = i;
    }
    m_MemberCapacity = capacity;
    return m_Grid.Init(8 * (m_MemberCapacity + m_ObstacleCapacity));
}

bool Crowd::GrowObstacles(int capacity)
{
    const int old = m_ObstacleCapacity;
    if (!GrowArray(m_Obstacles, old, capacity) || !GrowArray(m_ActiveObstacles, old, capacity) ||
        !GrowArray(m_Snapshot, m_MemberCapacity + old, m_MemberCapacity + capacity))
        return false;
    for (int i = capacity - 1; i >= old; --i)
    {
        m_Obstacles[i].kind = 0;
        m_Obstacles[i].nextFree = m_FreeObstacle;
        m_FreeObstacle = i;
    }
    m_ObstacleCapacity = capacity;
    return m_Grid.Init(8 * (m_MemberCapacity + m_ObstacleCapacity));
}

bool Crowd::ValidMember(int32_t handle) const
{
    return handle >= 0 && handle < m_MemberCapacity && (m_Members[handle].flags & kMemberActive) != 0;
}

CrowdMember* Crowd::GetMember(int32_t handle)
{
    return ValidMember(handle) ? &m_Members[handle] : nullptr;
}

const CrowdMember* Crowd::GetMember(int32_t handle) const
{
    return ValidMember(handle) ? &m_Members[handle] : nullptr;
}

LinkTraversal* Crowd::GetLinkTraversal(int32_t handle)
{
    return ValidMember(handle) ? &m_Links[handle] : nullptr;
}

const dtQueryFilter* Crowd::GetMemberFilter(int32_t handle) const
{
    return ValidMember(handle) ? &m_Filters[handle] : nullptr;
}

void Crowd::SetLinkReference(int32_t handle, dtPolyHandle reference)
{
    if (ValidMember(handle))
        m_Links[handle].reference = reference;
}

void Crowd::SetAvoidanceSettings(int type, const AvoidanceSettings& settings)
{
    if (type >= 0 && type < 5)
        m_Avoidance[type] = settings;
}

bool Crowd::AddMember(const Vector3f& position, const CrowdMemberParams& params, int32_t& handle)
{
    handle = -1;
    if (m_Query == nullptr || !CrowdFinite(position) || !FiniteParams(params))
        return false;
    dtQueryFilter filter = m_DefaultFilter;
    filter.includeFlags = params.areaMask;
    const float p[3] = {position.x, position.y, position.z};
    float nearest[3];
    dtPolyHandle polygon = 0;
    m_Query->findNearestPoly(p, m_QueryExtents, &filter, &polygon, nearest);
    if (polygon == 0)
        return false;
    if (m_HeightQuery != nullptr)
        m_HeightQuery->GetHeight(nearest);
    if (m_FreeMember < 0 && !GrowMembers(std::max(1, 2 * m_MemberCapacity)))
        return false;
    const int32_t slot = m_FreeMember;
    CrowdMember& m = m_Members[slot];
    if (!m.path.Init(m_Mesh, kPathBufferStep))
        return false;
    m_FreeMember = m.nextFree;
    m_Filters[slot] = filter;
    const Vector3f at(nearest[0], nearest[1], nearest[2]);
    m.path.Reset(polygon, at);
    m.walls.Clear();
    m.params = params;
    m.neighbourCount = 0;
    m.cornerCount = 0;
    m.position = at;
    m.displacement = m.desiredVelocity = m.velocity = m.newVelocity = m.previousPosition = Vector3f(0, 0, 0);
    m.remainingDistance = -1.0f;
    m.topologyTime = 0.0f;
    m.desiredSpeed = 0.0f;
    m.requestState = kRequestNone;
    m.state = kMemberIdle;
    m.flags = kMemberActive;
    m.targetPolygon = 0;
    m.requestedTarget = at;
    m.target = at;
    m.nextFree = -1;
    std::memset(&m_Links[slot], 0, sizeof(LinkTraversal));
    handle = slot;
    return true;
}

void Crowd::EndTraversal(int32_t slot, bool move)
{
    LinkTraversal& link = m_Links[slot];
    CrowdMember& m = m_Members[slot];
    if (link.reference != 0)
        m_LinksInUse.erase(link.reference);
    link.reference = 0;
    if (m.state == kMemberOnLink)
        m.state = kMemberWalking;
    m.remainingDistance = -1.0f;
    (void)move;
}

void Crowd::RemoveFromQueue(int32_t slot)
{
    int w = 0;
    for (int i = 0; i < m_QueueCount; ++i)
        if (m_Queue[i] != slot)
            m_Queue[w++] = m_Queue[i];
    m_QueueCount = w;
}

void Crowd::CancelSearchFor(int32_t slot)
{
    // slot -1 cancels whatever runs.
    if (m_ActiveRequest == 0)
        return;
    if (slot >= 0 && (m_QueueCount == 0 || m_Queue[0] != slot))
        return;
    if (m_Search.request == m_ActiveRequest)
        m_Search.request = 0;
    m_ActiveRequest = 0;
    if (slot >= 0 && ValidMember(slot))
        m_Members[slot].requestState = kRequestNone;
}

void Crowd::RemoveMember(int32_t& handle)
{
    if (!ValidMember(handle))
    {
        handle = -1;
        return;
    }
    const int32_t slot = handle;
    CrowdMember& m = m_Members[slot];
    EndTraversal(slot, false);
    if (m.requestState != kRequestNone || (m.flags & kMemberQueued))
    {
        if (m.requestState == kRequestSearching)
            CancelSearchFor(slot);
        RemoveFromQueue(slot);
    }
    m.flags = 0;
    m.path.Release();
    m.nextFree = m_FreeMember;
    m_FreeMember = slot;
    handle = -1;
}

void Crowd::UpdateMemberParams(int32_t handle, const CrowdMemberParams& params)
{
    if (!ValidMember(handle) || !FiniteParams(params))
        return;
    CrowdMember& m = m_Members[handle];
    const bool maskChanged = m.params.areaMask != params.areaMask;
    m.params = params;
    if (!maskChanged)
        return;
    m_Filters[handle].includeFlags = params.areaMask;
    if (m.cornerCount > 0 || m.path.GetCount() > 1 || m.path.IsPartial())
        m.path.SetMeshVersion(0);
    if (m.requestState == kRequestSearching && m_Search.request == m_ActiveRequest)
        m_Search.meshVersion = 0;
}

void Crowd::SetAreaCosts(int32_t handle, const float* costs, int n)
{
    if (!ValidMember(handle) || n <= 0 || costs == nullptr)
        return;
    for (int i = 0; i < std::min(n, 32); ++i)
        m_Filters[handle].areaCost[i] = costs[i];
}

void Crowd::SetStopped(int32_t handle, bool stopped)
{
    if (!ValidMember(handle))
        return;
    CrowdMember& m = m_Members[handle];
    m.flags = stopped ? uint8_t(m.flags | kMemberStopped) : uint8_t(m.flags & ~kMemberStopped);
}

bool Crowd::RequestMoveTarget(int32_t handle, const Vector3f& position)
{
    if (!ValidMember(handle) || !CrowdFinite(position) || m_Query == nullptr)
        return false;
    CrowdMember& m = m_Members[handle];
    m.requestedTarget = position;
    m.flags |= kMemberHasTarget;
    const float p[3] = {position.x, position.y, position.z};
    float nearest[3];
    dtPolyHandle polygon = 0;
    m_Query->findNearestPoly(p, m_QueryExtents, &m_Filters[handle], &polygon, nearest);
    if (polygon == 0)
    {
        m.targetPolygon = 0;
        return false;
    }
    const Vector3f at(nearest[0], nearest[1], nearest[2]);
    bool enqueue = true;
    if (m.requestState == kRequestSearching)
    {
        if (m.targetPolygon == polygon)
            enqueue = false;
        else
        {
            CancelSearchFor(handle);
            RemoveFromQueue(handle);
            m.flags &= uint8_t(~kMemberQueued);
        }
    }
    else if (m.requestState == kRequestRequested)
    {
        m.targetPolygon = polygon;
        m.target = at;
        enqueue = false;
    }
    else if (m.path.IsCurrent() && m.path.GetLast() == polygon)
    {
        m.path.SetTarget(at);
        m.target = at;
        m.targetPolygon = polygon;
        m.remainingDistance = -1.0f;
        enqueue = false;
    }
    if (enqueue)
    {
        m_Queue[m_QueueCount++] = handle;
        m.targetPolygon = polygon;
        m.target = at;
        m.requestState = kRequestRequested;
        m.flags |= kMemberQueued;
    }
    if (m.state != kMemberOnLink)
        m.state = kMemberWalking;
    return true;
}

bool Crowd::AllocObstacle(int32_t& index)
{
    index = -1;
    if (m_FreeObstacle < 0 && !GrowObstacles(std::max(1, 2 * m_ObstacleCapacity)))
        return false;
    index = m_FreeObstacle;
    CrowdObstacle& o = m_Obstacles[index];
    m_FreeObstacle = o.nextFree;
    std::memset(&o, 0, sizeof(o));
    o.axisX = Vector3f(1, 0, 0);
    o.axisY = Vector3f(0, 1, 0);
    o.axisZ = Vector3f(0, 0, 1);
    o.kind = 1;
    o.nextFree = -1;
    return true;
}

void Crowd::FreeObstacle(int32_t& index)
{
    if (index >= 0 && index < m_ObstacleCapacity && m_Obstacles[index].kind != 0)
    {
        m_Obstacles[index].kind = 0;
        m_Obstacles[index].nextFree = m_FreeObstacle;
        m_FreeObstacle = index;
    }
    index = -1;
}

const CrowdObstacle* Crowd::GetObstacle(int32_t index) const
{
    if (index < 0 || index >= m_ObstacleCapacity || m_Obstacles[index].kind == 0)
        return nullptr;
    return &m_Obstacles[index];
}

void Crowd::SetObstacleMotion(int32_t index, const Vector3f& position, const Vector3f& velocity)
{
    if (index < 0 || index >= m_ObstacleCapacity)
        return;
    m_Obstacles[index].position = position;
    m_Obstacles[index].velocity = velocity;
}

void Crowd::SetObstacleCapsule(int32_t index, const Vector3f& extents, const Vector3f& axisX, const Vector3f& axisY,
                               const Vector3f& axisZ)
{
    if (index < 0 || index >= m_ObstacleCapacity)
        return;
    CrowdObstacle& o = m_Obstacles[index];
    o.kind = 1;
    o.extents = extents;
    o.axisX = axisX;
    o.axisY = axisY;
    o.axisZ = axisZ;
    // The capsule's reach: its radius around the long axis, plus the half height along it.
    const float r = extents.x;
    const float h = std::max(0.0f, extents.y - r);
    o.worldExtents = Vector3f(r + std::fabs(axisY.x) * h, r + std::fabs(axisY.y) * h, r + std::fabs(axisY.z) * h);
}

void Crowd::SetObstacleBox(int32_t index, const Vector3f& extents, const Vector3f& axisX, const Vector3f& axisY,
                           const Vector3f& axisZ)
{
    if (index < 0 || index >= m_ObstacleCapacity)
        return;
    CrowdObstacle& o = m_Obstacles[index];
    o.kind = 2;
    o.extents = extents;
    o.axisX = axisX;
    o.axisY = axisY;
    o.axisZ = axisZ;
    o.worldExtents =
        Vector3f(std::fabs(axisX.x) * extents.x + std::fabs(axisY.x) * extents.y + std::fabs(axisZ.x) * extents.z,
                 std::fabs(axisX.y) * extents.x + std::fabs(axisY.y) * extents.y + std::fabs(axisZ.y) * extents.z,
                 std::fabs(axisX.z) * extents.x + std::fabs(axisY.z) * extents.y + std::fabs(axisZ.z) * extents.z);
}

void Crowd::ResetMemberToIdle(CrowdMember& m)
{
    const dtPolyHandle current = m.path.GetFirst();
    if (current != 0)
        m.path.Reset(current, m.position);
    else
        m.path.Clear();
    m.walls.Clear();
    m.cornerCount = 0;
    m.neighbourCount = 0;
    m.flags &= uint8_t(~kMemberQueued);
    m.flags |= kMemberRetarget;
    m.targetPolygon = 0;
    m.state = kMemberIdle;
    m.remainingDistance = -1.0f;
    m.desiredVelocity = Vector3f(0, 0, 0);
}

void Crowd::RunPhase(void (Crowd::*phase)(int range))
{
    PhaseJob job = {this, phase};
    if (m_RangeCount <= 1 || GetJobQueue() == nullptr)
    {
        for (int r = 0; r < m_RangeCount; ++r)
            (this->*phase)(r);
        return;
    }
    JobFence fence;
    ScheduleJobForEach(fence, RunCrowdPhase, &job, m_RangeCount, nullptr);
    WaitForJobFence(fence);
}

void Crowd::Update(float dt)
{
    m_Dt = dt;
    m_ActiveCount = 0;
    m_LinksInUse.clear();
    for (int i = 0; i < m_MemberCapacity; ++i)
        if (m_Members[i].flags & kMemberActive)
        {
            m_Active[m_ActiveCount++] = i;
            if (m_Links[i].reference != 0)
                m_LinksInUse.insert(m_Links[i].reference);
        }
    if (m_ActiveCount == 0 || m_Query == nullptr || !(dt > 0.0f) || !std::isfinite(dt))
        return;
    m_ActiveObstacleCount = 0;
    for (int i = 0; i < m_ObstacleCapacity; ++i)
        if (m_Obstacles[i].kind != 0)
            m_ActiveObstacles[m_ActiveObstacleCount++] = i;

    int workers = m_WorkerOverride;
    if (workers < 0)
        workers = GetJobQueue() != nullptr ? GetJobQueue()->GetWorkerCount() : 0;
    int ranges = 1;
    if (workers > 0 && m_ActiveCount >= kMinRangeMembers)
        ranges = std::max(1, std::min(std::min((workers + 1) * 4, kMaxJobRanges), m_ActiveCount / kMinRangeMembers));
    m_RangeCount = ranges;
    int start = 0;
    for (int k = 0; k < ranges; ++k)
    {
        m_RangeStart[k] = start;
        start += (m_ActiveCount - start) / (ranges - k);
    }
    m_RangeStart[ranges] = m_ActiveCount;

    RunPhase(&Crowd::PhasePathCheck);
    for (int i = 0; i < m_ActiveCount; ++i)
    {
        CrowdMember& m = m_Members[m_Active[i]];
        if (m.flags & kMemberRetarget)
        {
            m.flags &= uint8_t(~kMemberRetarget);
            RequestMoveTarget(m_Active[i], m.requestedTarget);
        }
    }
    UpdatePathSearches();
    UpdateTopology(dt);
    BuildGrid();
    RunPhase(&Crowd::PhaseNeighbours);
    for (int i = 0; i < m_ActiveCount; ++i)
        m_Snapshot[i] = {m_Members[m_Active[i]].position, m_Members[m_Active[i]].velocity};
    RunPhase(&Crowd::PhaseSteering);
    for (int i = 0; i < m_ActiveCount; ++i)
        m_Snapshot[i] = {m_Members[m_Active[i]].position, m_Members[m_Active[i]].velocity};
    RunPhase(&Crowd::PhaseAvoidance);
    ResolveOverlaps();
    RunPhase(&Crowd::PhaseMove);
    UpdateLinks(dt);
    RunPhase(&Crowd::PhaseVelocity);
}

void Crowd::PhasePathCheck(int range)
{
    dtNavMeshQuery* query = m_JobQueries[range];
    for (int i = m_RangeStart[range]; i < m_RangeStart[range + 1]; ++i)
    {
        const int32_t slot = m_Active[i];
        if (m_Members[slot].state != kMemberOnLink)
            PathCheck(slot, query);
    }
}

void Crowd::PathCheck(int32_t slot, dtNavMeshQuery* query)
{
    CrowdMember& m = m_Members[slot];
    const dtQueryFilter& filter = m_Filters[slot];
    const dtNavMesh* mesh = m_Mesh;
    dtPolyHandle current = m.path.GetFirst();
    if (!filter.passes(mesh->polyFlags(current)))
    {
        const float p[3] = {m.position.x, m.position.y, m.position.z};
        float nearest[3];
        dtPolyHandle found = 0;
        query->findNearestPoly(p, m_QueryExtents, &filter, &found, nearest);
        if (found == 0)
        {
            m.path.Clear();
            ResetMemberToIdle(m);
            return;
        }
        m.position = Vector3f(nearest[0], nearest[1], nearest[2]);
        current = found;
        // The corridor now starts at the polygon found; what follows is checked below.
        if (m.path.GetCount() > 0)
        {
            dtPolyHandle* polys = const_cast<dtPolyHandle*>(m.path.GetPolygons());
            polys[0] = found;
        }
        else
            m.path.Reset(found, m.position);
        m.path.SetPosition(m.position);
    }
    if (m.state == kMemberIdle)
    {
        m.path.Reset(current, m.position);
        return;
    }

    bool failed = false;
    const int count = m.path.GetCount();
    const dtPolyHandle* polys = m.path.GetPolygons();
    int firstBad = -1;
    for (int i = 0; i < std::min(count, 8); ++i)
        if (!filter.passes(mesh->polyFlags(polys[i])))
        {
            firstBad = i;
            break;
        }
    if (firstBad >= 0)
    {
        const int d = firstBad;
        int j = -1;
        dtPolyHandle endPoly = 0;
        for (int k = d + 1; k <= d + 20 && k < count; ++k)
            if (filter.passes(mesh->polyFlags(polys[k])))
            {
                j = k;
                endPoly = polys[k];
                break;
            }
        const Vector3f target = m.path.GetTarget();
        const float tp[3] = {target.x, target.y, target.z};
        if (j < 0)
        {
            if (count > d + 21)
                failed = true;
            else
            {
                float nearest[3];
                query->findNearestPoly(tp, m_QueryExtents, &filter, &endPoly, nearest);
                if (endPoly == 0)
                    failed = true;
                j = count - 1;
            }
        }
        if (!failed)
        {
            dtPolyHandle startPoly = current;
            float sp[3] = {m.position.x, m.position.y, m.position.z};
            if (d >= 2)
            {
                startPoly = polys[d - 1];
                const float from[3] = {m.position.x, m.position.y, m.position.z};
                query->nearestPointInPoly(startPoly, from, sp);
            }
            constexpr int kMaxRepair = 128;
            dtPolyHandle found[kMaxRepair];
            int n = 0;
            dtNavStatus status = query->beginPathSearch(startPoly, endPoly, sp, tp, &filter);
            if (!dtStatusFailed(status))
                status = query->continuePathSearch(128, nullptr);
            if (!dtStatusFailed(status))
                status = query->endPathSearch(&n);
            if (!dtStatusFailed(status) && !dtStatusDetail(status, kNavPartialResult))
                status = query->copyFoundPath(found, &n, kMaxRepair);
            if (dtStatusFailed(status) || dtStatusDetail(status, kNavPartialResult) || n == 0)
                failed = true;
            else
            {
                // current, old 1 .. d-1, the search without its first, old after j.
                const int tail = count - (j + 1);
                const int middle = d >= 2 ? d - 1 : 0;
                const int total = 1 + middle + (n - 1) + tail;
                dtPolyHandle* list = static_cast<dtPolyHandle*>(dtAllocateTemp(sizeof(dtPolyHandle) * size_t(total)));
                if (list == nullptr)
                    failed = true;
                else
                {
                    int w = 0;
                    list[w++] = current;
                    for (int k = 1; k <= middle; ++k)
                        list[w++] = polys[k];
                    for (int k = 1; k < n; ++k)
                        list[w++] = found[k];
                    for (int k = j + 1; k < count; ++k)
                        list[w++] = polys[k];
                    const dtPolyHandle oldLast = polys[count - 1];
                    if (w <= 7 && (m.params.options & kCrowdReplan) && list[w - 1] != oldLast)
                        m.flags |= kMemberRetarget;
                    const bool partial = m.path.IsPartial();
                    m.path.SetPath(target, query, list, w, partial);
                    dtDeallocateTemp(list);
                }
            }
        }
    }
    if (failed)
    {
        ResetMemberToIdle(m);
        return;
    }
    if ((m.flags & kMemberHasTarget) && (m.params.options & kCrowdReplan))
    {
        bool replan = !m.path.IsValid();
        if (!replan && m.path.IsPartial() && !m.path.IsCurrent() && m.cornerCount > 0 &&
            (m.cornerFlags[0] & kCornerEnd) &&
            CrowdHorizontalDistSqr(m.corners[0], m.position) < m.params.radius * m.params.radius)
            replan = true;
        if (replan)
            m.flags |= kMemberRetarget;
    }
}

void Crowd::UpdatePathSearches()
{
    int budget = m_SearchBudget;
    PathSearchSlot& s = m_Search;
    int i = 0;
    while (i < m_QueueCount)
    {
        const int32_t slot = m_Queue[i];
        CrowdMember& m = m_Members[slot];
        const bool usable = (m.flags & kMemberActive) && (m.flags & kMemberQueued);
        if (usable && budget > 0)
        {
            const dtQueryFilter& filter = m_Filters[slot];
            if (m.requestState == kRequestRequested)
            {
                const float p[3] = {m.requestedTarget.x, m.requestedTarget.y, m.requestedTarget.z};
                float nearest[3];
                dtPolyHandle target = 0;
                m_Query->findNearestPoly(p, m_QueryExtents, &filter, &target, nearest);
                if (target == 0 || m.path.GetFirst() == 0 || s.request != 0 || s.query == nullptr)
                    m.requestState = kRequestNone;
                else
                {
                    m.targetPolygon = target;
                    m.target = Vector3f(nearest[0], nearest[1], nearest[2]);
                    const Vector3f start = m.path.GetPosition();
                    const float sp[3] = {start.x, start.y, start.z};
                    s.filter = filter;
                    const dtNavStatus status =
                        s.query->beginPathSearch(m.path.GetFirst(), target, sp, nearest, &s.filter);
                    if (dtStatusFailed(status))
                        m.requestState = kRequestNone;
                    else
                    {
                        s.request = s.nextRequest;
                        s.nextRequest = s.nextRequest == 0xFFFFFFFFu ? 1u : s.nextRequest + 1;
                        s.start = start;
                        s.end = m.target;
                        s.startPolygon = m.path.GetFirst();
                        s.endPolygon = target;
                        s.status = status;
                        s.meshVersion = m_Mesh->getOffMeshVersion();
                        s.uncollected = 0;
                        s.resultCount = 0;
                        m_ActiveRequest = s.request;
                        m.requestState = kRequestSearching;
                        const dtPolyHandle first = m.path.GetFirst();
                        m.path.SetPath(start, nullptr, &first, 1, false);
                        m.path.SetTarget(start);
                    }
                }
            }
            if (m.requestState == kRequestSearching)
            {
                if (s.request != m_ActiveRequest || s.request == 0)
                {
                    m.path.SetValid(false);
                    m.requestState = kRequestNone;
                }
                else
                {
                    int done = 0;
                    if (dtStatusInProgress(s.status))
                        s.status = s.query->continuePathSearch(budget, &done);
                    budget -= std::max(done, 0);
                    if (dtStatusFailed(s.status))
                    {
                        m.path.SetValid(false);
                        m.requestState = kRequestNone;
                    }
                    else if (!dtStatusInProgress(s.status))
                    {
                        int n = 0;
                        dtNavStatus status = s.query->endPathSearch(&n);
                        const bool partial = dtStatusDetail(status | s.status, kNavPartialResult);
                        const bool outOfNodes = dtStatusDetail(status | s.status, kNavOutOfNodes);
                        const int needed = ((std::max(n, 1) + kPathBufferStep - 1) / kPathBufferStep) * kPathBufferStep;
                        if (needed > m_PathBufferCapacity)
                        {
                            void* grown = dtReallocate(m_PathBuffer, sizeof(dtPolyHandle) * size_t(needed));
                            if (grown != nullptr)
                            {
                                m_PathBuffer = static_cast<dtPolyHandle*>(grown);
                                m_PathBufferCapacity = needed;
                            }
                        }
                        status = s.query->copyFoundPath(m_PathBuffer, &n, m_PathBufferCapacity);
                        if (dtStatusFailed(status) || n == 0)
                            m.path.SetValid(false);
                        else
                        {
                            const uint32_t version = outOfNodes ? 0u : s.meshVersion;
                            const int pathCount = m.path.GetCount();
                            if (pathCount > 0 && m.path.GetLast() == m_PathBuffer[0])
                            {
                                const int prefix = pathCount - 1;
                                if (prefix > 0)
                                {
                                    if (prefix + n > m_PathBufferCapacity)
                                        n = std::max(0, m_PathBufferCapacity - prefix);
                                    std::memmove(m_PathBuffer + prefix, m_PathBuffer, sizeof(dtPolyHandle) * size_t(n));
                                    std::memcpy(m_PathBuffer, m.path.GetPolygons(),
                                                sizeof(dtPolyHandle) * size_t(prefix));
                                    n += prefix;
                                }
                                Vector3f target = s.end;
                                if (m_PathBuffer[n - 1] != s.endPolygon)
                                {
                                    const float e[3] = {s.end.x, s.end.y, s.end.z};
                                    float closest[3];
                                    if (dtStatusSucceeded(m_Query->nearestPointInPoly(m_PathBuffer[n - 1], e, closest)))
                                        target = Vector3f(closest[0], closest[1], closest[2]);
                                }
                                m.path.SetPath(target, m_Query, m_PathBuffer, n, partial);
                                m.path.SetMeshVersion(version);
                                m.remainingDistance = -1.0f;
                            }
                        }
                        m.requestState = kRequestNone;
                        s.request = 0;
                        m_ActiveRequest = 0;
                    }
                }
            }
        }
        if (!usable || m.requestState == kRequestNone)
        {
            if (usable && m_ActiveRequest != 0 && m_Search.request == m_ActiveRequest && i == 0 &&
                m.requestState == kRequestSearching)
                CancelSearchFor(slot);
            m.flags &= uint8_t(~kMemberQueued);
            for (int k = i + 1; k < m_QueueCount; ++k)
                m_Queue[k - 1] = m_Queue[k];
            --m_QueueCount;
            if (i == 0 && m_ActiveRequest == 0)
                s.request = 0;
            continue;
        }
        if (m.requestState == kRequestSearching || budget <= 0)
            break;
        ++i;
    }
    // A finished search nobody collects is dropped after two more updates.
    if (s.request != 0 && s.request != m_ActiveRequest && ++s.uncollected > 2)
        s.request = 0;
}

void Crowd::UpdateTopology(float dt)
{
    int best = -1;
    float bestTime = 0.5f;
    for (int i = 0; i < m_ActiveCount; ++i)
    {
        CrowdMember& m = m_Members[m_Active[i]];
        if (m.state != kMemberWalking || m.path.GetCount() < 3)
            continue;
        m.topologyTime += dt;
        if (m.topologyTime > bestTime)
        {
            bestTime = m.topologyTime;
            best = m_Active[i];
        }
    }
    if (best < 0)
        return;
    CrowdMember& m = m_Members[best];
    m.path.OptimiseTopology(m_Query, &m_Filters[best]);
    m.topologyTime = 0.0f;
}

void Crowd::BuildGrid()
{
    const float h = m_Horizon;
    float sumX = 0, sumZ = 0;
    for (int i = 0; i < m_ActiveCount; ++i)
    {
        const CrowdMember& m = m_Members[m_Active[i]];
        sumX += 2.0f * m.params.radius + h * std::fabs(m.velocity.x);
        sumZ += 2.0f * m.params.radius + h * std::fabs(m.velocity.z);
    }
    for (int i = 0; i < m_ActiveObstacleCount; ++i)
    {
        const CrowdObstacle& o = m_Obstacles[m_ActiveObstacles[i]];
        sumX += 2.0f * o.worldExtents.x + h * std::fabs(o.velocity.x);
        sumZ += 2.0f * o.worldExtents.z + h * std::fabs(o.velocity.z);
    }
    const int n = m_ActiveCount + m_ActiveObstacleCount;
    if (n > 0)
        m_Grid.SetInverseCellSize(1.0f / std::max(1.0f, sumX / float(n)), 1.0f / std::max(1.0f, sumZ / float(n)));
    else
        m_Grid.SetInverseCellSize(1.0f, 1.0f);
    m_Grid.Clear();
    const int maxMembers = std::min(m_ActiveCount, 65535);
    for (int i = 0; i < maxMembers; ++i)
    {
        const CrowdMember& m = m_Members[m_Active[i]];
        const Vector3f& p = m.position;
        const float ex = p.x + h * m.velocity.x, ez = p.z + h * m.velocity.z, r = m.params.radius;
        m_Grid.AddItem(uint16_t(i), std::min(p.x, ex) - r, std::min(p.z, ez) - r, std::max(p.x, ex) + r,
                       std::max(p.z, ez) + r);
    }
    const int maxObstacles = std::min(m_ActiveObstacleCount, 65535 - maxMembers);
    for (int i = 0; i < maxObstacles; ++i)
    {
        const CrowdObstacle& o = m_Obstacles[m_ActiveObstacles[i]];
        // An obstacle with a non-finite record never enters the grid (its cells would be nonsense).
        if (!CrowdFinite(o.position) || !CrowdFinite(o.velocity) || !CrowdFinite(o.worldExtents))
            continue;
        const Vector3f& p = o.position;
        const float ex = p.x + h * o.velocity.x, ez = p.z + h * o.velocity.z;
        m_Grid.AddItem(uint16_t(maxMembers + i), std::min(p.x, ex) - o.worldExtents.x,
                       std::min(p.z, ez) - o.worldExtents.z, std::max(p.x, ex) + o.worldExtents.x,
                       std::max(p.z, ez) + o.worldExtents.z);
    }
}

void Crowd::ResolveOverlaps()
{
    const float kFactor = 0.7f;
    for (int pass = 0; pass < kMaxOverlapPasses; ++pass)
    {
        // Worst overlap seen this pass, as a share of the smaller radius of the pair.
        float worst = 0.0f;
        for (int i = 0; i < m_ActiveCount; ++i)
        {
            const int32_t slot = m_Active[i];
            CrowdMember& m = m_Members[slot];
            m.displacement = Vector3f(0, 0, 0);
            m.flags &= uint8_t(~kMemberPressed);
            if (m.state == kMemberOnLink)
                continue;
            float w = 0.0f;
            for (int k = 0; k < m.neighbourCount; ++k)
            {
                const int index = m.neighbours[k].index;
                if (index < m_ActiveCount)
                {
                    const int32_t otherSlot = m_Active[index];
                    const CrowdMember& o = m_Members[otherSlot];
                    const float dx = m.position.x - o.position.x, dz = m.position.z - o.position.z;
                    const float dist = std::sqrt(dx * dx + dz * dz);
                    const float r = m.params.radius + o.params.radius;
                    if (dist > r)
                        continue;
                    const float smaller = std::min(m.params.radius, o.params.radius);
                    if (smaller > 0.0f)
                        worst = std::max(worst, (r - dist) / smaller);
                    if (dist < 1e-4f)
                    {
                        const Vector3f& v = m.desiredVelocity;
                        if (slot <= otherSlot)
                            m.displacement += Vector3f(0.01f * v.z, 0, -0.01f * v.x);
                        else
                            m.displacement += Vector3f(-0.01f * v.z, 0, 0.01f * v.x);
                    }
                    else
                    {
                        const float k2 = o.params.priority > m.params.priority
                                             ? 1.0f
                                             : (o.params.priority == m.params.priority ? 0.5f : 0.0f);
                        const float s = (r - dist) * k2 * kFactor / dist;
                        m.displacement += Vector3f(dx * s, 0, dz * s);
                    }
                    w += 1.0f;
                }
                else
                {
                    const CrowdObstacle& o = m_Obstacles[m_ActiveObstacles[index - m_ActiveCount]];
                    float depth = 0.0f;
                    bool hit;
                    const float low = m.position.y, high = m.position.y + m.params.height;
                    if (o.kind == 1)
                        hit = GetCapsuleFootprintPenetration(depth, o.position, o.extents, o.axisY, m.position,
                                                             m.params.radius, low, high);
                    else
                    {
                        Vector3f corners[8];
                        BoxCorners(corners, o.position, o.extents, o.axisX, o.axisY, o.axisZ);
                        hit = GetBoxFootprintPenetration(depth, corners, m.position, m.params.radius, low, high);
                    }
                    if (!hit)
                        continue;
                    Vector3f dir = CrowdHorizontalDirection(o.position, m.position);
                    if (CrowdHorizontalDistSqr(o.position, m.position) < 1e-8f)
                        dir = Vector3f(1, 0, 0);
                    m.displacement += dir * (depth * kFactor);
                    w += 1.0f;
                }
            }
            if (w > 1e-4f)
            {
                m.displacement *= 1.0f / w;
                m.flags |= kMemberPressed;
            }
        }
        // Four passes run (unless nothing can move any more); more only while members still
        // press into each other, which happens where a wall held one of them in place.
        if (pass >= kOverlapPasses && worst <= kSettledOverlap)
            break;
        bool moved = false;
        for (int i = 0; i < m_ActiveCount; ++i)
        {
            const int32_t slot = m_Active[i];
            CrowdMember& m = m_Members[slot];
            if (m.state == kMemberOnLink || !(m.flags & kMemberPressed))
                continue;
            // A push is only worth what the mesh lets the member move: walls stop it here, not
            // in the move phase after the passes, so the next pass pushes the neighbour instead.
            const Vector3f before = m.position;
            m.path.MovePosition(m.position + m.displacement, m_Query, &m_Filters[slot]);
            m.position = m.path.GetPosition();
            moved = moved || CrowdHorizontalDistSqr(before, m.position) > 1e-10f;
        }
        // Nothing could move (walls, or pushes of zero): every further pass would be the same.
        if (!moved)
            break;
    }
    for (int i = 0; i < m_ActiveCount; ++i)
        m_Members[m_Active[i]].flags &= uint8_t(~kMemberPressed);
}

void Crowd::PhaseMove(int range)
{
    dtNavMeshQuery* query = m_JobQueries[range];
    for (int i = m_RangeStart[range]; i < m_RangeStart[range + 1]; ++i)
    {
        const int32_t slot = m_Active[i];
        CrowdMember& m = m_Members[slot];
        if (m.state == kMemberOnLink)
        {
            m.remainingDistance = std::numeric_limits<float>::infinity();
            continue;
        }
        m.path.MovePosition(m.position, query, &m_Filters[slot]);
        m.position = m.path.GetPosition();
        if (!CrowdFinite(m.velocity) || !CrowdFinite(m.newVelocity) || !CrowdFinite(m.desiredVelocity))
            m.velocity = m.newVelocity = m.desiredVelocity = Vector3f(0, 0, 0);
        if (m.state == kMemberIdle && m.path.GetCount() > 0)
            m.path.Reset(m.path.GetFirst(), m.position);
        dtNavStatus status;
        m.cornerCount =
            m.path.FindCorners(m.corners, m.cornerFlags, m.cornerPolygons, CrowdMember::kMaxCorners, query, &status);
        m.remainingDistance = m.path.RemainingDistance(m.position, m.corners, m.cornerFlags, m.cornerCount);
        if (m_HeightQuery != nullptr)
        {
            float p[3] = {m.position.x, m.position.y, m.position.z};
            if (m_HeightQuery->GetHeight(p))
                m.position.y = p[1];
        }
    }
}

void Crowd::UpdateLinks(float dt)
{
    for (int i = 0; i < m_ActiveCount; ++i)
    {
        const int32_t slot = m_Active[i];
        CrowdMember& m = m_Members[slot];
        if (m.state == kMemberOnLink || (m.state != kMemberWalking && m.state != kMemberWaitingAtLink))
            continue;
        const bool atLink = m.cornerCount > 0 && (m.cornerFlags[m.cornerCount - 1] & kCornerOffMeshLink);
        bool near = false;
        if (atLink)
        {
            const float d2 = CrowdHorizontalDistSqr(m.corners[m.cornerCount - 1], m.position);
            const float r = 2.25f * m.params.radius;
            const float v2 = m.velocity.x * m.velocity.x + m.velocity.y * m.velocity.y + m.velocity.z * m.velocity.z;
            near = d2 < r * r || d2 < dt * dt * v2;
        }
        if (!near)
        {
            if (m.state == kMemberWaitingAtLink)
                m.state = kMemberWalking;
            continue;
        }
        m.state = kMemberWaitingAtLink;
        const dtPolyHandle reference = m.cornerPolygons[m.cornerCount - 1];
        if (m_LinksInUse.count(reference) != 0)
            continue;
        Vector3f start, end;
        if (m.path.MoveOverConnection(reference, start, end, m_Query))
        {
            m_LinksInUse.insert(reference);
            LinkTraversal& link = m_Links[slot];
            link.startPosition = m.position;
            link.linkStart = start;
            link.linkEnd = end;
            link.reference = reference;
            link.elapsed = 0.0f;
            link.total = std::sqrt(CrowdHorizontalDistSqr(start, end));
            m.state = kMemberOnLink;
            m.cornerCount = 0;
            m.neighbourCount = 0;
        }
        else
        {
            m.path.SetValid(false);
            m.state = kMemberWalking;
        }
    }
    for (int i = 0; i < m_ActiveCount; ++i)
    {
        const int32_t slot = m_Active[i];
        CrowdMember& m = m_Members[slot];
        LinkTraversal& link = m_Links[slot];
        if ((m.flags & kMemberStopped) || link.reference == 0 || !(m.params.options & kCrowdTraverseLinks))
            continue;
        link.elapsed += 2.0f * m.params.maxSpeed * dt;
        const float mt = std::min(2.25f * m.params.radius, 0.15f * link.total);
        Vector3f dir;
        if (link.elapsed < mt)
        {
            m.position = CrowdLerp(link.startPosition, link.linkStart, mt > 0 ? link.elapsed / mt : 1.0f);
            dir = CrowdHorizontalDirection(link.startPosition, link.linkStart);
        }
        else if (link.elapsed < link.total)
        {
            const float span = link.total - mt;
            m.position = CrowdLerp(link.linkStart, link.linkEnd, span > 0 ? (link.elapsed - mt) / span : 1.0f);
            dir = CrowdHorizontalDirection(link.linkStart, link.linkEnd);
        }
        else
        {
            const float span = link.total - mt;
            const Vector3f past = CrowdLerp(link.linkStart, link.linkEnd, span > 0 ? (link.elapsed - mt) / span : 1.0f);
            m_LinksInUse.erase(link.reference);
            link.reference = 0;
            m.state = kMemberWalking;
            m.remainingDistance = -1.0f;
            m.path.MovePosition(past, m_Query, &m_Filters[slot]);
            m.position = m.path.GetPosition();
            dir = CrowdHorizontalDirection(link.linkEnd, m.position);
        }
        m.velocity = dir * m.params.maxSpeed;
        m.newVelocity = m.velocity;
    }
}

void Crowd::PhaseVelocity(int range)
{
    const float inv = 1.0f / m_Dt;
    for (int i = m_RangeStart[range]; i < m_RangeStart[range + 1]; ++i)
    {
        CrowdMember& m = m_Members[m_Active[i]];
        m.previousPosition = (m.position - m.previousPosition) * inv;
    }
}
