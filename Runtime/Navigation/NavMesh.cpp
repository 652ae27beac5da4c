// dtNavMesh. Sections:
//   [Blob checks]      sizes, counts and indices of a tile blob before it is used in place
//   [Pools]            tile, link and off-mesh pools with free lists, growth by doubling
//   [Tiles]            addTile, removeTile, lookup
//   [Handles]          validation and the per-handle accessors
//   [Stitching]        interior links, border matching, unlinking
//   [Off-mesh links]   add, snap, remove, endpoints
//   [Box queries]      BV walk, nearest polygon
//   [Byte order]       header and body swaps
#include "Runtime/Navigation/NavMesh.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>

#include "Runtime/Navigation/NavGeometry.h"
#include "Runtime/Navigation/NavMeshAlloc.h"

namespace
{
constexpr float kFloatMax = 3.4028235e38f;
constexpr int kMaxTilesPerCell = 32;
constexpr int kMaxEdgePoints = 64;
constexpr int kMatchEdgePoints = 16;
constexpr int kMaxAdjoining = 4;
constexpr int kBatchSize = 32;

// Neighbour cell offsets for sides 0..7.
const int kSideDx[8] = {1, 1, 0, -1, -1, -1, 0, 1};
const int kSideDy[8] = {0, 1, 1, 1, 0, -1, -1, -1};

// Whether both neighbouring cells of coordinate c can be named without overflowing an int.
bool CellHasNeighbours(int c)
{
    return c > std::numeric_limits<int>::min() && c < std::numeric_limits<int>::max();
}

template<typename T>
T* SectionAt(unsigned char* base, int64_t& offset, int count)
{
    T* p = reinterpret_cast<T*>(base + offset);
    offset += int64_t(sizeof(T)) * count;
    return p;
}
} // namespace

int64_t dtTileBlobSize(const dtTileHeader& h)
{
    const int32_t counts[6] = {h.vertCount,       h.polyCount,      h.detailMeshCount,
                               h.detailVertCount, h.detailTriCount, h.bvNodeCount};
    for (int32_t c : counts)
        if (c < 0)
            return -1;
    // Each count is below 2^31, so the 64-bit sum cannot wrap.
    return int64_t(sizeof(dtTileHeader)) + 12 * int64_t(h.vertCount) + 32 * int64_t(h.polyCount) +
           12 * int64_t(h.detailMeshCount) + 12 * int64_t(h.detailVertCount) + 8 * int64_t(h.detailTriCount) +
           16 * int64_t(h.bvNodeCount);
}

// =====================================================================================================
// [Blob checks]
// =====================================================================================================

// The blob is read in place by every query, so every index it holds is checked once here.
static bool TileIndicesValid(const dtMeshTile& t)
{
    const dtTileHeader& h = *t.header;
    if (h.polyCount > 0xFFFF || h.vertCount > 0xFFFF || h.detailMeshCount < h.polyCount)
        return false;
    for (int i = 0; i < h.polyCount; ++i)
    {
        const dtNavPoly& p = t.polys[i];
        if (p.vertCount < 3 || p.vertCount > kNavMaxVertsPerPoly || p.area > 31)
            return false;
        for (int j = 0; j < p.vertCount; ++j)
        {
            if (p.verts[j] >= h.vertCount)
                return false;
            const uint16_t code = p.neis[j];
            if (code & kNavExternalLink)
            {
                if ((code & 0x7FFF) > 7)
                    return false;
            }
            else if (code > h.polyCount)
                return false;
        }
        const dtDetailSubMesh& dm = t.detailMeshes[i];
        if (int64_t(dm.vertBase) + dm.vertCount > h.detailVertCount ||
            int64_t(dm.triBase) + dm.triCount > h.detailTriCount)
            return false;
        for (int k = 0; k < dm.triCount; ++k)
        {
            const dtDetailTri& tri = t.detailTris[dm.triBase + k];
            for (int c = 0; c < 3; ++c)
                if (tri.v[c] >= p.vertCount + dm.vertCount)
                    return false;
        }
    }
    for (int i = 0; i < h.bvNodeCount; ++i)
    {
        const int32_t code = t.bvTree[i].i;
        if (code >= 0)
        {
            if (code >= h.polyCount)
                return false;
        }
        else if (code == int32_t(0x80000000u) || int64_t(i) - code > h.bvNodeCount)
            return false;
    }
    return true;
}

bool dtTileBlobValid(const unsigned char* data, int dataSize)
{
    if (!data || dataSize < int(sizeof(dtTileHeader)) || (reinterpret_cast<uintptr_t>(data) & 3) != 0)
        return false;
    const auto* header = reinterpret_cast<const dtTileHeader*>(data);
    if (header->magic != kNavMeshMagic || header->version != kNavMeshVersion)
        return false;
    const int64_t expected = dtTileBlobSize(*header);
    if (expected < 0 || expected != dataSize)
        return false;
    unsigned char* base = const_cast<unsigned char*>(data);
    dtMeshTile probe = {};
    probe.header = const_cast<dtTileHeader*>(header);
    int64_t offset = sizeof(dtTileHeader);
    probe.verts = SectionAt<float>(base, offset, header->vertCount * 3);
    probe.polys = SectionAt<dtNavPoly>(base, offset, header->polyCount);
    probe.detailMeshes = SectionAt<dtDetailSubMesh>(base, offset, header->detailMeshCount);
    probe.detailVerts = SectionAt<float>(base, offset, header->detailVertCount * 3);
    probe.detailTris = SectionAt<dtDetailTri>(base, offset, header->detailTriCount);
    probe.bvTree = header->bvNodeCount ? SectionAt<dtBVTreeNode>(base, offset, header->bvNodeCount) : nullptr;
    return TileIndicesValid(probe);
}

// =====================================================================================================
// [Pools]
// =====================================================================================================

dtNavMesh::dtNavMesh() = default;

dtNavMesh::~dtNavMesh()
{
    for (int i = 0; i < m_TileCapacity; ++i)
    {
        dtMeshTile& t = m_Tiles[i];
        if (!t.header)
            continue;
        if (t.flags & kTileOwnsData)
            dtDeallocate(t.data);
        dtDeallocate(t.firstLinks);
    }
    dtDeallocate(m_Lookup);
    dtDeallocate(m_Tiles);
    dtDeallocate(m_Links);
    dtDeallocate(m_OffMesh);
}

dtNavMesh* dtNewNavMesh()
{
    void* mem = dtAllocate(sizeof(dtNavMesh));
    return mem ? new (mem) dtNavMesh() : nullptr;
}

void dtDeleteNavMesh(dtNavMesh* mesh)
{
    if (!mesh)
        return;
    mesh->~dtNavMesh();
    dtDeallocate(mesh);
}

bool AreNavMeshParamsCompatible(const NavMeshParams& a, const NavMeshParams& b)
{
    auto close = [](float x, float y) { return std::fabs(x - y) <= 1e-5f; }; // NaN compares false
    return close(a.tileSize, b.tileSize) && close(a.walkableHeight, b.walkableHeight) &&
           close(a.walkableRadius, b.walkableRadius) && close(a.walkableClimb, b.walkableClimb);
}

dtNavStatus dtNavMesh::init(const NavMeshParams& params)
{
    m_Params = params;
    int32_t* lookup = static_cast<int32_t*>(dtAllocate(sizeof(int32_t) * 1024));
    if (!lookup)
        return kNavFailure | kNavOutOfMemory;
    dtDeallocate(m_Lookup);
    m_Lookup = lookup;
    m_LookupSize = 1024;
    m_LookupMask = 1023;
    for (int i = 0; i < 1024; ++i)
        m_Lookup[i] = -1;
    return kNavSuccess;
}

int dtNavMesh::takeTileSlot()
{
    if (m_TileFreeHead < 0)
    {
        const int64_t newCap = m_TileCapacity == 0 ? 4 : int64_t(m_TileCapacity) * 2;
        if (newCap > int64_t(kPolyHandleTileMask) + 1)
            return -1;
        auto* grown = static_cast<dtMeshTile*>(dtReallocate(m_Tiles, sizeof(dtMeshTile) * size_t(newCap)));
        if (!grown)
            return -1;
        m_Tiles = grown;
        for (int64_t i = m_TileCapacity; i < newCap; ++i)
        {
            std::memset(&m_Tiles[i], 0, sizeof(dtMeshTile));
            m_Tiles[i].salt = 1;
            m_Tiles[i].next = i + 1 < newCap ? int32_t(i + 1) : -1;
        }
        m_TileFreeHead = m_TileCapacity;
        m_TileCapacity = int32_t(newCap);
    }
    const int slot = m_TileFreeHead;
    m_TileFreeHead = m_Tiles[slot].next;
    m_Tiles[slot].next = -1;
    return slot;
}

int dtNavMesh::takeLink()
{
    if (m_LinkFreeHead < 0)
    {
        const int64_t newCap = m_LinkCapacity == 0 ? 4 : int64_t(m_LinkCapacity) * 2;
        if (newCap > 0x40000000)
            return -1;
        auto* grown = static_cast<dtPolyLink*>(dtReallocate(m_Links, sizeof(dtPolyLink) * size_t(newCap)));
        if (!grown)
            return -1;
        m_Links = grown;
        for (int64_t i = m_LinkCapacity; i < newCap; ++i)
        {
            std::memset(&m_Links[i], 0, sizeof(dtPolyLink));
            m_Links[i].next = i + 1 < newCap ? int32_t(i + 1) : -1;
        }
        m_LinkFreeHead = m_LinkCapacity;
        m_LinkCapacity = int32_t(newCap);
    }
    const int index = m_LinkFreeHead;
    m_LinkFreeHead = m_Links[index].next;
    m_Links[index].next = 0;
    return index;
}

void dtNavMesh::freeLink(int index)
{
    m_Links[index].next = m_LinkFreeHead;
    m_LinkFreeHead = index;
}

int dtNavMesh::takeOffMeshSlot()
{
    if (m_OffMeshFreeHead < 0)
    {
        const int64_t newCap = m_OffMeshCapacity == 0 ? 4 : int64_t(m_OffMeshCapacity) * 2;
        if (newCap > 0x10000) // the slot index has 16 bits in a handle
            return -1;
        auto* grown = static_cast<dtOffMeshLink*>(dtReallocate(m_OffMesh, sizeof(dtOffMeshLink) * size_t(newCap)));
        if (!grown)
            return -1;
        m_OffMesh = grown;
        for (int64_t i = m_OffMeshCapacity; i < newCap; ++i)
        {
            std::memset(&m_OffMesh[i], 0, sizeof(dtOffMeshLink));
            m_OffMesh[i].salt = 1;
            m_OffMesh[i].firstLink = -1;
            m_OffMesh[i].next = i + 1 < newCap ? int32_t(i + 1) : -1;
        }
        m_OffMeshFreeHead = m_OffMeshCapacity;
        m_OffMeshCapacity = int32_t(newCap);
    }
    const int slot = m_OffMeshFreeHead;
    m_OffMeshFreeHead = m_OffMesh[slot].next;
    return slot;
}

// =====================================================================================================
// [Tiles]
// =====================================================================================================

dtMeshTile* dtNavMesh::tileAt(int x, int y, uint32_t surfaceId)
{
    if (!m_Lookup)
        return nullptr;
    for (int i = m_Lookup[lookupBucket(x, y)]; i >= 0; i = m_Tiles[i].next)
    {
        dtMeshTile& t = m_Tiles[i];
        if (t.header && t.header->x == x && t.header->y == y && t.surfaceId == surfaceId)
            return &t;
    }
    return nullptr;
}

const dtMeshTile* dtNavMesh::findTile(uint32_t surfaceId, int x, int y) const
{
    return const_cast<dtNavMesh*>(this)->tileAt(x, y, surfaceId);
}

dtTileHandle dtNavMesh::getTileHandle(const dtMeshTile* tile) const
{
    if (!tile || tile < m_Tiles || tile >= m_Tiles + m_TileCapacity)
        return 0;
    return dtMakeTileHandle(tile->salt, uint32_t(tile - m_Tiles));
}

dtTileHandle dtNavMesh::tileHandleAt(uint32_t surfaceId, int x, int y) const
{
    return getTileHandle(findTile(surfaceId, x, y));
}

const dtMeshTile* dtNavMesh::tileFromHandle(dtTileHandle handle) const
{
    const uint32_t index = dtHandleTileIndex(handle);
    if (index >= uint32_t(m_TileCapacity) || m_Tiles[index].salt != dtHandleSalt(handle))
        return nullptr;
    return &m_Tiles[index];
}

int dtNavMesh::tilesAtMutable(int x, int y, dtMeshTile** tiles, int maxTiles)
{
    if (!m_Lookup)
        return 0;
    int n = 0;
    for (int i = m_Lookup[lookupBucket(x, y)]; i >= 0 && n < maxTiles; i = m_Tiles[i].next)
    {
        dtMeshTile& t = m_Tiles[i];
        if (t.header && t.header->x == x && t.header->y == y)
            tiles[n++] = &t;
    }
    return n;
}

int dtNavMesh::tilesAt(int x, int y, const dtMeshTile** tiles, int maxTiles) const
{
    return const_cast<dtNavMesh*>(this)->tilesAtMutable(x, y, const_cast<dtMeshTile**>(tiles), maxTiles);
}

int dtNavMesh::neighbourTilesAt(int x, int y, int side, const dtMeshTile** tiles, int maxTiles) const
{
    if (side < 0 || side > 7 || !CellHasNeighbours(x) || !CellHasNeighbours(y))
        return 0;
    return tilesAt(x + kSideDx[side], y + kSideDy[side], tiles, maxTiles);
}

dtNavStatus dtNavMesh::addTile(unsigned char* data, int dataSize, int flags, uint32_t surfaceId, dtTileHandle* result)
{
    if (result)
        *result = 0;
    // The blob is read in place as 32-bit words, so it must hold a header and be word aligned.
    if (!data || dataSize < int(sizeof(dtTileHeader)) || (reinterpret_cast<uintptr_t>(data) & 3) != 0 || !m_Lookup)
        return kNavFailure | kNavInvalidParam;
    auto* header = reinterpret_cast<dtTileHeader*>(data);
    if (header->magic != kNavMeshMagic)
        return kNavFailure | kNavWrongMagic;
    if (header->version != kNavMeshVersion)
        return kNavFailure | kNavWrongVersion;
    // Linking and the box queries step one cell past a tile's cell, which must stay an int.
    if (!CellHasNeighbours(header->x) || !CellHasNeighbours(header->y))
        return kNavFailure | kNavInvalidParam;
    if (tileAt(header->x, header->y, surfaceId))
        return kNavFailure;
    const int64_t expected = dtTileBlobSize(*header);
    // Negative counts, or sections that would not fit a 32-bit size (a 32-bit sum would wrap).
    if (expected < 0 || expected > int64_t(0x7FFFFFFF))
        return kNavFailure | kNavInvalidParam;
    if (expected != dataSize)
        return kNavFailure;

    dtMeshTile probe = {};
    probe.header = header;
    int64_t offset = sizeof(dtTileHeader);
    probe.verts = SectionAt<float>(data, offset, header->vertCount * 3);
    probe.polys = SectionAt<dtNavPoly>(data, offset, header->polyCount);
    probe.detailMeshes = SectionAt<dtDetailSubMesh>(data, offset, header->detailMeshCount);
    probe.detailVerts = SectionAt<float>(data, offset, header->detailVertCount * 3);
    probe.detailTris = SectionAt<dtDetailTri>(data, offset, header->detailTriCount);
    probe.bvTree = header->bvNodeCount ? SectionAt<dtBVTreeNode>(data, offset, header->bvNodeCount) : nullptr;
    if (!TileIndicesValid(probe))
        return kNavFailure | kNavInvalidParam;

    int32_t* firstLinks = nullptr;
    if (header->polyCount > 0)
    {
        firstLinks = static_cast<int32_t*>(dtAllocate(sizeof(int32_t) * size_t(header->polyCount)));
        if (!firstLinks)
            return kNavFailure | kNavOutOfMemory;
    }
    const int slot = takeTileSlot();
    if (slot < 0)
    {
        dtDeallocate(firstLinks);
        return kNavFailure | kNavOutOfMemory;
    }
    dtMeshTile* tile = &m_Tiles[slot];
    const uint32_t salt = tile->salt;
    *tile = probe;
    tile->salt = salt;
    tile->surfaceId = surfaceId;
    tile->data = data;
    tile->dataSize = dataSize;
    tile->flags = flags;
    tile->firstLinks = firstLinks;
    const int bucket = lookupBucket(header->x, header->y);
    tile->next = m_Lookup[bucket];
    m_Lookup[bucket] = slot;

    linkTileInterior(tile);

    dtMeshTile* others[kMaxTilesPerCell];
    int n = tilesAtMutable(header->x, header->y, others, kMaxTilesPerCell);
    for (int i = 0; i < n; ++i)
    {
        if (others[i] == tile)
            continue;
        linkTileEdges(tile, others[i], -1);
        linkTileEdges(others[i], tile, -1);
    }
    for (int s = 0; s < 8; s += 2) // diagonal neighbours never link (see linkTileEdges)
    {
        n = tilesAtMutable(header->x + kSideDx[s], header->y + kSideDy[s], others, kMaxTilesPerCell);
        for (int i = 0; i < n; ++i)
            linkBorderPair(tile, others[i], s);
    }
    // The bounds grow before the pending off-mesh links are snapped: their box queries are
    // clamped to the bounds, so a link waiting over this tile's cell could not connect otherwise.
    m_MinX = std::min(m_MinX, header->x);
    m_MaxX = std::max(m_MaxX, header->x);
    m_MinY = std::min(m_MinY, header->y);
    m_MaxY = std::max(m_MaxY, header->y);
    snapPendingOffMeshLinks();

    if (result)
        *result = dtMakeTileHandle(tile->salt, uint32_t(slot));
    ++m_TileCount;
    return kNavSuccess;
}

dtNavStatus dtNavMesh::removeTile(dtTileHandle tileHandle, unsigned char** data, int* dataSize)
{
    const uint32_t index = dtHandleTileIndex(tileHandle);
    if (index >= uint32_t(m_TileCapacity) || m_Tiles[index].salt != dtHandleSalt(tileHandle) || !m_Tiles[index].header)
        return kNavFailure | kNavInvalidParam;
    dtMeshTile* tile = &m_Tiles[index];

    const int bucket = lookupBucket(tile->header->x, tile->header->y);
    int prev = -1;
    for (int i = m_Lookup[bucket]; i >= 0; prev = i, i = m_Tiles[i].next)
    {
        if (i != int(index))
            continue;
        if (prev < 0)
            m_Lookup[bucket] = tile->next;
        else
            m_Tiles[prev].next = tile->next;
        break;
    }

    unlinkTile(tile);
    unlinkOffMeshLinksOfTile(tile);
    // A link whose reverse could not be taken (the link pool failed to grow) is not reached by
    // unlinkTile; the neighbours drop whatever still points into this tile.
    {
        const int x = tile->header->x, y = tile->header->y;
        dtMeshTile* near[kMaxTilesPerCell];
        for (int s = -1; s < 8; ++s)
        {
            const int n = s < 0 ? tilesAtMutable(x, y, near, kMaxTilesPerCell)
                                : tilesAtMutable(x + kSideDx[s], y + kSideDy[s], near, kMaxTilesPerCell);
            for (int k = 0; k < n; ++k)
                if (near[k] != tile)
                    dropLinksInto(near[k], index);
        }
    }

    if (tile->flags & kTileOwnsData)
    {
        dtDeallocate(tile->data);
        if (data)
            *data = nullptr;
        if (dataSize)
            *dataSize = 0;
    }
    else
    {
        if (data)
            *data = tile->data;
        if (dataSize)
            *dataSize = tile->dataSize;
    }
    dtDeallocate(tile->firstLinks);
    const uint32_t salt = (tile->salt + 1) & 0xFFFF;
    std::memset(tile, 0, sizeof(dtMeshTile));
    tile->salt = salt == 0 ? 1 : salt;
    tile->next = m_TileFreeHead;
    m_TileFreeHead = int32_t(index);
    --m_TileCount;
    return kNavSuccess;
}

// =====================================================================================================
// [Handles]
// =====================================================================================================

dtOffMeshLink* dtNavMesh::offMeshSlot(dtPolyHandle handle) const
{
    if (handle == 0 || dtHandleKind(handle) != kPolyKindOffMeshLink || dtHandleTileIndex(handle) != 0)
        return nullptr;
    const uint32_t slot = dtHandlePolyIndex(handle);
    if (slot >= uint32_t(m_OffMeshCapacity) || m_OffMesh[slot].salt != dtHandleSalt(handle))
        return nullptr;
    return &m_OffMesh[slot];
}

bool dtNavMesh::isValidHandle(dtPolyHandle handle) const
{
    if (handle == 0)
        return false;
    if (dtHandleKind(handle) == kPolyKindOffMeshLink)
        return offMeshSlot(handle) != nullptr;
    return resolveHandle(handle, nullptr, nullptr) == kNavSuccess;
}

dtNavStatus dtNavMesh::resolveHandle(dtPolyHandle handle, const dtMeshTile** tile, const dtNavPoly** poly) const
{
    if (handle == 0)
        return kNavFailure;
    if (dtHandleKind(handle) != kPolyKindGround)
        return kNavFailure | kNavInvalidParam;
    const uint32_t index = dtHandleTileIndex(handle);
    if (index >= uint32_t(m_TileCapacity))
        return kNavFailure | kNavInvalidParam;
    const dtMeshTile& t = m_Tiles[index];
    if (t.salt != dtHandleSalt(handle) || !t.header || dtHandlePolyIndex(handle) >= uint32_t(t.header->polyCount))
        return kNavFailure | kNavInvalidParam;
    if (tile)
        *tile = &t;
    if (poly)
        *poly = &t.polys[dtHandlePolyIndex(handle)];
    return kNavSuccess;
}

void dtNavMesh::polyFlagsAndArea(dtPolyHandle handle, uint32_t* flags, uint8_t* area) const
{
    if (flags)
        *flags = 0;
    if (area)
        *area = 0;
    if (dtHandleKind(handle) == kPolyKindOffMeshLink)
    {
        if (const dtOffMeshLink* link = offMeshSlot(handle))
        {
            if (flags)
                *flags = link->flags;
            if (area)
                *area = link->area;
        }
        return;
    }
    const dtNavPoly* poly = nullptr;
    if (resolveHandle(handle, nullptr, &poly) != kNavSuccess)
        return;
    if (flags)
        *flags = poly->flags;
    if (area)
        *area = poly->area;
}

uint32_t dtNavMesh::polyFlags(dtPolyHandle handle) const
{
    uint32_t flags;
    polyFlagsAndArea(handle, &flags, nullptr);
    return flags;
}

uint8_t dtNavMesh::polyArea(dtPolyHandle handle) const
{
    uint8_t area;
    polyFlagsAndArea(handle, nullptr, &area);
    return area;
}

int32_t* dtNavMesh::firstLinkSlot(dtPolyHandle handle)
{
    if (dtHandleKind(handle) == kPolyKindOffMeshLink)
    {
        dtOffMeshLink* link = offMeshSlot(handle);
        return link ? &link->firstLink : nullptr;
    }
    const dtMeshTile* tile = nullptr;
    if (resolveHandle(handle, &tile, nullptr) != kNavSuccess || !tile->firstLinks)
        return nullptr;
    return &tile->firstLinks[dtHandlePolyIndex(handle)];
}

const dtPolyLink* dtNavMesh::firstLinkOf(dtPolyHandle handle) const
{
    const int32_t* slot = const_cast<dtNavMesh*>(this)->firstLinkSlot(handle);
    return slot ? getLink(*slot) : nullptr;
}

int dtNavMesh::polyGeometry(dtPolyHandle handle, float* verts, dtPolyHandle* neighbours, int maxPerEdge) const
{
    const dtMeshTile* tile = nullptr;
    const dtNavPoly* poly = nullptr;
    if (dtHandleKind(handle) != kPolyKindGround || resolveHandle(handle, &tile, &poly) != kNavSuccess)
        return 0;
    const int nv = poly->vertCount;
    if (verts)
        for (int i = 0; i < nv; ++i)
            dtVcopy(&verts[i * 3], &tile->verts[poly->verts[i] * 3]);
    if (neighbours)
    {
        for (int i = 0; i < nv * maxPerEdge; ++i)
            neighbours[i] = 0;
        for (int l = tile->firstLinks ? tile->firstLinks[dtHandlePolyIndex(handle)] : -1; l >= 0; l = m_Links[l].next)
        {
            const dtPolyLink& link = m_Links[l];
            if (link.target == 0 || dtHandleKind(link.target) != kPolyKindGround || link.edge >= nv)
                continue;
            dtPolyHandle* row = &neighbours[link.edge * maxPerEdge];
            for (int k = 0; k < maxPerEdge; ++k)
            {
                if (row[k] == 0)
                {
                    row[k] = link.target;
                    break;
                }
            }
        }
    }
    return nv;
}

// =====================================================================================================
// [Stitching]
// =====================================================================================================

dtNavStatus dtNavMesh::linkTileInterior(dtMeshTile* tile)
{
    const int polyCount = tile->header->polyCount;
    if (!tile->firstLinks && polyCount > 0)
    {
        tile->firstLinks = static_cast<int32_t*>(dtAllocate(sizeof(int32_t) * size_t(polyCount)));
        if (!tile->firstLinks)
            return kNavFailure | kNavOutOfMemory;
    }
    const dtTileHandle base = getTileHandle(tile);
    for (int i = 0; i < polyCount; ++i)
        tile->firstLinks[i] = -1;
    for (int i = 0; i < polyCount; ++i)
    {
        const dtNavPoly& poly = tile->polys[i];
        for (int j = poly.vertCount - 1; j >= 0; --j)
        {
            const uint16_t code = poly.neis[j];
            if (code == 0 || (code & kNavExternalLink))
                continue;
            const int idx = takeLink();
            if (idx < 0)
                continue;
            dtPolyLink& link = m_Links[idx];
            link.target = base | dtPolyHandle(code - 1);
            link.edge = uint8_t(j);
            link.side = kNavLinkInsideTile;
            link.bmin = link.bmax = 0;
            link.next = tile->firstLinks[i];
            tile->firstLinks[i] = idx;
        }
    }
    return kNavSuccess;
}

static uint8_t QuantiseEdgeParam(float t)
{
    if (!(t > 0.0f)) // negative and NaN
        t = 0.0f;
    if (t > 1.0f)
        t = 1.0f;
    return uint8_t(t * 255.0f);
}

dtNavStatus dtNavMesh::collectEdgeDetailPoints(const dtMeshTile* tile, const dtNavPoly* poly, int edge, float* points,
                                               int* count, int maxPoints) const
{
    const float* va = &tile->verts[poly->verts[edge] * 3];
    const float* vb = &tile->verts[poly->verts[(edge + 1) % poly->vertCount] * 3];
    const float dx = vb[0] - va[0], dz = vb[2] - va[2];
    float inv = -1.0f; // 1 / XZ length, computed for the first point near the edge

    float ts[kMaxEdgePoints];
    float pts[kMaxEdgePoints * 3];
    int n = 2;
    ts[0] = 0.0f;
    dtVcopy(&pts[0], va);
    ts[1] = 1.0f;
    dtVcopy(&pts[3], vb);

    const int polyIndex = int(poly - tile->polys);
    const dtDetailSubMesh& dm = tile->detailMeshes[polyIndex];
    // Points nearer than 0.01 to the edge lie in its bounds widened by 0.01: a cheap first test.
    const float loX = std::min(va[0], vb[0]) - 0.01f, hiX = std::max(va[0], vb[0]) + 0.01f;
    const float loZ = std::min(va[2], vb[2]) - 0.01f, hiZ = std::max(va[2], vb[2]) + 0.01f;
    for (int k = 0; k < dm.vertCount; ++k)
    {
        const float* p = &tile->detailVerts[(dm.vertBase + k) * 3];
        if (p[0] < loX || p[0] > hiX || p[2] < loZ || p[2] > hiZ)
            continue;
        float segT;
        if (!(distPtSegSqr2D(p, va, vb, segT) < 1e-4f) || n > 63)
            continue;
        if (inv < 0.0f)
        {
            const float len = std::sqrt(dx * dx + dz * dz);
            inv = len > 0.0f ? 1.0f / len : 0.0f;
        }
        const float px = p[0] - va[0], pz = p[2] - va[2];
        const float t = inv * std::sqrt(px * px + pz * pz);
        if (!(t >= 1e-4f && t <= 0.9999f))
            continue;
        int at = 0;
        while (at < n && ts[at] < t)
            ++at;
        for (int m = n; m > at; --m)
        {
            ts[m] = ts[m - 1];
            dtVcopy(&pts[m * 3], &pts[(m - 1) * 3]);
        }
        ts[at] = t;
        dtVcopy(&pts[at * 3], p);
        ++n;
    }
    while (n > maxPoints && n > 2)
    {
        int best = 1;
        float bestD = kFloatMax;
        for (int k = 1; k < n - 1; ++k)
        {
            float segT;
            const float d = distPtSegSqr3D(&pts[k * 3], &pts[(k - 1) * 3], &pts[(k + 1) * 3], segT);
            if (d < bestD)
            {
                bestD = d;
                best = k;
            }
        }
        for (int m = best; m < n - 1; ++m)
        {
            ts[m] = ts[m + 1];
            dtVcopy(&pts[m * 3], &pts[(m + 1) * 3]);
        }
        --n;
    }
    const int out = n < maxPoints ? n : maxPoints;
    for (int k = 0; k < out; ++k)
        dtVcopy(&points[k * 3], &pts[k * 3]);
    *count = out;
    return kNavSuccess;
}

// (first coordinate along the border, height) per point, ascending along the border.
static void FlattenEdgePoints(float* out2D, const float* points, int n, int side)
{
    int axis = -1;
    if (side == 0 || side == 4)
        axis = 2;
    else if (side == 2 || side == 6)
        axis = 0;
    if (axis < 0)
    {
        for (int k = 0; k < n * 2; ++k)
            out2D[k] = 0.0f;
        return;
    }
    const bool reverse = n > 1 && points[axis] > points[(n - 1) * 3 + axis];
    for (int k = 0; k < n; ++k)
    {
        const float* p = &points[(reverse ? n - 1 - k : k) * 3];
        out2D[k * 2] = p[axis];
        out2D[k * 2 + 1] = p[1];
    }
}

void flattenEdgePoints(float* out2D, const float* points, int n, int side)
{
    FlattenEdgePoints(out2D, points, n, side);
}

static float BorderCoordinate(const float* p, int side)
{
    if (side == 0 || side == 4)
        return p[0];
    if (side == 2 || side == 6)
        return p[2];
    return 0.0f;
}

static float HeightAt(const float* a, const float* b, float u)
{
    const float du = b[0] - a[0];
    if (du == 0.0f)
        return a[1];
    return a[1] + (u - a[0]) * (b[1] - a[1]) / du;
}

// The border edges of one tile on one side with their flattened polylines, built once per
// linkTileEdges call instead of once per source edge.
struct dtBorderLine
{
    int poly;
    int edge;
    float border;
    float extLo, extHi; // extent along the border
    int n;
    float flat[kMatchEdgePoints * 2];
};
struct dtBorderLines
{
    static constexpr int kMax = 32;
    int count = 0;
    bool complete = true;
    dtBorderLine lines[kMax];
};

namespace
{
bool SegmentsAdjoin(const float* src, int npts, const float* dst, int n, float cs2)
{
    for (int a = 0; a + 1 < npts; ++a)
    {
        const float* a0 = &src[a * 2];
        const float* a1 = &src[(a + 1) * 2];
        for (int b = 0; b + 1 < n; ++b)
        {
            const float* b0 = &dst[b * 2];
            const float* b1 = &dst[(b + 1) * 2];
            const float lo = std::max(a0[0] + 0.01f, b0[0] + 0.01f);
            const float hi = std::min(a1[0] - 0.01f, b1[0] - 0.01f);
            if (lo > hi)
                continue;
            const float dLo = HeightAt(b0, b1, lo) - HeightAt(a0, a1, lo);
            const float dHi = HeightAt(b0, b1, hi) - HeightAt(a0, a1, hi);
            if (dLo * dHi < 0.0f || dHi * dHi <= cs2 || dLo * dLo <= cs2)
                return true;
        }
    }
    return false;
}
} // namespace

int dtNavMesh::findAdjoiningPolys(const float* polyline, int npts, const dtMeshTile* target, int side,
                                  dtPolyHandle* handles, float* intervals, int maxResult) const
{
    if (npts <= 1 || !target || !target->header)
        return 0;
    float src[kMatchEdgePoints * 2];
    FlattenEdgePoints(src, polyline, npts, side);
    const float e = BorderCoordinate(polyline, side);
    const float cs2 = m_Params.cellSize * m_Params.cellSize;
    const dtTileHandle base = getTileHandle(target);
    const uint16_t wanted = uint16_t(kNavExternalLink | (side & 0x7FFF));
    int count = 0;
    for (int i = 0; i < target->header->polyCount; ++i)
    {
        const dtNavPoly& poly = target->polys[i];
        bool matched = false;
        for (int j = 0; j < poly.vertCount && !matched; ++j)
        {
            if (poly.neis[j] != wanted)
                continue;
            const float* v0 = &target->verts[poly.verts[j] * 3];
            if (std::fabs(BorderCoordinate(v0, side) - e) > 0.01f)
                continue;
            // An edge whose extent along the border misses the source polyline's cannot have an
            // overlapping segment pair (the polylines stay within 0.01 of their edges).
            const float* v1 = &target->verts[poly.verts[(j + 1) % poly.vertCount] * 3];
            const int along = (side == 0 || side == 4) ? 2 : 0;
            if (std::max(v0[along], v1[along]) + 0.01f < src[0] ||
                std::min(v0[along], v1[along]) - 0.01f > src[(npts - 1) * 2])
                continue;
            float pts[kMatchEdgePoints * 3];
            int n = 0;
            collectEdgeDetailPoints(target, &poly, j, pts, &n, kMatchEdgePoints);
            float dst[kMatchEdgePoints * 2];
            FlattenEdgePoints(dst, pts, n, side);
            if (!SegmentsAdjoin(src, npts, dst, n, cs2))
                continue;
            matched = true;
            if (count < maxResult)
            {
                handles[count] = base | dtPolyHandle(i);
                intervals[count * 2] = std::max(src[0], dst[0]);
                intervals[count * 2 + 1] = std::min(src[(npts - 1) * 2], dst[(n - 1) * 2]);
                ++count;
            }
        }
    }
    return count;
}

// The border edges of a tile on one side, in polygon then edge order.
void dtNavMesh::BuildBorderLines(const dtMeshTile* target, int side, dtBorderLines& out) const
{
    out.count = 0;
    out.complete = true;
    const uint16_t wanted = uint16_t(kNavExternalLink | (side & 0x7FFF));
    const int along = (side == 0 || side == 4) ? 2 : 0;
    for (int i = 0; i < target->header->polyCount; ++i)
    {
        const dtNavPoly& poly = target->polys[i];
        for (int j = 0; j < poly.vertCount; ++j)
        {
            if (poly.neis[j] != wanted)
                continue;
            if (out.count == dtBorderLines::kMax)
            {
                out.complete = false;
                return;
            }
            dtBorderLine& line = out.lines[out.count++];
            const float* v0 = &target->verts[poly.verts[j] * 3];
            const float* v1 = &target->verts[poly.verts[(j + 1) % poly.vertCount] * 3];
            line.poly = i;
            line.edge = j;
            line.border = BorderCoordinate(v0, side);
            line.extLo = std::min(v0[along], v1[along]) - 0.01f;
            line.extHi = std::max(v0[along], v1[along]) + 0.01f;
            float pts[kMatchEdgePoints * 3];
            collectEdgeDetailPoints(target, &poly, j, pts, &line.n, kMatchEdgePoints);
            FlattenEdgePoints(line.flat, pts, line.n, side);
        }
    }
}

// findAdjoiningPolys over prepared lines, for a flattened source polyline whose first point's
// border coordinate is e: the same candidates in the same order.
static int MatchBorderLines(const float* src, int npts, float e, const dtBorderLines& lines, float cs2,
                            dtTileHandle base, dtPolyHandle* handles, float* intervals, int maxResult)
{
    if (npts <= 1)
        return 0;
    int count = 0;
    int matchedPoly = -1;
    for (int k = 0; k < lines.count; ++k)
    {
        const dtBorderLine& line = lines.lines[k];
        if (line.poly == matchedPoly || std::fabs(line.border - e) > 0.01f || line.extHi < src[0] ||
            line.extLo > src[(npts - 1) * 2])
            continue;
        if (!SegmentsAdjoin(src, npts, line.flat, line.n, cs2))
            continue;
        matchedPoly = line.poly;
        if (count < maxResult)
        {
            handles[count] = base | dtPolyHandle(line.poly);
            intervals[count * 2] = std::max(src[0], line.flat[0]);
            intervals[count * 2 + 1] = std::min(src[(npts - 1) * 2], line.flat[(line.n - 1) * 2]);
            ++count;
        }
    }
    return count;
}

void dtNavMesh::addBorderLinks(dtMeshTile* tile, int polyIndex, int edge, int edgeSide, const dtPolyHandle* handles,
                               const float* intervals, int found)
{
    const dtNavPoly& poly = tile->polys[polyIndex];
    const float* va = &tile->verts[poly.verts[edge] * 3];
    const float* vb = &tile->verts[poly.verts[(edge + 1) % poly.vertCount] * 3];
    for (int k = 0; k < found; ++k)
    {
        const int idx = takeLink();
        if (idx < 0)
            continue;
        dtPolyLink& link = m_Links[idx];
        link.target = handles[k];
        link.edge = uint8_t(edge);
        link.side = uint8_t(edgeSide);
        link.next = tile->firstLinks[polyIndex];
        tile->firstLinks[polyIndex] = idx;
        int axis = -1;
        if (edgeSide == 0 || edgeSide == 4)
            axis = 2;
        else if (edgeSide == 2 || edgeSide == 6)
            axis = 0;
        if (axis < 0)
            continue;
        const float a = va[axis], b = vb[axis];
        float tmin = (intervals[k * 2] - a) / (b - a);
        float tmax = (intervals[k * 2 + 1] - a) / (b - a);
        if (tmin > tmax)
            std::swap(tmin, tmax);
        link.bmin = QuantiseEdgeParam(tmin);
        link.bmax = QuantiseEdgeParam(tmax);
    }
}

void dtNavMesh::linkTileEdges(dtMeshTile* tile, dtMeshTile* target, int side)
{
    // Edges on the diagonal sides flatten to no extent and never match, so those sides are
    // skipped without looking at the polygons.
    if (!tile || !target || tile->surfaceId != target->surfaceId || !tile->firstLinks || (side >= 0 && (side & 1)))
        return;
    for (int i = 0; i < tile->header->polyCount; ++i)
    {
        const dtNavPoly& poly = tile->polys[i];
        for (int j = 0; j < poly.vertCount; ++j)
        {
            const uint16_t code = poly.neis[j];
            if (!(code & kNavExternalLink))
                continue;
            const int edgeSide = code & 0xFF;
            if (side != -1 && edgeSide != side)
                continue;
            float points[kMatchEdgePoints * 3];
            int npts = 0;
            collectEdgeDetailPoints(tile, &poly, j, points, &npts, kMatchEdgePoints);
            dtPolyHandle handles[kMaxAdjoining];
            float intervals[kMaxAdjoining * 2];
            const int found =
                findAdjoiningPolys(points, npts, target, (edgeSide + 4) & 7, handles, intervals, kMaxAdjoining);
            addBorderLinks(tile, i, j, edgeSide, handles, intervals, found);
        }
    }
}

void dtNavMesh::linkBorderPair(dtMeshTile* tile, dtMeshTile* neighbour, int side)
{
    if (tile->surfaceId != neighbour->surfaceId || (side & 1))
        return;
    const int opposite = (side + 4) & 7;
    // Each border edge's polyline is built once and serves both directions.
    dtBorderLines mine, theirs;
    BuildBorderLines(tile, side, mine);
    BuildBorderLines(neighbour, opposite, theirs);
    if (!mine.complete || !theirs.complete || !tile->firstLinks || !neighbour->firstLinks)
    {
        linkTileEdges(tile, neighbour, side);
        linkTileEdges(neighbour, tile, opposite);
        return;
    }
    const float cs2 = m_Params.cellSize * m_Params.cellSize;
    const struct
    {
        dtMeshTile* from;
        const dtBorderLines* lines;
        dtMeshTile* to;
        const dtBorderLines* targets;
        int side;
    } passes[2] = {{tile, &mine, neighbour, &theirs, side}, {neighbour, &theirs, tile, &mine, opposite}};
    for (const auto& pass : passes)
    {
        const dtTileHandle base = getTileHandle(pass.to);
        for (int k = 0; k < pass.lines->count; ++k)
        {
            const dtBorderLine& line = pass.lines->lines[k];
            dtPolyHandle handles[kMaxAdjoining];
            float intervals[kMaxAdjoining * 2];
            const int found = MatchBorderLines(line.flat, line.n, line.border, *pass.targets, cs2, base, handles,
                                               intervals, kMaxAdjoining);
            addBorderLinks(pass.from, line.poly, line.edge, pass.side, handles, intervals, found);
        }
    }
}

void dtNavMesh::removeLinkTo(dtPolyHandle from, dtPolyHandle to)
{
    int32_t* head = firstLinkSlot(from);
    if (!head)
        return;
    dtOffMeshLink* offMesh = dtHandleKind(from) == kPolyKindOffMeshLink ? offMeshSlot(from) : nullptr;
    int prev = -1;
    for (int l = *head; l >= 0; prev = l, l = m_Links[l].next)
    {
        if (m_Links[l].target != to)
            continue;
        if (prev < 0)
            *head = m_Links[l].next;
        else
            m_Links[prev].next = m_Links[l].next;
        if (offMesh && m_Links[l].edge < 2)
            offMesh->ends[m_Links[l].edge].poly = 0;
        freeLink(l);
        return;
    }
}

void dtNavMesh::unlinkTile(dtMeshTile* tile)
{
    if (!tile->firstLinks)
        return;
    const dtTileHandle base = getTileHandle(tile);
    for (int i = 0; i < tile->header->polyCount; ++i)
    {
        const dtPolyHandle self = base | dtPolyHandle(i);
        int l = tile->firstLinks[i];
        tile->firstLinks[i] = -1;
        while (l >= 0)
        {
            const int next = m_Links[l].next;
            removeLinkTo(m_Links[l].target, self);
            freeLink(l);
            l = next;
        }
    }
}

void dtNavMesh::dropLinksInto(dtMeshTile* tile, uint32_t tileIndex)
{
    if (!tile->firstLinks)
        return;
    for (int i = 0; i < tile->header->polyCount; ++i)
    {
        int prev = -1;
        for (int l = tile->firstLinks[i]; l >= 0;)
        {
            const int next = m_Links[l].next;
            const dtPolyHandle t = m_Links[l].target;
            if (dtHandleKind(t) == kPolyKindGround && dtHandleTileIndex(t) == tileIndex)
            {
                if (prev < 0)
                    tile->firstLinks[i] = next;
                else
                    m_Links[prev].next = next;
                freeLink(l);
            }
            else
                prev = l;
            l = next;
        }
    }
}

// =====================================================================================================
// [Off-mesh links]
// =====================================================================================================

void dtNavMesh::bumpOffMeshVersion()
{
    m_OffMeshVersion = nextOffMeshVersion(m_OffMeshVersion);
}

dtPolyHandle dtNavMesh::addOffMeshLink(const dtOffMeshLinkParams& params)
{
    if (m_TileCount == 0)
        return 0;
    const int slot = takeOffMeshSlot();
    if (slot < 0)
        return 0;
    dtOffMeshLink& link = m_OffMesh[slot];
    const uint32_t salt = link.salt;
    std::memset(&link, 0, sizeof(link));
    link.salt = salt;
    link.next = m_OffMeshActiveHead;
    m_OffMeshActiveHead = slot;
    dtVcopy(link.ends[0].pos, params.start);
    dtVcopy(link.ends[1].pos, params.end);
    link.radius = params.radius;
    link.costOverride = params.costOverride;
    link.direction = params.direction;
    link.flags = params.flags;
    link.area = params.area;
    link.linkType = params.linkType;
    link.userId = params.userId;
    link.firstLink = -1;
    snapOffMeshLink(slot);
    bumpOffMeshVersion();
    return dtPolyHandle(slot) | (dtPolyHandle(kPolyKindOffMeshLink) << kPolyHandleKindShift) |
           (dtPolyHandle(salt & 0xFFFF) << kPolyHandleSaltShift);
}

void dtNavMesh::snapOffMeshLink(int slot)
{
    const dtPolyHandle self = dtPolyHandle(slot) | (dtPolyHandle(kPolyKindOffMeshLink) << kPolyHandleKindShift) |
                              (dtPolyHandle(m_OffMesh[slot].salt & 0xFFFF) << kPolyHandleSaltShift);
    const float extents[3] = {m_Params.walkableRadius, m_Params.walkableClimb, m_Params.walkableRadius};
    for (int i = 0; i < 2; ++i)
    {
        if (m_OffMesh[slot].ends[i].poly != 0)
            continue;
        float pos[3], nearest[3];
        dtVcopy(pos, m_OffMesh[slot].ends[i].pos);
        const dtPolyHandle poly = findNearestPoly(pos, extents, nearest);
        if (poly == 0)
            continue;
        const float dx = nearest[0] - pos[0], dz = nearest[2] - pos[2];
        if (dx * dx + dz * dz > m_Params.walkableRadius * m_Params.walkableRadius ||
            std::fabs(nearest[1] - pos[1]) > m_Params.walkableClimb)
            continue;
        const dtMeshTile* tile = nullptr;
        if (resolveHandle(poly, &tile, nullptr) != kNavSuccess)
            continue;
        dtVcopy(m_OffMesh[slot].ends[i].snappedPos, nearest);
        m_OffMesh[slot].ends[i].poly = poly;
        int idx = takeLink();
        if (idx >= 0)
        {
            dtPolyLink& link = m_Links[idx];
            link.target = poly;
            link.edge = uint8_t(i);
            link.side = kNavLinkInsideTile;
            link.bmin = link.bmax = 0;
            link.next = m_OffMesh[slot].firstLink;
            m_OffMesh[slot].firstLink = idx;
        }
        if (i == 0 || (m_OffMesh[slot].direction & 1))
        {
            idx = takeLink();
            if (idx >= 0)
            {
                int32_t& head = tile->firstLinks[dtHandlePolyIndex(poly)];
                dtPolyLink& link = m_Links[idx];
                link.target = self;
                link.edge = uint8_t(i);
                link.side = kNavLinkInsideTile;
                link.bmin = link.bmax = 0;
                link.next = head;
                head = idx;
            }
        }
    }
}

void dtNavMesh::snapPendingOffMeshLinks()
{
    for (int s = m_OffMeshActiveHead; s >= 0; s = m_OffMesh[s].next)
        if (m_OffMesh[s].ends[0].poly == 0 || m_OffMesh[s].ends[1].poly == 0)
            snapOffMeshLink(s);
}

void dtNavMesh::unlinkOffMeshLinksOfTile(const dtMeshTile* tile)
{
    for (int s = m_OffMeshActiveHead; s >= 0; s = m_OffMesh[s].next)
    {
        const dtPolyHandle self = dtPolyHandle(s) | (dtPolyHandle(kPolyKindOffMeshLink) << kPolyHandleKindShift) |
                                  (dtPolyHandle(m_OffMesh[s].salt & 0xFFFF) << kPolyHandleSaltShift);
        for (int i = 0; i < 2; ++i)
        {
            const dtMeshTile* endTile = nullptr;
            if (m_OffMesh[s].ends[i].poly == 0 ||
                resolveHandle(m_OffMesh[s].ends[i].poly, &endTile, nullptr) != kNavSuccess || endTile != tile)
                continue;
            // Unlink this endpoint's own links directly (both endpoints may sit on one polygon,
            // so a search by target could take the other endpoint's link).
            int prev = -1;
            for (int l = m_OffMesh[s].firstLink; l >= 0;)
            {
                const int next = m_Links[l].next;
                if (m_Links[l].edge != i)
                {
                    prev = l;
                    l = next;
                    continue;
                }
                if (prev < 0)
                    m_OffMesh[s].firstLink = next;
                else
                    m_Links[prev].next = next;
                const dtPolyHandle target = m_Links[l].target;
                freeLink(l);
                removeLinkTo(target, self);
                l = next;
            }
            m_OffMesh[s].ends[i].poly = 0;
        }
    }
}

dtNavStatus dtNavMesh::removeOffMeshLink(dtPolyHandle handle)
{
    dtOffMeshLink* link = offMeshSlot(handle);
    if (!link)
        return kNavFailure | kNavInvalidParam;
    const int slot = int(link - m_OffMesh);
    bool active = false;
    for (int s = m_OffMeshActiveHead; s >= 0; s = m_OffMesh[s].next)
        active |= s == slot;
    if (!active)
        return kNavFailure | kNavInvalidParam;
    for (int l = link->firstLink; l >= 0;)
    {
        const int next = m_Links[l].next;
        removeLinkTo(m_Links[l].target, handle);
        freeLink(l);
        l = next;
    }
    link->firstLink = -1;
    link->ends[0].poly = link->ends[1].poly = 0;
    int prev = -1;
    for (int s = m_OffMeshActiveHead; s >= 0; prev = s, s = m_OffMesh[s].next)
    {
        if (s != slot)
            continue;
        if (prev < 0)
            m_OffMeshActiveHead = link->next;
        else
            m_OffMesh[prev].next = link->next;
        break;
    }
    const uint32_t salt = (link->salt + 1) & 0xFFFF;
    link->salt = salt == 0 ? 1 : salt;
    link->next = m_OffMeshFreeHead;
    m_OffMeshFreeHead = slot;
    bumpOffMeshVersion();
    return kNavSuccess;
}

dtNavStatus dtNavMesh::setOffMeshLinkCostOverride(dtPolyHandle handle, float cost)
{
    dtOffMeshLink* link = offMeshSlot(handle);
    if (!link)
        return kNavFailure | kNavInvalidParam;
    link->costOverride = cost >= 0.0f ? cost : -1.0f;
    bumpOffMeshVersion();
    return kNavSuccess;
}

dtNavStatus dtNavMesh::setOffMeshLinkFlags(dtPolyHandle handle, uint32_t flags)
{
    dtOffMeshLink* link = offMeshSlot(handle);
    if (!link)
        return kNavFailure | kNavInvalidParam;
    link->flags = flags;
    bumpOffMeshVersion();
    return kNavSuccess;
}

dtNavStatus dtNavMesh::offMeshLinkUserId(dtPolyHandle handle, uint32_t* userId) const
{
    const dtOffMeshLink* link = offMeshSlot(handle);
    if (!link)
        return kNavFailure | kNavInvalidParam;
    if (userId)
        *userId = link->userId;
    return kNavSuccess;
}

const dtOffMeshLink* dtNavMesh::offMeshLinkFromHandle(dtPolyHandle handle) const
{
    return offMeshSlot(handle);
}

dtNavStatus dtNavMesh::offMeshLinkEndPoints(dtPolyHandle prevHandle, dtPolyHandle linkHandle, float* start,
                                            float* end) const
{
    const dtOffMeshLink* link = offMeshSlot(linkHandle);
    if (!link)
        return kNavFailure | kNavInvalidParam;
    for (int l = link->firstLink; l >= 0; l = m_Links[l].next)
    {
        if (m_Links[l].target != prevHandle)
            continue;
        const int first = m_Links[l].edge == 1 ? 1 : 0;
        dtVcopy(start, link->ends[first].pos);
        dtVcopy(end, link->ends[1 - first].pos);
        return kNavSuccess;
    }
    return kNavFailure;
}

// =====================================================================================================
// [Box queries]
// =====================================================================================================

const float* detailTriVertex(const dtMeshTile* tile, const dtNavPoly* poly, const dtDetailSubMesh* dm, uint16_t index)
{
    if (index < poly->vertCount)
        return &tile->verts[poly->verts[index] * 3];
    return &tile->detailVerts[(dm->vertBase + (index - poly->vertCount)) * 3];
}

bool closestPointOnDetailMesh(const dtMeshTile* tile, const dtNavPoly* poly, const float* pos, float* closest)
{
    const dtDetailSubMesh* dm = &tile->detailMeshes[poly - tile->polys];
    float best = kFloatMax;
    dtVcopy(closest, pos);
    for (int k = 0; k < dm->triCount; ++k)
    {
        const dtDetailTri& tri = tile->detailTris[dm->triBase + k];
        float pt[3];
        closestPointOnTriangle(pt, pos, detailTriVertex(tile, poly, dm, tri.v[0]),
                               detailTriVertex(tile, poly, dm, tri.v[1]), detailTriVertex(tile, poly, dm, tri.v[2]));
        const float d = dtVdistSqr(pos, pt);
        if (d < best)
        {
            best = d;
            dtVcopy(closest, pt);
        }
    }
    return dm->triCount > 0;
}

static float ClampCellQuotient(float q)
{
    if (q > 16777216.0f)
        return 16777216.0f;
    if (!(q >= -16777216.0f))
        return -16777216.0f;
    return q;
}

static uint32_t QuantiseBox(float v, float origin, float factor, float add)
{
    float q = factor * (v - origin) + add;
    if (!(q > 0.0f))
        q = 0.0f;
    if (q > 65535.0f)
        q = 65535.0f;
    return uint32_t(q);
}

void dtNavMesh::visitPolysInTile(const dtMeshTile* tile, const float* qmin, const float* qmax,
                                 dtQueryCallback* cb) const
{
    dtPolyHandle handles[kBatchSize];
    const dtNavPoly* polys[kBatchSize];
    int n = 0;
    const dtTileHandle base = getTileHandle(tile);
    auto report = [&](int polyIndex) {
        if (n == kBatchSize)
        {
            cb->processBatch(tile, handles, polys, n);
            n = 0;
        }
        handles[n] = base | dtPolyHandle(polyIndex);
        polys[n] = &tile->polys[polyIndex];
        ++n;
    };
    const dtTileHeader& h = *tile->header;
    if (tile->bvTree)
    {
        uint32_t bmin[3], bmax[3];
        for (int a = 0; a < 3; ++a)
        {
            const float lo = std::min(std::max(qmin[a], h.bmin[a]), h.bmax[a]);
            const float hi = std::min(std::max(qmax[a], h.bmin[a]), h.bmax[a]);
            bmin[a] = QuantiseBox(lo, h.bmin[a], h.bvQuantFactor, 0.0f) & 0xFFFEu;
            bmax[a] = QuantiseBox(hi, h.bmin[a], h.bvQuantFactor, 1.0f) | 1u;
        }
        // The walk covers every node, so the last leaf is found through the tree as well.
        int i = 0;
        while (i < h.bvNodeCount)
        {
            const dtBVTreeNode& node = tile->bvTree[i];
            const bool overlap = bmin[0] <= node.bmax[0] && bmax[0] >= node.bmin[0] && bmin[1] <= node.bmax[1] &&
                                 bmax[1] >= node.bmin[1] && bmin[2] <= node.bmax[2] && bmax[2] >= node.bmin[2];
            const bool leaf = node.i >= 0;
            if (leaf && overlap)
                report(node.i);
            if (overlap || leaf)
                ++i;
            else
                i += -node.i;
        }
    }
    else
    {
        for (int p = 0; p < h.polyCount; ++p)
        {
            const dtNavPoly& poly = tile->polys[p];
            float lo[3], hi[3];
            dtVcopy(lo, &tile->verts[poly.verts[0] * 3]);
            dtVcopy(hi, lo);
            for (int k = 1; k < poly.vertCount; ++k)
            {
                const float* v = &tile->verts[poly.verts[k] * 3];
                for (int a = 0; a < 3; ++a)
                {
                    lo[a] = std::min(lo[a], v[a]);
                    hi[a] = std::max(hi[a], v[a]);
                }
            }
            if (qmin[0] <= hi[0] && qmax[0] >= lo[0] && qmin[1] <= hi[1] && qmax[1] >= lo[1] && qmin[2] <= hi[2] &&
                qmax[2] >= lo[2])
                report(p);
        }
    }
    if (n > 0)
        cb->processBatch(tile, handles, polys, n);
}

dtNavStatus dtNavMesh::visitPolysInBox(const float* center, const float* extents, dtQueryCallback* callback) const
{
    const float qmin[3] = {center[0] - extents[0], center[1] - extents[1], center[2] - extents[2]};
    const float qmax[3] = {center[0] + extents[0], center[1] + extents[1], center[2] + extents[2]};
    const float ts = m_Params.tileSize;
    int minx = int(std::floor(ClampCellQuotient(qmin[0] / ts)));
    int maxx = int(std::floor(ClampCellQuotient(qmax[0] / ts)));
    int miny = int(std::floor(ClampCellQuotient(qmin[2] / ts)));
    int maxy = int(std::floor(ClampCellQuotient(qmax[2] / ts)));
    minx = std::max(minx, m_MinX);
    maxx = std::min(maxx, m_MaxX);
    miny = std::max(miny, m_MinY);
    maxy = std::min(maxy, m_MaxY);
    if (minx > maxx || miny > maxy)
        return kNavSuccess;
    // Tiles far apart (a mesh whose tiles' cells span millions) make the box's cells many more
    // than the slots: walking the slots then bounds the query by the tiles there are.
    const uint64_t cells = (uint64_t(int64_t(maxx) - minx) + 1) * (uint64_t(int64_t(maxy) - miny) + 1);
    if (cells > uint64_t(m_TileCapacity) * 4)
    {
        for (int i = 0; i < m_TileCapacity; ++i)
        {
            const dtMeshTile& tile = m_Tiles[i];
            if (tile.header != nullptr && tile.header->x >= minx && tile.header->x <= maxx && tile.header->y >= miny &&
                tile.header->y <= maxy)
                visitPolysInTile(&tile, qmin, qmax, callback);
        }
        return kNavSuccess;
    }
    const dtMeshTile* tiles[kMaxTilesPerCell];
    for (int y = miny; y <= maxy; ++y)
    {
        for (int x = minx; x <= maxx; ++x)
        {
            const int n = tilesAt(x, y, tiles, kMaxTilesPerCell);
            for (int i = 0; i < n; ++i)
                visitPolysInTile(tiles[i], qmin, qmax, callback);
        }
    }
    return kNavSuccess;
}

dtPolyHandle dtNavMesh::findNearestPoly(const float* center, const float* extents, float* nearest) const
{
    class NearestQuery final : public dtQueryCallback
    {
    public:
        const dtNavMesh* mesh;
        dtPolyHandle best = 0;
        float bestDistSqr = kFloatMax;
        float center[3];
        float nearest[3] = {0, 0, 0};

        void processBatch(const dtMeshTile* tile, const dtPolyHandle* handles, const dtNavPoly* const* polys,
                          int count) override
        {
            for (int i = 0; i < count; ++i)
            {
                float pt[3];
                if (!closestPointOnDetailMesh(tile, polys[i], center, pt))
                    continue; // no surface to be near to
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
    q.mesh = this;
    dtVcopy(q.center, center);
    visitPolysInBox(center, extents, &q);
    if (nearest && q.best)
        dtVcopy(nearest, q.nearest);
    return q.best;
}

// =====================================================================================================
// [Byte order]
// =====================================================================================================

static void Swap16(void* p)
{
    auto* b = static_cast<unsigned char*>(p);
    const unsigned char t = b[0];
    b[0] = b[1];
    b[1] = t;
}

static void Swap32(void* p)
{
    auto* b = static_cast<unsigned char*>(p);
    unsigned char t = b[0];
    b[0] = b[3];
    b[3] = t;
    t = b[1];
    b[1] = b[2];
    b[2] = t;
}

static uint32_t ReadWord(const unsigned char* p)
{
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

bool dtNavMeshHeaderSwapEndian(unsigned char* data)
{
    if (!data)
        return false;
    const uint32_t magic = ReadWord(data);
    const uint32_t version = ReadWord(data + 4);
    const bool native = magic == kNavMeshMagic && version == uint32_t(kNavMeshVersion);
    const bool foreign = magic == 0x56414E44u && version == 0x10000000u;
    if (!native && !foreign)
        return false;
    for (int w = 0; w < 18; ++w)
        Swap32(data + w * 4);
    return true;
}

bool dtNavMeshDataSwapEndian(unsigned char* data, int dataSize)
{
    if (!data || dataSize < int(sizeof(dtTileHeader)))
        return false;
    dtTileHeader h;
    std::memcpy(&h, data, sizeof(h));
    if (h.magic != kNavMeshMagic || h.version != kNavMeshVersion)
        return false;
    if (dtTileBlobSize(h) != int64_t(dataSize))
        return false;
    unsigned char* p = data + sizeof(dtTileHeader);
    for (int i = 0; i < h.vertCount * 3; ++i, p += 4)
        Swap32(p);
    for (int i = 0; i < h.polyCount; ++i, p += sizeof(dtNavPoly))
    {
        for (int k = 0; k < 12; ++k)
            Swap16(p + k * 2);
        Swap32(p + 24);
    }
    for (int i = 0; i < h.detailMeshCount; ++i, p += sizeof(dtDetailSubMesh))
    {
        Swap32(p);
        Swap32(p + 4);
        Swap16(p + 8);
        Swap16(p + 10);
    }
    for (int i = 0; i < h.detailVertCount * 3; ++i, p += 4)
        Swap32(p);
    for (int i = 0; i < h.detailTriCount; ++i, p += sizeof(dtDetailTri))
        for (int k = 0; k < 4; ++k)
            Swap16(p + k * 2);
    for (int i = 0; i < h.bvNodeCount; ++i, p += sizeof(dtBVTreeNode))
    {
        for (int k = 0; k < 6; ++k)
            Swap16(p + k * 2);
        Swap32(p + 12);
    }
    return true;
}
