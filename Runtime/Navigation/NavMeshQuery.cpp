// dtNavMeshQuery. Sections:
//   [Node pool and open list]
//   [Points in polygons]     nearest point, height, portals, costs
//   [Path search]            begin / continue / end / copy
//   [Corners]                funnel over the corridor's portals
//   [Local walks]            slide, ray, neighbourhood, boundary
#include "Runtime/Navigation/NavMeshQuery.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "Runtime/Navigation/NavGeometry.h"
#include "Runtime/Navigation/NavMeshAlloc.h"

namespace
{
constexpr float kFloatMax = 3.4028235e38f;
constexpr int kLocalQueue = 48;
constexpr int kNeighboursPerEdge = 4;

inline bool SamePoint(const float* a, const float* b)
{
    return dtVdistSqr(a, b) < 3.7252903e-9f;
}

inline float Area2(const float* a, const float* b, const float* c)
{
    return (c[0] - a[0]) * (b[2] - a[2]) - (b[0] - a[0]) * (c[2] - a[2]);
}

inline uint32_t HashHandle(dtPolyHandle k)
{
    k = (~k) + (k << 18);
    k = k ^ (k >> 31);
    k = k * 21;
    k = k ^ (k >> 11);
    k = k + (k << 6);
    k = k ^ (k >> 22);
    return uint32_t(k);
}
} // namespace

// =====================================================================================================
// [Node pool and open list]
// =====================================================================================================

bool dtSearchNodePool::init(int capacity, int bucketCount)
{
    release();
    m_Nodes = static_cast<dtSearchNode*>(dtAllocate(sizeof(dtSearchNode) * size_t(capacity)));
    m_Next = static_cast<uint16_t*>(dtAllocate(sizeof(uint16_t) * size_t(capacity)));
    m_Buckets = static_cast<uint16_t*>(dtAllocate(sizeof(uint16_t) * size_t(bucketCount)));
    if (!m_Nodes || !m_Next || !m_Buckets)
    {
        release();
        return false;
    }
    std::memset(m_Nodes, 0, sizeof(dtSearchNode) * size_t(capacity));
    m_Capacity = capacity;
    m_BucketCount = bucketCount;
    clear();
    return true;
}

void dtSearchNodePool::release()
{
    dtDeallocate(m_Nodes);
    dtDeallocate(m_Next);
    dtDeallocate(m_Buckets);
    m_Nodes = nullptr;
    m_Next = nullptr;
    m_Buckets = nullptr;
    m_Capacity = m_BucketCount = m_Used = 0;
}

void dtSearchNodePool::clear()
{
    for (int i = 0; i < m_BucketCount; ++i)
        m_Buckets[i] = 0xFFFF;
    m_Used = 0;
}

dtSearchNode* dtSearchNodePool::findNode(dtPolyHandle handle) const
{
    if (!m_BucketCount)
        return nullptr;
    for (uint16_t i = m_Buckets[HashHandle(handle) & uint32_t(m_BucketCount - 1)]; i != 0xFFFF; i = m_Next[i])
        if (m_Nodes[i].handle == handle)
            return &m_Nodes[i];
    return nullptr;
}

dtSearchNode* dtSearchNodePool::getNode(dtPolyHandle handle)
{
    if (dtSearchNode* existing = findNode(handle))
        return existing;
    if (m_Used >= m_Capacity)
        return nullptr;
    const int index = m_Used++;
    dtSearchNode& node = m_Nodes[index];
    node.cost = 0.0f;
    node.total = 0.0f;
    node.packed = 0;
    node.handle = handle;
    const uint32_t bucket = HashHandle(handle) & uint32_t(m_BucketCount - 1);
    m_Next[index] = m_Buckets[bucket];
    m_Buckets[bucket] = uint16_t(index);
    return &node;
}

bool dtSearchOpenList::init(int capacity)
{
    release();
    m_Heap = static_cast<dtSearchNode**>(dtAllocate(sizeof(dtSearchNode*) * size_t(capacity + 1)));
    if (!m_Heap)
        return false;
    m_Capacity = capacity;
    m_Size = 0;
    return true;
}

void dtSearchOpenList::release()
{
    dtDeallocate(m_Heap);
    m_Heap = nullptr;
    m_Capacity = m_Size = 0;
}

void dtSearchOpenList::bubbleUp(int i, dtSearchNode* node)
{
    int parent = (i - 1) / 2;
    while (i > 0 && node->total < m_Heap[parent]->total)
    {
        m_Heap[i] = m_Heap[parent];
        i = parent;
        parent = (i - 1) / 2;
    }
    m_Heap[i] = node;
}

void dtSearchOpenList::trickleDown(int i, dtSearchNode* node)
{
    int child = i * 2 + 1;
    while (child < m_Size)
    {
        if (child + 1 < m_Size && m_Heap[child]->total > m_Heap[child + 1]->total)
            ++child;
        m_Heap[i] = m_Heap[child];
        i = child;
        child = i * 2 + 1;
    }
    bubbleUp(i, node);
}

void dtSearchOpenList::push(dtSearchNode* node)
{
    if (m_Size > m_Capacity) // the pool holds at most capacity nodes, so this never happens
        return;
    ++m_Size;
    bubbleUp(m_Size - 1, node);
}

dtSearchNode* dtSearchOpenList::pop()
{
    dtSearchNode* top = m_Heap[0];
    --m_Size;
    if (m_Size > 0)
        trickleDown(0, m_Heap[m_Size]);
    return top;
}

void dtSearchOpenList::modify(dtSearchNode* node)
{
    for (int i = 0; i < m_Size; ++i)
    {
        if (m_Heap[i] == node)
        {
            bubbleUp(i, node);
            return;
        }
    }
}

// =====================================================================================================
// Creation
// =====================================================================================================

dtNavMeshQuery::~dtNavMeshQuery()
{
    m_SmallPool.release();
    m_MainPool.release();
    m_OpenList.release();
}

dtNavStatus dtNavMeshQuery::init(const dtNavMesh* mesh, int maxNodes)
{
    if (maxNodes < 0 || maxNodes > 65535 || (maxNodes > 0 && maxNodes < 4))
        return kNavFailure | kNavInvalidParam;
    m_Mesh = mesh;
    std::memset(&m_Search, 0, sizeof(m_Search));
    if (!m_SmallPool.init(64, 32))
        return kNavFailure | kNavOutOfMemory;
    if (maxNodes > 0)
    {
        int buckets = 1;
        while (buckets < maxNodes / 4)
            buckets <<= 1;
        if (!m_MainPool.init(maxNodes, buckets) || !m_OpenList.init(maxNodes))
            return kNavFailure | kNavOutOfMemory;
    }
    return kNavSuccess;
}

dtNavMeshQuery* dtNewNavMeshQuery(const dtNavMesh* mesh, int maxNodes)
{
    void* mem = dtAllocate(sizeof(dtNavMeshQuery));
    if (!mem)
        return nullptr;
    std::memset(mem, 0, sizeof(dtNavMeshQuery));
    auto* query = new (mem) dtNavMeshQuery();
    if (dtStatusFailed(query->init(mesh, maxNodes)))
    {
        dtDeleteNavMeshQuery(query);
        return nullptr;
    }
    return query;
}

void dtDeleteNavMeshQuery(dtNavMeshQuery* query)
{
    if (!query)
        return;
    query->~dtNavMeshQuery();
    dtDeallocate(query);
}

// =====================================================================================================
// [Points in polygons]
// =====================================================================================================

bool dtNavMeshQuery::passes(const dtQueryFilter* filter, dtPolyHandle handle) const
{
    return filter->passes(m_Mesh->polyFlags(handle));
}

float dtNavMeshQuery::traversalCost(const dtQueryFilter* filter, dtPolyHandle handle) const
{
    if (dtHandleKind(handle) == kPolyKindOffMeshLink)
    {
        const dtOffMeshLink* link = m_Mesh->offMeshLinkFromHandle(handle);
        if (!link)
            return 0.0f;
        return link->costOverride != -1.0f ? link->costOverride : filter->areaCost[link->area & 31];
    }
    return filter->areaCost[m_Mesh->polyArea(handle) & 31];
}

float dtNavMeshQuery::heightInTilePoly(const dtMeshTile* tile, const dtNavPoly* poly, const float* pos) const
{
    const dtDetailSubMesh* dm = &tile->detailMeshes[poly - tile->polys];
    for (int k = 0; k < dm->triCount; ++k)
    {
        const dtDetailTri& tri = tile->detailTris[dm->triBase + k];
        float h;
        if (heightOnTriangle(pos, detailTriVertex(tile, poly, dm, tri.v[0]), detailTriVertex(tile, poly, dm, tri.v[1]),
                             detailTriVertex(tile, poly, dm, tri.v[2]), h))
            return h;
    }
    float best = kFloatMax;
    float height = kFloatMax;
    for (int k = 0; k < dm->triCount; ++k)
    {
        const dtDetailTri& tri = tile->detailTris[dm->triBase + k];
        const float* a = detailTriVertex(tile, poly, dm, tri.v[0]);
        const float* b = detailTriVertex(tile, poly, dm, tri.v[1]);
        const float* c = detailTriVertex(tile, poly, dm, tri.v[2]);
        const float* edges[3][2] = {{c, a}, {a, b}, {b, c}};
        for (auto& e : edges)
        {
            float t;
            const float d = distPtSegSqr2D(pos, e[0], e[1], t);
            if (d < best)
            {
                best = d;
                height = e[0][1] + (e[1][1] - e[0][1]) * t;
            }
        }
    }
    return height;
}

dtNavStatus dtNavMeshQuery::polyHeightAt(dtPolyHandle handle, const float* pos, float* height) const
{
    if (dtHandleKind(handle) == kPolyKindOffMeshLink)
    {
        const dtOffMeshLink* link = m_Mesh->offMeshLinkFromHandle(handle);
        if (!link)
            return kNavFailure | kNavInvalidParam;
        const float* s = link->ends[0].snappedPos;
        const float* e = link->ends[1].snappedPos;
        const float d0 = dtVdist(pos, s), d1 = dtVdist(pos, e);
        const float sum = d0 + d1;
        if (height)
            *height = sum > 0.0f ? s[1] + d0 / sum * (e[1] - s[1]) : s[1];
        return kNavSuccess;
    }
    const dtMeshTile* tile = nullptr;
    const dtNavPoly* poly = nullptr;
    if (m_Mesh->resolveHandle(handle, &tile, &poly) != kNavSuccess)
        return kNavFailure | kNavInvalidParam;
    if (height)
        *height = heightInTilePoly(tile, poly, pos);
    return kNavSuccess;
}

void dtNavMeshQuery::nearestPointInTilePoly(const dtMeshTile* tile, const dtNavPoly* poly, const float* pos,
                                            float* point) const
{
    float verts[kNavMaxVertsPerPoly * 3], dist[kNavMaxVertsPerPoly], ts[kNavMaxVertsPerPoly];
    const int nv = poly->vertCount;
    for (int i = 0; i < nv; ++i)
        dtVcopy(&verts[i * 3], &tile->verts[poly->verts[i] * 3]);
    float p[3];
    if (distPtPolyEdgesSqr(pos, verts, nv, dist, ts))
        dtVcopy(p, pos);
    else
    {
        int best = 0;
        for (int j = 1; j < nv; ++j)
            if (dist[j] < dist[best])
                best = j;
        dtVlerp(p, &verts[best * 3], &verts[((best + 1) % nv) * 3], ts[best]);
    }
    p[1] = heightInTilePoly(tile, poly, p);
    dtVcopy(point, p);
}

dtNavStatus dtNavMeshQuery::nearestPointInPoly(dtPolyHandle handle, const float* pos, float* point) const
{
    if (dtHandleKind(handle) == kPolyKindOffMeshLink)
    {
        const dtOffMeshLink* link = m_Mesh->offMeshLinkFromHandle(handle);
        if (!link)
            return kNavFailure;
        const float* s = link->ends[0].snappedPos;
        const float* e = link->ends[1].snappedPos;
        dtVcopy(point, dtVdistSqr(pos, s) < dtVdistSqr(pos, e) ? s : e);
        return kNavSuccess;
    }
    const dtMeshTile* tile = nullptr;
    const dtNavPoly* poly = nullptr;
    if (m_Mesh->resolveHandle(handle, &tile, &poly) != kNavSuccess)
        return kNavFailure | kNavInvalidParam;
    nearestPointInTilePoly(tile, poly, pos, point);
    return kNavSuccess;
}

dtNavStatus dtNavMeshQuery::nearestPointOnPolyEdges(dtPolyHandle handle, const float* pos, float* point) const
{
    if (dtHandleKind(handle) == kPolyKindOffMeshLink)
    {
        const dtOffMeshLink* link = m_Mesh->offMeshLinkFromHandle(handle);
        if (!link)
            return kNavFailure;
        const float* s = link->ends[0].snappedPos;
        const float* e = link->ends[1].snappedPos;
        dtVcopy(point, dtVdistSqr(pos, s) < dtVdistSqr(pos, e) ? s : e);
        return kNavSuccess;
    }
    const dtMeshTile* tile = nullptr;
    const dtNavPoly* poly = nullptr;
    if (m_Mesh->resolveHandle(handle, &tile, &poly) != kNavSuccess)
        return kNavFailure | kNavInvalidParam;
    float verts[kNavMaxVertsPerPoly * 3], dist[kNavMaxVertsPerPoly], ts[kNavMaxVertsPerPoly];
    const int nv = poly->vertCount;
    for (int i = 0; i < nv; ++i)
        dtVcopy(&verts[i * 3], &tile->verts[poly->verts[i] * 3]);
    if (distPtPolyEdgesSqr(pos, verts, nv, dist, ts))
    {
        dtVcopy(point, pos);
        return kNavSuccess;
    }
    int best = 0;
    for (int j = 1; j < nv; ++j)
        if (dist[j] < dist[best])
            best = j;
    dtVlerp(point, &verts[best * 3], &verts[((best + 1) % nv) * 3], ts[best]);
    return kNavSuccess;
}

dtNavStatus dtNavMeshQuery::findNearestPoly(const float* center, const float* extents, const dtQueryFilter* filter,
                                            dtPolyHandle* handle, float* nearest) const
{
    class NearestQuery final : public dtQueryCallback
    {
    public:
        const dtNavMeshQuery* query;
        const dtQueryFilter* filter;
        dtPolyHandle best = 0;
        float bestDistSqr = kFloatMax;
        float center[3];
        float nearest[3] = {0, 0, 0};

        void processBatch(const dtMeshTile* tile, const dtPolyHandle* handles, const dtNavPoly* const* polys,
                          int count) override
        {
            for (int i = 0; i < count; ++i)
            {
                if (!filter->passes(polys[i]->flags))
                    continue;
                float pt[3];
                query->nearestPointInTilePoly(tile, polys[i], center, pt);
                const float d = dtVdistSqr(center, pt);
                if (d < bestDistSqr)
                {
                    bestDistSqr = d;
                    best = handles[i];
                    dtVcopy(nearest, pt);
                }
            }
        }
    };
    NearestQuery q;
    q.query = this;
    q.filter = filter;
    dtVcopy(q.center, center);
    m_Mesh->visitPolysInBox(center, extents, &q);
    if (handle)
        *handle = q.best;
    if (nearest)
        dtVcopy(nearest, q.nearest);
    return kNavSuccess;
}

dtNavStatus dtNavMeshQuery::portalBetween(dtPolyHandle from, dtPolyHandle to, float* left, float* right) const
{
    const bool fromOff = dtHandleKind(from) == kPolyKindOffMeshLink;
    const bool toOff = dtHandleKind(to) == kPolyKindOffMeshLink;
    const dtPolyLink* link = m_Mesh->firstLinkOf(from);
    while (link && link->target != to)
        link = m_Mesh->getLink(link->next);
    if (fromOff || toOff)
    {
        if (!link)
            return kNavFailure;
        const dtOffMeshLink* off = m_Mesh->offMeshLinkFromHandle(fromOff ? from : to);
        if (!off || link->edge > 1)
            return kNavFailure;
        dtVcopy(left, off->ends[link->edge].snappedPos);
        dtVcopy(right, off->ends[link->edge].snappedPos);
        return kNavSuccess;
    }
    const dtMeshTile* tile = nullptr;
    const dtNavPoly* poly = nullptr;
    if (m_Mesh->resolveHandle(from, &tile, &poly) != kNavSuccess || !m_Mesh->isValidHandle(to))
        return kNavFailure | kNavInvalidParam;
    if (!link)
        return kNavFailure;
    const float* va = &tile->verts[poly->verts[link->edge] * 3];
    const float* vb = &tile->verts[poly->verts[(link->edge + 1) % poly->vertCount] * 3];
    if (link->side != kNavLinkInsideTile && !(link->bmin == 0 && link->bmax == 255))
    {
        dtVlerp(left, va, vb, std::max(link->bmin / 255.0f, 0.0f));
        dtVlerp(right, va, vb, std::min(link->bmax / 255.0f, 1.0f));
    }
    else
    {
        dtVcopy(left, va);
        dtVcopy(right, vb);
    }
    return kNavSuccess;
}

// =====================================================================================================
// [Path search]
// =====================================================================================================

void dtNavMeshQuery::clearSearch()
{
    std::memset(&m_Search, 0, sizeof(m_Search));
}

dtNavStatus dtNavMeshQuery::beginPathSearch(dtPolyHandle startHandle, dtPolyHandle endHandle, const float* startPos,
                                            const float* endPos, const dtQueryFilter* filter)
{
    clearSearch();
    m_Search.status = kNavFailure;
    m_Search.startHandle = startHandle;
    m_Search.endHandle = endHandle;
    dtVcopy(m_Search.startPos, startPos);
    dtVcopy(m_Search.endPos, endPos);
    m_Search.filter = filter;
    if (!m_MainPool.getCapacity() || !m_Mesh->isValidHandle(startHandle) || !m_Mesh->isValidHandle(endHandle))
        return kNavFailure | kNavInvalidParam;
    if (!passes(filter, startHandle))
        return kNavFailure;
    if (startHandle == endHandle)
    {
        m_Search.status = kNavSuccess;
        return kNavSuccess;
    }
    m_MainPool.clear();
    m_OpenList.clear();
    float p[3];
    if (dtStatusFailed(nearestPointInPoly(startHandle, endPos, p)))
        dtVcopy(p, startPos);
    const float h = dtVdist(endPos, p) * 0.999f;
    dtSearchNode* start = m_MainPool.getNode(startHandle);
    dtVcopy(start->pos, startPos);
    start->cost = 0.0f;
    start->total = h;
    start->packed = kSearchNodeOpen;
    m_OpenList.push(start);
    m_Search.status = kNavInProgress;
    m_Search.bestNode = start;
    m_Search.bestHeuristic = h;
    return kNavInProgress;
}

void dtNavMeshQuery::expandNeighbour(const dtPolyLink& link, dtPolyHandle parentHandle, dtPolyHandle current,
                                     dtSearchNode* node)
{
    const dtPolyHandle n = link.target;
    const dtQueryFilter* filter = m_Search.filter;
    if (n == 0 || n == parentHandle || !passes(filter, n))
        return;
    dtSearchNode* m = m_MainPool.getNode(n);
    if (!m)
    {
        m_Search.status |= kNavOutOfNodes;
        return;
    }
    if (!(m->packed & (kSearchNodeOpen | kSearchNodeClosed)))
    {
        float l[3], r[3];
        if (dtStatusFailed(portalBetween(current, n, l, r)))
            return;
        float d[3];
        dtVsub(d, r, l);
        const float len2 = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
        if (len2 > 1e-4f)
        {
            const float e[3] = {node->pos[0] - l[0], node->pos[1] - l[1], node->pos[2] - l[2]};
            float t = (e[0] * d[0] + e[1] * d[1] + e[2] * d[2]) / len2;
            t = std::min(std::max(t, 0.05f), 0.95f);
            dtVlerp(m->pos, l, r, t);
        }
        else
            dtVcopy(m->pos, l);
    }
    float cost = node->cost + dtVdist(m->pos, node->pos) * traversalCost(filter, current);
    float heuristic;
    if (n == m_Search.endHandle)
    {
        cost += dtVdist(m_Search.endPos, m->pos) * traversalCost(filter, n);
        heuristic = 0.0f;
    }
    else
    {
        float p[3];
        if (dtStatusFailed(nearestPointOnPolyEdges(n, m_Search.endPos, p)))
            return;
        heuristic = dtVdist(m_Search.endPos, p) * 0.999f;
    }
    if (heuristic < m_Search.bestHeuristic)
    {
        m_Search.bestHeuristic = heuristic;
        m_Search.bestNode = m;
    }
    const float total = cost + heuristic;
    // Written as "not better" so that a NaN cost (from non-finite tile data) never reparents a
    // node, which could close a loop in the parent chain.
    if ((m->packed & (kSearchNodeOpen | kSearchNodeClosed)) && !(total < m->total))
        return;
    m_MainPool.setParent(m, node);
    m->packed &= ~kSearchNodeClosed;
    m->cost = cost;
    m->total = total;
    if (m->packed & kSearchNodeOpen)
        m_OpenList.modify(m);
    else
    {
        m->packed |= kSearchNodeOpen;
        m_OpenList.push(m);
    }
}

dtNavStatus dtNavMeshQuery::continuePathSearch(int maxIterations, int* iterationsDone)
{
    int done = 0;
    if (iterationsDone)
        *iterationsDone = 0;
    if (!dtStatusInProgress(m_Search.status))
        return m_Search.status;
    if (!m_Mesh->isValidHandle(m_Search.startHandle) || !m_Mesh->isValidHandle(m_Search.endHandle))
    {
        m_Search.status = kNavFailure;
        return kNavFailure;
    }
    while (done < maxIterations && !m_OpenList.empty())
    {
        dtSearchNode* node = m_OpenList.pop();
        node->packed = (node->packed & ~kSearchNodeOpen) | kSearchNodeClosed;
        ++done;
        if (node->handle == m_Search.endHandle)
        {
            m_Search.bestNode = node;
            m_Search.status = kNavSuccess | (m_Search.status & kNavStatusDetailMask);
            if (iterationsDone)
                *iterationsDone = done;
            return m_Search.status;
        }
        if (!m_Mesh->isValidHandle(node->handle))
        {
            m_Search.status = kNavFailure;
            if (iterationsDone)
                *iterationsDone = done;
            return m_Search.status;
        }
        const dtSearchNode* parent = m_MainPool.parentOf(node);
        const dtPolyHandle parentHandle = parent ? parent->handle : 0;
        // Copy each link: expanding may not change the mesh, but the record is read after calls.
        for (const dtPolyLink* link = m_Mesh->firstLinkOf(node->handle); link; link = m_Mesh->getLink(link->next))
            expandNeighbour(*link, parentHandle, node->handle, node);
    }
    if (m_OpenList.empty())
        m_Search.status = kNavSuccess | (m_Search.status & kNavStatusDetailMask);
    if (iterationsDone)
        *iterationsDone = done;
    return m_Search.status;
}

int dtNavMeshQuery::reverseChain(dtSearchNode* from)
{
    dtSearchNode* prev = nullptr;
    dtSearchNode* node = from;
    int count = 0;
    while (node && count < m_MainPool.getUsed())
    {
        dtSearchNode* next = m_MainPool.parentOf(node);
        m_MainPool.setParent(node, prev);
        prev = node;
        node = next;
        ++count;
    }
    m_Search.pathHead = prev;
    return count;
}

dtNavStatus dtNavMeshQuery::endPathSearch(int* polygonCount)
{
    if (polygonCount)
        *polygonCount = 0;
    if (dtStatusFailed(m_Search.status) || !(m_Search.status & (kNavSuccess | kNavInProgress)))
    {
        clearSearch();
        return kNavFailure;
    }
    if (m_Search.startHandle == m_Search.endHandle)
    {
        if (polygonCount)
            *polygonCount = 1;
        return kNavSuccess | (m_Search.status & kNavStatusDetailMask);
    }
    if (!m_Search.bestNode)
    {
        clearSearch();
        return kNavFailure;
    }
    if (m_Search.bestNode->handle != m_Search.endHandle)
        m_Search.status |= kNavPartialResult;
    const int count = reverseChain(m_Search.bestNode);
    if (polygonCount)
        *polygonCount = count;
    m_Search.status = kNavSuccess | (m_Search.status & kNavStatusDetailMask);
    return m_Search.status;
}

dtNavStatus dtNavMeshQuery::endPathSearchTowards(const dtPolyHandle* existing, int existingCount, int* polygonCount)
{
    if (polygonCount)
        *polygonCount = 0;
    if (existingCount <= 0 || !existing)
        return kNavFailure;
    if (dtStatusFailed(m_Search.status) || !(m_Search.status & (kNavSuccess | kNavInProgress)))
    {
        clearSearch();
        return kNavFailure;
    }
    if (m_Search.startHandle == m_Search.endHandle)
    {
        if (polygonCount)
            *polygonCount = 1;
        return kNavSuccess | (m_Search.status & kNavStatusDetailMask);
    }
    for (int i = existingCount - 1; i >= 0; --i)
    {
        dtSearchNode* node = m_MainPool.findNode(existing[i]);
        if (!node)
            continue;
        m_Search.bestNode = node;
        const int count = reverseChain(node);
        if (polygonCount)
            *polygonCount = count;
        m_Search.status = kNavSuccess | (m_Search.status & kNavStatusDetailMask);
        return m_Search.status;
    }
    return kNavFailure;
}

dtNavStatus dtNavMeshQuery::copyFoundPath(dtPolyHandle* path, int* count, int maxPath)
{
    if (count)
        *count = 0;
    if (dtStatusFailed(m_Search.status) || !(m_Search.status & kNavSuccess) || maxPath < 1 || !path)
    {
        clearSearch();
        return kNavFailure;
    }
    dtNavStatus details = m_Search.status & kNavStatusDetailMask;
    int written = 0;
    if (m_Search.startHandle == m_Search.endHandle)
    {
        path[0] = m_Search.startHandle;
        written = 1;
        if (maxPath == 1)
            details |= kNavBufferTooSmall;
    }
    else
    {
        if (!m_Search.pathHead)
            return kNavFailure;
        for (dtSearchNode* node = m_Search.pathHead; node; node = m_MainPool.parentOf(node))
        {
            path[written++] = node->handle;
            if (written >= maxPath)
            {
                details |= kNavBufferTooSmall;
                break;
            }
        }
    }
    if (count)
        *count = written;
    clearSearch();
    return kNavSuccess | details;
}

// =====================================================================================================
// [Corners]
// =====================================================================================================

namespace
{
struct CornerWriter
{
    float* points;
    uint8_t* flags;
    dtPolyHandle* handles;
    int count;
    int max;

    // True when the walk has to stop (an end corner was written or the output is full).
    bool append(const float* p, uint8_t f, dtPolyHandle h)
    {
        if (count > 0 && SamePoint(&points[(count - 1) * 3], p))
        {
            if (flags)
                flags[count - 1] = f;
            if (handles)
                handles[count - 1] = h;
        }
        else
        {
            dtVcopy(&points[count * 3], p);
            if (flags)
                flags[count] = f;
            if (handles)
                handles[count] = h;
            ++count;
            if (count >= max)
                return true;
        }
        return f == kCornerEnd;
    }
    dtNavStatus finished() const { return kNavSuccess | (count >= max ? kNavBufferTooSmall : 0); }
};
} // namespace

dtNavStatus dtNavMeshQuery::findCorners(const float* startPos, const float* endPos, const dtPolyHandle* path,
                                        int pathCount, float* points, uint8_t* flags, dtPolyHandle* handles, int* count,
                                        int maxPoints) const
{
    *count = 0;
    if (!path || pathCount < 1 || path[0] == 0 || maxPoints < 1)
        return kNavFailure | kNavInvalidParam;
    CornerWriter out{points, flags, handles, 0, maxPoints};
    if (out.append(startPos, kCornerStart, path[0]))
    {
        *count = out.count;
        return out.finished();
    }
    if (pathCount >= 2)
    {
        float apex[3], left[3], right[3];
        dtVcopy(apex, startPos);
        dtVcopy(left, startPos);
        dtVcopy(right, startPos);
        dtPolyHandle leftHandle = path[0], rightHandle = path[0];
        uint32_t leftKind = 0, rightKind = 0;
        int leftIndex = 0, rightIndex = 0;
        // Each restart of a well-formed funnel adds a corner; portals from non-finite or crossing
        // tile data can make it restart in place, so the walk is bounded.
        int64_t steps = 0;
        const int64_t maxSteps = int64_t(pathCount + 1) * (maxPoints + 2) * 2;
        for (int i = 0; i < pathCount && steps < maxSteps; ++i, ++steps)
        {
            float l[3], r[3];
            uint32_t kind = 0;
            if (i + 1 < pathCount)
            {
                kind = dtHandleKind(path[i + 1]);
                if (dtStatusFailed(portalBetween(path[i], path[i + 1], l, r)))
                {
                    float p[3];
                    if (dtStatusFailed(nearestPointOnPolyEdges(path[i], endPos, p)))
                    {
                        *count = out.count;
                        return kNavFailure | kNavInvalidParam;
                    }
                    if (out.count < maxPoints)
                        out.append(p, 0, path[i]);
                    *count = out.count;
                    return kNavSuccess | kNavPartialResult | (out.count >= maxPoints ? kNavBufferTooSmall : 0);
                }
            }
            else
            {
                dtVcopy(l, endPos);
                dtVcopy(r, endPos);
            }
            if (i == 0)
            {
                float t;
                if (distPtSegSqr2D(apex, l, r, t) < 1.0000001e-6f)
                {
                    if (pathCount > 1 && dtHandleKind(path[1]) == kPolyKindOffMeshLink)
                    {
                        if (out.append(l, kCornerOffMeshLink, path[1]))
                        {
                            *count = out.count;
                            return out.finished();
                        }
                    }
                    continue;
                }
            }
            const dtPolyHandle nextHandle = i + 1 < pathCount ? path[i + 1] : 0;
            if (Area2(apex, right, r) <= 0.0f)
            {
                if (SamePoint(apex, right) || Area2(apex, left, r) > 0.0f)
                {
                    dtVcopy(right, r);
                    rightHandle = nextHandle;
                    rightKind = kind;
                    rightIndex = i;
                }
                else
                {
                    const uint8_t f =
                        leftHandle == 0 ? kCornerEnd : (leftKind == kPolyKindOffMeshLink ? kCornerOffMeshLink : 0);
                    if (out.append(left, f, leftHandle))
                    {
                        *count = out.count;
                        return out.finished();
                    }
                    dtVcopy(apex, left);
                    dtVcopy(right, apex);
                    rightIndex = leftIndex;
                    i = leftIndex;
                    continue;
                }
            }
            if (Area2(apex, left, l) >= 0.0f)
            {
                if (SamePoint(apex, left) || Area2(apex, right, l) < 0.0f)
                {
                    dtVcopy(left, l);
                    leftHandle = nextHandle;
                    leftKind = kind;
                    leftIndex = i;
                }
                else
                {
                    const uint8_t f =
                        rightHandle == 0 ? kCornerEnd : (rightKind == kPolyKindOffMeshLink ? kCornerOffMeshLink : 0);
                    if (out.append(right, f, rightHandle))
                    {
                        *count = out.count;
                        return out.finished();
                    }
                    dtVcopy(apex, right);
                    dtVcopy(left, apex);
                    leftIndex = rightIndex;
                    i = rightIndex;
                    continue;
                }
            }
        }
    }
    if (out.count > 0 && SamePoint(&points[(out.count - 1) * 3], endPos))
        --out.count;
    if (out.count < maxPoints)
    {
        dtVcopy(&points[out.count * 3], endPos);
        if (flags)
            flags[out.count] = kCornerEnd;
        if (handles)
            handles[out.count] = 0;
        ++out.count;
    }
    *count = out.count;
    return out.finished();
}

// =====================================================================================================
// [Local walks]
// =====================================================================================================

dtNavStatus dtNavMeshQuery::slideAlongSurface(dtPolyHandle startHandle, const float* startPos, const float* endPos,
                                              const dtQueryFilter* filter, float* resultPos, dtPolyHandle* visited,
                                              int* visitedCount, int maxVisited) const
{
    *visitedCount = 0;
    if (!m_Mesh->isValidHandle(startHandle) || maxVisited < 1)
        return kNavFailure | kNavInvalidParam;
    if (!passes(filter, startHandle))
        return kNavFailure;
    m_SmallPool.clear();
    dtSearchNode* queue[kLocalQueue];
    int head = 0, tail = 0;
    dtSearchNode* start = m_SmallPool.getNode(startHandle);
    start->packed = kSearchNodeClosed;
    queue[tail++] = start;

    float bestPos[3];
    dtVcopy(bestPos, startPos);
    float bestDist = kFloatMax;
    dtSearchNode* bestNode = nullptr;
    const float center[3] = {(startPos[0] + endPos[0]) * 0.5f, (startPos[1] + endPos[1]) * 0.5f,
                             (startPos[2] + endPos[2]) * 0.5f};
    const float radius = dtVdist(startPos, endPos) * 0.5f + 0.001f;
    const float radiusSqr = radius * radius;

    while (head < tail)
    {
        dtSearchNode* node = queue[head++];
        float verts[kNavMaxVertsPerPoly * 3];
        dtPolyHandle neis[kNavMaxVertsPerPoly * kNeighboursPerEdge];
        const int nv = m_Mesh->polyGeometry(node->handle, verts, neis, kNeighboursPerEdge);
        if (nv == 0)
            continue;
        if (pointInConvexPoly2D(endPos, verts, nv))
        {
            bestNode = node;
            dtVcopy(bestPos, endPos);
            break;
        }
        for (int i = 0, j = nv - 1; i < nv; j = i++)
        {
            const float* vj = &verts[j * 3];
            const float* vi = &verts[i * 3];
            int counted = 0;
            for (int k = 0; k < kNeighboursPerEdge; ++k)
            {
                const dtPolyHandle nh = neis[j * kNeighboursPerEdge + k];
                if (nh == 0)
                    continue;
                dtSearchNode* nn = m_SmallPool.getNode(nh);
                float t;
                if (!nn || (nn->packed & kSearchNodeClosed) || !passes(filter, nh) ||
                    distPtSegSqr2D(center, vj, vi, t) > radiusSqr)
                    continue;
                ++counted;
                if (tail < kLocalQueue)
                {
                    nn->packed |= kSearchNodeClosed;
                    m_SmallPool.setParent(nn, node);
                    queue[tail++] = nn;
                }
            }
            if (counted == 0)
            {
                float t;
                const float d = distPtSegSqr2D(endPos, vj, vi, t);
                if (d < bestDist)
                {
                    bestDist = d;
                    dtVlerp(bestPos, vj, vi, t);
                    bestNode = node;
                }
            }
        }
    }
    dtNavStatus status = kNavSuccess;
    int n = 0;
    if (bestNode)
    {
        // Reverse the parent chain so it runs from the start.
        dtSearchNode* prev = nullptr;
        for (dtSearchNode* node = bestNode; node;)
        {
            dtSearchNode* next = m_SmallPool.parentOf(node);
            m_SmallPool.setParent(node, prev);
            prev = node;
            node = next;
        }
        for (dtSearchNode* node = prev; node; node = m_SmallPool.parentOf(node))
        {
            visited[n++] = node->handle;
            if (n >= maxVisited)
            {
                status |= kNavBufferTooSmall;
                break;
            }
        }
    }
    dtVcopy(resultPos, bestPos);
    *visitedCount = n;
    return status;
}

dtNavStatus dtNavMeshQuery::surfaceRaycast(dtPolyHandle startHandle, const float* startPos, const float* endPos,
                                           const dtQueryFilter* filter, dtSurfaceRayHit* hit, dtPolyHandle* path,
                                           int* pathCount, int maxPath) const
{
    std::memset(hit, 0, sizeof(*hit));
    if (pathCount)
        *pathCount = 0;
    if (!m_Mesh->isValidHandle(startHandle))
        return kNavFailure | kNavInvalidParam;
    dtNavStatus status = kNavSuccess;
    float cost = 0.0f, prevT = 0.0f, t = 0.0f;
    dtPolyHandle current = startHandle, previous = startHandle;
    dtPolyHandle last = startHandle, next = 0;
    int n = 0;
    // A ray crosses each polygon once on well-formed data; the bound stops a walk that non-finite
    // coordinates send back and forth.
    for (int steps = 0;; ++steps)
    {
        float verts[kNavMaxVertsPerPoly * 3];
        const int nv = steps < 65536 ? m_Mesh->polyGeometry(current, verts, nullptr, 0) : 0;
        if (nv == 0)
        {
            t = prevT;
            last = previous;
            next = current;
            break;
        }
        float tmin, tmax;
        int entering, leaving;
        const bool clipped = clipSegmentByPoly2D(startPos, endPos, verts, nv, tmin, tmax, entering, leaving);
        if (!clipped && leaving >= 0)
        {
            t = prevT;
            last = previous;
            next = current;
            break;
        }
        if (tmax > prevT)
        {
            cost += (tmax - prevT) * filter->areaCost[m_Mesh->polyArea(current) & 31];
            prevT = tmax;
        }
        if (path && n < maxPath)
            path[n++] = current;
        else
            status |= kNavBufferTooSmall;
        if (leaving < 0)
        {
            t = 1.0f;
            last = next = current;
            break;
        }
        const float* va = &verts[leaving * 3];
        const float* vb = &verts[((leaving + 1) % nv) * 3];
        dtPolyHandle found = 0;
        for (const dtPolyLink* link = m_Mesh->firstLinkOf(current); link; link = m_Mesh->getLink(link->next))
        {
            if (link->edge != leaving || link->target == 0 || dtHandleKind(link->target) != kPolyKindGround)
                continue;
            if (link->side == kNavLinkInsideTile || (link->bmin == 0 && link->bmax == 255))
            {
                found = link->target;
                break;
            }
            int axis = -1;
            if (link->side == 0 || link->side == 4)
                axis = 2;
            else if (link->side == 2 || link->side == 6)
                axis = 0;
            if (axis < 0)
                continue;
            const float cross = startPos[axis] + (endPos[axis] - startPos[axis]) * tmax;
            float lo = va[axis] + (vb[axis] - va[axis]) * (link->bmin / 255.0f);
            float hi = va[axis] + (vb[axis] - va[axis]) * (link->bmax / 255.0f);
            if (lo > hi)
                std::swap(lo, hi);
            if (cross >= lo && cross <= hi)
            {
                found = link->target;
                break;
            }
        }
        if (found && passes(filter, found))
        {
            previous = current;
            current = found;
            continue;
        }
        const float dx = vb[0] - va[0], dz = vb[2] - va[2];
        const float len = std::sqrt(dx * dx + dz * dz);
        if (len > 0.0f)
        {
            hit->hitNormal[0] = dz / len;
            hit->hitNormal[1] = -dx / len;
        }
        last = current;
        next = found;
        t = prevT;
        break;
    }
    hit->t = t;
    hit->pathCost = cost * dtVdist(startPos, endPos);
    hit->lastPoly = last;
    hit->nextPoly = next;
    if (pathCount)
        *pathCount = n;
    return status;
}

dtNavStatus dtNavMeshQuery::collectNeighbourPolys(dtPolyHandle startHandle, const float* centerPos,
                                                  const dtQueryFilter* filter, dtPolyHandle* handles,
                                                  dtPolyHandle* parents, int* count, int maxResult, float radius) const
{
    *count = 0;
    if (!m_Mesh->isValidHandle(startHandle))
        return kNavFailure | kNavInvalidParam;
    m_SmallPool.clear();
    dtSearchNode* queue[kLocalQueue];
    int head = 0, tail = 0;
    dtSearchNode* start = m_SmallPool.getNode(startHandle);
    start->packed = kSearchNodeClosed;
    queue[tail++] = start;
    dtNavStatus status = kNavSuccess;
    int n = 0;
    if (maxResult >= 1)
    {
        handles[n] = startHandle;
        if (parents)
            parents[n] = 0;
        ++n;
    }
    else
        status |= kNavBufferTooSmall;
    const float radiusSqr = radius * radius;
    while (head < tail)
    {
        dtSearchNode* node = queue[head++];
        const dtPolyHandle cur = node->handle;
        for (const dtPolyLink* link = m_Mesh->firstLinkOf(cur); link; link = m_Mesh->getLink(link->next))
        {
            const dtPolyHandle target = link->target;
            if (target == 0 || dtHandleKind(target) != kPolyKindGround)
                continue;
            dtSearchNode* nn = m_SmallPool.getNode(target);
            if (!nn || (nn->packed & kSearchNodeClosed) || !passes(filter, target))
                continue;
            float l[3], r[3], t;
            if (dtStatusFailed(portalBetween(cur, target, l, r)) || distPtSegSqr2D(centerPos, l, r, t) > radiusSqr)
                continue;
            nn->packed |= kSearchNodeClosed;
            m_SmallPool.setParent(nn, node);

            float tv[kNavMaxVertsPerPoly * 3];
            const int tn = m_Mesh->polyGeometry(target, tv, nullptr, 0);
            bool overlaps = false;
            for (int k = 0; k < n && !overlaps; ++k)
            {
                bool direct = false;
                for (const dtPolyLink* cl = m_Mesh->firstLinkOf(cur); cl; cl = m_Mesh->getLink(cl->next))
                    direct |= cl->target == handles[k];
                if (direct)
                    continue;
                float kv[kNavMaxVertsPerPoly * 3];
                const int kn = m_Mesh->polyGeometry(handles[k], kv, nullptr, 0);
                if (kn && tn && convexPolysOverlap2D(tv, tn, kv, kn))
                    overlaps = true;
            }
            if (overlaps)
                continue;
            if (n < maxResult)
            {
                handles[n] = target;
                if (parents)
                    parents[n] = cur;
                ++n;
            }
            else
                status |= kNavBufferTooSmall;
            if (tail < kLocalQueue)
                queue[tail++] = nn;
        }
    }
    *count = n;
    return status;
}

namespace
{
struct EdgeInterval
{
    int bmin;
    int bmax;
    dtPolyHandle handle;
};

void InsertEdgeInterval(EdgeInterval* list, int& n, int maxCount, int bmin, int bmax, dtPolyHandle handle)
{
    if (n >= maxCount)
        return;
    int at = 0;
    while (at < n && list[at].bmin < bmax)
        ++at;
    for (int k = n; k > at; --k)
        list[k] = list[k - 1];
    list[at] = {bmin, bmax, handle};
    ++n;
}
} // namespace

dtNavStatus dtNavMeshQuery::polyBoundarySegments(dtPolyHandle handle, const dtQueryFilter* filter, float* segments,
                                                 dtPolyHandle* segmentHandles, int* count, int maxSegments) const
{
    *count = 0;
    const dtMeshTile* tile = nullptr;
    const dtNavPoly* poly = nullptr;
    if (dtHandleKind(handle) != kPolyKindGround || m_Mesh->resolveHandle(handle, &tile, &poly) != kNavSuccess)
        return kNavFailure | kNavInvalidParam;
    const dtTileHandle base = m_Mesh->getTileHandle(tile);
    dtNavStatus status = kNavSuccess;
    int n = 0;
    auto write = [&](const float* a, const float* b, float t0, float t1, dtPolyHandle h) {
        if (n >= maxSegments)
        {
            status |= kNavBufferTooSmall;
            return;
        }
        dtVlerp(&segments[n * 6], a, b, t0);
        dtVlerp(&segments[n * 6 + 3], a, b, t1);
        if (segmentHandles)
            segmentHandles[n] = h;
        ++n;
    };
    const int nv = poly->vertCount;
    for (int i = 0, j = nv - 1; i < nv; j = i++)
    {
        const float* vj = &tile->verts[poly->verts[j] * 3];
        const float* vi = &tile->verts[poly->verts[i] * 3];
        const uint16_t code = poly->neis[j];
        if (!(code & kNavExternalLink))
        {
            if (code == 0)
                write(vj, vi, 0.0f, 1.0f, 0);
            else
            {
                const dtPolyHandle nh = base | dtPolyHandle(code - 1);
                if (segmentHandles)
                    write(vj, vi, 0.0f, 1.0f, nh);
                else if (!passes(filter, nh))
                    write(vj, vi, 0.0f, 1.0f, 0);
            }
            continue;
        }
        EdgeInterval ints[18];
        int ni = 0;
        for (const dtPolyLink* link = m_Mesh->firstLinkOf(handle); link; link = m_Mesh->getLink(link->next))
        {
            if (link->edge != j || link->target == 0 || dtHandleKind(link->target) != kPolyKindGround ||
                !passes(filter, link->target))
                continue;
            InsertEdgeInterval(ints, ni, 16, link->bmin, link->bmax, link->target);
        }
        InsertEdgeInterval(ints, ni, 18, -1, 0, 0);
        InsertEdgeInterval(ints, ni, 18, 255, 256, 0);
        for (int k = 1; k < ni; ++k)
        {
            if (segmentHandles && ints[k].handle)
                write(vj, vi, ints[k].bmin / 255.0f, ints[k].bmax / 255.0f, ints[k].handle);
            if (ints[k - 1].bmax != ints[k].bmin)
                write(vj, vi, ints[k - 1].bmax / 255.0f, ints[k].bmin / 255.0f, 0);
        }
    }
    *count = n;
    return status;
}
