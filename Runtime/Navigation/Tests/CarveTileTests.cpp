// One tile carved from its baked blob: the result codes, the hole the mesh then has, the carved
// blob's border codes, walls and fan triangles, and results that do not depend on the order of
// the obstacles.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "Runtime/Navigation/DetailMeshClipping.h"
#include "Runtime/Navigation/NavGeometry.h"
#include "Runtime/Navigation/NavMesh.h"
#include "Runtime/Navigation/NavMeshAlloc.h"
#include "Runtime/Navigation/NavMeshCarving.h"
#include "Runtime/Navigation/Tests/NavBakedField.h"
#include "Runtime/Navigation/Tests/NavTestTiles.h"

namespace
{
const NavMeshParams kParams = {16.0f, 2.0f, 0.5f, 0.4f, 0.25f};

CarveRecord BoxRecord(const Vector3f& center, const Vector3f& extents)
{
    CarveRecord r = {};
    r.shape = 1;
    for (int i = 0; i < 3; ++i)
    {
        r.center[i] = center[i];
        r.extents[i] = extents[i];
    }
    r.axisX[0] = r.axisY[1] = r.axisZ[2] = 1.0f;
    r.bounds = MinMaxAABB(center - extents, center + extents);
    return r;
}

// A flat 16 m square of sea at height 0: one tile. Wide: the sea runs on over a second tile to
// the east, so the first one's polygons reach its east side.
struct FlatTile
{
    explicit FlatTile(bool wide = false)
    {
        input.params = kParams;
        AddRect(input.walkableVerts, input.walkableTris, 0.25f, 0.25f, wide ? 31.75f : 15.75f, 15.75f, 0.0f);
        EXPECT_TRUE(BakeNavMesh(input, bake)) << bake.error;
        EXPECT_EQ(bake.tiles.size(), wide ? 2u : 1u);
        for (size_t i = 0; i < bake.tiles.size(); ++i)
            if (bake.tiles[i].x == 0 && bake.tiles[i].y == 0)
                first = i;
    }
    const std::vector<unsigned char>& Blob() const { return bake.tiles[first].data; }
    int32_t Carve(const std::vector<CarveRecord>& records, std::vector<uint8_t>& out) const
    {
        uint8_t* blob = nullptr;
        int32_t size = 0;
        const int32_t code =
            CarveTile(&blob, &size, Blob().data(), int32_t(Blob().size()), int32_t(records.size()), records.data(),
                      kParams.walkableHeight, kParams.walkableRadius, kParams.tileSize);
        out.assign(blob, blob + size);
        if (blob != nullptr)
            dtDeallocate(blob);
        return code;
    }
    NavMeshBakeInput input;
    NavMeshBakeResult bake;
    size_t first = 0;
};

// Whether the blob's vertex is one of the baked blob's.
bool BakedVertex(const NavTileView& baked, const float* v)
{
    for (int i = 0; i < baked.header->vertCount; ++i)
        if (std::memcmp(&baked.verts[3 * i], v, 12) == 0)
            return true;
    return false;
}

// Whether any polygon of the blob covers (x, z).
bool Covered(const std::vector<uint8_t>& blob, float x, float z)
{
    NavTileView tile;
    if (!ReadTileView(blob.data(), int32_t(blob.size()), tile))
        return false;
    const float p[3] = {x, 0, z};
    for (int k = 0; k < tile.header->polyCount; ++k)
    {
        float verts[3 * 6];
        for (int j = 0; j < tile.polys[k].vertCount; ++j)
            std::memcpy(&verts[3 * j], &tile.verts[3 * tile.polys[k].verts[j]], 12);
        if (pointInConvexPoly2D(p, verts, tile.polys[k].vertCount))
            return true;
    }
    return false;
}
} // namespace

TEST(CarveTile, ResultCodesAndTheHoleCut)
{
    FlatTile field;
    std::vector<uint8_t> carved;
    EXPECT_EQ(field.Carve({}, carved), kCarveResultUnchanged) << "no obstacle";
    // A box floating 3 m over the sea, more than an agent height: nothing to cut.
    EXPECT_EQ(field.Carve({BoxRecord(Vector3f(8, 3.5f, 8), Vector3f(1, 0.5f, 1))}, carved), kCarveResultUnchanged);
    // Lowered to within an agent height of the surface, it cuts.
    ASSERT_EQ(field.Carve({BoxRecord(Vector3f(8, 1.5f, 8), Vector3f(1, 0.5f, 1))}, carved), kCarveResultCarved);
    ASSERT_TRUE(dtTileBlobValid(carved.data(), int(carved.size())));
    struct Probe
    {
        float x, z;
        bool covered;
    };
    // The box (7..9) widened by the agent radius (6.5..9.5) is a hole; the rest of the sea stays.
    for (const Probe& p : {Probe{8, 8, false}, Probe{6.6f, 8, false}, Probe{8, 9.4f, false}, Probe{6.3f, 8, true},
                           Probe{2, 2, true}, Probe{14, 14, true}, Probe{8, 9.7f, true}})
        EXPECT_EQ(Covered(carved, p.x, p.z), p.covered) << p.x << ", " << p.z;

    // A box over the whole tile carves every polygon away: no blob.
    EXPECT_EQ(field.Carve({BoxRecord(Vector3f(8, 0.5f, 8), Vector3f(20, 0.5f, 20))}, carved), kCarveResultCarved);
    EXPECT_TRUE(carved.empty());

    // A blob that is not a tile, and one cut short.
    std::vector<uint8_t> damaged(field.Blob().begin(), field.Blob().end());
    damaged[0] ^= 0xFF;
    uint8_t* blob = nullptr;
    int32_t size = 0;
    const CarveRecord box = BoxRecord(Vector3f(8, 0.5f, 8), Vector3f(1, 0.5f, 1));
    EXPECT_EQ(CarveTile(&blob, &size, damaged.data(), int32_t(damaged.size()), 1, &box, 2, 0.5f, 16),
              kCarveResultError);
    EXPECT_EQ(CarveTile(&blob, &size, field.Blob().data(), int32_t(field.Blob().size()) - 4, 1, &box, 2, 0.5f, 16),
              kCarveResultError);
    EXPECT_EQ(blob, nullptr);
    // A record that is not finite (a NaN transform) is skipped.
    CarveRecord nan = box;
    nan.center[0] = std::nanf("");
    EXPECT_EQ(field.Carve({nan}, carved), kCarveResultUnchanged);
}

TEST(CarveTile, BorderEdgesLinkOutAndCutEdgesStayWalls)
{
    FlatTile field(true);
    std::vector<uint8_t> carved;
    // A box reaching over the tile's east side (x = 16).
    ASSERT_EQ(field.Carve({BoxRecord(Vector3f(15, 0.5f, 8), Vector3f(2, 0.5f, 1))}, carved), kCarveResultCarved);
    NavTileView tile;
    ASSERT_TRUE(ReadTileView(carved.data(), int32_t(carved.size()), tile));
    int borders = 0, walls = 0;
    for (int k = 0; k < tile.header->polyCount; ++k)
    {
        const dtNavPoly& p = tile.polys[k];
        for (int j = 0; j < p.vertCount; ++j)
        {
            const float* a = &tile.verts[3 * p.verts[j]];
            const float* b = &tile.verts[3 * p.verts[(j + 1) % p.vertCount]];
            const bool onEast =
                std::fabs(a[0] - tile.header->bmax[0]) < 0.01f && std::fabs(b[0] - tile.header->bmax[0]) < 0.01f;
            // Edges around the hole (the box widened by 0.5: x from 12.5, z 6.5..9.5).
            const bool aroundHole =
                std::fabs(a[2] - 8) < 1.6f && std::fabs(b[2] - 8) < 1.6f && a[0] > 12.4f && b[0] > 12.4f && !onEast;
            if (onEast && b[2] < a[2])
            {
                EXPECT_EQ(p.neis[j], 0x8000) << "east border edge of polygon " << k;
                ++borders;
            }
            if (aroundHole && (p.neis[j] & 0x8000) == 0 && p.neis[j] == 0)
                ++walls;
            if (p.neis[j] != 0 && (p.neis[j] & 0x8000) == 0)
            {
                EXPECT_LE(p.neis[j], tile.header->polyCount);
            }
        }
    }
    EXPECT_GT(borders, 0);
    EXPECT_GT(walls, 0) << "the cut edges are walls";
    // The carved tile still stitches to its baked neighbour across the east side.
    BakedField two(field.input);
    ASSERT_EQ(two.loaded, 2);
    two.mesh->removeTile(two.mesh->tileHandleAt(1, 0, 0), nullptr, nullptr);
    auto* owned = static_cast<uint8_t*>(dtAllocate(carved.size()));
    std::memcpy(owned, carved.data(), carved.size());
    ASSERT_FALSE(dtStatusFailed(two.mesh->addTile(owned, int(carved.size()), kTileOwnsData, 1, nullptr)));
    EXPECT_NE(two.Nearest(4, 0, 2), 0u);
}

TEST(CarveTile, FanPiecesCarryTheirOutlineWordsAndDetailTrianglesStayInside)
{
    FlatTile field;
    std::vector<uint8_t> carved;
    ASSERT_EQ(field.Carve({BoxRecord(Vector3f(5, 0.5f, 11), Vector3f(1.2f, 0.5f, 0.7f))}, carved), kCarveResultCarved);
    NavTileView tile, baked;
    ASSERT_TRUE(ReadTileView(carved.data(), int32_t(carved.size()), tile));
    ASSERT_TRUE(ReadTileView(field.Blob().data(), int32_t(field.Blob().size()), baked));
    int fans = 0;
    for (int k = 0; k < tile.header->polyCount; ++k)
    {
        const dtNavPoly& p = tile.polys[k];
        const dtDetailSubMesh& sub = tile.detailMeshes[k];
        bool carvedPiece = false;
        for (int j = 0; j < p.vertCount; ++j)
            carvedPiece = carvedPiece || !BakedVertex(baked, &tile.verts[3 * p.verts[j]]);
        if (carvedPiece && sub.vertCount == 0 && sub.triCount == p.vertCount - 2)
        {
            ++fans;
            for (int m = 0; m < sub.triCount; ++m)
            {
                const dtDetailTri& t = tile.detailTris[sub.triBase + uint32_t(m)];
                EXPECT_EQ(t.v[0], 0);
                EXPECT_EQ(t.v[1], m + 1);
                EXPECT_EQ(t.v[2], m + 2);
                const int word = 4 | (m == 0 ? 1 : 0) | (m == sub.triCount - 1 ? 16 : 0);
                EXPECT_EQ(t.outlineFlags, word);
            }
            if (p.vertCount == 4)
            {
                EXPECT_EQ(tile.detailTris[sub.triBase].outlineFlags, 5);
                EXPECT_EQ(tile.detailTris[sub.triBase + 1].outlineFlags, 20);
            }
        }
        // Detail vertices of a clipped piece lie within its outline.
        float verts[3 * 6];
        for (int j = 0; j < p.vertCount; ++j)
            std::memcpy(&verts[3 * j], &tile.verts[3 * p.verts[j]], 12);
        for (int v = 0; v < sub.vertCount; ++v)
        {
            const float* d = &tile.detailVerts[3 * (sub.vertBase + uint32_t(v))];
            float edgeDistances[6], edgeT[6];
            const bool inside = distPtPolyEdgesSqr(d, verts, p.vertCount, edgeDistances, edgeT);
            float nearest = edgeDistances[0];
            for (int j = 1; j < p.vertCount; ++j)
                nearest = std::min(nearest, edgeDistances[j]);
            EXPECT_TRUE(inside || nearest < 1e-4f) << "polygon " << k << " detail vertex " << v;
        }
    }
    EXPECT_GT(fans + tile.header->detailVertCount, 0);

    // One quad over the whole cell with no detail vertices; a box over its east side leaves a
    // rectangle of the same four-vertex kind, which gets the fan: (0, 1, 2) word 5, (0, 2, 3) word 20.
    const std::vector<unsigned char> quad = CellTile(0, 0, 16.0f, 0.0f).Build();
    AlignedBlob aligned(quad);
    const CarveRecord east = BoxRecord(Vector3f(16, 0.5f, 8), Vector3f(4, 0.5f, 20));
    uint8_t* blob = nullptr;
    int32_t size = 0;
    ASSERT_EQ(CarveTile(&blob, &size, aligned.data(), int32_t(quad.size()), 1, &east, 2.0f, 0.5f, 16.0f),
              kCarveResultCarved);
    NavTileView rectangle;
    ASSERT_TRUE(ReadTileView(blob, size, rectangle));
    ASSERT_EQ(rectangle.header->polyCount, 1);
    ASSERT_EQ(rectangle.polys[0].vertCount, 4);
    ASSERT_EQ(rectangle.detailMeshes[0].triCount, 2);
    EXPECT_EQ(rectangle.detailMeshes[0].vertCount, 0);
    EXPECT_EQ(rectangle.detailTris[0].outlineFlags, 5);
    EXPECT_EQ(rectangle.detailTris[1].outlineFlags, 20);
    EXPECT_EQ(rectangle.detailTris[1].v[2], 3);
    dtDeallocate(blob);
}

TEST(CarveTile, ObstaclesInEitherOrderCarveTheSameBytes)
{
    FlatTile field;
    std::vector<CarveRecord> records = {BoxRecord(Vector3f(4, 0.5f, 4), Vector3f(1, 0.5f, 1)),
                                        BoxRecord(Vector3f(11, 0.5f, 9), Vector3f(0.5f, 0.5f, 2))};
    std::vector<uint8_t> first, second;
    std::vector<CarveRecord> sorted = records;
    std::sort(sorted.begin(), sorted.end(), CompareCarveRecords);
    ASSERT_EQ(field.Carve(sorted, first), kCarveResultCarved);
    std::swap(records[0], records[1]);
    std::sort(records.begin(), records.end(), CompareCarveRecords);
    ASSERT_EQ(field.Carve(records, second), kCarveResultCarved);
    EXPECT_EQ(first, second);
    EXPECT_FALSE(Covered(first, 4, 4));
    EXPECT_FALSE(Covered(first, 11, 9));
    EXPECT_TRUE(Covered(first, 8, 13));

    // The order: by x, then z, then y, larger extents first on a tie.
    const CarveRecord a = BoxRecord(Vector3f(1, 0, 5), Vector3f(1, 1, 1));
    const CarveRecord b = BoxRecord(Vector3f(1, 0, 5), Vector3f(2, 1, 1));
    EXPECT_TRUE(CompareCarveRecords(b, a));
    EXPECT_FALSE(CompareCarveRecords(a, b));
    EXPECT_TRUE(CompareCarveRecords(BoxRecord(Vector3f(0, 9, 9), Vector3f(1, 1, 1)), a));
}
