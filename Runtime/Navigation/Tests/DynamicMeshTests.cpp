// The carving polygon mesh: a polygon cut by a prism into convex pieces around the hole, a touch
// at a vertex, a polygon swallowed whole, vertex welding, merging, and the cleanup steps.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Runtime/Navigation/DynamicMesh.h"
#include "Runtime/Navigation/ObstacleHull.h"

namespace
{
const float kWeld = 16.0f * 6.1035156e-5f;

// The prism over the outline (x, z pairs in the tiles' winding), its planes pointing outwards.
DynamicMesh::DetailHull Prism(const std::vector<NavPoint2>& outline, std::vector<int32_t> polygons = {0})
{
    DynamicMesh::DetailHull hull;
    for (size_t i = 0; i < outline.size(); ++i)
    {
        const NavPoint2& a = outline[i];
        const NavPoint2& b = outline[(i + 1) % outline.size()];
        const float dx = b.x - a.x, dz = b.z - a.z, length = std::sqrt(dx * dx + dz * dz);
        const Vector3f n(-dz / length, 0, dx / length);
        hull.planes.push_back(Plane(n, -(n.x * a.x + n.z * a.z)));
    }
    hull.polygons = std::move(polygons);
    return hull;
}

// The 4 x 4 square (0..4 in x and z) as polygon 0, wound as the tiles are.
void AddSquare(DynamicMesh& mesh)
{
    for (const Vector3f& v : {Vector3f(0, 0, 0), Vector3f(0, 0, 4), Vector3f(4, 0, 4), Vector3f(4, 0, 0)})
        mesh.AddVertex(v);
    const uint16_t square[4] = {0, 1, 2, 3};
    mesh.AddPolygon(square, 4, 0);
}

float Area(const DynamicMesh& mesh, const DynamicMesh::Polygon& p)
{
    const std::vector<Vector3f>& v = mesh.GetVertices();
    float twice = 0.0f;
    for (int k = 2; k < p.count; ++k)
    {
        const Vector3f &a = v[p.vertices[0]], &b = v[p.vertices[k - 1]], &c = v[p.vertices[k]];
        twice += (b.z - a.z) * (c.x - a.x) - (b.x - a.x) * (c.z - a.z);
    }
    return twice * 0.5f;
}

float TotalArea(const DynamicMesh& mesh)
{
    float area = 0.0f;
    for (const DynamicMesh::Polygon& p : mesh.GetPolygons())
        area += Area(mesh, p);
    return area;
}

void ExpectConvexPieces(const DynamicMesh& mesh)
{
    const std::vector<Vector3f>& v = mesh.GetVertices();
    for (const DynamicMesh::Polygon& p : mesh.GetPolygons())
    {
        ASSERT_GE(p.count, 3);
        ASSERT_LE(p.count, 6);
        for (int k = 0; k < p.count; ++k)
        {
            const Vector3f &a = v[p.vertices[(k + p.count - 1) % p.count]], &b = v[p.vertices[k]],
                           &c = v[p.vertices[(k + 1) % p.count]];
            EXPECT_GT((b.z - a.z) * (c.x - a.x) - (b.x - a.x) * (c.z - a.z), 0.0f);
        }
    }
}
} // namespace

TEST(DynamicMesh, AHoleInTheMiddleLeavesConvexPiecesCoveringTheRest)
{
    DynamicMesh mesh(kWeld);
    AddSquare(mesh);
    ASSERT_TRUE(mesh.ClipPolygons({Prism({{1, 1}, {1, 3}, {3, 3}, {3, 1}})}));
    mesh.Cleanup();
    ASSERT_GT(mesh.GetPolygons().size(), 1u);
    ExpectConvexPieces(mesh);
    EXPECT_NEAR(TotalArea(mesh), 16.0f - 4.0f, 1e-4f);
    for (const DynamicMesh::Polygon& p : mesh.GetPolygons())
        EXPECT_EQ(p.status, DynamicMesh::kCarved);
    // Every piece is welded to its neighbours: each shares at least one edge with another.
    for (const DynamicMesh::Polygon& p : mesh.GetPolygons())
    {
        int shared = 0;
        for (int j = 0; j < p.count; ++j)
            shared += p.neighbours[j] != 0 ? 1 : 0;
        EXPECT_GE(shared, 1);
    }
    // No point of the hole is covered: its centre lies in no piece.
    for (const DynamicMesh::Polygon& p : mesh.GetPolygons())
    {
        bool inside = true;
        for (int k = 0; k < p.count; ++k)
        {
            const Vector3f& a = mesh.GetVertices()[p.vertices[k]];
            const Vector3f& b = mesh.GetVertices()[p.vertices[(k + 1) % p.count]];
            inside = inside && (b.z - a.z) * (2 - a.x) - (b.x - a.x) * (2 - a.z) > 0.0f;
        }
        EXPECT_FALSE(inside);
    }
}

TEST(DynamicMesh, ATouchAtAVertexReFansTheSameAreaAndAPolygonInsideTheHullGoes)
{
    DynamicMesh touched(kWeld);
    AddSquare(touched);
    const float e = kWeld * 0.4f;
    ASSERT_TRUE(touched.ClipPolygons({Prism({{4 - e, 4 - e}, {4 - e, 6}, {6, 6}, {6, 4 - e}})}));
    touched.Cleanup();
    EXPECT_NEAR(TotalArea(touched), 16.0f, 1e-3f);
    ExpectConvexPieces(touched);

    DynamicMesh swallowed(kWeld);
    AddSquare(swallowed);
    ASSERT_TRUE(swallowed.ClipPolygons({Prism({{-1, -1}, {-1, 5}, {5, 5}, {5, -1}})}));
    EXPECT_TRUE(swallowed.GetPolygons().empty());

    DynamicMesh missed(kWeld);
    AddSquare(missed);
    EXPECT_FALSE(missed.ClipPolygons({Prism({{5, 5}, {5, 6}, {6, 6}, {6, 5}})})) << "all outside one plane";
    EXPECT_FALSE(missed.ClipPolygons({Prism({{1, 1}, {1, 3}, {3, 3}, {3, 1}}, {7})})) << "not its polygon";
    EXPECT_EQ(missed.GetPolygons().size(), 1u);
}

TEST(DynamicMesh, WeldingReusesAVertexJustInsideTheDistanceAndNeverMergesTileVertices)
{
    DynamicMesh mesh(kWeld);
    EXPECT_EQ(mesh.AddVertex(Vector3f(1, 0, 1)), 0);
    EXPECT_EQ(mesh.AddVertex(Vector3f(1, 0, 1)), 1) << "tile vertices are added without welding";
    EXPECT_LE(mesh.FindOrAddVertex(Vector3f(1 + kWeld * 0.99f, 0, 1)), 1);
    EXPECT_EQ(mesh.FindOrAddVertex(Vector3f(1 + kWeld, 0, 1)), 2) << "exactly the weld distance apart";
    // Across a cell boundary of the hash and on the negative side.
    EXPECT_EQ(mesh.FindOrAddVertex(Vector3f(-0.5f, 0, -0.5f)), 3);
    EXPECT_EQ(mesh.FindOrAddVertex(Vector3f(-0.5f + kWeld * 0.5f, 0, -0.5f - kWeld * 0.5f)), 3);
}

TEST(DynamicMesh, MergingNeedsASharedEdgeAndConvexCornersAndAtMostSixPoints)
{
    const std::vector<Vector3f> left = {Vector3f(0, 0, 0), Vector3f(0, 0, 1), Vector3f(1, 0, 1)};
    const std::vector<Vector3f> right = {Vector3f(0, 0, 0), Vector3f(1, 0, 1), Vector3f(1, 0, 0)};
    std::vector<Vector3f> merged;
    ASSERT_TRUE(MergeConvexPolygons(left, right, merged));
    EXPECT_EQ(merged.size(), 4u);
    const std::vector<Vector3f> apart = {Vector3f(5, 0, 5), Vector3f(5, 0, 6), Vector3f(6, 0, 6)};
    EXPECT_FALSE(MergeConvexPolygons(left, apart, merged)) << "no shared edge";
    // Two triangles whose union is not convex.
    EXPECT_FALSE(MergeConvexPolygons(left, {Vector3f(0, 0, 1), Vector3f(0, 0, 0), Vector3f(-0.1f, 0, 2)}, merged));
    const std::vector<Vector3f> hexagon = {Vector3f(0, 0, 0), Vector3f(-1, 0, 1), Vector3f(0, 0, 2),
                                           Vector3f(1, 0, 2), Vector3f(2, 0, 1),  Vector3f(1, 0, 0)};
    const std::vector<Vector3f> below = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0.5f, 0, -1)};
    EXPECT_FALSE(MergeConvexPolygons(hexagon, below, merged)) << "seven points";
}

TEST(DynamicMesh, CleanupConnectsSharedEdgesAndCollapsesSlivers)
{
    DynamicMesh mesh(kWeld);
    for (const Vector3f& v : {Vector3f(0, 0, 0), Vector3f(0, 0, 1), Vector3f(1, 0, 1), Vector3f(1, 0, 0)})
        mesh.AddVertex(v);
    const uint16_t a[3] = {0, 1, 2}, b[3] = {0, 2, 3};
    mesh.AddPolygon(a, 3, 0);
    mesh.AddPolygon(b, 3, 1);
    mesh.Cleanup();
    ASSERT_EQ(mesh.GetPolygons().size(), 2u);
    const DynamicMesh::Polygon& first = mesh.GetPolygons()[0];
    const DynamicMesh::Polygon& second = mesh.GetPolygons()[1];
    EXPECT_EQ(first.neighbours[0], 0);
    EXPECT_EQ(first.neighbours[1], 0);
    EXPECT_EQ(first.neighbours[2], 2) << "edge 2 -> 0 is the second polygon's edge 0 -> 2";
    EXPECT_EQ(second.neighbours[0], 1);
    EXPECT_EQ(second.neighbours[1], 0);

    // A sliver whose short edge runs from vertex 4 to vertex 0: it goes, and its neighbour that
    // used vertex 4 now uses vertex 0, so the edge they shared stays shared.
    DynamicMesh slivers(kWeld);
    for (const Vector3f& v : {Vector3f(0, 0, 0), Vector3f(0, 0, 4), Vector3f(-2, 0, 2), Vector3f(-2, 0, 0),
                              Vector3f(5e-6f, 0, 0), Vector3f(3, 0, -3), Vector3f(0, 0, -3)})
        slivers.AddVertex(v);
    const uint16_t sliver[3] = {0, 1, 4};
    const uint16_t neighbour[3] = {4, 5, 6};
    const uint16_t big[4] = {0, 3, 2, 1};
    slivers.AddPolygon(big, 4, 0);
    slivers.AddPolygon(sliver, 3, 1);
    slivers.AddPolygon(neighbour, 3, 2);
    slivers.RemoveDegeneratePolygons();
    ASSERT_EQ(slivers.GetPolygons().size(), 2u);
    bool usesZero = false;
    for (const DynamicMesh::Polygon& p : slivers.GetPolygons())
        for (int k = 0; k < p.count; ++k)
        {
            EXPECT_NE(p.vertices[k], 4);
            usesZero =
                usesZero || (p.vertices[k] == 0 && slivers.GetSourcePolygons()[&p - &slivers.GetPolygons()[0]] == 2);
        }
    EXPECT_TRUE(usesZero);
    slivers.CompactVertices();
    EXPECT_EQ(slivers.GetVertices().size(), 6u) << "the collapsed vertex is no longer used";
}
