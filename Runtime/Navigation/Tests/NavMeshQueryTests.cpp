#include <cmath>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Navigation/NavGeometry.h"
#include "Runtime/Navigation/Tests/NavBakedField.h"
#include "Runtime/Navigation/Tests/NavTestTiles.h"

namespace
{
constexpr float kRadius = 0.5f;
constexpr float kCell = 0.25f;

NavMeshBakeInput Input(float tileSize)
{
    NavMeshBakeInput in;
    in.params = {tileSize, 2.0f, kRadius, 0.4f, kCell};
    return in;
}

struct Box
{
    float lo[3], hi[3];
    bool Contains(const float* p, float widen) const
    {
        return p[0] > lo[0] - widen && p[0] < hi[0] + widen && p[2] > lo[2] - widen && p[2] < hi[2] + widen;
    }
};

// 3 × 3 tiles of 8 units with two walls the path has to go around.
const Box kBoxes[2] = {{{6, -1, -1}, {10, 3, 16}}, {{14, -1, 8}, {18, 3, 25}}};

NavMeshBakeInput BoxField()
{
    NavMeshBakeInput in = Input(8);
    AddRect(in.walkableVerts, in.walkableTris, 0, 0, 24, 24, 0);
    for (const Box& b : kBoxes)
        AddBox(in.blockingVerts, in.blockingTris, b.lo, b.hi);
    return in;
}

struct Route
{
    dtNavStatus searchStatus = 0;
    dtNavStatus copyStatus = 0;
    std::vector<dtPolyHandle> path;
    std::vector<float> corners;
    std::vector<uint8_t> flags;
};

Route FindRoute(BakedField& f, const float* s, const float* e, int sliceIterations = 65535)
{
    Route r;
    const dtPolyHandle a = f.Nearest(s[0], s[1], s[2]), b = f.Nearest(e[0], e[1], e[2]);
    EXPECT_NE(a, 0u);
    EXPECT_NE(b, 0u);
    f.query->beginPathSearch(a, b, s, e, &f.filter);
    do
        r.searchStatus = f.query->continuePathSearch(sliceIterations, nullptr);
    while (dtStatusInProgress(r.searchStatus));
    int n = 0;
    f.query->endPathSearch(&n);
    r.path.resize(256);
    r.copyStatus = f.query->copyFoundPath(r.path.data(), &n, 256);
    r.path.resize(size_t(n));
    if (n == 0)
        return r;
    r.corners.resize(64 * 3);
    r.flags.resize(64);
    int count = 0;
    EXPECT_TRUE(dtStatusSucceeded(
        f.query->findCorners(s, e, r.path.data(), n, r.corners.data(), r.flags.data(), nullptr, &count, 64)));
    r.corners.resize(size_t(count) * 3);
    r.flags.resize(size_t(count));
    return r;
}

TEST(NavMeshQuery, PathsGoAroundBlockingBoxes)
{
    BakedField f(BoxField());
    ASSERT_TRUE(f.baked) << f.bake.error;
    ASSERT_EQ(f.loaded, 9);
    const float s[3] = {2, 0, 2}, e[3] = {22, 0, 22};
    const Route r = FindRoute(f, s, e);
    EXPECT_EQ(r.copyStatus, kNavSuccess);
    const size_t n = r.corners.size() / 3;
    ASSERT_GE(n, 4u) << "the route bends around both walls";
    EXPECT_EQ(r.flags.front(), kCornerStart);
    EXPECT_EQ(r.flags.back(), kCornerEnd);
    EXPECT_FLOAT_EQ(r.corners[(n - 1) * 3], 22.0f);
    for (size_t k = 0; k < n; ++k)
    {
        const float* c = &r.corners[k * 3];
        float on[3];
        f.Nearest(c[0], c[1], c[2], on);
        EXPECT_LT((on[0] - c[0]) * (on[0] - c[0]) + (on[2] - c[2]) * (on[2] - c[2]), 1e-4f) << "corner " << k;
        for (const Box& b : kBoxes)
            EXPECT_FALSE(b.Contains(c, kRadius - kCell)) << "corner " << k << " at " << c[0] << ", " << c[2];
        if (k + 1 < n) // the straight legs do not cut through a wall either
            for (int t = 1; t < 20; ++t)
            {
                float p[3];
                dtVlerp(p, c, &r.corners[(k + 1) * 3], t / 20.0f);
                for (const Box& b : kBoxes)
                    EXPECT_FALSE(b.Contains(p, 0)) << "leg " << k;
            }
    }
}

TEST(NavMeshQuery, SlicedSearchEqualsOneCall)
{
    BakedField f(BoxField());
    const float s[3] = {2, 0, 2}, e[3] = {22, 0, 22};
    const Route whole = FindRoute(f, s, e);
    const Route sliced = FindRoute(f, s, e, 10);
    EXPECT_EQ(whole.path, sliced.path);
    EXPECT_EQ(whole.corners, sliced.corners);
}

TEST(NavMeshQuery, LShapedFieldBendsAtTheInnerCorner)
{
    NavMeshBakeInput in = Input(8);
    AddRect(in.walkableVerts, in.walkableTris, 0, 0, 4, 12, 0);
    AddRect(in.walkableVerts, in.walkableTris, 4, 0, 12, 4, 0);
    BakedField f(in);
    ASSERT_TRUE(f.baked) << f.bake.error;
    EXPECT_EQ(f.loaded, 3) << "the cell beside the bend holds nothing";
    const float s[3] = {2, 0, 11}, e[3] = {11, 0, 2};
    const Route r = FindRoute(f, s, e);
    // The eroded inner corner is cut by one or two contour vertices; the route bends only there.
    const size_t n = r.corners.size() / 3;
    ASSERT_GE(n, 3u);
    ASSERT_LE(n, 4u);
    for (size_t k = 1; k + 1 < n; ++k)
    {
        const float* bend = &r.corners[k * 3];
        EXPECT_LT(bend[0] + bend[2], 8.0f) << k << ": on the walkable side of the corner";
        EXPECT_GE(std::hypot(bend[0] - 4, bend[2] - 4), kRadius) << k << ": at least a radius from the wall";
        EXPECT_LT(std::hypot(bend[0] - 4, bend[2] - 4), 1.2f) << k;
        EXPECT_EQ(r.flags[k], 0) << k;
    }
}

TEST(NavMeshQuery, UnreachableTargetGivesPartialCorridorTowardClosestPolygon)
{
    NavMeshBakeInput in = Input(8);
    AddRect(in.walkableVerts, in.walkableTris, 0, 0, 8, 8, 0);
    AddRect(in.walkableVerts, in.walkableTris, 12, 0, 20, 8, 0); // an island across a gap
    BakedField f(in);
    const float s[3] = {2, 0, 4}, e[3] = {16, 0, 4};
    const Route r = FindRoute(f, s, e);
    EXPECT_EQ(r.searchStatus, kNavSuccess);
    EXPECT_EQ(r.copyStatus, kNavSuccess | kNavPartialResult);
    ASSERT_FALSE(r.path.empty());
    float p[3];
    ASSERT_EQ(f.query->nearestPointOnPolyEdges(r.path.back(), e, p), kNavSuccess);
    EXPECT_NEAR(p[0], 8 - kRadius - kCell, 0.3f) << "the corridor ends at the rim nearest the goal";
}

TEST(NavMeshQuery, SmallNodePoolAddsOutOfNodesAndStillReturnsACorridor)
{
    NavMeshBakeInput in = Input(4);
    AddRect(in.walkableVerts, in.walkableTris, 0, 0, 64, 64, 0);
    BakedField f(in, 1, 64);
    const float s[3] = {1, 0, 1}, e[3] = {63, 0, 63};
    const Route r = FindRoute(f, s, e);
    EXPECT_TRUE(r.searchStatus & kNavOutOfNodes);
    EXPECT_EQ(r.copyStatus & (kNavSuccess | kNavPartialResult), kNavSuccess | kNavPartialResult);
    ASSERT_GT(r.path.size(), 1u);
    EXPECT_EQ(r.path.front(), f.Nearest(s[0], s[1], s[2]));
}

TEST(NavMeshQuery, SearchEdgeCases)
{
    NavMeshBakeInput in = Input(8);
    AddRect(in.walkableVerts, in.walkableTris, 0, 0, 16, 8, 0);
    BakedField f(in);
    ASSERT_EQ(f.loaded, 2);
    const float s[3] = {2, 0, 4}, e[3] = {14, 0, 4};
    const dtPolyHandle a = f.Nearest(s[0], s[1], s[2]), b = f.Nearest(e[0], e[1], e[2]);

    // start = end: success at once, one polygon.
    EXPECT_EQ(f.query->beginPathSearch(a, a, s, s, &f.filter), kNavSuccess);
    int n = 0;
    EXPECT_EQ(f.query->endPathSearch(&n), kNavSuccess);
    EXPECT_EQ(n, 1);
    dtPolyHandle path[8] = {};
    EXPECT_TRUE(dtStatusSucceeded(f.query->copyFoundPath(path, &n, 8)));
    EXPECT_EQ(n, 1);
    EXPECT_EQ(path[0], a);

    // Invalid handles and a refused start polygon.
    EXPECT_EQ(f.query->beginPathSearch(0, b, s, e, &f.filter), kNavFailure | kNavInvalidParam);
    EXPECT_EQ(f.query->beginPathSearch(a | 0xFFFF, b, s, e, &f.filter), kNavFailure | kNavInvalidParam);
    dtQueryFilter none = f.filter;
    none.includeFlags = 0;
    EXPECT_EQ(f.query->beginPathSearch(a, b, s, e, &none), kNavFailure);

    // A path of exactly maxPath polygons is copied whole and flagged.
    ASSERT_EQ(f.query->beginPathSearch(a, b, s, e, &f.filter), kNavInProgress);
    f.query->continuePathSearch(65535, nullptr);
    ASSERT_EQ(f.query->endPathSearch(&n), kNavSuccess);
    ASSERT_GE(n, 2);
    const int exact = n;
    std::vector<dtPolyHandle> full(static_cast<size_t>(exact), 0);
    EXPECT_EQ(f.query->copyFoundPath(full.data(), &n, exact), kNavSuccess | kNavBufferTooSmall);
    EXPECT_EQ(n, exact);
    EXPECT_EQ(full.front(), a);
    EXPECT_EQ(full.back(), b);

    // A tile removed between slices fails the search at the next slice.
    ASSERT_EQ(f.query->beginPathSearch(a, b, s, e, &f.filter), kNavInProgress);
    ASSERT_EQ(f.mesh->removeTile(f.mesh->tileHandleAt(1, 1, 0), nullptr, nullptr), kNavSuccess);
    EXPECT_EQ(f.query->continuePathSearch(1, nullptr), kNavFailure);
    EXPECT_EQ(f.query->endPathSearch(&n), kNavFailure);
    EXPECT_EQ(n, 0);
}

TEST(NavMeshQuery, CornerEdgeCases)
{
    NavMeshBakeInput in = Input(8);
    AddRect(in.walkableVerts, in.walkableTris, 0, 0, 8, 8, 0);
    BakedField f(in);
    const float s[3] = {2, 0, 4}, e[3] = {5, 0, 5};
    const dtPolyHandle a = f.Nearest(2, 0, 4);
    float pts[4 * 3];
    uint8_t flags[4];
    dtPolyHandle handles[4];
    int n = 0;
    // A one-polygon corridor: the start and the end.
    const dtPolyHandle one[1] = {a};
    EXPECT_EQ(f.query->findCorners(s, e, one, 1, pts, flags, handles, &n, 4), kNavSuccess);
    ASSERT_EQ(n, 2);
    EXPECT_EQ(flags[0], kCornerStart);
    EXPECT_EQ(handles[0], a);
    EXPECT_EQ(flags[1], kCornerEnd);
    EXPECT_EQ(handles[1], 0u);
    EXPECT_FLOAT_EQ(pts[3], 5.0f);
    // Start and end coincide: one end corner.
    EXPECT_EQ(f.query->findCorners(s, s, one, 1, pts, flags, handles, &n, 4), kNavSuccess);
    ASSERT_EQ(n, 1);
    EXPECT_EQ(flags[0], kCornerEnd);
    // No room past the start.
    EXPECT_EQ(f.query->findCorners(s, e, one, 1, pts, flags, handles, &n, 1), kNavSuccess | kNavBufferTooSmall);
    EXPECT_EQ(n, 1);
    const dtPolyHandle bad[1] = {0};
    EXPECT_EQ(f.query->findCorners(s, e, bad, 1, pts, flags, handles, &n, 4), kNavFailure | kNavInvalidParam);
}

TEST(NavMeshQuery, PointsInPolygons)
{
    NavMeshBakeInput in = Input(8);
    AddRect(in.walkableVerts, in.walkableTris, 0, 0, 8, 8, 1.5f);
    BakedField f(in);
    const dtPolyHandle a = f.Nearest(4, 1.5f, 4);
    ASSERT_NE(a, 0u);
    struct Case
    {
        const char* name;
        float pos[3];
        float inPoly[3]; // nearestPointInPoly (y from the detail surface)
        bool inside;
    };
    const Case cases[] = {
        {"inside", {4, 9, 4}, {4, 1.5f, 4}, true},
        {"outside -X", {-3, 0, 4}, {0.75f, 1.5f, 4}, false},
    };
    for (const Case& c : cases)
    {
        float p[3];
        ASSERT_EQ(f.query->nearestPointInPoly(a, c.pos, p), kNavSuccess) << c.name;
        EXPECT_NEAR(p[0], c.inPoly[0], 0.3f) << c.name;
        EXPECT_NEAR(p[1], c.inPoly[1], 0.3f) << c.name;
        EXPECT_NEAR(p[2], c.inPoly[2], 0.3f) << c.name;
        ASSERT_EQ(f.query->nearestPointOnPolyEdges(a, c.pos, p), kNavSuccess) << c.name;
        if (c.inside)
        {
            EXPECT_FLOAT_EQ(p[1], 9.0f) << c.name << ": inside keeps the point as given";
        }
        float h = 0;
        EXPECT_EQ(f.query->polyHeightAt(a, c.pos, &h), kNavSuccess) << c.name;
        EXPECT_NEAR(h, 1.5f, 0.3f) << c.name;
    }
    float p[3], h;
    EXPECT_EQ(f.query->nearestPointInPoly(a | 0xFFFF, cases[0].pos, p), kNavFailure | kNavInvalidParam);
    EXPECT_EQ(f.query->polyHeightAt(a | 0xFFFF, cases[0].pos, &h), kNavFailure | kNavInvalidParam);
    dtPolyHandle none = 1;
    dtQueryFilter refuse = f.filter;
    refuse.includeFlags = 0;
    EXPECT_EQ(f.query->findNearestPoly(cases[0].pos, cases[0].pos, &refuse, &none, p), kNavSuccess);
    EXPECT_EQ(none, 0u) << "nothing passes the filter";
}

TEST(NavMeshQuery, SlideAndRaycast)
{
    NavMeshBakeInput in = Input(8);
    AddRect(in.walkableVerts, in.walkableTris, 0, 0, 16, 8, 0);
    BakedField f(in);
    const float s[3] = {2, 0, 4};
    const dtPolyHandle a = f.Nearest(2, 0, 4);
    float out[3];
    dtPolyHandle visited[16];
    int n = 0;
    const float inside[3] = {3, 0, 4.5f};
    EXPECT_EQ(f.query->slideAlongSurface(a, s, inside, &f.filter, out, visited, &n, 16), kNavSuccess);
    EXPECT_EQ(n, 1);
    EXPECT_FLOAT_EQ(out[0], 3);
    EXPECT_FLOAT_EQ(out[2], 4.5f);
    const float wall[3] = {2, 0, -3};
    EXPECT_EQ(f.query->slideAlongSurface(a, s, wall, &f.filter, out, visited, &n, 16), kNavSuccess);
    EXPECT_NEAR(out[2], kRadius + kCell, 0.3f) << "stops at the eroded rim";
    EXPECT_NEAR(out[0], 2, 0.01f);

    dtSurfaceRayHit hit;
    dtPolyHandle path[16];
    const float across[3] = {14, 0, 4};
    const dtPolyHandle b = f.Nearest(14, 0, 4);
    EXPECT_EQ(f.query->surfaceRaycast(a, s, across, &f.filter, &hit, path, &n, 16), kNavSuccess);
    EXPECT_EQ(hit.t, 1.0f) << "crosses the tile border";
    EXPECT_EQ(hit.lastPoly, b);
    EXPECT_EQ(hit.nextPoly, b);
    EXPECT_EQ(hit.hitNormal[0], 0.0f);
    EXPECT_EQ(hit.hitNormal[1], 0.0f);
    EXPECT_EQ(path[0], a);
    EXPECT_EQ(path[n - 1], b);
    EXPECT_NEAR(hit.pathCost, 12.0f, 1e-3f);

    const float out_[3] = {2, 0, -4};
    EXPECT_EQ(f.query->surfaceRaycast(a, s, out_, &f.filter, &hit, path, &n, 16), kNavSuccess);
    EXPECT_LT(hit.t, 1.0f);
    EXPECT_NEAR(4 - 8 * hit.t, kRadius + kCell, 0.3f);
    EXPECT_EQ(hit.nextPoly, 0u);
    EXPECT_NEAR(hit.hitNormal[1], 1.0f, 1e-4f) << "the normal faces back along the ray";
    EXPECT_NEAR(hit.hitNormal[0], 0.0f, 1e-4f);
    EXPECT_EQ(f.query->surfaceRaycast(0, s, out_, &f.filter, &hit, path, &n, 16), kNavFailure | kNavInvalidParam);
}

// Hand-made tiles: a border edge half covered by its neighbour, and an off-mesh link.
struct HandField
{
    HandField()
    {
        mesh = dtNewNavMesh();
        mesh->init({4.0f, 2.0f, 0.25f, 0.5f, 0.25f});
        query = dtNewNavMeshQuery(mesh, 256);
        for (float& c : filter.areaCost)
            c = 1.0f;
        filter.includeFlags = 0xFFFFFFFFu;
    }
    ~HandField()
    {
        dtDeleteNavMeshQuery(query);
        dtDeleteNavMesh(mesh);
    }
    dtTileHandle Add(const TestTile& t)
    {
        blobs.emplace_back(new AlignedBlob(t.Build()));
        dtTileHandle h = 0;
        EXPECT_EQ(mesh->addTile(blobs.back()->data(), blobs.back()->size(), 0, 1, &h), kNavSuccess);
        return h;
    }
    dtNavMesh* mesh;
    dtNavMeshQuery* query;
    dtQueryFilter filter = {};
    std::vector<std::unique_ptr<AlignedBlob>> blobs;
};

TEST(NavMeshQuery, PolygonWithoutDetailTrianglesHasNoSurface)
{
    TestTile t;
    t.verts = {0, 0, 0, 0, 0, 1, 1, 0, 1, 1, 0, 0, 2, 0, 1, 2, 0, 0};
    t.polys.resize(2);
    t.polys[0].verts = {0, 1, 2, 3};
    t.polys[0].neis = {0, 0, 2, 0};
    t.polys[0].detailTriangles = false;
    t.polys[1].verts = {3, 2, 4, 5};
    t.polys[1].neis = {1, 0, 0, 0};
    HandField f;
    const dtTileHandle h = f.Add(t);
    const float p[3] = {0.5f, 0, 0.5f}, ext[3] = {2, 1, 2};
    EXPECT_EQ(f.mesh->findNearestPoly(p, ext, nullptr), h | 1) << "the polygon without a surface is never nearest";
    float height = 0;
    EXPECT_EQ(f.query->polyHeightAt(h | 0, p, &height), kNavSuccess);
    EXPECT_EQ(height, 3.4028235e38f);
}

TEST(NavMeshQuery, BoundarySegmentsSplitAtAPartialNeighbour)
{
    HandField f;
    const dtTileHandle a = f.Add(CellTile(0, 0, 4.0f, 0));
    const dtTileHandle b = f.Add(QuadTile(1, 0, 4, 1, 8, 3, 0, 0));
    float segs[16 * 6];
    dtPolyHandle handles[16];
    int n = 0;
    ASSERT_EQ(f.query->polyBoundarySegments(a | 0, &f.filter, segs, handles, &n, 16), kNavSuccess);
    ASSERT_EQ(n, 6) << "three walls, and the +X edge as wall, portal, wall";
    int portals = 0;
    for (int k = 0; k < n; ++k)
    {
        if (handles[k] == 0)
            continue;
        ++portals;
        EXPECT_EQ(handles[k], b | 0);
        EXPECT_NEAR(segs[k * 6 + 2], 4 - 4 * 63 / 255.0f, 1e-5f);
        EXPECT_NEAR(segs[k * 6 + 5], 4 - 4 * 191 / 255.0f, 1e-5f);
    }
    EXPECT_EQ(portals, 1);
    // Without handles only the walls are written.
    ASSERT_EQ(f.query->polyBoundarySegments(a | 0, &f.filter, segs, nullptr, &n, 16), kNavSuccess);
    EXPECT_EQ(n, 5);
    EXPECT_EQ(f.query->polyBoundarySegments(a | 0, &f.filter, segs, handles, &n, 2), kNavSuccess | kNavBufferTooSmall);
    EXPECT_EQ(n, 2);

    float l[3], r[3];
    ASSERT_EQ(f.query->portalBetween(a | 0, b | 0, l, r), kNavSuccess);
    EXPECT_NEAR(l[2], 4 - 4 * 63 / 255.0f, 1e-5f);
    EXPECT_NEAR(r[2], 4 - 4 * 191 / 255.0f, 1e-5f);
    // The neighbourhood walk reaches the neighbour through the partial portal.
    dtPolyHandle around[8], parents[8];
    const float centre[3] = {3, 0, 2};
    ASSERT_EQ(f.query->collectNeighbourPolys(a | 0, centre, &f.filter, around, parents, &n, 8, 2.0f), kNavSuccess);
    ASSERT_EQ(n, 2);
    EXPECT_EQ(around[1], b | 0);
    EXPECT_EQ(parents[1], a | 0);
    ASSERT_EQ(f.query->collectNeighbourPolys(a | 0, centre, &f.filter, around, parents, &n, 8, 0.5f), kNavSuccess);
    EXPECT_EQ(n, 1) << "the portal is beyond the radius";
}

TEST(NavMeshQuery, PathThroughAnOffMeshLink)
{
    HandField f;
    const dtTileHandle a = f.Add(CellTile(0, 0, 4.0f, 0));
    const dtTileHandle b = f.Add(CellTile(2, 0, 4.0f, 0)); // a gap of one tile between them
    dtOffMeshLinkParams params = {{3.5f, 0, 2}, {8.5f, 0, 2}, 0.25f, -1, 1, 1, 0, 0, 0};
    const dtPolyHandle link = f.mesh->addOffMeshLink(params);
    ASSERT_NE(link, 0u);
    const float s[3] = {3.5f, 0, 2}, e[3] = {11, 0, 2};
    ASSERT_EQ(f.query->beginPathSearch(a | 0, b | 0, s, e, &f.filter), kNavInProgress);
    EXPECT_EQ(f.query->continuePathSearch(100, nullptr), kNavSuccess);
    int n = 0;
    ASSERT_EQ(f.query->endPathSearch(&n), kNavSuccess);
    dtPolyHandle path[8];
    ASSERT_EQ(f.query->copyFoundPath(path, &n, 8), kNavSuccess);
    ASSERT_EQ(n, 3);
    EXPECT_EQ(path[1], link);
    float pts[8 * 3];
    uint8_t flags[8];
    dtPolyHandle handles[8];
    int count = 0;
    ASSERT_EQ(f.query->findCorners(s, e, path, n, pts, flags, handles, &count, 8), kNavSuccess);
    ASSERT_GE(count, 2);
    EXPECT_EQ(flags[0], kCornerOffMeshLink) << "starting on the link's start";
    EXPECT_EQ(handles[0], link);
    EXPECT_EQ(flags[count - 1], kCornerEnd);
    // The link's cost override is used instead of its area cost.
    EXPECT_FLOAT_EQ(f.query->traversalCost(&f.filter, link), 1.0f);
    f.mesh->setOffMeshLinkCostOverride(link, 7.0f);
    EXPECT_FLOAT_EQ(f.query->traversalCost(&f.filter, link), 7.0f);
    float h = 0;
    const float mid[3] = {6, 0, 2};
    EXPECT_EQ(f.query->polyHeightAt(link, mid, &h), kNavSuccess);
    EXPECT_FLOAT_EQ(h, 0.0f);
}
} // namespace
