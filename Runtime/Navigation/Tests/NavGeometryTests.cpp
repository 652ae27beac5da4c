#include <cmath>

#include <gtest/gtest.h>

#include "Runtime/Navigation/NavGeometry.h"

namespace
{
const float kUnitSquare[] = {0, 0, 0, 0, 0, 1, 1, 0, 1, 1, 0, 0}; // the mesh's winding

TEST(NavGeometry, SegmentDistances)
{
    struct Case
    {
        const char* name;
        float p[3], a[3], b[3];
        float dist2D, t2D, dist3D, t3D;
    };
    const Case cases[] = {
        {"zero-length segment", {3, 0, 4}, {0, 0, 0}, {0, 0, 0}, 25, 0, 25, 0},
        {"beyond the end clamps", {5, 0, 0}, {0, 0, 0}, {2, 0, 0}, 9, 1, 9, 1},
        {"before the start clamps", {-1, 0, 1}, {0, 0, 0}, {2, 0, 0}, 2, 0, 2, 0},
        {"2D ignores height", {1, 7, 1}, {0, 0, 0}, {2, 0, 0}, 1, 0.5f, 50, 0.5f},
        // Perpendicular to a sloped segment at its midpoint: the 3D parameter uses y as well.
        {"sloped segment midpoint", {1, 1, 0}, {0, 0, 0}, {2, 2, 0}, 0, 0.5f, 0, 0.5f},
        {"sloped perpendicular offset", {0, 2, 0}, {0, 0, 0}, {2, 2, 0}, 0, 0, 2, 0.5f},
    };
    for (const Case& c : cases)
    {
        float t = -1;
        EXPECT_FLOAT_EQ(distPtSegSqr2D(c.p, c.a, c.b, t), c.dist2D) << c.name;
        EXPECT_FLOAT_EQ(t, c.t2D) << c.name;
        EXPECT_FLOAT_EQ(distPtSegSqr3D(c.p, c.a, c.b, t), c.dist3D) << c.name;
        EXPECT_FLOAT_EQ(t, c.t3D) << c.name;
    }
}

TEST(NavGeometry, ClosestPointOnTriangleRegions)
{
    const float a[3] = {0, 0, 0}, b[3] = {2, 0, 0}, c[3] = {0, 0, 2};
    struct Case
    {
        const char* name;
        float p[3], expected[3];
    };
    const Case cases[] = {
        {"vertex a", {-1, 0, -1}, {0, 0, 0}},
        {"vertex b", {3, 0, -1}, {2, 0, 0}},
        {"vertex c", {-1, 0, 3}, {0, 0, 2}},
        {"edge ab", {1, 0, -2}, {1, 0, 0}},
        {"edge ac", {-2, 0, 1}, {0, 0, 1}},
        {"edge bc", {2, 0, 2}, {1, 0, 1}},
        {"face above", {0.5f, 3, 0.5f}, {0.5f, 0, 0.5f}},
    };
    for (const Case& k : cases)
    {
        float out[3];
        closestPointOnTriangle(out, k.p, a, b, c);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(out[i], k.expected[i], 1e-6f) << k.name << " axis " << i;
    }
}

TEST(NavGeometry, HeightOnTriangleTolerance)
{
    // Heights 0 at a, 1 at b (x = 1), 2 at c (z = 1): y = x + 2z over the triangle.
    const float a[3] = {0, 0, 0}, b[3] = {1, 1, 0}, c[3] = {0, 2, 1};
    struct Case
    {
        const char* name;
        float p[3];
        bool inside;
        float h;
    };
    const Case cases[] = {
        {"interior", {0.25f, 0, 0.25f}, true, 0.75f},
        {"vertex b", {1, 0, 0}, true, 1},
        {"0.5e-4 outside edge ab", {0.5f, 0, -0.5e-4f}, true, 0.5f - 1e-4f},
        {"2e-4 outside edge ab", {0.5f, 0, -2e-4f}, false, 0},
        {"far outside", {2, 0, 2}, false, 0},
    };
    for (const Case& k : cases)
    {
        float h = -99;
        EXPECT_EQ(heightOnTriangle(k.p, a, b, c, h), k.inside) << k.name;
        if (k.inside)
        {
            EXPECT_NEAR(h, k.h, 1e-4f) << k.name;
        }
    }
}

TEST(NavGeometry, PointInPolyAndEdgeDistances)
{
    struct Case
    {
        const char* name;
        float p[3];
        bool inConvex;
        int crossingInside; // -1: undecided exactly on an edge
        int nearestEdge;
        float nearestDist;
    };
    const Case cases[] = {
        {"centre", {0.5f, 0, 0.5f}, true, 1, -1, 0},
        {"on an edge counts as inside", {0, 0, 0.5f}, true, -1, 0, 0},
        {"outside -X", {-1, 0, 0.5f}, false, 0, 0, 1},
        {"outside +Z", {0.5f, 0, 3}, false, 0, 1, 4},
    };
    for (const Case& k : cases)
    {
        EXPECT_EQ(pointInConvexPoly2D(k.p, kUnitSquare, 4), k.inConvex) << k.name;
        float d[4], t[4];
        const bool inside = distPtPolyEdgesSqr(k.p, kUnitSquare, 4, d, t);
        if (k.crossingInside >= 0)
        {
            EXPECT_EQ(inside, k.crossingInside == 1) << k.name;
        }
        if (k.nearestEdge >= 0)
        {
            EXPECT_FLOAT_EQ(d[k.nearestEdge], k.nearestDist) << k.name;
        }
    }
}

TEST(NavGeometry, ClipSegmentByPoly)
{
    struct Case
    {
        const char* name;
        float p0[3], p1[3];
        bool ok;
        float tmin, tmax;
        int entering, leaving;
    };
    const Case cases[] = {
        {"starts and ends inside", {0.2f, 0, 0.2f}, {0.8f, 0, 0.8f}, true, 0, 1, -1, -1},
        {"crosses from -X to +X", {-1, 0, 0.5f}, {2, 0, 0.5f}, true, 1.0f / 3, 2.0f / 3, 0, 2},
        {"leaves through +Z", {0.5f, 0, 0.5f}, {0.5f, 0, 1.5f}, true, 0, 0.5f, -1, 1},
        {"parallel to and outside an edge", {-1, 0, 0}, {-1, 0, 1}, false, 0, 1, -1, -1},
        {"misses entirely", {2, 0, 2}, {3, 0, 3}, false, 0, 1, -1, -1},
    };
    for (const Case& k : cases)
    {
        float tmin, tmax;
        int entering, leaving;
        const bool ok = clipSegmentByPoly2D(k.p0, k.p1, kUnitSquare, 4, tmin, tmax, entering, leaving);
        EXPECT_EQ(ok, k.ok) << k.name;
        if (!ok)
            continue;
        EXPECT_NEAR(tmin, k.tmin, 1e-6f) << k.name;
        EXPECT_NEAR(tmax, k.tmax, 1e-6f) << k.name;
        EXPECT_EQ(entering, k.entering) << k.name;
        EXPECT_EQ(leaving, k.leaving) << k.name;
    }
}

TEST(NavGeometry, ConvexOverlapAndProjection)
{
    auto square = [](float x0, float z0) {
        return std::vector<float>{x0, 0, z0, x0, 0, z0 + 1, x0 + 1, 0, z0 + 1, x0 + 1, 0, z0};
    };
    struct Case
    {
        const char* name;
        float bx, bz;
        bool overlap;
    };
    const Case cases[] = {
        {"sharing an edge", 1, 0, false},
        {"overlapping by 0.001", 0.999f, 0, true},
        {"apart", 3, 3, false},
        {"same square", 0, 0, true},
    };
    const std::vector<float> a = square(0, 0);
    for (const Case& k : cases)
    {
        const std::vector<float> b = square(k.bx, k.bz);
        EXPECT_EQ(convexPolysOverlap2D(a.data(), 4, b.data(), 4), k.overlap) << k.name;
    }
    const float axis[3] = {1, 0, 2};
    float lo, hi;
    projectPolyOnAxis(axis, kUnitSquare, 4, lo, hi);
    EXPECT_FLOAT_EQ(lo, 0);
    EXPECT_FLOAT_EQ(hi, 3);
}

TEST(NavGeometry, OrientedBoxCornersFollowBitSigns)
{
    const float center[3] = {10, 20, 30}, ext[3] = {1, 2, 3};
    const float x[3] = {0, 0, 1}, y[3] = {0, 1, 0}, z[3] = {-1, 0, 0}; // rotated about y
    float out[24];
    orientedBoxCorners(out, center, ext, x, y, z);
    for (int k = 0; k < 8; ++k)
    {
        const float sx = (k & 1) ? 1.f : -1.f, sy = (k & 2) ? 2.f : -2.f, sz = (k & 4) ? 3.f : -3.f;
        EXPECT_FLOAT_EQ(out[k * 3 + 0], 10 - sz) << k;
        EXPECT_FLOAT_EQ(out[k * 3 + 1], 20 + sy) << k;
        EXPECT_FLOAT_EQ(out[k * 3 + 2], 30 + sx) << k;
    }
}
} // namespace
