#pragma once
// dtNavMesh: the walkable surface as square tiles of convex polygons. Tiles arrive as baked blobs
// (NavMeshTypes.h) that are used in place; the mesh gives each polygon a 64-bit handle, keeps the
// adjacency in one shared link pool (inside tiles, across tile borders, to off-mesh links) and
// answers box queries through a callback. Tiles of different surfaces live side by side and never
// link to each other.
//
//     dtNavMesh* mesh = dtNewNavMesh();
//     mesh->init(params);
//     dtTileHandle tile = 0;
//     if (dtStatusFailed(mesh->addTile(blob, size, 0, surfaceId, &tile)))   // blob stays the caller's
//         ...
//     dtPolyHandle h = mesh->findNearestPoly(center, extents, nearest);
//     mesh->removeTile(tile, &blob, &size);
//     dtDeleteNavMesh(mesh);
//
// The mesh has no lock: queries only read it; tiles and links change on the main thread while no
// query runs.

#include "Runtime/Navigation/NavMeshTypes.h"

class dtQueryCallback
{
public:
    // Up to 32 polygons of one tile at a time.
    virtual void processBatch(const dtMeshTile* tile, const dtPolyHandle* handles, const dtNavPoly* const* polys,
                              int count) = 0;

protected:
    ~dtQueryCallback() = default;
};

struct dtBorderLines;

class dtNavMesh
{
public:
    dtNavMesh();
    ~dtNavMesh();
    dtNavMesh(const dtNavMesh&) = delete;
    dtNavMesh& operator=(const dtNavMesh&) = delete;

    dtNavStatus init(const NavMeshParams& params);
    const NavMeshParams& getParams() const { return m_Params; }

    // ---- Tiles
    // flags: kTileOwnsData or 0. The blob must stay valid and unchanged while the tile is loaded.
    dtNavStatus addTile(unsigned char* data, int dataSize, int flags, uint32_t surfaceId, dtTileHandle* result);
    // Hands back the blob when the tile does not own it, else null and 0.
    dtNavStatus removeTile(dtTileHandle tileHandle, unsigned char** data, int* dataSize);
    const dtMeshTile* findTile(uint32_t surfaceId, int x, int y) const;
    dtTileHandle tileHandleAt(uint32_t surfaceId, int x, int y) const;
    const dtMeshTile* tileFromHandle(dtTileHandle handle) const;
    int tilesAt(int x, int y, const dtMeshTile** tiles, int maxTiles) const;
    int neighbourTilesAt(int x, int y, int side, const dtMeshTile** tiles, int maxTiles) const;
    dtTileHandle getTileHandle(const dtMeshTile* tile) const;
    int getTileCount() const { return m_TileCount; }
    int getTileCapacity() const { return m_TileCapacity; }
    const dtMeshTile* getTileAt(int index) const
    {
        return index >= 0 && index < m_TileCapacity ? &m_Tiles[index] : nullptr;
    }

    // ---- Handles and polygons
    dtNavStatus resolveHandle(dtPolyHandle handle, const dtMeshTile** tile, const dtNavPoly** poly) const;
    bool isValidHandle(dtPolyHandle handle) const;
    uint32_t polyFlags(dtPolyHandle handle) const;
    uint8_t polyArea(dtPolyHandle handle) const;
    void polyFlagsAndArea(dtPolyHandle handle, uint32_t* flags, uint8_t* area) const;
    const dtPolyLink* firstLinkOf(dtPolyHandle handle) const;
    const dtPolyLink* getLink(int index) const
    {
        return index >= 0 && index < m_LinkCapacity ? &m_Links[index] : nullptr;
    }
    // Copies the polygon's vertices and files its polygon links per edge (maxPerEdge per row).
    int polyGeometry(dtPolyHandle handle, float* verts, dtPolyHandle* neighbours, int maxPerEdge) const;

    // ---- Off-mesh links
    dtPolyHandle addOffMeshLink(const dtOffMeshLinkParams& params);
    dtNavStatus removeOffMeshLink(dtPolyHandle handle);
    dtNavStatus setOffMeshLinkCostOverride(dtPolyHandle handle, float cost);
    dtNavStatus setOffMeshLinkFlags(dtPolyHandle handle, uint32_t flags);
    dtNavStatus offMeshLinkUserId(dtPolyHandle handle, uint32_t* userId) const;
    const dtOffMeshLink* offMeshLinkFromHandle(dtPolyHandle handle) const;
    dtNavStatus offMeshLinkEndPoints(dtPolyHandle prevHandle, dtPolyHandle linkHandle, float* start, float* end) const;
    uint32_t getOffMeshVersion() const { return m_OffMeshVersion; }
    // The version after a change: +1, with 0xFFFFFFFF followed by 1 (0 never appears).
    static uint32_t nextOffMeshVersion(uint32_t v) { return v == 0xFFFFFFFFu ? 1u : v + 1; }
    int getOffMeshCapacity() const { return m_OffMeshCapacity; }

    // ---- Box queries
    dtNavStatus visitPolysInBox(const float* center, const float* extents, dtQueryCallback* callback) const;
    dtPolyHandle findNearestPoly(const float* center, const float* extents, float* nearest) const;

    // ---- Stitching (used by addTile and removeTile; open for tests and carving)
    dtNavStatus linkTileInterior(dtMeshTile* tile);
    void linkTileEdges(dtMeshTile* tile, dtMeshTile* target, int side);
    int findAdjoiningPolys(const float* polyline, int npts, const dtMeshTile* target, int side, dtPolyHandle* handles,
                           float* intervals, int maxResult) const;
    dtNavStatus collectEdgeDetailPoints(const dtMeshTile* tile, const dtNavPoly* poly, int edge, float* points,
                                        int* count, int maxPoints) const;
    void unlinkTile(dtMeshTile* tile);
    void removeLinkTo(dtPolyHandle from, dtPolyHandle to);
    int takeLink();

    // Lookup bucket of a tile cell.
    static int lookupBucket(int x, int y)
    {
        return int((uint32_t(x) * 0x8DA6B343u + uint32_t(y) * 0xD8163841u) & 1023u);
    }

private:
    void freeLink(int index);
    void dropLinksInto(dtMeshTile* tile, uint32_t tileIndex);
    void BuildBorderLines(const dtMeshTile* target, int side, dtBorderLines& out) const;
    // linkTileEdges(tile, neighbour, side) then linkTileEdges(neighbour, tile, opposite side).
    void linkBorderPair(dtMeshTile* tile, dtMeshTile* neighbour, int side);
    void addBorderLinks(dtMeshTile* tile, int polyIndex, int edge, int edgeSide, const dtPolyHandle* handles,
                        const float* intervals, int found);
    int takeTileSlot();
    int takeOffMeshSlot();
    dtMeshTile* tileAt(int x, int y, uint32_t surfaceId);
    int tilesAtMutable(int x, int y, dtMeshTile** tiles, int maxTiles);
    void snapOffMeshLink(int slot);
    void snapPendingOffMeshLinks();
    void unlinkOffMeshLinksOfTile(const dtMeshTile* tile);
    dtOffMeshLink* offMeshSlot(dtPolyHandle handle) const;
    int32_t* firstLinkSlot(dtPolyHandle handle);
    void bumpOffMeshVersion();
    void visitPolysInTile(const dtMeshTile* tile, const float* qmin, const float* qmax, dtQueryCallback* cb) const;

    int32_t m_LookupSize = 0;
    int32_t m_LookupMask = 0;
    int32_t* m_Lookup = nullptr;
    int32_t m_TileFreeHead = -1;
    int32_t m_TileCapacity = 0;
    dtMeshTile* m_Tiles = nullptr;
    int32_t m_TileCount = 0;
    int32_t m_LinkFreeHead = -1;
    int32_t m_LinkCapacity = 0;
    dtPolyLink* m_Links = nullptr;
    int32_t m_OffMeshFreeHead = -1;
    int32_t m_OffMeshCapacity = 0;
    dtOffMeshLink* m_OffMesh = nullptr;
    int32_t m_OffMeshActiveHead = -1;
    uint32_t m_OffMeshVersion = 1;
    int32_t m_MinX = 0x7FFFFFFF;
    int32_t m_MinY = 0x7FFFFFFF;
    int32_t m_MaxX = int32_t(0x80000000u);
    int32_t m_MaxY = int32_t(0x80000000u);
    NavMeshParams m_Params = {};
};

dtNavMesh* dtNewNavMesh();
void dtDeleteNavMesh(dtNavMesh* mesh);

// True when tileSize, walkableHeight, walkableRadius and walkableClimb each differ by at most 1e-5.
bool AreNavMeshParamsCompatible(const NavMeshParams& a, const NavMeshParams& b);

// Byte order: the header first (accepts either order), then the body (needs a native header).
bool dtNavMeshHeaderSwapEndian(unsigned char* data);
bool dtNavMeshDataSwapEndian(unsigned char* data, int dataSize);

// Turns a border polyline into (coordinate along the border, height) pairs, ascending.
void flattenEdgePoints(float* out2D, const float* points, int n, int side);

// Closest point over all detail triangles of a polygon (3D); false (closest = pos) without any.
bool closestPointOnDetailMesh(const dtMeshTile* tile, const dtNavPoly* poly, const float* pos, float* closest);
// Vertex k of detail triangle of a polygon, resolved through the polygon or the detail vertices.
const float* detailTriVertex(const dtMeshTile* tile, const dtNavPoly* poly, const dtDetailSubMesh* dm, uint16_t index);
