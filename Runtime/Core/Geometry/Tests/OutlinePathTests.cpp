#include "Runtime/Core/Geometry/OutlinePath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace
{
OutlinePath PathOf(const std::vector<Vector2f>& points, int width, int height)
{
    OutlinePath path;
    for (const Vector2f& p : points)
        path.GetVertices().push_back({p.x, p.y, 0, 0, 1, 0, 0, 0});
    path.SetSize(width, height);
    path.KeepAsReference();
    return path;
}

// Counter-clockwise (positive signed area) polygon around (25, 25).
std::vector<Vector2f> Circle(int count, float radius)
{
    std::vector<Vector2f> points;
    for (int i = 0; i < count; ++i)
    {
        const float a = 6.2831855f * i / count;
        points.push_back(Vector2f(25 + radius * std::cos(a), 25 + radius * std::sin(a)));
    }
    return points;
}

bool Inside(const dynamic_array<OutlineVertex>& v, const Vector2f& p)
{
    bool inside = false;
    for (size_t i = 0, j = v.size() - 1; i < v.size(); j = i++)
    {
        if ((v[i].y > p.y) != (v[j].y > p.y) && p.x < (v[j].x - v[i].x) * (p.y - v[i].y) / (v[j].y - v[i].y) + v[i].x)
            inside = !inside;
    }
    return inside;
}
} // namespace

TEST(OutlinePath, VertexCollapseGrowsTowardsTheTarget)
{
    const std::vector<Vector2f> circle = Circle(40, 20);
    OutlinePath path = PathOf(circle, 50, 50);
    path.Simplify(1, 0.75f);
    const dynamic_array<OutlineVertex>& v = path.GetVertices();
    EXPECT_GE(v.size(), 10u);
    EXPECT_LE(v.size(), 14u);
    // Conservative: the old outline (pulled in a hair for rounding) stays inside the new one.
    for (const Vector2f& p : circle)
        EXPECT_TRUE(Inside(v, Vector2f(25, 25) + (p - Vector2f(25, 25)) * 0.999f));
    for (const OutlineVertex& vertex : v)
        EXPECT_TRUE(vertex.x >= 0 && vertex.x <= 50 && vertex.y >= 0 && vertex.y <= 50);

    // Restarts from the reference: a lower tolerance keeps more.
    path.Simplify(1, 0.25f);
    EXPECT_GE(path.GetVertices().size(), 30u);
    path.Simplify(1, -1.0f);
    EXPECT_EQ(40u, path.GetVertices().size());
    // Never below five vertices.
    path.Simplify(1, 1.0f);
    EXPECT_GE(path.GetVertices().size(), 5u);
}

TEST(OutlinePath, RefinementKeepsReferencePoints)
{
    const std::vector<Vector2f> circle = Circle(40, 20);
    OutlinePath path = PathOf(circle, 50, 50);
    path.Simplify(2, 0.75f);
    const dynamic_array<OutlineVertex>& v = path.GetVertices();
    ASSERT_EQ(10u, v.size());
    size_t from = 0;
    for (const OutlineVertex& vertex : v)
    {
        bool found = false;
        for (; from < circle.size() && !found; ++from)
            found = circle[from].x == vertex.x && circle[from].y == vertex.y;
        EXPECT_TRUE(found) << "kept in index order";
    }
}

TEST(OutlinePath, SmallPathsAndClipping)
{
    OutlinePath square = PathOf({{1, 1}, {3, 1}, {3, 3}, {1, 3}}, 4, 4);
    square.Simplify(1, 0.9f);
    EXPECT_EQ(4u, square.GetVertices().size());

    // Pushed past the image: mode 1 clips outer outlines to their (image-clamped) bounds.
    OutlinePath outside = PathOf({{-2, 1}, {3, -1}, {6, 3}, {1, 5}}, 4, 4);
    EXPECT_EQ(0.0f, outside.GetMinX());
    EXPECT_EQ(4.0f, outside.GetMaxX());
    outside.Simplify(1, 0.0f);
    ASSERT_GE(outside.GetVertices().size(), 4u);
    for (const OutlineVertex& v : outside.GetVertices())
        EXPECT_TRUE(v.x >= 0 && v.x <= 4 && v.y >= 0 && v.y <= 4) << v.x << "," << v.y;

    // Empty or degenerate paths neither crash nor grow.
    OutlinePath empty = PathOf({}, 8, 8);
    EXPECT_EQ(8.0f, empty.GetMinX());
    empty.Simplify(1, 0.5f);
    EXPECT_TRUE(empty.GetVertices().empty());
    OutlinePath point = PathOf(std::vector<Vector2f>(9, Vector2f(2, 2)), 8, 8);
    point.Simplify(1, 0.9f);
    point.Simplify(2, 0.9f);
    EXPECT_LE(point.GetVertices().size(), 9u);
}

TEST(OutlinePath, CrossingTest)
{
    const OutlinePath square = PathOf({{0, 0}, {4, 0}, {4, 4}, {0, 4}}, 8, 8);
    EXPECT_TRUE(square.SegmentIntersectsPath(Vector2f(2, 2), Vector2f(6, 2)));
    EXPECT_FALSE(square.SegmentIntersectsPath(Vector2f(1, 1), Vector2f(3, 3)));
    EXPECT_FALSE(square.SegmentIntersectsPath(Vector2f(0, 0), Vector2f(4, 4))); // shares end points
    EXPECT_FALSE(square.SegmentIntersectsPath(Vector2f(1, 0), Vector2f(3, 0))); // parallel to an edge
}

TEST(OutlinePath, RemoveCollinearPoints)
{
    auto run = [](std::vector<Vector2f> points) {
        OutlinePath path = PathOf(points, 10, 10);
        RemoveCollinearOutlinePoints(path.GetVertices());
        std::vector<Vector2f> out;
        for (const OutlineVertex& v : path.GetVertices())
            out.push_back(Vector2f(v.x, v.y));
        return out;
    };
    EXPECT_EQ((std::vector<Vector2f>{{0, 0}, {2, 0}, {2, 2}}), run({{0, 0}, {1, 0}, {2, 0}, {2, 2}}));
    // The first and last points are checked across the seam.
    EXPECT_EQ((std::vector<Vector2f>{{2, 0}, {2, 2}, {0, 2}, {0, 0}}), run({{1, 0}, {2, 0}, {2, 2}, {0, 2}, {0, 0}}));
    EXPECT_EQ((std::vector<Vector2f>{{0, 0}, {2, 0}, {2, 2}, {0, 2}}), run({{0, 0}, {2, 0}, {2, 2}, {0, 2}, {0, 1}}));
    EXPECT_EQ(2u, run({{0, 0}, {1, 1}}).size());

    dynamic_array<OutlinePath> paths;
    paths.push_back(PathOf({{0, 0}, {1, 0}, {2, 0}, {2, 2}}, 10, 10));
    const OutlinePath copy = CopyOutlinePath(paths, 0);
    EXPECT_EQ(3u, copy.GetVertices().size());
    EXPECT_EQ(4u, paths[0].GetVertices().size());
}

TEST(OutlinePath, BadPathsNeverCrash)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const std::vector<std::vector<Vector2f>> paths = {
        {{0, 0}, {8, 8}, {8, 0}, {0, 8}, {4, 9}, {2, 1}},         // crosses itself
        {{1, 1}, {nan, 2}, {3, 3}, {4, nan}, {5, 1}, {6, 6}},     // not finite
        {{2, 2}, {2, 2}, {2, 2}, {2, 2}, {2, 2}, {2, 2}, {2, 2}}, // one point
        {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}},         // a line
    };
    for (const std::vector<Vector2f>& points : paths)
    {
        for (int mode : {1, 2})
        {
            for (float tolerance : {-1.0f, 0.0f, 0.5f, 1.0f})
            {
                OutlinePath path = PathOf(points, 10, 10);
                path.Simplify(mode, tolerance);
                EXPECT_LE(path.GetVertices().size(), points.size() + 4);
            }
        }
        OutlinePath path = PathOf(points, 10, 10);
        RemoveCollinearOutlinePoints(path.GetVertices());
    }
}
