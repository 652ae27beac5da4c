#include "Runtime/Core/Geometry/Frustum.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Runtime/Core/Math/Matrix4x4.h"

namespace
{
void ExpectVectorNear(const Vector3f& expected, const Vector3f& actual, float tolerance = 1e-5f)
{
    EXPECT_NEAR(expected.x, actual.x, tolerance);
    EXPECT_NEAR(expected.y, actual.y, tolerance);
    EXPECT_NEAR(expected.z, actual.z, tolerance);
}

void CubeCorners(Vector3f out[8])
{
    GetFrustumPointsFromInverseMatrix(Matrix4x4f::identity, out);
}
} // namespace

TEST(Frustum, CornersAndSlices)
{
    Vector3f corners[8];
    CubeCorners(corners);
    const Vector3f expected[8] = {Vector3f(-1, -1, -1), Vector3f(1, -1, -1), Vector3f(1, 1, -1), Vector3f(-1, 1, -1),
                                  Vector3f(-1, -1, 1),  Vector3f(1, -1, 1),  Vector3f(1, 1, 1),  Vector3f(-1, 1, 1)};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(expected[i], corners[i]) << i;

    // A real projection: near corners at depth -near, far corners at -far.
    Matrix4x4f projection, inverse;
    projection.SetPerspective(90.0f, 1.0f, 1.0f, 10.0f);
    ASSERT_TRUE(Matrix4x4f::Invert_Full(projection, inverse));
    GetFrustumPointsFromInverseMatrix(inverse, corners);
    ExpectVectorNear(Vector3f(-1, -1, -1), corners[0], 1e-4f);
    ExpectVectorNear(Vector3f(10, 10, -10), corners[6], 1e-3f);

    // A w of zero gives the origin.
    Matrix4x4f flat = Matrix4x4f::identity;
    flat.Get(3, 3) = 0.0f;
    GetFrustumPointsFromInverseMatrix(flat, corners);
    EXPECT_EQ(Vector3f::zero(), corners[0]);

    Vector3f cube[8], slice[8];
    CubeCorners(cube);
    GetFrustumSlicePoints(cube, slice, 0.25f, 0.5f);
    EXPECT_EQ(Vector3f(-1, -1, -0.5f), slice[0]);
    EXPECT_EQ(Vector3f(1, 1, 0.0f), slice[6]);
}

TEST(Frustum, ClippingOnePolygon)
{
    const Plane plane(0, 1, 0, 0);
    Vector3f out[8], added[8];
    uint8_t outCount = 99;
    int addedCount = 0;

    const Vector3f behind[3] = {Vector3f(0, -1, 0), Vector3f(1, -1, 0), Vector3f(0, -2, 0)};
    EXPECT_FALSE(ClipPolygonAgainstPlane(3, behind, plane, outCount, out, addedCount, added));
    EXPECT_EQ(0, outCount);

    const Vector3f touching[3] = {Vector3f(0, 0, 0), Vector3f(1, 1, 0), Vector3f(0, 1, 0)};
    EXPECT_TRUE(ClipPolygonAgainstPlane(3, touching, plane, outCount, out, addedCount, added));
    EXPECT_EQ(3, outCount);
    EXPECT_EQ(0, addedCount);

    const Vector3f square[4] = {Vector3f(0, -1, 0), Vector3f(2, -1, 0), Vector3f(2, 1, 0), Vector3f(0, 1, 0)};
    EXPECT_TRUE(ClipPolygonAgainstPlane(4, square, plane, outCount, out, addedCount, added));
    ASSERT_EQ(4, outCount);
    ASSERT_EQ(2, addedCount);
    EXPECT_EQ(Vector3f(2, 0, 0), added[0]);
    EXPECT_EQ(Vector3f(0, 0, 0), added[1]);
    for (int k = 0; k < outCount; ++k)
        EXPECT_GE(out[k].y, 0.0f);

    EXPECT_FALSE(ClipPolygonAgainstPlane(2, square, plane, outCount, out, addedCount, added));
    EXPECT_EQ(0, outCount);
}

TEST(Frustum, ClipToBoundsAndExtrude)
{
    Vector3f cube[8];
    CubeCorners(cube);

    // Wholly inside: 24 face vertices, each followed by its exit point along +y.
    dynamic_array<Vector3f> points;
    ClipFrustumToBoundsAndExtrude(cube, Vector3f(0, -1, 0), MinMaxAABB(Vector3f(-2, -2, -2), Vector3f(2, 2, 2)),
                                  points);
    ASSERT_EQ(48u, points.size());
    for (size_t i = 0; i < points.size(); i += 2)
        EXPECT_EQ(Vector3f(points[i].x, 2, points[i].z), points[i + 1]);

    // Wholly outside: nothing.
    points.clear();
    ClipFrustumToBoundsAndExtrude(cube, Vector3f(0, -1, 0), MinMaxAABB(Vector3f(5, 5, 5), Vector3f(6, 6, 6)), points);
    EXPECT_TRUE(points.empty());

    // Partly inside: what remains is the cube [0, 1]³, every point inside both.
    const MinMaxAABB box(Vector3f(0, 0, 0), Vector3f(2, 2, 2));
    ClipFrustumToBoundsAndExtrude(cube, Vector3f(-1, -1, -1), box, points);
    ASSERT_FALSE(points.empty());
    bool sawCorner[8] = {};
    for (size_t i = 0; i < points.size(); i += 2)
    {
        const Vector3f& p = points[i];
        for (int axis = 0; axis < 3; ++axis)
        {
            EXPECT_GE(p[axis], -1e-6f);
            EXPECT_LE(p[axis], 1.0f + 1e-6f);
        }
        const Vector3f& exit = points[i + 1];
        EXPECT_NEAR(2.0f, std::fmax(exit.x, std::fmax(exit.y, exit.z)), 1e-5f);
        for (int c = 0; c < 8; ++c)
        {
            if (SqrMagnitude(p - Vector3f(c & 1, (c >> 1) & 1, (c >> 2) & 1)) < 1e-10f)
                sawCorner[c] = true;
        }
    }
    for (int c = 0; c < 8; ++c)
        EXPECT_TRUE(sawCorner[c]) << c;
}

TEST(Frustum, ProjectedBoundsOfLightVolumes)
{
    Vector3f pyramid[5];
    CalculateSpotLightPyramid(Matrix4x4f::identity, pyramid, 4.0f, 0.5f);
    EXPECT_EQ(Vector3f(0, 0, 0), pyramid[0]);
    EXPECT_EQ(Vector3f(-8, -8, 4), pyramid[1]);
    EXPECT_EQ(Vector3f(-8, 8, 4), pyramid[4]);

    // The base quad, then four triangles (apex first).
    Vector3f packed[16] = {pyramid[1], pyramid[2], pyramid[3], pyramid[4]};
    const uint8_t counts[5] = {4, 3, 3, 3, 3};
    for (int t = 0; t < 4; ++t)
    {
        packed[4 + t * 3] = pyramid[0];
        packed[5 + t * 3] = pyramid[1 + t];
        packed[6 + t * 3] = pyramid[1 + (t + 1) % 4];
    }

    // Projection that divides x and y by z; the cone (x / z up to 2) covers the whole view.
    const Matrix4x4f divideByZ(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 1, 0);
    MinMaxAABB bounds;
    CalculateProjectedPolygonsBounds(packed, counts, 5, Plane(0, 0, 1, -1), divideByZ, bounds);
    EXPECT_EQ(-1.0f, bounds.m_Min.x);
    EXPECT_EQ(-1.0f, bounds.m_Min.y);
    EXPECT_EQ(1.0f, bounds.m_Max.x);
    EXPECT_EQ(1.0f, bounds.m_Max.y);

    // Wholly behind the near plane: the bounds stay as initialised.
    MinMaxAABB untouched;
    CalculateProjectedPolygonsBounds(packed, counts, 5, Plane(0, 0, 1, -10), divideByZ, untouched);
    EXPECT_EQ(MinMaxAABB(), untouched);

    // A narrow cone stays inside the view: x / z = ±0.5 at every depth.
    CalculateSpotLightPyramid(Matrix4x4f::identity, pyramid, 4.0f, 2.0f);
    const uint8_t quad[1] = {4};
    MinMaxAABB narrow;
    CalculateProjectedPolygonsBounds(pyramid + 1, quad, 1, Plane(0, 0, 1, -1), divideByZ, narrow);
    EXPECT_EQ(Vector3f(-0.5f, -0.5f, 1), narrow.m_Min);
    EXPECT_EQ(Vector3f(0.5f, 0.5f, 1), narrow.m_Max);
}

TEST(Frustum, BoundingSpheres)
{
    const Vector3f onSphere[4] = {Vector3f(3, 0, 0), Vector3f(1, 2, 0), Vector3f(1, 0, 2), Vector3f(-1, 0, 0)};
    Vector3f center;
    float radius;
    ASSERT_TRUE(CalculateCircumsphere(onSphere, center, radius));
    ExpectVectorNear(Vector3f(1, 0, 0), center);
    EXPECT_NEAR(2.0f, radius, 1e-5f);

    const Vector3f coplanar[4] = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(1, 1, 0)};
    EXPECT_FALSE(CalculateCircumsphere(coplanar, center, radius));
    EXPECT_TRUE(std::isinf(radius));

    // A long slice: the far diagonal (corners 5-7) encloses corners 0 and 3.
    Vector3f slice[8];
    Vector3f cube[8];
    CubeCorners(cube);
    for (int i = 0; i < 4; ++i)
    {
        slice[i] = cube[i] * 0.1f;
        slice[i + 4] = cube[i + 4] * 3.0f;
    }
    ASSERT_TRUE(CalculateFrustumSliceBoundingSphere(slice, center, radius));
    ExpectVectorNear((slice[5] + slice[7]) * 0.5f, center);
    EXPECT_NEAR(0.5f * Magnitude(slice[5] - slice[7]), radius, 1e-5f);

    // Four chosen corners on one plane that fail both diameter tests: no finite sphere.
    Vector3f flat[8] = {};
    flat[0] = Vector3f(0, 0, 0);
    flat[3] = Vector3f(4, 0, 0);
    flat[5] = Vector3f(1, 1, 0);
    flat[7] = Vector3f(2, -3, 0);
    EXPECT_FALSE(CalculateFrustumSliceBoundingSphere(flat, center, radius));
}

TEST(Frustum, DegenerateInputNeverCrashes)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    Vector3f flat[8];
    for (Vector3f& corner : flat)
        corner = Vector3f(1, 1, 1);
    dynamic_array<Vector3f> points;
    ClipFrustumToBoundsAndExtrude(flat, Vector3f(0, -1, 0), MinMaxAABB(Vector3f(0, 0, 0), Vector3f(2, 2, 2)), points);
    EXPECT_EQ(0u, points.size() % 2);

    Vector3f broken[8];
    GetFrustumPointsFromInverseMatrix(Matrix4x4f::identity, broken);
    broken[3] = Vector3f(nan, 0, 0);
    points.clear();
    ClipFrustumToBoundsAndExtrude(broken, Vector3f(0, 0, 0), MinMaxAABB(Vector3f(-2, -2, -2), Vector3f(2, 2, 2)),
                                  points);

    Vector3f center;
    float radius;
    CalculateFrustumSliceBoundingSphere(flat, center, radius);
    const Vector3f nans[4] = {Vector3f(nan, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(0, 0, 1)};
    EXPECT_FALSE(CalculateCircumsphere(nans, center, radius));
}
