#pragma once
// The navigation core's plain records: polygon handles, status words and the tile blob's
// sections as they lie in memory. A tile blob is used in place, so every record here has the
// exact size and field order of the baked bytes (checked by static_asserts below).
//
//     dtPolyHandle h = tileHandle | polyIndex;           // bits: index 0-15, kind 16-19,
//     if (dtStatusFailed(mesh->resolveHandle(h, ...)))   // tile 20-47, salt 48-63
//         ...

#include <cstdint>

typedef uint64_t dtPolyHandle;
typedef uint64_t dtTileHandle;
typedef uint32_t dtNavStatus;

// Status bits: the high byte says failure / success / in progress, the low bits add details.
constexpr dtNavStatus kNavFailure = 0x80000000u;
constexpr dtNavStatus kNavSuccess = 0x40000000u;
constexpr dtNavStatus kNavInProgress = 0x20000000u;
constexpr dtNavStatus kNavWrongMagic = 0x1u;
constexpr dtNavStatus kNavWrongVersion = 0x2u;
constexpr dtNavStatus kNavOutOfMemory = 0x4u;
constexpr dtNavStatus kNavInvalidParam = 0x8u;
constexpr dtNavStatus kNavBufferTooSmall = 0x10u;
constexpr dtNavStatus kNavOutOfNodes = 0x20u;
constexpr dtNavStatus kNavPartialResult = 0x40u;
constexpr dtNavStatus kNavStatusDetailMask = 0x0FFFFFFFu;

inline bool dtStatusFailed(dtNavStatus s)
{
    return (s & kNavFailure) != 0;
}
inline bool dtStatusSucceeded(dtNavStatus s)
{
    return (s & kNavSuccess) != 0;
}
inline bool dtStatusInProgress(dtNavStatus s)
{
    return (s & kNavInProgress) != 0;
}
inline bool dtStatusDetail(dtNavStatus s, dtNavStatus detail)
{
    return (s & detail) != 0;
}

constexpr uint32_t kNavMeshMagic = 0x444E4156u; // "VAND" in file order on a little-endian device
constexpr int32_t kNavMeshVersion = 16;
constexpr int kNavMaxVertsPerPoly = 6;
constexpr uint16_t kNavExternalLink = 0x8000; // neighbour code bit: the edge lies on the tile border
constexpr uint32_t kNavNullLink = 0xFFFFFFFFu;
constexpr uint8_t kNavLinkInsideTile = 0xFF; // link side for links inside a tile and off-mesh links
constexpr int kTileOwnsData = 1;

// Handle layout.
constexpr int kPolyHandleIndexBits = 16;
constexpr int kPolyHandleKindShift = 16;
constexpr int kPolyHandleTileShift = 20;
constexpr int kPolyHandleSaltShift = 48;
constexpr uint64_t kPolyHandleTileMask = (1ull << 28) - 1;
constexpr uint32_t kPolyKindGround = 0;
constexpr uint32_t kPolyKindOffMeshLink = 1;

inline uint32_t dtHandlePolyIndex(dtPolyHandle h)
{
    return uint32_t(h & 0xFFFF);
}
inline uint32_t dtHandleKind(dtPolyHandle h)
{
    return uint32_t((h >> kPolyHandleKindShift) & 0xF);
}
inline uint32_t dtHandleTileIndex(dtPolyHandle h)
{
    return uint32_t((h >> kPolyHandleTileShift) & kPolyHandleTileMask);
}
inline uint32_t dtHandleSalt(dtPolyHandle h)
{
    return uint32_t(h >> kPolyHandleSaltShift);
}
inline dtTileHandle dtMakeTileHandle(uint32_t salt, uint32_t tileIndex)
{
    return (uint64_t(salt & 0xFFFF) << kPolyHandleSaltShift) | (uint64_t(tileIndex) << kPolyHandleTileShift);
}

// The five bake parameters, in world units.
struct NavMeshParams
{
    float tileSize;
    float walkableHeight;
    float walkableRadius;
    float walkableClimb;
    float cellSize;
};

// Tile blob header, 72 bytes.
struct dtTileHeader
{
    uint32_t magic;
    int32_t version;
    int32_t x;
    int32_t y;
    uint32_t userWord; // kept as found, never read
    int32_t polyCount;
    int32_t vertCount;
    int32_t detailMeshCount;
    int32_t detailVertCount;
    int32_t detailTriCount;
    int32_t bvNodeCount;
    float bmin[3];
    float bmax[3];
    float bvQuantFactor;
};

struct dtNavPoly
{
    uint16_t verts[kNavMaxVertsPerPoly];
    uint16_t neis[kNavMaxVertsPerPoly];
    uint32_t flags;
    uint8_t vertCount;
    uint8_t area;
    uint8_t unused[2]; // kept as found, never read nor swapped
};

struct dtDetailSubMesh
{
    uint32_t vertBase;
    uint32_t triBase;
    uint16_t vertCount;
    uint16_t triCount;
};

struct dtDetailTri
{
    uint16_t v[3];
    uint16_t outlineFlags;
};

struct dtBVTreeNode
{
    uint16_t bmin[3];
    uint16_t bmax[3];
    int32_t i; // >= 0: leaf polygon index; < 0: nodes to skip to leave the subtree
};

struct dtPolyLink
{
    dtPolyHandle target;
    int32_t next;
    uint8_t edge;
    uint8_t side;
    uint8_t bmin;
    uint8_t bmax;
};

struct dtMeshTile
{
    uint32_t surfaceId;
    uint32_t salt;
    dtTileHeader* header; // null while the slot is free
    int32_t* firstLinks;  // per polygon, -1 = none
    dtNavPoly* polys;
    float* verts;
    dtDetailSubMesh* detailMeshes;
    float* detailVerts;
    dtDetailTri* detailTris;
    dtBVTreeNode* bvTree;
    unsigned char* data;
    int32_t dataSize;
    int32_t flags;
    int32_t next;
};

struct dtOffMeshEndPoint
{
    float pos[3];
    float snappedPos[3];
    dtPolyHandle poly;
};

struct dtOffMeshLink
{
    dtOffMeshEndPoint ends[2];
    float radius;
    float costOverride;
    uint8_t direction; // bit 0: traversable from the end back to the start
    uint32_t flags;
    uint8_t area;
    uint16_t linkType;
    uint32_t userId;
    int32_t firstLink;
    uint32_t salt;
    int32_t next;
};

struct dtOffMeshLinkParams
{
    float start[3];
    float end[3];
    float radius;
    float costOverride;
    uint8_t direction;
    uint32_t flags;
    uint8_t area;
    uint16_t linkType;
    uint32_t userId;
};

static_assert(sizeof(dtTileHeader) == 72, "tile header is 72 bytes in the blob");
static_assert(sizeof(dtNavPoly) == 32, "polygon record is 32 bytes in the blob");
static_assert(sizeof(dtDetailSubMesh) == 12, "detail sub-mesh is 12 bytes in the blob");
static_assert(sizeof(dtDetailTri) == 8, "detail triangle is 8 bytes in the blob");
static_assert(sizeof(dtBVTreeNode) == 16, "BV node is 16 bytes in the blob");
static_assert(sizeof(dtPolyLink) == 16, "link record is 16 bytes");

// Byte size of a blob with the header's counts; -1 when a count is negative or the sum overflows.
int64_t dtTileBlobSize(const dtTileHeader& header);
// True when the bytes are one whole, word-aligned tile of this format whose every index lies
// inside its sections: the checks a tile passes before the mesh reads it in place.
bool dtTileBlobValid(const unsigned char* data, int dataSize);
