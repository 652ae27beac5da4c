#include "Runtime/Navigation/NavMeshScriptQueries.h"

#include <cmath>
#include <limits>
#include <new>

#include "Runtime/Navigation/HeightMeshQuery.h"
#include "Runtime/Navigation/NavMeshManager.h"
#include "Runtime/Navigation/NavMeshSettings.h"

namespace
{
bool AllFinite(const float* v)
{
    return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]);
}

void Copy3(float* to, const float* from)
{
    to[0] = from[0];
    to[1] = from[1];
    to[2] = from[2];
}
} // namespace

dtQueryFilter NavMeshSampleFilter(uint32_t areaMask)
{
    dtQueryFilter filter;
    for (float& cost : filter.areaCost)
        cost = 1.0f;
    filter.includeFlags = areaMask;
    return filter;
}

dtQueryFilter NavMeshPathFilter(uint32_t areaMask)
{
    dtQueryFilter filter = NavMeshSampleFilter(areaMask);
    if (const NavMeshProjectSettings* settings = GetNavMeshProjectSettings())
        for (uint32_t i = 0; i < 32; ++i)
            filter.areaCost[i] = settings->GetAreaCost(i);
    return filter;
}

bool NavMesh::SamplePosition(const NavMeshManager* manager, NavMeshHit& hit, const float* source,
                             const dtQueryFilter& filter, float maxDistance)
{
    const dtNavMeshQuery* query = manager != nullptr ? manager->GetInternalNavMeshQuery() : nullptr;
    if (query != nullptr)
    {
        const float extents[3] = {maxDistance, maxDistance, maxDistance};
        dtPolyHandle handle = 0;
        float nearest[3] = {0, 0, 0};
        query->findNearestPoly(source, extents, &filter, &handle, nearest);
        if (handle != 0)
        {
            const float dx = nearest[0] - source[0], dy = nearest[1] - source[1], dz = nearest[2] - source[2];
            const float distance = std::sqrt(dx * dx + dy * dy + dz * dz);
            if (distance <= maxDistance)
            {
                // The mesh is coarse: the ground's own height, where the data has it, replaces its own.
                if (const HeightMeshQuery* heights = manager->GetHeightMeshQuery())
                    heights->GetHeight(nearest);
                Copy3(hit.position, nearest);
                hit.normal[0] = hit.normal[1] = hit.normal[2] = 0;
                hit.distance = distance;
                hit.mask = int32_t(manager->GetInternalNavMesh()->polyFlags(handle));
                hit.hit = 1;
                return true;
            }
        }
    }
    const float inf = std::numeric_limits<float>::infinity();
    hit.position[0] = hit.position[1] = hit.position[2] = inf;
    hit.normal[0] = hit.normal[1] = hit.normal[2] = 0;
    hit.distance = inf;
    hit.mask = 0;
    hit.hit = 0;
    return false;
}

int32_t NavMesh::CalculatePathInternal(const NavMeshManager* manager, NavMeshPath& path, const float* source,
                                       const float* target, const dtQueryFilter& filter)
{
    dtNavMeshQuery* query = manager != nullptr ? manager->GetInternalNavMeshQuery() : nullptr;
    if (query == nullptr || !AllFinite(source) || !AllFinite(target))
        return 0;
    const float* extents = manager->GetQueryExtents();
    dtPolyHandle endPoly = 0, startPoly = 0;
    float endPoint[3], startPoint[3];
    query->findNearestPoly(target, extents, &filter, &endPoly, endPoint);
    if (endPoly == 0)
        return 0;
    query->findNearestPoly(source, extents, &filter, &startPoly, startPoint);
    if (startPoly == 0)
        return 0;

    int count = 0;
    dtNavStatus status = query->beginPathSearch(startPoly, endPoly, startPoint, endPoint, &filter);
    if (!dtStatusFailed(status))
    {
        int done = 0;
        status = query->continuePathSearch(kNavMeshPathIterations, &done);
        if (!dtStatusFailed(status))
            status = query->endPathSearch(&count);
    }
    if (!dtStatusFailed(status))
    {
        path.polygons.reserve((size_t(count) + 31) & ~size_t(31));
        path.polygons.resize_uninitialized(path.polygons.capacity());
        int copied = 0;
        const dtNavStatus copy = query->copyFoundPath(path.polygons.data(), &copied, int(path.polygons.capacity()));
        if (dtStatusFailed(copy))
        {
            status = copy;
            copied = 0;
        }
        count = copied;
        status |= copy & kNavPartialResult;
    }
    else
        count = 0;
    path.polygons.resize_uninitialized(size_t(count));
    path.offMeshVersion = manager->GetInternalNavMesh()->getOffMeshVersion();
    Copy3(path.source, startPoint);
    Copy3(path.target, endPoint);

    if (dtStatusFailed(status) || count == 0)
    {
        path.status = kPathInvalid;
        return 0;
    }
    if (!dtStatusDetail(status, kNavPartialResult))
    {
        path.status = kPathComplete;
        return count;
    }
    float onLast[3];
    if (dtStatusFailed(query->nearestPointInPoly(path.polygons[size_t(count) - 1], endPoint, onLast)))
    {
        path.status = kPathInvalid;
        return 0;
    }
    path.status = kPathPartial;
    Copy3(path.target, onLast);
    return count;
}

NavMeshPath* NavMeshPath::Create(void* storage)
{
    return new (storage) NavMeshPath();
}

void NavMeshPath::DestroyNavMeshPath(NavMeshPath& path)
{
    path.~NavMeshPath();
}

int32_t NavMeshPath::CalculateCornersInternal(const NavMeshManager* manager, float* corners, int32_t capacity,
                                              const NavMeshPath& path)
{
    const dtNavMeshQuery* query = manager != nullptr ? manager->GetInternalNavMeshQuery() : nullptr;
    if (capacity < 2 || corners == nullptr || query == nullptr || path.polygons.empty())
        return 0;
    int count = 0;
    const dtNavStatus status =
        query->findCorners(path.source, path.target, path.polygons.data(), int(path.polygons.size()), corners, nullptr,
                           nullptr, &count, capacity);
    return dtStatusFailed(status) ? 0 : count;
}
