#include "Runtime/Core/Geometry/ProjectionPlanes.h"

#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Core/Geometry/Intersection.h"
#include "Runtime/Core/Math/Matrix4x4.h"

namespace
{
// A camera at (0, 0, 5) looking down -z (the view matrix is a translation), 90° vertical field,
// aspect 1, near 1, far 100.
Matrix4x4f CameraMatrix()
{
    Matrix4x4f projection, view, result;
    projection.SetPerspective(90.0f, 1.0f, 1.0f, 100.0f);
    view.SetIdentity();
    view.Get(2, 3) = -5.0f;
    MultiplyMatrices4x4(projection, view, result);
    return result;
}
} // namespace

TEST(ProjectionPlanes, PlanesOfAPerspectiveCamera)
{
    Plane planes[kPlaneFrustumCount];
    ExtractProjectionPlanes(CameraMatrix(), planes);
    const float h = std::sqrt(0.5f);
    struct Expected
    {
        float nx, ny, nz, d;
    };
    // Inward normals in world space; the near plane is z = 4, the far plane z = -95.
    const Expected expected[kPlaneFrustumCount] = {
        {h, 0, -h, 5 * h}, {-h, 0, -h, 5 * h}, {0, h, -h, 5 * h}, {0, -h, -h, 5 * h}, {0, 0, -1, 4}, {0, 0, 1, 95},
    };
    for (int i = 0; i < kPlaneFrustumCount; ++i)
    {
        EXPECT_NEAR(expected[i].nx, planes[i].normal.x, 1e-5f) << i;
        EXPECT_NEAR(expected[i].ny, planes[i].normal.y, 1e-5f) << i;
        EXPECT_NEAR(expected[i].nz, planes[i].normal.z, 1e-5f) << i;
        EXPECT_NEAR(expected[i].d, planes[i].distance, 1e-3f) << i;
        EXPECT_NEAR(1.0f, Magnitude(planes[i].normal), 1e-6f) << i;
    }
}

TEST(ProjectionPlanes, BoxesAgainstTheFrustum)
{
    Plane planes[kPlaneFrustumCount];
    ExtractProjectionPlanes(CameraMatrix(), planes);
    EXPECT_TRUE(TestPlanesAABB(planes, 6, AABB(Vector3f(0, 0, -10), Vector3f(1, 1, 1))));
    EXPECT_FALSE(TestPlanesAABB(planes, 6, AABB(Vector3f(0, 0, 10), Vector3f(1, 1, 1))));        // behind
    EXPECT_TRUE(TestPlanesAABB(planes, 6, AABB(Vector3f(0, 0, 4), Vector3f(0.5f, 0.5f, 0.5f)))); // crosses near
    EXPECT_FALSE(TestPlanesAABB(planes, 6, AABB(Vector3f(30, 0, -10), Vector3f(1, 1, 1))));      // right of view
    EXPECT_FALSE(TestPlanesAABB(planes, 6, AABB(Vector3f(0, 0, -200), Vector3f(1, 1, 1))));      // beyond far
}

TEST(ProjectionPlanes, ASingularMatrixGivesNaNPlanesNotATrap)
{
    Matrix4x4f zero;
    for (int i = 0; i < 16; ++i)
        zero[i] = 0.0f;
    Plane planes[kPlaneFrustumCount];
    ExtractProjectionPlanes(zero, planes);
    EXPECT_TRUE(std::isnan(planes[0].normal.x));
}

TEST(ProjectionPlanes, MoreThanThirtyOnePlanesAreAllTested)
{
    // 40 planes that each accept the unit box but the last, which rejects it: a mask of 32 bits
    // could not reach it.
    std::vector<Plane> planes(40, Plane(1, 0, 0, 10));
    const AABB box(Vector3f(0, 0, 0), Vector3f(1, 1, 1));
    EXPECT_TRUE(TestPlanesAABB(planes.data(), 40, box));
    planes[39] = Plane(1, 0, 0, -5);
    EXPECT_FALSE(TestPlanesAABB(planes.data(), 40, box));
    planes[39] = Plane(1, 0, 0, 10);
    planes[31] = Plane(1, 0, 0, -5);
    EXPECT_FALSE(TestPlanesAABB(planes.data(), 32, box));
    EXPECT_TRUE(TestPlanesAABB(planes.data(), 31, box));
}
