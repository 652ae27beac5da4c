// Obstacle hulls and footprints: the 2D hull and simplification, the carving prisms of boxes and
// capsules, the slices and sections between two heights, and the penetration depths.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Runtime/Navigation/ObstacleHull.h"

namespace
{
const float kCentre[3] = {0, 0, 0};

CarveRecord Box(const Vector3f& center, const Vector3f& extents, const Vector3f& ax = Vector3f(1, 0, 0),
                const Vector3f& ay = Vector3f(0, 1, 0), const Vector3f& az = Vector3f(0, 0, 1))
{
    CarveRecord r = {};
    r.shape = 1;
    for (int i = 0; i < 3; ++i)
    {
        r.center[i] = center[i];
        r.extents[i] = extents[i];
        r.axisX[i] = ax[i];
        r.axisY[i] = ay[i];
        r.axisZ[i] = az[i];
    }
    Vector3f half;
    for (int i = 0; i < 3; ++i)
        half[i] = extents.x * std::fabs(ax[i]) + extents.y * std::fabs(ay[i]) + extents.z * std::fabs(az[i]);
    r.bounds = MinMaxAABB(center - half, center + half);
    return r;
}

bool Inside(const std::vector<Plane>& planes, const Vector3f& p)
{
    for (const Plane& plane : planes)
        if (plane.GetDistanceToPoint(p) > 1e-4f)
            return false;
    return true;
}

int VerticalPlanes(const std::vector<Plane>& planes)
{
    int n = 0;
    for (const Plane& p : planes)
        n += p.normal.y == 0.0f ? 1 : 0;
    return n;
}

std::vector<NavPoint2> Hull(std::vector<NavPoint2> points)
{
    std::vector<NavPoint2> hull;
    ConvexHull2D(points, hull);
    return hull;
}
} // namespace

TEST(ObstacleHull, ConvexHullDropsCollinearAndRepeatedPointsAndWindsAsTheTiles)
{
    struct Case
    {
        const char* what;
        std::vector<NavPoint2> points;
        size_t hullSize;
    };
    const Case cases[] = {
        {"one point", {{1, 1}}, 0},
        {"two points", {{0, 0}, {1, 2}}, 2},
        {"four copies of one point", {{3, 3}, {3, 3}, {3, 3}, {3, 3}}, 2},
        {"a square with a midpoint on an edge and a copy", {{0, 0}, {1, 0}, {2, 0}, {2, 2}, {0, 2}, {2, 2}}, 4},
        {"a square with a point inside", {{0, 0}, {2, 0}, {2, 2}, {0, 2}, {1, 1}}, 4},
    };
    for (const Case& c : cases)
    {
        const std::vector<NavPoint2> hull = Hull(c.points);
        ASSERT_EQ(hull.size(), c.hullSize) << c.what;
        for (size_t i = 0; hull.size() >= 3 && i < hull.size(); ++i)
            EXPECT_GT(NavCorner2D(hull[(i + hull.size() - 1) % hull.size()], hull[i], hull[(i + 1) % hull.size()]),
                      0.0f)
                << c.what << " corner " << i;
    }
    const std::vector<NavPoint2> copies = Hull({{3, 3}, {3, 3}, {3, 3}, {3, 3}});
    EXPECT_EQ(copies[0].x, 3.0f);
    EXPECT_EQ(copies[1].z, 3.0f);
}

TEST(ObstacleHull, SimplifyRemovesPointsNearTheirNeighboursSegment)
{
    std::vector<NavPoint2> square = {{0, 0}, {0, 1}, {0.05f, 2}, {0, 3}, {3, 3}, {3, 0}};
    std::vector<NavPoint2> kept = square;
    SimplifyPolygon2D(kept, 0.0f);
    EXPECT_EQ(kept.size(), square.size()) << "tolerance 0 removes nothing";
    SimplifyPolygon2D(square, 0.1f);
    EXPECT_EQ(square.size(), 4u); // (0, 1) lies on its neighbours' segment, (0.05, 2) within 0.1
}

TEST(ObstacleHull, AnUprightUnitBoxWidensToASquareClosedBelowAndAtItsTop)
{
    std::vector<Plane> planes;
    ASSERT_TRUE(BuildBoxHull(planes, Box(Vector3f(0, 0.5f, 0), Vector3f(0.5f, 0.5f, 0.5f)), kCentre, 2.0f, 0.5f));
    // Four mitred corners, the bottom and the top; no horizontal planes for an upright box.
    ASSERT_EQ(planes.size(), 6u);
    EXPECT_EQ(VerticalPlanes(planes), 4);
    struct Probe
    {
        Vector3f p;
        bool inside;
    };
    const Probe probes[] = {
        {Vector3f(0.99f, 0.5f, 0.99f), true},                               // the widened square's sharp corner
        {Vector3f(1.01f, 0.5f, 0), false},                                  // past the radius
        {Vector3f(0, -1.99f, 0), true},                                     // one agent height below the box
        {Vector3f(0, -2.01f, 0), false},      {Vector3f(0, 1.0f, 0), true}, // its top
        {Vector3f(0, 1.01f, 0), false},
    };
    for (const Probe& probe : probes)
        EXPECT_EQ(Inside(planes, probe.p), probe.inside) << probe.p.x << ", " << probe.p.y << ", " << probe.p.z;
}

TEST(ObstacleHull, TheUpDirectionOfACubeIsVerticalInEveryOrientationAndATiltedRodGetsHorizontalPlanes)
{
    const float s = std::sqrt(0.5f);
    // A cube turned 45 degrees about z: still closed along y only.
    std::vector<Plane> cube;
    ASSERT_TRUE(BuildBoxHull(
        cube,
        Box(Vector3f(0, 0, 0), Vector3f(0.5f, 0.5f, 0.5f), Vector3f(s, s, 0), Vector3f(-s, s, 0), Vector3f(0, 0, 1)),
        kCentre, 2.0f, 0.5f));
    int along = 0;
    for (const Plane& p : cube)
        along += std::fabs(p.normal.y) > 0.999f ? 1 : 0;
    EXPECT_EQ(along, 2);
    EXPECT_EQ(cube.size() - VerticalPlanes(cube), 2u);
    // A long thin rod tilted 45 degrees about z: two planes along its tilted up and two horizontal.
    std::vector<Plane> rod;
    ASSERT_TRUE(BuildBoxHull(
        rod, Box(Vector3f(0, 2, 0), Vector3f(2, 0.1f, 0.1f), Vector3f(s, s, 0), Vector3f(-s, s, 0), Vector3f(0, 0, 1)),
        kCentre, 2.0f, 0.5f));
    int horizontal = 0, tilted = 0;
    for (const Plane& p : rod)
    {
        horizontal += std::fabs(p.normal.y) > 0.999f ? 1 : 0;
        tilted += p.normal.y != 0.0f && std::fabs(p.normal.y) < 0.999f ? 1 : 0;
    }
    EXPECT_EQ(horizontal, 2);
    EXPECT_EQ(tilted, 2);
}

TEST(ObstacleHull, ASharpCornerGetsTwoBevelPointsAndDegenerateOutlinesBuildNothing)
{
    // A thin wedge seen from above: its tip turns by far more than 90 degrees.
    const Vector3f wedge[] = {Vector3f(0, 0, 0), Vector3f(10, 0, 0.5f), Vector3f(10, 0, -0.5f),
                              Vector3f(0, 1, 0), Vector3f(10, 1, 0.5f), Vector3f(10, 1, -0.5f)};
    CarveRecord r = Box(Vector3f(5, 0.5f, 0), Vector3f(5, 0.5f, 0.5f));
    std::vector<Plane> planes;
    ASSERT_TRUE(BuildObstacleHull(planes, r, kCentre, wedge, 6, 2.0f, 0.5f));
    // Three outline corners: the tip bevelled (2), the two blunt corners (2 each, they turn by
    // more than 90 degrees too), so six edges.
    EXPECT_EQ(VerticalPlanes(planes), 6);
    EXPECT_TRUE(Inside(planes, Vector3f(-0.45f, 0.5f, 0)));
    EXPECT_FALSE(Inside(planes, Vector3f(-0.6f, 0.5f, 0)));

    const Vector3f same[] = {Vector3f(1, 0, 1), Vector3f(1, 0, 1), Vector3f(1, 0, 1), Vector3f(1, 0, 1)};
    EXPECT_FALSE(BuildObstacleHull(planes, r, kCentre, same, 4, 2.0f, 0.5f));
    EXPECT_TRUE(planes.empty());
    EXPECT_FALSE(BuildObstacleHull(planes, r, kCentre, same, 1, 2.0f, 0.5f));
}

TEST(ObstacleHull, ASphericalCapsuleIsAnOctagonWidenedByTheRadius)
{
    CarveRecord r = Box(Vector3f(0, 1, 0), Vector3f(1, 0.5f, 1));
    r.shape = 0; // extents.y below the radius: a sphere of radius 1
    std::vector<Plane> planes;
    ASSERT_TRUE(BuildCapsuleHull(planes, r, kCentre, 2.0f, 0.5f));
    EXPECT_EQ(VerticalPlanes(planes), 8);
    EXPECT_TRUE(Inside(planes, Vector3f(1.45f, 1, 0)));
    EXPECT_FALSE(Inside(planes, Vector3f(1.7f, 1, 0)));
}

TEST(ObstacleHull, SlicesAndSectionsBetweenTwoHeights)
{
    Vector3f corners[8];
    BoxCorners(corners, Vector3f(0, 1, 0), Vector3f(1, 1, 1), Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(0, 0, 1));
    std::vector<NavPoint2> slice;
    SliceBoxBetweenHeights(slice, corners, 8, 0.5f, 1.5f);
    EXPECT_EQ(slice.size(), 8u); // four vertical edges, each crossing both heights
    SliceBoxBetweenHeights(slice, corners, 8, 3.0f, 4.0f);
    EXPECT_TRUE(slice.empty()) << "a slab above the box";
    SliceBoxBetweenHeights(slice, corners, 7, 0.5f, 1.5f);
    EXPECT_TRUE(slice.empty()) << "not eight corners";

    std::vector<float> segments;
    std::vector<NavPoint2> points;
    EXPECT_EQ(GetBoxFootprintSegments(segments, points, corners, 0.5f, 1.5f, 0.25f), 4);
    EXPECT_EQ(GetBoxFootprintSegments(segments, points, corners, -3.0f, -2.0f, 0.25f), 0);

    struct Depth
    {
        const char* what;
        Vector3f agent;
        bool overlaps;
        float depth;
    };
    const Depth depths[] = {
        {"centre", Vector3f(0, 1, 0), true, 1.5f},     // inside: distance to the edge plus the radius
        {"grazing", Vector3f(1.3f, 1, 0), true, 0.2f}, // 0.3 outside with a 0.5 radius
        {"clear", Vector3f(1.6f, 1, 0), false, 0.0f},
    };
    for (const Depth& d : depths)
    {
        float depth = -1.0f;
        EXPECT_EQ(GetBoxFootprintPenetration(depth, corners, d.agent, 0.5f, 0.5f, 1.5f), d.overlaps) << d.what;
        EXPECT_NEAR(depth, d.depth, 1e-4f) << d.what;
    }

    // A vertical capsule of radius 1 from y 0 to 4 (straight part 1..3).
    const Vector3f centre(0, 2, 0), extents(1, 2, 1), up(0, 1, 0);
    struct Section
    {
        const char* what;
        float low, high;
        int kind;
        float radius;
    };
    const Section sections[] = {
        {"through the straight part", 1.5f, 2.5f, 2, 1.0f},
        {"only the lower cap", -1.0f, 0.5f, 1, std::sqrt(1.0f - 0.25f)},
        {"below it", -3.0f, -1.5f, 0, 0.0f},
        {"only the upper cap", 3.5f, 5.0f, 1, std::sqrt(1.0f - 0.25f)},
    };
    for (const Section& s : sections)
    {
        NavPoint2 a = {9, 9}, b = {9, 9};
        float radius = 0.0f;
        EXPECT_EQ(CapsuleSectionBetweenHeights(a, b, radius, centre, extents, up, s.low, s.high), s.kind) << s.what;
        if (s.kind != 0)
        {
            EXPECT_NEAR(radius, s.radius, 1e-5f) << s.what;
            EXPECT_NEAR(a.x, 0.0f, 1e-5f) << s.what;
        }
        if (s.kind == 2)
        {
            EXPECT_NEAR(b.x - a.x + b.z - a.z, 0.0f, 1e-5f) << s.what << ": the two points coincide";
        }
    }
    // A horizontal capsule (its axis flat): a finite stadium along x.
    NavPoint2 a = {0, 0}, b = {0, 0};
    float radius = 0.0f;
    EXPECT_EQ(CapsuleSectionBetweenHeights(a, b, radius, Vector3f(0, 0, 0), Vector3f(1, 3, 1), Vector3f(1, 0, 0), -0.5f,
                                           0.5f),
              2);
    EXPECT_TRUE(std::isfinite(a.x) && std::isfinite(b.x));
    float depth = 0.0f;
    EXPECT_TRUE(GetCapsuleFootprintPenetration(depth, centre, extents, up, Vector3f(1.2f, 2, 0), 0.5f, 1.5f, 2.5f));
    EXPECT_NEAR(depth, 0.3f, 1e-5f);
    EXPECT_FALSE(GetCapsuleFootprintPenetration(depth, centre, extents, up, Vector3f(2, 2, 0), 0.5f, 1.5f, 2.5f));

    const NavPoint2 from = {0, 0}, to = {2, 0};
    struct Closest
    {
        NavPoint2 q;
        float x;
    };
    for (const Closest& c :
         {Closest{{1, 5}, 1.0f}, Closest{{-3, 1}, 0.0f}, Closest{{7, -1}, 2.0f}, Closest{{0, 0}, 0.0f}})
        EXPECT_NEAR(ClosestPointOnSegment2D(c.q, from, to).x, c.x, 1e-6f);
}
