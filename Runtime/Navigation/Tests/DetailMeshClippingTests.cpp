// The tile's detail surface as carving reads it: the per-polygon trees over detail triangles and
// their queries, the ground height under a point, the obstacle's footprint hulls per connected
// group of polygons, and the clipping of a polygon by planes.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "Runtime/Navigation/DetailMeshClipping.h"

namespace
{
// A hand-made tile: polygons over a vertex list, each with its own detail vertices and triangles.
struct HandTile
{
    dtTileHeader header = {};
    std::vector<float> verts;
    std::vector<dtNavPoly> polys;
    std::vector<dtDetailSubMesh> details;
    std::vector<float> detailVerts;
    std::vector<dtDetailTri> detailTris;

    // A polygon of `outline` (indices into verts) with `extra` detail vertices and triangles
    // (indices: the polygon's own vertices first, then the extra ones).
    void Add(std::vector<uint16_t> outline, std::vector<float> extra, std::vector<std::array<uint16_t, 3>> triangles,
             std::vector<uint16_t> neighbours = {})
    {
        dtNavPoly p = {};
        for (size_t i = 0; i < outline.size(); ++i)
        {
            p.verts[i] = outline[i];
            p.neis[i] = i < neighbours.size() ? neighbours[i] : 0;
        }
        p.vertCount = uint8_t(outline.size());
        p.flags = 1;
        polys.push_back(p);
        dtDetailSubMesh d = {uint32_t(detailVerts.size() / 3), uint32_t(detailTris.size()), uint16_t(extra.size() / 3),
                             uint16_t(triangles.size())};
        details.push_back(d);
        detailVerts.insert(detailVerts.end(), extra.begin(), extra.end());
        for (const auto& t : triangles)
            detailTris.push_back({{t[0], t[1], t[2]}, 0});
    }
    NavTileView View()
    {
        header.polyCount = int32_t(polys.size());
        header.vertCount = int32_t(verts.size() / 3);
        header.detailMeshCount = int32_t(polys.size());
        header.detailVertCount = int32_t(detailVerts.size() / 3);
        header.detailTriCount = int32_t(detailTris.size());
        NavTileView view;
        view.header = &header;
        view.verts = verts.data();
        view.polys = polys.data();
        view.detailMeshes = details.data();
        view.detailVerts = detailVerts.data();
        view.detailTris = detailTris.data();
        return view;
    }
};

class Collect : public QueryDetailBVTreeCallback
{
public:
    void ProcessTriangles(const DetailMesh&, const DetailMesh::PolygonRecord& record, const int32_t* triangles,
                          int count) override
    {
        ++batches;
        for (int i = 0; i < count; ++i)
            seen.push_back(triangles[i] - record.triangleBase);
    }
    std::vector<int32_t> seen;
    int batches = 0;
};

const float kOrigin[3] = {0, 0, 0};

// A 4 x 4 square (0..4) fanned from a centre vertex into `n` slices of its outline's edges
// cut at extra points: n triangles around (2, h, 2).
void AddFannedSquare(HandTile& tile, int n, float h)
{
    tile.verts = {0, 0, 0, 0, 0, 4, 4, 0, 4, 4, 0, 0};
    std::vector<float> extra = {2, h, 2};
    // Points around the outline, then triangles from the centre (index 4) to consecutive points.
    std::vector<std::array<float, 2>> ring;
    for (int i = 0; i < n; ++i)
    {
        const float a = 6.2831853f * float(i) / float(n);
        ring.push_back({2 + 2 * std::cos(a), 2 + 2 * std::sin(a)});
    }
    for (const auto& r : ring)
        extra.insert(extra.end(), {r[0], 0, r[1]});
    std::vector<std::array<uint16_t, 3>> triangles;
    for (int i = 0; i < n; ++i)
        triangles.push_back({4, uint16_t(5 + (i + 1) % n), uint16_t(5 + i)});
    tile.Add({0, 1, 2, 3}, extra, triangles);
}
} // namespace

TEST(DetailMeshClipping, PolygonsOfMoreThanSixTrianglesGetATreeThatFindsEachOnce)
{
    for (int n : {6, 7, 40})
    {
        HandTile tile;
        AddFannedSquare(tile, n, 0);
        DetailMesh mesh;
        BuildDetailMesh(mesh, tile.View(), kOrigin);
        const DetailMesh::PolygonRecord& record = mesh.polygons[0];
        EXPECT_EQ(record.triangleCount, n);
        if (n <= 6)
        {
            EXPECT_EQ(record.nodeCount, 0) << n;
            continue;
        }
        ASSERT_GT(record.nodeCount, 0) << n;
        EXPECT_EQ(mesh.nodes[size_t(record.nodeBase)].i, -(record.nodeCount - 1)) << "the root's escape";
        std::vector<int32_t> leaves;
        for (int k = 0; k < record.nodeCount; ++k)
            if (mesh.nodes[size_t(record.nodeBase + k)].i >= 0)
                leaves.push_back(mesh.nodes[size_t(record.nodeBase + k)].i);
        std::sort(leaves.begin(), leaves.end());
        ASSERT_EQ(int(leaves.size()), n);
        for (int t = 0; t < n; ++t)
            EXPECT_EQ(leaves[size_t(t)], t);

        // A box over everything finds each triangle once, in batches of at most 32.
        Collect all;
        QueryDetailBVTree(mesh, record, Vector3f(-1, 0, -1), Vector3f(5, 0, 5), all);
        std::sort(all.seen.begin(), all.seen.end());
        EXPECT_EQ(all.seen, leaves);
        EXPECT_EQ(all.batches, (n + 31) / 32);
        // A small box at the east edge finds the triangles there and not those on the west.
        Collect east;
        QueryDetailBVTree(mesh, record, Vector3f(3.9f, 0, 1.9f), Vector3f(4.1f, 0, 2.1f), east);
        EXPECT_FALSE(east.seen.empty());
        EXPECT_LT(east.seen.size(), size_t(n));
    }
}

TEST(DetailMeshClipping, TheGroundHeightIsTheTrianglesOrTheNearestOutlinePoint)
{
    // One triangle rising from y 0 at x 0 to y 2 at x 4.
    HandTile tile;
    tile.verts = {0, 0, 0, 0, 0, 4, 4, 2, 0};
    tile.Add({0, 1, 2}, {}, {{0, 1, 2}});
    DetailMesh mesh;
    BuildDetailMesh(mesh, tile.View(), kOrigin);
    EXPECT_NEAR(PickDetailPolyHeight(mesh, 0, Vector3f(1, 9, 1)), 0.5f, 1e-4f) << "on the plane";
    // 0.05 past the sloped edge x + z = 4 at (2, 2): the edge point's height there, 1.
    EXPECT_NEAR(PickDetailPolyHeight(mesh, 0, Vector3f(2.035f, 9, 2.035f)), 1.0f, 0.03f);
    // Without a tree every triangle is looked at: a far point takes its nearest edge point's height.
    EXPECT_NEAR(PickDetailPolyHeight(mesh, 0, Vector3f(20, 9, 20)), 1.0f, 1e-4f);
}

TEST(DetailMeshClipping, FootprintHullsFollowConnectedPolygonsAndTheGroundWithinReach)
{
    // Two squares touching only at the vertex (2, 0, 2): no shared edge, so two hulls.
    HandTile tile;
    tile.verts = {0, 0, 0, 0, 0, 2, 2, 0, 2, 2, 0, 0, 2, 0, 4, 4, 0, 4, 4, 0, 2};
    tile.Add({0, 1, 2, 3}, {}, {{0, 1, 2}, {0, 2, 3}});
    tile.Add({2, 4, 5, 6}, {}, {{0, 1, 2}, {0, 2, 3}});
    const NavTileView view = tile.View();
    DetailMesh mesh;
    BuildDetailMesh(mesh, view, kOrigin);
    // An obstacle's prism around (2, 2): |x - 2| and |z - 2| below 1, from y -2 to 1.
    std::vector<Plane> planes = {Plane(Vector3f(1, 0, 0), -3), Plane(Vector3f(-1, 0, 0), 1),
                                 Plane(Vector3f(0, 0, 1), -3), Plane(Vector3f(0, 0, -1), 1),
                                 Plane(Vector3f(0, 1, 0), -1), Plane(Vector3f(0, -1, 0), -2)};
    std::vector<DynamicMesh::DetailHull> hulls;
    BuildDetailHulls(hulls, planes, MinMaxAABB(Vector3f(1, -3, 1), Vector3f(3, 1, 3)), mesh, view);
    ASSERT_EQ(hulls.size(), 2u);
    EXPECT_EQ(hulls[0].polygons, std::vector<int32_t>({0}));
    EXPECT_EQ(hulls[1].polygons, std::vector<int32_t>({1}));
    for (const DynamicMesh::DetailHull& hull : hulls)
        EXPECT_EQ(hull.planes.size(), 4u) << "each group's own square of ground under the prism";

    // Connected by an edge: one hull over both.
    HandTile joined;
    joined.verts = {0, 0, 0, 0, 0, 2, 2, 0, 2, 2, 0, 0, 0, 0, 4, 2, 0, 4};
    joined.Add({0, 1, 2, 3}, {}, {{0, 1, 2}, {0, 2, 3}}, {0, 2, 0, 0});
    joined.Add({1, 4, 5, 2}, {}, {{0, 1, 2}, {0, 2, 3}}, {0, 0, 0, 1});
    const NavTileView joinedView = joined.View();
    DetailMesh joinedMesh;
    BuildDetailMesh(joinedMesh, joinedView, kOrigin);
    hulls.clear();
    BuildDetailHulls(hulls, planes, MinMaxAABB(Vector3f(1, -3, 1), Vector3f(3, 1, 3)), joinedMesh, joinedView);
    ASSERT_EQ(hulls.size(), 1u);
    EXPECT_EQ(hulls[0].polygons.size(), 2u);

    // Ground that dips out of the prism's reach (below y -2) gives no hull there.
    hulls.clear();
    std::vector<Plane> high = planes;
    high[5] = Plane(Vector3f(0, -1, 0), 0.5f); // only from y 0.5 up: the ground at 0 is out of reach
    BuildDetailHulls(hulls, high, MinMaxAABB(Vector3f(1, -3, 1), Vector3f(3, 1, 3)), joinedMesh, joinedView);
    ASSERT_EQ(hulls.size(), 1u);
    EXPECT_TRUE(hulls[0].polygons.empty());
    EXPECT_TRUE(hulls[0].planes.empty());
}

TEST(DetailMeshClipping, ClippingByPlanes)
{
    std::vector<Vector3f> square = {Vector3f(0, 0, 0), Vector3f(0, 0, 2), Vector3f(2, 0, 2), Vector3f(2, 0, 0)};
    std::vector<Vector3f> p = square;
    EXPECT_EQ(ClipPolygonByPlane(p, Plane(Vector3f(1, 0, 0), -5)), -1);
    EXPECT_EQ(p.size(), 4u);
    EXPECT_EQ(ClipPolygonByPlane(p, Plane(Vector3f(1, 0, 0), 5)), 1);
    EXPECT_EQ(ClipPolygonByPlane(p, Plane(Vector3f(1, 0, 0), -1)), 0) << "keeps x <= 1";
    ASSERT_EQ(p.size(), 4u);
    for (const Vector3f& v : p)
        EXPECT_LE(v.x, 1.0f);
    std::vector<Vector3f> gone = square;
    ClipPolygonByPlanes(gone, {Plane(Vector3f(1, 0, 0), -1), Plane(Vector3f(-1, 0, 0), 3)}); // x <= 1, then x >= 3
    EXPECT_TRUE(gone.empty());
}
