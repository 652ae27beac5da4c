#include "Runtime/Navigation/AgentPath.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "Runtime/Navigation/CrowdMath.h"
#include "Runtime/Navigation/NavMesh.h"
#include "Runtime/Navigation/NavMeshAlloc.h"
#include "Runtime/Navigation/NavMeshQuery.h"

bool AgentPath::Init(const dtNavMesh* mesh, int step)
{
    Release();
    m_Mesh = mesh;
    m_Step = std::max(1, step);
    m_Polygons = static_cast<dtPolyHandle*>(dtAllocate(sizeof(dtPolyHandle) * size_t(m_Step)));
    if (m_Polygons == nullptr)
        return false;
    m_Capacity = m_Step;
    m_Count = 0;
    m_Flags = kValid;
    m_MeshVersion = mesh != nullptr ? mesh->getOffMeshVersion() : 0;
    return true;
}

void AgentPath::Release()
{
    dtDeallocate(m_Polygons);
    m_Polygons = nullptr;
    m_Capacity = 0;
    m_Count = 0;
}

void AgentPath::Reset(dtPolyHandle polygon, const Vector3f& position)
{
    m_Position = position;
    m_Target = position;
    if (m_Capacity > 0)
    {
        m_Polygons[0] = polygon;
        m_Count = 1;
    }
    m_Flags = polygon != 0 ? kValid : 0;
    m_MeshVersion = m_Mesh != nullptr ? m_Mesh->getOffMeshVersion() : 0;
}

void AgentPath::Clear()
{
    m_Count = 0;
    m_Flags = 0;
}

bool AgentPath::IsCurrent() const
{
    return m_MeshVersion != 0 && m_Mesh != nullptr && m_MeshVersion == m_Mesh->getOffMeshVersion();
}

bool AgentPath::Reserve(int count)
{
    if (count <= m_Capacity)
        return true;
    const int capacity = ((count + m_Step - 1) / m_Step) * m_Step;
    void* grown = dtReallocate(m_Polygons, sizeof(dtPolyHandle) * size_t(capacity));
    if (grown == nullptr)
        return false;
    m_Polygons = static_cast<dtPolyHandle*>(grown);
    m_Capacity = capacity;
    return true;
}

bool AgentPath::ReplacePolygons(const dtPolyHandle* polygons, int count)
{
    if (!Reserve(count))
    {
        m_Flags &= uint8_t(~kValid);
        return false;
    }
    std::memmove(m_Polygons, polygons, sizeof(dtPolyHandle) * size_t(count));
    m_Count = count;
    return true;
}

bool AgentPath::SetPath(const Vector3f& target, const dtNavMeshQuery* query, const dtPolyHandle* polygons, int count,
                        bool partial)
{
    if (count < 0)
        count = 0;
    // A list that does not fit keeps the old one; the member asks again since the path is invalid.
    if (!Reserve(count))
    {
        m_Flags &= uint8_t(~kValid);
        return false;
    }
    if (count > 0 && polygons != m_Polygons)
        std::memmove(m_Polygons, polygons, sizeof(dtPolyHandle) * size_t(count));
    m_Count = count;
    m_Flags = uint8_t((count > 0 ? kValid : 0) | (partial ? kPartial : 0));
    m_Target = target;
    if (count > 0 && query != nullptr)
    {
        float h = target.y;
        const float p[3] = {target.x, target.y, target.z};
        if (dtStatusSucceeded(query->polyHeightAt(m_Polygons[count - 1], p, &h)))
            m_Target.y = h;
    }
    return true;
}

void AgentPath::MovePosition(const Vector3f& position, const dtNavMeshQuery* query, const dtQueryFilter* filter)
{
    if (position.x == m_Position.x && position.z == m_Position.z)
        return;
    // A move that overflowed (a huge time step) cannot be followed; the path stays where it is.
    if (m_Count == 0 || !CrowdFinite(position))
        return;
    constexpr int kMaxVisited = 16;
    dtPolyHandle visited[kMaxVisited];
    int nvisited = 0;
    const float start[3] = {m_Position.x, m_Position.y, m_Position.z};
    const float end[3] = {position.x, position.y, position.z};
    float result[3];
    const dtNavStatus status =
        query->slideAlongSurface(m_Polygons[0], start, end, filter, result, visited, &nvisited, kMaxVisited);
    if (dtStatusFailed(status))
    {
        m_Flags &= uint8_t(~kValid);
        return;
    }
    // Merge the visited polygons into the front of the corridor.
    int furthestPath = -1, furthestVisited = -1;
    for (int i = m_Count - 1; i >= 0 && furthestPath < 0; --i)
        for (int j = nvisited - 1; j >= 0; --j)
            if (m_Polygons[i] == visited[j])
            {
                furthestPath = i;
                furthestVisited = j;
                break;
            }
    if (furthestPath >= 0)
    {
        const int req = nvisited - furthestVisited;
        const int orig = std::min(furthestPath + 1, m_Count);
        int size = std::max(0, m_Count - orig);
        if (req + size > m_Capacity)
            size = m_Capacity - req;
        if (size > 0)
            std::memmove(m_Polygons + req, m_Polygons + orig, sizeof(dtPolyHandle) * size_t(size));
        for (int i = 0; i < req; ++i)
            m_Polygons[i] = visited[nvisited - 1 - i];
        m_Count = req + std::max(0, size);
    }
    float h = m_Position.y;
    const float at[3] = {result[0], m_Position.y, result[2]};
    query->polyHeightAt(m_Polygons[0], at, &h);
    m_Position = Vector3f(result[0], h, result[2]);
}

bool AgentPath::MergeShortcut(const dtPolyHandle* shortcut, int n)
{
    int furthestPath = -1, furthestShortcut = -1;
    for (int i = m_Count - 1; i >= 0 && furthestPath < 0; --i)
        for (int j = n - 1; j >= 1; --j)
            if (m_Polygons[i] == shortcut[j])
            {
                furthestPath = i;
                furthestShortcut = j;
                break;
            }
    if (furthestPath < 0)
        return false;
    const int req = furthestShortcut;
    int size = m_Count - furthestPath;
    if (req + size > m_Capacity)
        size = m_Capacity - req;
    if (size > 0)
        std::memmove(m_Polygons + req, m_Polygons + furthestPath, sizeof(dtPolyHandle) * size_t(size));
    std::memcpy(m_Polygons, shortcut, sizeof(dtPolyHandle) * size_t(req));
    m_Count = req + std::max(0, size);
    return true;
}

bool AgentPath::OptimiseVisibility(const Vector3f& next, const dtNavMeshQuery* query, const dtQueryFilter* filter)
{
    if (m_Count == 0)
        return false;
    constexpr int kMaxRay = 32;
    dtPolyHandle crossed[kMaxRay];
    int n = 0;
    dtSurfaceRayHit hit = {};
    const float start[3] = {m_Position.x, m_Position.y, m_Position.z};
    const float end[3] = {next.x, next.y, next.z};
    const dtNavStatus status = query->surfaceRaycast(m_Polygons[0], start, end, filter, &hit, crossed, &n, kMaxRay);
    if (dtStatusFailed(status) || n <= 1 || hit.t <= 0.99f)
        return false;
    return MergeShortcut(crossed, n);
}

bool AgentPath::OptimiseTopology(dtNavMeshQuery* query, const dtQueryFilter* filter)
{
    if (m_Count <= 2)
        return false;
    constexpr int kMaxResult = 8;
    dtPolyHandle found[kMaxResult];
    const float start[3] = {m_Position.x, m_Position.y, m_Position.z};
    const float end[3] = {m_Target.x, m_Target.y, m_Target.z};
    if (dtStatusFailed(query->beginPathSearch(m_Polygons[0], m_Polygons[m_Count - 1], start, end, filter)))
        return false;
    const dtNavStatus status = query->continuePathSearch(8, nullptr);
    if (!dtStatusSucceeded(status) || dtStatusInProgress(status))
        return false;
    int n = 0;
    if (dtStatusFailed(query->endPathSearchTowards(m_Polygons, m_Count, &n)))
        return false;
    n = 0;
    if (dtStatusFailed(query->copyFoundPath(found, &n, kMaxResult)) || n == 0)
        return false;
    return MergeShortcut(found, n);
}

bool AgentPath::MoveOverConnection(dtPolyHandle reference, Vector3f& start, Vector3f& end, const dtNavMeshQuery* query)
{
    int index = -1;
    for (int i = 0; i < m_Count - 1; ++i)
        if (m_Polygons[i] == reference)
        {
            index = i;
            break;
        }
    if (index < 0)
        return false;
    const dtPolyHandle previous = index > 0 ? m_Polygons[index - 1] : 0;
    float s[3], e[3];
    if (dtStatusFailed(query->getMesh()->offMeshLinkEndPoints(previous, reference, s, e)))
        return false;
    const int drop = index + 1;
    std::memmove(m_Polygons, m_Polygons + drop, sizeof(dtPolyHandle) * size_t(m_Count - drop));
    m_Count -= drop;
    start = Vector3f(s[0], s[1], s[2]);
    end = Vector3f(e[0], e[1], e[2]);
    m_Position = end;
    return true;
}

int AgentPath::FindCorners(Vector3f* corners, uint8_t* flags, dtPolyHandle* handles, int maxCorners,
                           const dtNavMeshQuery* query, dtNavStatus* statusOut) const
{
    if (statusOut != nullptr)
        *statusOut = kNavSuccess;
    if (m_Count == 0 || maxCorners <= 0)
        return 0;
    constexpr int kMax = 4;
    maxCorners = std::min(maxCorners, kMax);
    float points[kMax * 3];
    uint8_t pointFlags[kMax];
    dtPolyHandle pointHandles[kMax];
    int n = 0;
    const float start[3] = {m_Position.x, m_Position.y, m_Position.z};
    const float end[3] = {m_Target.x, m_Target.y, m_Target.z};
    const dtNavStatus status =
        query->findCorners(start, end, m_Polygons, m_Count, points, pointFlags, pointHandles, &n, maxCorners);
    if (dtStatusFailed(status) || n == 0)
        return 0;
    int first = 0;
    while (first < n && !(pointFlags[first] & kCornerOffMeshLink))
    {
        const Vector3f c(points[first * 3], points[first * 3 + 1], points[first * 3 + 2]);
        if (CrowdHorizontalDistSqr(c, m_Position) > 1e-4f)
            break;
        ++first;
    }
    int count = 0;
    for (int i = first; i < n; ++i)
    {
        corners[count] = Vector3f(points[i * 3], points[i * 3 + 1], points[i * 3 + 2]);
        flags[count] = pointFlags[i];
        if (handles != nullptr)
            handles[count] = pointHandles[i];
        ++count;
        if (pointFlags[i] & kCornerOffMeshLink)
            break;
    }
    if (statusOut != nullptr && dtStatusDetail(status, kNavPartialResult))
        *statusOut |= kNavPartialResult;
    return count;
}

float AgentPath::RemainingDistance(const Vector3f& position, const Vector3f* corners, const uint8_t* flags, int n) const
{
    if (n > 0 && (flags[n - 1] & kCornerEnd))
    {
        float d = CrowdDistance(position, corners[0]);
        for (int i = 1; i < n; ++i)
            d += CrowdDistance(corners[i - 1], corners[i]);
        return d;
    }
    if (n == 0 && m_Count == 1)
        return CrowdDistance(position, m_Target);
    return std::numeric_limits<float>::infinity();
}

float AgentPath::DistanceToEnd(const Vector3f* corners, const uint8_t* flags, int n, float limit) const
{
    if (n > 0)
    {
        if (!(flags[n - 1] & kCornerEnd))
            return limit;
        return std::min(std::sqrt(CrowdHorizontalDistSqr(m_Position, corners[n - 1])), limit);
    }
    return std::min(std::sqrt(CrowdHorizontalDistSqr(m_Position, m_Target)), limit);
}

bool AgentPath::Retarget(dtPolyHandle polygon, const Vector3f& position)
{
    if (!IsCurrent() || m_Count == 0 || m_Polygons[m_Count - 1] != polygon)
        return false;
    m_Target = position;
    return true;
}
