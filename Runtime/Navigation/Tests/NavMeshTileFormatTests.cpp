#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <utility>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Navigation/NavMesh.h"
#include "Runtime/Navigation/Tests/NavBakedField.h"
#include "Runtime/Navigation/Tests/NavTestTiles.h"

namespace
{
// A one-quad tile at (0, 0) covering [0, 1] × [0, 1], laid out by hand in both byte orders:
// header, 4 vertices, 1 polygon (border codes -X, +Z, +X, -Z), 1 detail sub-mesh, 2 fan triangles.
// clang-format off
const std::vector<unsigned char> kGoldenLittle = {
    0x56, 0x41, 0x4E, 0x44, 0x10, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00,
    0x04, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80, 0x3F,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x80, 0x40,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80, 0x3F,
    0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80, 0x3F,
    0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x01, 0x00, 0x02, 0x00, 0x03, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x04, 0x80, 0x02, 0x80, 0x00, 0x80, 0x06, 0x80, 0x00, 0x00, 0x00, 0x00,
    0x01, 0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x01, 0x00,
    0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02, 0x00, 0x03, 0x00, 0x00, 0x00,
};
const std::vector<unsigned char> kGoldenBig = {
    0x44, 0x4E, 0x41, 0x56, 0x00, 0x00, 0x00, 0x10, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01,
    0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x3F, 0x80, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x3F, 0x80, 0x00, 0x00, 0x40, 0x80, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x3F, 0x80, 0x00, 0x00,
    0x3F, 0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x3F, 0x80, 0x00, 0x00,
    0x3F, 0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x01, 0x00, 0x02, 0x00, 0x03, 0x00, 0x00, 0x00, 0x00,
    0x80, 0x04, 0x80, 0x02, 0x80, 0x00, 0x80, 0x06, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x01, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x01,
    0x00, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02, 0x00, 0x03, 0x00, 0x00,
};
// clang-format on

const NavMeshParams kParams = {1.0f, 2.0f, 0.1f, 0.2f, 0.25f};

struct Mesh
{
    Mesh()
    {
        mesh = dtNewNavMesh();
        EXPECT_EQ(mesh->init(kParams), kNavSuccess);
    }
    ~Mesh() { dtDeleteNavMesh(mesh); }
    dtNavMesh* operator->() { return mesh; }
    dtNavMesh* mesh;
};

TEST(NavMeshTileFormat, GoldenLittleEndianTileLoadsAndMatchesTheTestWriter)
{
    TestTile writer = QuadTile(0, 0, 0, 0, 1, 1, 0, 0);
    writer.bvTree = false;
    EXPECT_EQ(writer.Build(), kGoldenLittle);

    Mesh mesh;
    AlignedBlob blob(kGoldenLittle);
    dtTileHandle tile = 0;
    ASSERT_EQ(mesh->addTile(blob.data(), blob.size(), 0, 7, &tile), kNavSuccess);
    EXPECT_EQ(mesh->tileHandleAt(7, 0, 0), tile);
    const float center[3] = {0.5f, 0.3f, 0.5f}, ext[3] = {0.1f, 1, 0.1f};
    float nearest[3];
    const dtPolyHandle poly = mesh->findNearestPoly(center, ext, nearest);
    EXPECT_EQ(poly, tile | 0);
    EXPECT_FLOAT_EQ(nearest[1], 0.0f);
    EXPECT_EQ(mesh->polyFlags(poly), 1u);
}

float WalkableArea(const dtNavMesh* mesh)
{
    float area = 0;
    for (int i = 0; i < mesh->getTileCapacity(); ++i)
    {
        const dtMeshTile* t = mesh->getTileAt(i);
        if (!t || !t->header)
            continue;
        for (int p = 0; p < t->header->polyCount; ++p)
        {
            const dtNavPoly& poly = t->polys[p];
            for (int a = 0, b = poly.vertCount - 1; a < poly.vertCount; b = a++)
            {
                const float* va = &t->verts[poly.verts[a] * 3];
                const float* vb = &t->verts[poly.verts[b] * 3];
                area += (va[0] * vb[2] - vb[0] * va[2]) * 0.5f; // positive for the mesh's winding
            }
        }
    }
    return area;
}

TEST(NavMeshTileFormat, BakedSquareLoadsLikeTheGoldenTile)
{
    NavMeshBakeInput in;
    in.params = {1.0f, 0.5f, 0.0f, 0.1f, 0.05f}; // no agent radius: only the one-cell rim is lost
    AddRect(in.walkableVerts, in.walkableTris, 0, 0, 1, 1, 0);
    BakedField baked(in);
    ASSERT_TRUE(baked.baked) << baked.bake.error;
    ASSERT_EQ(baked.loaded, 1);
    Mesh golden;
    AlignedBlob blob(kGoldenLittle);
    ASSERT_EQ(golden->addTile(blob.data(), blob.size(), 0, 1, nullptr), kNavSuccess);
    // Both windings agree (positive area) and the bake covers the square less its rim.
    EXPECT_FLOAT_EQ(WalkableArea(golden.mesh), 1.0f);
    EXPECT_NEAR(WalkableArea(baked.mesh), 0.81f, 0.05f);
    const float centre[3] = {0.5f, 0, 0.5f}, ext[3] = {0.1f, 0.5f, 0.1f};
    EXPECT_NE(golden->findNearestPoly(centre, ext, nullptr), 0u);
    EXPECT_NE(baked.mesh->findNearestPoly(centre, ext, nullptr), 0u);
    EXPECT_EQ(baked.mesh->tileHandleAt(1, 0, 0), baked.mesh->getTileHandle(baked.mesh->getTileAt(0)));
}

TEST(NavMeshTileFormat, ForeignBlobSwapsHeaderThenBodyAndBack)
{
    std::vector<unsigned char> bytes = kGoldenBig;
    EXPECT_FALSE(dtNavMeshDataSwapEndian(bytes.data(), int(bytes.size())));
    EXPECT_EQ(bytes, kGoldenBig) << "a body swap under a foreign header touches nothing";

    ASSERT_TRUE(dtNavMeshHeaderSwapEndian(bytes.data()));
    ASSERT_TRUE(dtNavMeshDataSwapEndian(bytes.data(), int(bytes.size())));
    EXPECT_EQ(bytes, kGoldenLittle);

    // Native to foreign: body first (needs the native header), then the header.
    ASSERT_TRUE(dtNavMeshDataSwapEndian(bytes.data(), int(bytes.size())));
    ASSERT_TRUE(dtNavMeshHeaderSwapEndian(bytes.data()));
    EXPECT_EQ(bytes, kGoldenBig);

    // The foreign blob is refused until swapped.
    Mesh mesh;
    AlignedBlob blob(kGoldenBig);
    EXPECT_EQ(mesh->addTile(blob.data(), blob.size(), 0, 1, nullptr), kNavFailure | kNavWrongMagic);
}

TEST(NavMeshTileFormat, SwapRefusals)
{
    std::vector<unsigned char> bytes = kGoldenLittle;
    EXPECT_FALSE(dtNavMeshDataSwapEndian(bytes.data(), int(bytes.size()) - 1)) << "size that does not add up";
    EXPECT_EQ(bytes, kGoldenLittle);
    bytes[4] = 7; // version 7
    EXPECT_FALSE(dtNavMeshHeaderSwapEndian(bytes.data()));
    bytes[4] = 16;
    bytes[0] = 0; // wrong magic
    EXPECT_FALSE(dtNavMeshHeaderSwapEndian(bytes.data()));
    bytes[0] = 0x56;
    EXPECT_EQ(bytes, kGoldenLittle);
}

TEST(NavMeshTileFormat, AddTileStatuses)
{
    struct Case
    {
        const char* name;
        void (*edit)(std::vector<unsigned char>&);
        int sizeDelta;
        dtNavStatus expected;
    };
    const Case cases[] = {
        {"version 7", [](std::vector<unsigned char>& b) { b[4] = 7; }, 0, 0x80000002u},
        {"magic 0x56414E44", [](std::vector<unsigned char>& b) { std::memcpy(b.data(), "DNAV", 4); }, 0, 0x80000001u},
        {"size one byte short", [](std::vector<unsigned char>&) {}, -1, kNavFailure},
        {"size one byte long", [](std::vector<unsigned char>& b) { b.push_back(0); }, 0, kNavFailure},
        {"shorter than a header", [](std::vector<unsigned char>& b) { b.resize(40); }, 0,
         kNavFailure | kNavInvalidParam},
        // A cell at the edge of the int range has a neighbour that cannot be named.
        {"x at the lowest int", [](std::vector<unsigned char>& b) { b[11] = 0x80; }, 0, kNavFailure | kNavInvalidParam},
        {"x at the highest int", [](std::vector<unsigned char>& b) { std::memcpy(&b[8], "\xFF\xFF\xFF\x7F", 4); }, 0,
         kNavFailure | kNavInvalidParam},
        {"y at the lowest int", [](std::vector<unsigned char>& b) { b[15] = 0x80; }, 0, kNavFailure | kNavInvalidParam},
        {"y at the highest int", [](std::vector<unsigned char>& b) { std::memcpy(&b[12], "\xFF\xFF\xFF\x7F", 4); }, 0,
         kNavFailure | kNavInvalidParam},
    };
    for (const Case& c : cases)
    {
        std::vector<unsigned char> bytes = kGoldenLittle;
        c.edit(bytes);
        AlignedBlob blob(bytes);
        Mesh mesh;
        dtTileHandle handle = 123;
        EXPECT_EQ(mesh->addTile(blob.data(), blob.size() + c.sizeDelta, 0, 1, &handle), c.expected) << c.name;
        EXPECT_EQ(handle, 0u) << c.name;
        EXPECT_EQ(mesh->getTileCount(), 0) << c.name;
    }
}

// Cells one step inside the int range still load, find their neighbours and unload.
TEST(NavMeshTileFormat, CellsNextToTheIntLimitsLoad)
{
    const int kLow = std::numeric_limits<int>::min() + 1, kHigh = std::numeric_limits<int>::max() - 1;
    Mesh mesh;
    std::vector<std::unique_ptr<AlignedBlob>> blobs;
    std::vector<dtTileHandle> handles;
    for (const auto& [x, y] : {std::pair{kLow, kLow}, {kHigh, kHigh}, {kHigh - 1, kHigh}})
    {
        blobs.push_back(std::make_unique<AlignedBlob>(CellTile(x, y, kParams.tileSize, 0).Build()));
        handles.push_back(0);
        ASSERT_EQ(mesh->addTile(blobs.back()->data(), blobs.back()->size(), 0, 1, &handles.back()), kNavSuccess) << x;
    }
    const dtMeshTile* tiles[4];
    EXPECT_EQ(mesh->neighbourTilesAt(kHigh, kHigh, 4, tiles, 4), 1) << "the -X neighbour";
    EXPECT_EQ(mesh->neighbourTilesAt(kHigh + 1, kHigh, 4, tiles, 4), 0) << "a cell on the limit has no neighbours";
    EXPECT_EQ(mesh->neighbourTilesAt(kLow - 1, kLow, 0, tiles, 4), 0);
    for (dtTileHandle h : handles)
        EXPECT_EQ(mesh->removeTile(h, nullptr, nullptr), kNavSuccess);
    EXPECT_EQ(mesh->getTileCount(), 0);
}

TEST(NavMeshTileFormat, DuplicateCellPerSurface)
{
    Mesh mesh;
    AlignedBlob a(kGoldenLittle), b(kGoldenLittle), c(kGoldenLittle);
    dtTileHandle ta = 0, tc = 0;
    ASSERT_EQ(mesh->addTile(a.data(), a.size(), 0, 1, &ta), kNavSuccess);
    EXPECT_EQ(mesh->addTile(b.data(), b.size(), 0, 1, nullptr), kNavFailure) << "same (surface, x, y)";
    ASSERT_EQ(mesh->addTile(c.data(), c.size(), 0, 2, &tc), kNavSuccess) << "same cell, other surface";
    EXPECT_EQ(mesh->getTileCount(), 2);
    const dtMeshTile* tiles[4];
    EXPECT_EQ(mesh->tilesAt(0, 0, tiles, 4), 2);
    // Co-located tiles of different surfaces never link, even with matching border edges.
    EXPECT_EQ(mesh->firstLinkOf(ta | 0), nullptr);
    EXPECT_EQ(mesh->firstLinkOf(tc | 0), nullptr);
}

// Every count and index of a blob is checked before the mesh reads it in place.
TEST(NavMeshTileFormat, CorruptCountsAndIndicesAreRefused)
{
    TestTile two = QuadTile(0, 0, 0, 0, 1, 1, 0, 0);
    two.verts.insert(two.verts.end(), {2, 0, 0, 2, 0, 1});
    two.polys[0].neis[2] = 2; // +X edge links to polygon 1
    TestPoly second;
    second.verts = {3, 2, 5, 4};
    second.neis = {1, 0, 0, 0};
    two.polys.push_back(second);
    const std::vector<unsigned char> good = two.Build();
    {
        Mesh mesh;
        AlignedBlob blob(good);
        ASSERT_EQ(mesh->addTile(blob.data(), blob.size(), 0, 1, nullptr), kNavSuccess);
    }
    const size_t polys = 72 + 12 * 6, detail = polys + 32 * 2, tris = detail + 12 * 2, bv = tris + 8 * 4;
    struct Case
    {
        const char* name;
        size_t offset;
        std::vector<unsigned char> bytes;
    };
    auto i32 = [](int32_t v) {
        std::vector<unsigned char> b(4);
        std::memcpy(b.data(), &v, 4);
        return b;
    };
    auto u16 = [](uint16_t v) { return std::vector<unsigned char>{uint8_t(v & 0xFF), uint8_t(v >> 8)}; };
    const Case cases[] = {
        {"negative polygon count", 20, i32(-1)},
        {"section sizes wrapping 32 bits", 24, i32(0x15555556)},
        {"polygon with 2 vertices", polys + 28, {2}},
        {"polygon with 7 vertices", polys + 28, {7}},
        {"vertex index at vertCount", polys + 2, u16(6)},
        {"neighbour past polyCount", polys + 12 + 4, u16(3)},
        {"border side above 7", polys + 12, u16(0x8008)},
        {"area above 31", polys + 29, {32}},
        {"detail sub-mesh past the detail vertices", detail + 8, u16(1)},
        {"detail triangle base past the triangles", detail + 4, i32(3)},
        {"detail triangle index past the vertices", tris + 2, u16(4)},
        {"BV leaf past polyCount", bv + 16 + 12, i32(2)},
        {"BV escape past the node array", bv + 12, i32(-4)},
    };
    for (const Case& c : cases)
    {
        std::vector<unsigned char> bytes = good;
        std::memcpy(bytes.data() + c.offset, c.bytes.data(), c.bytes.size());
        AlignedBlob blob(bytes);
        Mesh mesh;
        EXPECT_EQ(mesh->addTile(blob.data(), blob.size(), 0, 1, nullptr), kNavFailure | kNavInvalidParam) << c.name;
        EXPECT_EQ(mesh->getTileCount(), 0) << c.name;
    }
}

TEST(NavMeshTileFormat, HandleLayoutAndSalts)
{
    Mesh mesh;
    AlignedBlob blob(kGoldenLittle);
    dtTileHandle first = 0;
    ASSERT_EQ(mesh->addTile(blob.data(), blob.size(), 0, 1, &first), kNavSuccess);
    EXPECT_EQ(first, (1ull << 48) | (0ull << 20)) << "salt 1, tile index 0";
    EXPECT_EQ(dtHandleKind(first), 0u);
    EXPECT_TRUE(mesh->isValidHandle(first | 0));
    EXPECT_FALSE(mesh->isValidHandle(first | 1)) << "polygon index past polyCount";
    const dtPolyHandle stale = first | 0;

    unsigned char* back = nullptr;
    int size = 0;
    ASSERT_EQ(mesh->removeTile(first, &back, &size), kNavSuccess);
    EXPECT_EQ(back, blob.data());
    EXPECT_EQ(size, blob.size());
    EXPECT_EQ(mesh->removeTile(first, &back, &size), kNavFailure | kNavInvalidParam);

    dtTileHandle again = 0;
    ASSERT_EQ(mesh->addTile(blob.data(), blob.size(), 0, 1, &again), kNavSuccess);
    EXPECT_EQ(dtHandleTileIndex(again), 0u) << "the slot is reused";
    EXPECT_EQ(dtHandleSalt(again), 2u);
    EXPECT_FALSE(mesh->isValidHandle(stale));
    const dtMeshTile* tile = nullptr;
    const dtNavPoly* poly = nullptr;
    EXPECT_EQ(mesh->resolveHandle(stale, &tile, &poly), kNavFailure | kNavInvalidParam);
    EXPECT_EQ(mesh->resolveHandle(0, &tile, &poly), kNavFailure);

    // The salt wraps after 65535 reuses and skips 0.
    for (int i = 0; i < 65534; ++i)
    {
        ASSERT_EQ(mesh->removeTile(again, nullptr, nullptr), kNavSuccess);
        ASSERT_EQ(mesh->addTile(blob.data(), blob.size(), 0, 1, &again), kNavSuccess);
    }
    EXPECT_EQ(dtHandleSalt(again), 1u);
    EXPECT_NE(again, 0u);
    EXPECT_TRUE(mesh->isValidHandle(again | 0));
}

TEST(NavMeshTileFormat, AccessorsAnswerInvalidForOffMeshHandlesAtCapacity)
{
    Mesh mesh;
    AlignedBlob blob(kGoldenLittle);
    ASSERT_EQ(mesh->addTile(blob.data(), blob.size(), 0, 1, nullptr), kNavSuccess);
    dtOffMeshLinkParams params = {{0.5f, 0, 0.5f}, {0.6f, 0, 0.6f}, 0.1f, -1, 1, 1, 0, 0, 9};
    ASSERT_NE(mesh->addOffMeshLink(params), 0u);
    const int capacity = mesh->getOffMeshCapacity();
    const dtPolyHandle atCapacity = dtPolyHandle(capacity) | (1ull << 16) | (1ull << 48);
    float a[3], b[3];
    uint32_t id = 0, flags = 5;
    uint8_t area = 5;
    EXPECT_FALSE(mesh->isValidHandle(atCapacity));
    EXPECT_EQ(mesh->polyFlags(atCapacity), 0u);
    EXPECT_EQ(mesh->polyArea(atCapacity), 0u);
    mesh->polyFlagsAndArea(atCapacity, &flags, &area);
    EXPECT_EQ(flags, 0u);
    EXPECT_EQ(area, 0u);
    EXPECT_EQ(mesh->firstLinkOf(atCapacity), nullptr);
    EXPECT_EQ(mesh->polyGeometry(atCapacity, a, nullptr, 0), 0);
    EXPECT_EQ(mesh->offMeshLinkFromHandle(atCapacity), nullptr);
    EXPECT_EQ(mesh->offMeshLinkUserId(atCapacity, &id), kNavFailure | kNavInvalidParam);
    EXPECT_EQ(mesh->offMeshLinkEndPoints(0, atCapacity, a, b), kNavFailure | kNavInvalidParam);
    EXPECT_EQ(mesh->removeOffMeshLink(atCapacity), kNavFailure | kNavInvalidParam);
    EXPECT_EQ(mesh->setOffMeshLinkFlags(atCapacity, 1), kNavFailure | kNavInvalidParam);
    EXPECT_EQ(mesh->setOffMeshLinkCostOverride(atCapacity, 1), kNavFailure | kNavInvalidParam);
}

TEST(NavMeshTileFormat, BoxQueriesFindEveryPolygonThroughTheTree)
{
    // Three polygons in a row; the last leaf of the tree must be found as well.
    TestTile t;
    t.verts = {0, 0, 0, 0, 0, 1, 1, 0, 1, 1, 0, 0, 2, 0, 1, 2, 0, 0, 3, 0, 1, 3, 0, 0};
    t.polys.resize(3);
    t.polys[0].verts = {0, 1, 2, 3};
    t.polys[1].verts = {3, 2, 4, 5};
    t.polys[2].verts = {5, 4, 6, 7};
    for (TestPoly& p : t.polys)
        p.neis = {0, 0, 0, 0};
    for (bool tree : {true, false})
    {
        t.bvTree = tree;
        Mesh mesh;
        mesh->init({4.0f, 2, 0.1f, 0.2f, 0.25f});
        AlignedBlob blob(t.Build());
        dtTileHandle base = 0;
        ASSERT_EQ(mesh->addTile(blob.data(), blob.size(), 0, 1, &base), kNavSuccess);
        for (int p = 0; p < 3; ++p)
        {
            const float c[3] = {p + 0.5f, 0, 0.5f}, e[3] = {0.2f, 0.5f, 0.2f};
            EXPECT_EQ(mesh->findNearestPoly(c, e, nullptr), base | dtPolyHandle(p)) << "tree " << tree << " poly " << p;
        }
        const float far[3] = {50, 0, 50}, e[3] = {1, 1, 1};
        EXPECT_EQ(mesh->findNearestPoly(far, e, nullptr), 0u) << "a box outside all tiles finds nothing";
    }
}

TEST(NavMeshTileFormat, ParamsCompatibility)
{
    const NavMeshParams a = {16, 2, 0.5f, 0.4f, 0.25f};
    NavMeshParams b = a;
    b.cellSize = 0.1f;
    EXPECT_TRUE(AreNavMeshParamsCompatible(a, b)) << "cell size is not compared";
    b.walkableRadius += 0.5e-5f;
    EXPECT_TRUE(AreNavMeshParamsCompatible(a, b));
    b.walkableRadius += 1e-4f;
    EXPECT_FALSE(AreNavMeshParamsCompatible(a, b));
    b = a;
    b.tileSize = std::nanf("");
    EXPECT_FALSE(AreNavMeshParamsCompatible(a, b));
}
} // namespace
