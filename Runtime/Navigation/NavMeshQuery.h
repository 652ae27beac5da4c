#pragma once
// dtNavMeshQuery: questions asked of one dtNavMesh. It owns its search memory (allocated at init,
// never during a query) and only reads the mesh. A path is found in three steps, which a caller
// may spread over frames:
//
//     dtNavMeshQuery* query = dtNewNavMeshQuery(mesh, 4096);
//     dtPolyHandle start, end;
//     query->findNearestPoly(startPos, extents, &filter, &start, nullptr);
//     query->findNearestPoly(endPos, extents, &filter, &end, nullptr);
//     query->beginPathSearch(start, end, startPos, endPos, &filter);   // filter held until the end
//     while (dtStatusInProgress(query->continuePathSearch(100, nullptr))) {}
//     int n = 0;
//     query->endPathSearch(&n);
//     query->copyFoundPath(path, &n, maxPath);
//     query->findCorners(startPos, endPos, path, n, corners, flags, handles, &count, maxCorners);
//
// Results come as dtNavStatus words: kNavPartialResult, kNavBufferTooSmall and kNavOutOfNodes are
// normal details of a success.

#include "Runtime/Navigation/NavMesh.h"

struct dtQueryFilter
{
    float areaCost[32];
    uint32_t includeFlags;

    bool passes(uint32_t flags) const { return (flags & includeFlags) != 0; }
};

struct dtSearchNode
{
    float pos[3];
    float cost;
    float total;
    uint32_t packed; // bits 0-29 parent index + 1, bit 30 open, bit 31 closed
    dtPolyHandle handle;
};

constexpr uint32_t kSearchNodeOpen = 0x40000000u;
constexpr uint32_t kSearchNodeClosed = 0x80000000u;
constexpr uint32_t kSearchNodeParentMask = 0x3FFFFFFFu;

class dtSearchNodePool
{
public:
    bool init(int capacity, int bucketCount);
    void release();
    void clear();
    dtSearchNode* getNode(dtPolyHandle handle);
    dtSearchNode* findNode(dtPolyHandle handle) const;
    uint32_t indexOf(const dtSearchNode* node) const { return uint32_t(node - m_Nodes); }
    dtSearchNode* nodeAt(uint32_t index) const { return index < uint32_t(m_Used) ? &m_Nodes[index] : nullptr; }
    // The parent of a node (null for none).
    dtSearchNode* parentOf(const dtSearchNode* node) const
    {
        const uint32_t p = node->packed & kSearchNodeParentMask;
        return p ? nodeAt(p - 1) : nullptr;
    }
    void setParent(dtSearchNode* node, const dtSearchNode* parent) const
    {
        node->packed = (node->packed & ~kSearchNodeParentMask) | (parent ? indexOf(parent) + 1 : 0);
    }
    int getCapacity() const { return m_Capacity; }
    int getUsed() const { return m_Used; }

private:
    dtSearchNode* m_Nodes = nullptr;
    uint16_t* m_Buckets = nullptr;
    uint16_t* m_Next = nullptr;
    int32_t m_Capacity = 0;
    int32_t m_BucketCount = 0;
    int32_t m_Used = 0;
};

class dtSearchOpenList
{
public:
    bool init(int capacity);
    void release();
    void clear() { m_Size = 0; }
    bool empty() const { return m_Size == 0; }
    void push(dtSearchNode* node);
    dtSearchNode* pop();
    void modify(dtSearchNode* node);

private:
    void bubbleUp(int index, dtSearchNode* node);
    void trickleDown(int index, dtSearchNode* node);
    dtSearchNode** m_Heap = nullptr;
    int32_t m_Capacity = 0;
    int32_t m_Size = 0;
};

struct dtSurfaceRayHit
{
    float t;
    float hitNormal[2]; // x and z, unit length in XZ; both 0 when no wall was hit
    float pathCost;
    dtPolyHandle lastPoly;
    dtPolyHandle nextPoly;
};
static_assert(sizeof(dtSurfaceRayHit) == 32, "ray hit record is 32 bytes");

constexpr uint8_t kCornerStart = 1;
constexpr uint8_t kCornerEnd = 2;
constexpr uint8_t kCornerOffMeshLink = 4;

class dtNavMeshQuery
{
public:
    dtNavMeshQuery() = default;
    ~dtNavMeshQuery();
    dtNavMeshQuery(const dtNavMeshQuery&) = delete;
    dtNavMeshQuery& operator=(const dtNavMeshQuery&) = delete;

    // maxNodes: 0 (local walks only) or 4..65535.
    dtNavStatus init(const dtNavMesh* mesh, int maxNodes);

    dtNavStatus findNearestPoly(const float* center, const float* extents, const dtQueryFilter* filter,
                                dtPolyHandle* handle, float* nearest) const;
    dtNavStatus nearestPointInPoly(dtPolyHandle handle, const float* pos, float* point) const;
    dtNavStatus polyHeightAt(dtPolyHandle handle, const float* pos, float* height) const;
    dtNavStatus nearestPointOnPolyEdges(dtPolyHandle handle, const float* pos, float* point) const;
    dtNavStatus portalBetween(dtPolyHandle from, dtPolyHandle to, float* left, float* right) const;
    float traversalCost(const dtQueryFilter* filter, dtPolyHandle handle) const;

    // ---- Path search (sliced)
    dtNavStatus beginPathSearch(dtPolyHandle startHandle, dtPolyHandle endHandle, const float* startPos,
                                const float* endPos, const dtQueryFilter* filter);
    dtNavStatus continuePathSearch(int maxIterations, int* iterationsDone);
    dtNavStatus endPathSearch(int* polygonCount);
    dtNavStatus endPathSearchTowards(const dtPolyHandle* existing, int existingCount, int* polygonCount);
    dtNavStatus copyFoundPath(dtPolyHandle* path, int* count, int maxPath);

    // ---- Corridor corners and local walks
    dtNavStatus findCorners(const float* startPos, const float* endPos, const dtPolyHandle* path, int pathCount,
                            float* points, uint8_t* flags, dtPolyHandle* handles, int* count, int maxPoints) const;
    dtNavStatus slideAlongSurface(dtPolyHandle startHandle, const float* startPos, const float* endPos,
                                  const dtQueryFilter* filter, float* resultPos, dtPolyHandle* visited,
                                  int* visitedCount, int maxVisited) const;
    dtNavStatus surfaceRaycast(dtPolyHandle startHandle, const float* startPos, const float* endPos,
                               const dtQueryFilter* filter, dtSurfaceRayHit* hit, dtPolyHandle* path, int* pathCount,
                               int maxPath) const;
    dtNavStatus collectNeighbourPolys(dtPolyHandle startHandle, const float* centerPos, const dtQueryFilter* filter,
                                      dtPolyHandle* handles, dtPolyHandle* parents, int* count, int maxResult,
                                      float radius) const;
    dtNavStatus polyBoundarySegments(dtPolyHandle handle, const dtQueryFilter* filter, float* segments,
                                     dtPolyHandle* segmentHandles, int* count, int maxSegments) const;

    const dtNavMesh* getMesh() const { return m_Mesh; }
    const dtSearchNodePool& getMainPool() const { return m_MainPool; }

private:
    struct SearchState
    {
        dtNavStatus status;
        dtSearchNode* bestNode;
        dtSearchNode* pathHead;
        float bestHeuristic;
        dtPolyHandle startHandle;
        dtPolyHandle endHandle;
        float startPos[3];
        float endPos[3];
        const dtQueryFilter* filter;
    };

    void clearSearch();
    void expandNeighbour(const dtPolyLink& link, dtPolyHandle parentHandle, dtPolyHandle current, dtSearchNode* node);
    int reverseChain(dtSearchNode* from);
    void nearestPointInTilePoly(const dtMeshTile* tile, const dtNavPoly* poly, const float* pos, float* point) const;
    float heightInTilePoly(const dtMeshTile* tile, const dtNavPoly* poly, const float* pos) const;
    bool passes(const dtQueryFilter* filter, dtPolyHandle handle) const;

    const dtNavMesh* m_Mesh = nullptr;
    SearchState m_Search = {};
    mutable dtSearchNodePool m_SmallPool;
    dtSearchNodePool m_MainPool;
    dtSearchOpenList m_OpenList;
};

dtNavMeshQuery* dtNewNavMeshQuery(const dtNavMesh* mesh, int maxNodes);
void dtDeleteNavMeshQuery(dtNavMeshQuery* query);
