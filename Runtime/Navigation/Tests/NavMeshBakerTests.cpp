#include <cmath>

#include <gtest/gtest.h>

#include "Runtime/Navigation/NavGeometry.h"
#include "Runtime/Navigation/Tests/NavBakedField.h"

namespace
{
NavMeshBakeInput PlaneInput(float size, float tileSize)
{
    NavMeshBakeInput in;
    in.params = {tileSize, 2.0f, 0.5f, 0.4f, 0.25f};
    AddRect(in.walkableVerts, in.walkableTris, 0, 0, size, size, 0);
    return in;
}

// Every polygon vertex of every loaded tile.
template<typename F>
void ForEachPolygon(const dtNavMesh* mesh, F f)
{
    for (int i = 0; i < mesh->getTileCapacity(); ++i)
    {
        const dtMeshTile* t = mesh->getTileAt(i);
        if (!t || !t->header)
            continue;
        for (int p = 0; p < t->header->polyCount; ++p)
        {
            float verts[6 * 3];
            for (int k = 0; k < t->polys[p].vertCount; ++k)
                dtVcopy(&verts[k * 3], &t->verts[t->polys[p].verts[k] * 3]);
            f(t, t->polys[p], verts);
        }
    }
}

float PolyArea2D(const float* v, int n)
{
    float a = 0;
    for (int i = 0, j = n - 1; i < n; j = i++)
        a += v[j * 3] * v[i * 3 + 2] - v[i * 3] * v[j * 3 + 2];
    return std::fabs(a) * 0.5f;
}

TEST(NavMeshBaker, PlaneBakesOneTileCoveringTheWalkableArea)
{
    BakedField f(PlaneInput(8, 8));
    ASSERT_TRUE(f.baked) << f.bake.error;
    ASSERT_EQ(f.bake.tiles.size(), 1u);
    EXPECT_EQ(f.loaded, 1);
    const dtTileHeader* h = reinterpret_cast<const dtTileHeader*>(f.bake.tiles[0].data.data());
    EXPECT_EQ(h->magic, kNavMeshMagic);
    EXPECT_EQ(h->version, 16);
    EXPECT_FLOAT_EQ(h->bvQuantFactor, 4.0f);
    EXPECT_GT(h->bvNodeCount, 0);
    float area = 0;
    ForEachPolygon(f.mesh, [&](const dtMeshTile*, const dtNavPoly& p, const float* v) {
        EXPECT_GE(p.vertCount, 3);
        EXPECT_LE(p.vertCount, 6);
        EXPECT_EQ(p.flags, 1u);
        area += PolyArea2D(v, p.vertCount);
    });
    // The plane eroded by the agent radius and the one-cell ledge at its rim: (8 - 2 · 0.75)².
    EXPECT_NEAR(area, 42.25f, 2.0f);
    EXPECT_NE(f.Nearest(4, 0, 4), 0u);
    EXPECT_EQ(f.Nearest(0.1f, 0, 4), f.Nearest(0.8f, 0, 4)) << "the rim is snapped to the eroded edge";
}

TEST(NavMeshBaker, SameInputGivesSameBytes)
{
    NavMeshBakeInput in = PlaneInput(20, 8);
    const float lo[3] = {5, -1, 5}, hi[3] = {7, 3, 12};
    AddBox(in.blockingVerts, in.blockingTris, lo, hi);
    NavMeshBakeResult a, b;
    ASSERT_TRUE(BakeNavMesh(in, a));
    ASSERT_TRUE(BakeNavMesh(in, b));
    ASSERT_EQ(a.tiles.size(), b.tiles.size());
    EXPECT_EQ(a.tiles.size(), 9u);
    for (size_t i = 0; i < a.tiles.size(); ++i)
    {
        EXPECT_EQ(a.tiles[i].x, b.tiles[i].x);
        EXPECT_EQ(a.tiles[i].data, b.tiles[i].data) << "tile " << i;
    }
}

TEST(NavMeshBaker, NoPolygonInsideAWidenedBlockingBox)
{
    NavMeshBakeInput in = PlaneInput(16, 8);
    const float lo[3] = {6, -1, 3}, hi[3] = {10, 3, 13};
    AddBox(in.blockingVerts, in.blockingTris, lo, hi);
    BakedField f(in);
    ASSERT_TRUE(f.baked) << f.bake.error;
    // Less a cell of voxel rounding, the box widened by the agent radius holds no polygon area.
    const float r = in.params.walkableRadius - in.params.cellSize;
    int polys = 0;
    ForEachPolygon(f.mesh, [&](const dtMeshTile*, const dtNavPoly& p, const float* v) {
        ++polys;
        float c[3] = {0, 0, 0};
        for (int k = 0; k < p.vertCount; ++k)
            for (int a = 0; a < 3; ++a)
                c[a] += v[k * 3 + a] / p.vertCount;
        const bool inside = c[0] > lo[0] - r && c[0] < hi[0] + r && c[2] > lo[2] - r && c[2] < hi[2] + r;
        EXPECT_FALSE(inside) << "polygon centre " << c[0] << ", " << c[2];
    });
    EXPECT_GT(polys, 4);
    const float c[3] = {8, 0, 8}, e[3] = {3, 2, 3};
    dtPolyHandle h = 0;
    float p[3];
    f.query->findNearestPoly(c, e, &f.filter, &h, p);
    ASSERT_NE(h, 0u);
    EXPECT_TRUE(p[0] <= lo[0] - r || p[0] >= hi[0] + r) << "the nearest point is beside the box: " << p[0];
}

TEST(NavMeshBaker, SlopeOverTheLimitIsNotWalkable)
{
    struct Case
    {
        const char* name;
        float rise; // over 8 units
        bool walkable;
    };
    const Case cases[] = {{"20 degrees", 8 * std::tan(20 * 3.14159265f / 180), true},
                          {"60 degrees", 8 * std::tan(60 * 3.14159265f / 180), false}};
    for (const Case& c : cases)
    {
        NavMeshBakeInput in;
        in.params = {8, 2.0f, 0.5f, 0.4f, 0.25f};
        in.maxSlopeDegrees = 45;
        in.walkableVerts = {0, 0, 0, 0, 0, 8, 8, c.rise, 8, 8, c.rise, 0};
        in.walkableTris = {0, 1, 2, 0, 2, 3};
        NavMeshBakeResult r;
        ASSERT_TRUE(BakeNavMesh(in, r)) << r.error;
        EXPECT_EQ(!r.tiles.empty(), c.walkable) << c.name;
    }
}

TEST(NavMeshBaker, AreasBecomeFlagsAndBadInputIsRefused)
{
    NavMeshBakeInput in = PlaneInput(8, 8);
    in.walkableAreas = {5, 5};
    BakedField f(in);
    ASSERT_TRUE(f.baked);
    ForEachPolygon(f.mesh, [&](const dtMeshTile*, const dtNavPoly& p, const float*) {
        EXPECT_EQ(p.area, 5);
        EXPECT_EQ(p.flags, 1u << 5);
    });
    struct Case
    {
        const char* name;
        void (*edit)(NavMeshBakeInput&);
    };
    const Case cases[] = {
        {"triangle index out of range", [](NavMeshBakeInput& i) { i.walkableTris[1] = 99; }},
        {"one area for two triangles", [](NavMeshBakeInput& i) { i.walkableAreas = {1}; }},
        {"area 32",
         [](NavMeshBakeInput& i) {
             i.walkableAreas = {32, 0};
         }},
        {"zero cell size", [](NavMeshBakeInput& i) { i.params.cellSize = 0; }},
        {"tile size not whole cells", [](NavMeshBakeInput& i) { i.params.tileSize = 8.1f; }},
    };
    for (const Case& c : cases)
    {
        NavMeshBakeInput bad = PlaneInput(8, 8);
        c.edit(bad);
        NavMeshBakeResult r;
        EXPECT_FALSE(BakeNavMesh(bad, r)) << c.name;
        EXPECT_FALSE(r.error.empty()) << c.name;
    }
}

TEST(NavMeshBaker, SixteenBySixteenTilesAllLoadAndStitch)
{
    BakedField f(PlaneInput(128, 8), 1, 4096);
    ASSERT_TRUE(f.baked) << f.bake.error;
    ASSERT_EQ(f.bake.tiles.size(), 256u);
    EXPECT_EQ(f.loaded, 256);
    // Every tile border between two neighbours carries links both ways.
    int borderLinks = 0;
    for (int i = 0; i < f.mesh->getTileCapacity(); ++i)
    {
        const dtMeshTile* t = f.mesh->getTileAt(i);
        if (!t || !t->header)
            continue;
        const dtTileHandle base = f.mesh->getTileHandle(t);
        bool sides[8] = {};
        for (int p = 0; p < t->header->polyCount; ++p)
            for (const dtPolyLink* l = f.mesh->firstLinkOf(base | dtPolyHandle(p)); l; l = f.mesh->getLink(l->next))
                if (l->side != kNavLinkInsideTile)
                {
                    sides[l->side] = true;
                    ++borderLinks;
                }
        EXPECT_EQ(sides[0], t->header->x < 15) << t->header->x << "," << t->header->y;
        EXPECT_EQ(sides[4], t->header->x > 0) << t->header->x << "," << t->header->y;
        EXPECT_EQ(sides[2], t->header->y < 15) << t->header->x << "," << t->header->y;
        EXPECT_EQ(sides[6], t->header->y > 0) << t->header->x << "," << t->header->y;
    }
    EXPECT_GE(borderLinks, 4 * 240);
    // A path across the whole field reaches its goal.
    const float s[3] = {2, 0, 2}, e[3] = {126, 0, 126};
    const dtPolyHandle a = f.Nearest(s[0], s[1], s[2]), b = f.Nearest(e[0], e[1], e[2]);
    ASSERT_EQ(f.query->beginPathSearch(a, b, s, e, &f.filter), kNavInProgress);
    EXPECT_EQ(f.query->continuePathSearch(65535, nullptr), kNavSuccess);
    int n = 0;
    EXPECT_EQ(f.query->endPathSearch(&n), kNavSuccess);
    EXPECT_GT(n, 16);
}
} // namespace
