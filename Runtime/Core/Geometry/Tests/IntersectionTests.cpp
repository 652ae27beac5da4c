#include "Runtime/Core/Geometry/Intersection.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Runtime/Core/Geometry/RendererBoundsSource.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Quaternion.h"

namespace
{
const AABB kUnitBox(Vector3f(0, 0, 0), Vector3f(1, 1, 1));

void ExpectVectorNear(const Vector3f& expected, const Vector3f& actual, float tolerance = 1e-5f)
{
    EXPECT_NEAR(expected.x, actual.x, tolerance);
    EXPECT_NEAR(expected.y, actual.y, tolerance);
    EXPECT_NEAR(expected.z, actual.z, tolerance);
}
} // namespace

TEST(Intersection, CornerOrderAndClosedContainment)
{
    AABB box(Vector3f(1, 2, 3), Vector3f(1, 2, 3));
    Vector3f corners[8];
    box.GetCorners(corners);
    EXPECT_EQ(Vector3f(0, 0, 0), corners[0]);
    EXPECT_EQ(Vector3f(2, 0, 0), corners[1]);
    EXPECT_EQ(Vector3f(0, 4, 0), corners[2]);
    EXPECT_EQ(Vector3f(2, 0, 6), corners[5]);
    EXPECT_EQ(Vector3f(2, 4, 6), corners[7]);

    const Vector3f onFace(1, 1, 0.5f);
    EXPECT_TRUE(kUnitBox.Contains(onFace));
    EXPECT_FALSE(kUnitBox.Contains(Vector3f(1.0001f, 0, 0)));
    EXPECT_EQ(0.0f, CalculateSqrDistancePointAABB(onFace, kUnitBox));
    Vector3f closest;
    float sqrDistance = -1;
    CalculateClosestPointOnAABB(onFace, kUnitBox, closest, sqrDistance);
    EXPECT_EQ(onFace, closest);
    EXPECT_EQ(0.0f, sqrDistance);

    CalculateClosestPointOnAABB(Vector3f(3, -4, 0.5f), kUnitBox, closest, sqrDistance);
    EXPECT_EQ(Vector3f(1, -1, 0.5f), closest);
    EXPECT_EQ(13.0f, sqrDistance);
    EXPECT_EQ(13.0f, CalculateSqrDistancePointAABB(Vector3f(3, -4, 0.5f), kUnitBox));
}

// The boundary table: every test at exactly its boundary.
TEST(Intersection, BoundaryTable)
{
    const AABB touching(Vector3f(2, 0, 0), Vector3f(1, 1, 1)); // shares the face x = 1
    EXPECT_FALSE(IntersectAABBAABB(kUnitBox, touching));
    EXPECT_TRUE(IntersectAABBAABBInclusive(kUnitBox, touching));
    EXPECT_TRUE(IntersectMinMaxAABB(MinMaxAABB(kUnitBox), MinMaxAABB(touching)));
    MinMaxAABB overlap;
    ASSERT_TRUE(IntersectionMinMaxAABB(MinMaxAABB(kUnitBox), MinMaxAABB(touching), overlap));
    EXPECT_EQ(Vector3f(1, -1, -1), overlap.m_Min);
    EXPECT_EQ(Vector3f(1, 1, 1), overlap.m_Max); // zero thickness on x

    MinMaxAABB untouched(Vector3f(7, 7, 7), Vector3f(8, 8, 8));
    EXPECT_FALSE(
        IntersectionMinMaxAABB(MinMaxAABB(kUnitBox), MinMaxAABB(Vector3f(5, 5, 5), Vector3f(6, 6, 6)), untouched));
    EXPECT_EQ(Vector3f(7, 7, 7), untouched.m_Min);

    EXPECT_TRUE(IsAABBInsideAABB(kUnitBox, kUnitBox));
    EXPECT_FALSE(IsAABBInsideAABB(touching, kUnitBox));
    EXPECT_FALSE(IntersectAABBSphere(kUnitBox, Sphere(Vector3f(3, 0, 0), 2))); // distance² == r²
    EXPECT_TRUE(IntersectAABBSphere(kUnitBox, Sphere(Vector3f(3, 0, 0), 2.001f)));

    // Rays against planes: parallel (|dot| at 1e-6 included), behind, at t = 0.
    const Plane floor(0, 1, 0, 0);
    float t = 42;
    EXPECT_FALSE(IntersectRayPlane(Ray(Vector3f(0, 1, 0), Vector3f(1, 1e-6f, 0)), floor, t));
    EXPECT_EQ(42, t);
    EXPECT_FALSE(IntersectRayPlane(Ray(Vector3f(0, 1, 0), Vector3f(0, 1, 0)), floor, t));
    EXPECT_EQ(-1, t);
    EXPECT_FALSE(IntersectRayPlane(Ray(Vector3f(0, 0, 0), Vector3f(0, -1, 0)), floor, t));
    EXPECT_EQ(0, t);
    EXPECT_TRUE(IntersectRayPlane(Ray(Vector3f(0, 2, 0), Vector3f(0, -2, 0)), floor, t));
    EXPECT_EQ(1, t);

    // Segments touching at an end point intersect.
    Vector3f point;
    EXPECT_TRUE(IntersectSegmentPlane(Vector3f(0, 0, 0), Vector3f(0, 1, 0), floor, point));
    EXPECT_EQ(Vector3f(0, 0, 0), point);
    EXPECT_TRUE(IntersectSegmentPlane(Vector3f(3, 1, 0), Vector3f(3, 0, 0), floor, point));
    EXPECT_EQ(Vector3f(3, 0, 0), point);
    EXPECT_FALSE(IntersectSegmentPlane(Vector3f(0, 2, 0), Vector3f(0, 1, 0), floor, point));

    // Rays against triangles: starting on the surface (t = 0), through an edge, parallel.
    const Vector3f a(0, 0, 0), b(1, 0, 0), c(0, 1, 0);
    t = 42;
    EXPECT_TRUE(IntersectRayTriangle(Ray(Vector3f(0.25f, 0.25f, 0), Vector3f(0, 0, 1)), a, b, c, t));
    EXPECT_EQ(0, t);
    EXPECT_TRUE(IntersectRayTriangle(Ray(Vector3f(0, 0.5f, 1), Vector3f(0, 0, -1)), a, b, c, t)); // u = 0
    EXPECT_EQ(1, t);
    EXPECT_TRUE(IntersectRayTriangle(Ray(Vector3f(0.5f, 0.5f, -2), Vector3f(0, 0, 1)), a, b, c)); // u + v = 1
    EXPECT_FALSE(IntersectRayTriangle(Ray(Vector3f(0.2f, 0.2f, 1), Vector3f(1, 0, 0)), a, b, c));
    t = 42;
    EXPECT_FALSE(IntersectRayTriangle(Ray(Vector3f(0.2f, 0.2f, 1), Vector3f(0, 0, 1)), a, b, c, t));
    EXPECT_EQ(42, t); // behind the origin: t untouched
    EXPECT_FLOAT_EQ(0.5f, TriangleArea3D(a, b, c));
}

TEST(Intersection, PlaneMasksAndPacking)
{
    // Box planes of [-1, 1]³ (inward), then a sixth that rejects the unit box.
    const Plane planes[6] = {Plane(1, 0, 0, 1),  Plane(-1, 0, 0, 1), Plane(0, 1, 0, 1),
                             Plane(0, -1, 0, 1), Plane(0, 0, 1, 1),  Plane(1, 0, 0, -5)};
    EXPECT_TRUE(IntersectAABBPlaneBounds(kUnitBox, planes, 5));
    EXPECT_FALSE(IntersectAABBFrustum(kUnitBox, planes));
    EXPECT_FALSE(TestPlanesAABB(planes, 6, kUnitBox));
    EXPECT_TRUE(TestPlanesAABB(planes, 0, kUnitBox));
    EXPECT_TRUE(IntersectAABBPlaneBounds(kUnitBox, planes, -3));
    EXPECT_TRUE(IntersectAABBPlaneBoundsMasked(kUnitBox, planes, 0x1F));
    EXPECT_FALSE(IntersectAABBPlaneBoundsMasked(kUnitBox, planes, 0x20));
    EXPECT_TRUE(IntersectAABBPlaneBoundsMasked(kUnitBox, planes, 0));
    // A box touching the plane from outside still counts.
    EXPECT_TRUE(IntersectAABBPlaneBounds(AABB(Vector3f(4, 0, 0), Vector3f(1, 1, 1)), &planes[5], 1));

    // Five planes pad to eight; the second group repeats plane 4 in every lane.
    Vector4f packed[8];
    ASSERT_EQ(8, PrepareOptimizedPlanes(planes, 5, packed));
    for (int lane = 0; lane < 4; ++lane)
    {
        EXPECT_EQ(planes[lane].normal.x, packed[0][lane]);
        EXPECT_EQ(planes[lane].distance, packed[3][lane]);
        EXPECT_EQ(planes[4].normal.x, packed[4][lane]);
        EXPECT_EQ(planes[4].normal.y, packed[5][lane]);
        EXPECT_EQ(planes[4].normal.z, packed[6][lane]);
        EXPECT_EQ(planes[4].distance, packed[7][lane]);
    }
    EXPECT_EQ(0, PrepareOptimizedPlanes(planes, 0, packed));
    EXPECT_TRUE(IntersectAABBPlaneBoundsOptimized(kUnitBox, packed, 8));
    EXPECT_FALSE(IntersectAABBPlaneBoundsOptimized(AABB(Vector3f(0, 0, -3), Vector3f(1, 1, 0.5f)), packed, 8));
    EXPECT_TRUE(IntersectSpherePlaneBoundsOptimized(Sphere(Vector3f(0, 0, -2), 1), packed, 8));
    EXPECT_FALSE(IntersectSpherePlaneBoundsOptimized(Sphere(Vector3f(0, 0, -2.01f), 1), packed, 8));
    EXPECT_TRUE(IntersectAABBPlaneBoundsOptimized(kUnitBox, packed, 0));

    // Behind one plane by 3 and another by 1: the nearer, 1.
    const Plane two[2] = {Plane(1, 0, 0, 0), Plane(0, 1, 0, 0)};
    EXPECT_EQ(1.0f, DistanceBehindPlanes(Vector3f(-3, -1, 0), two, 2));
    EXPECT_EQ(0.0f, DistanceBehindPlanes(Vector3f(3, 1, 0), two, 2));
    EXPECT_EQ(0.0f, DistanceBehindPlanes(Vector3f(-3, -1, 0), two, 0));
}

TEST(Intersection, TransformingBoxes)
{
    const AABB box(Vector3f(1, 0, 0), Vector3f(2, 1, 0.5f));
    Matrix4x4f rotation;
    QuaternionToMatrix4x4(AxisAngleToQuaternion(Vector3f(0, 0, 1), 1.5707964f), rotation);
    AABB rotated;
    TransformAABB(box, rotation, rotated);
    ExpectVectorNear(Vector3f(0, 1, 0), rotated.m_Center);
    ExpectVectorNear(Vector3f(1, 2, 0.5f), rotated.m_Extent);

    AABB byCorners;
    TransformAABBByCorners(box, rotation, byCorners);
    ExpectVectorNear(rotated.m_Center, byCorners.m_Center);
    ExpectVectorNear(rotated.m_Extent, byCorners.m_Extent);

    const Quaternionf q = AxisAngleToQuaternion(Normalize(Vector3f(1, 2, 3)), 0.7f);
    const Vector3f position(5, -2, 1);
    AABB moved, back;
    TransformAABBByPositionRotation(box, position, q, moved);
    Matrix4x4f tr;
    tr.SetTR(position, q);
    AABB viaMatrix;
    TransformAABB(box, tr, viaMatrix);
    ExpectVectorNear(viaMatrix.m_Center, moved.m_Center);
    ExpectVectorNear(viaMatrix.m_Extent, moved.m_Extent);
    InverseTransformAABBByPositionRotation(moved, position, q, back);
    ExpectVectorNear(box.m_Center, back.m_Center);

    MinMaxAABB minMax(Vector3f(-1, -2, -3), Vector3f(4, 5, 6)), out;
    TransformMinMaxAABB(minMax, Matrix4x4f::identity, out);
    EXPECT_EQ(minMax, out);
}

TEST(Intersection, TransformedBoxAgainstSphere)
{
    const AABB box(Vector3f(0, 0, 0), Vector3f(1, 1, 1));
    struct Case
    {
        const char* name;
        Vector3f scale;
        int transformType;
        Sphere sphere;
        bool hit;
    } cases[] = {
        {"no scale, near", Vector3f(1, 1, 1), 0, Sphere(Vector3f(11.5f, 0, 0), 1), true},
        {"no scale, far", Vector3f(1, 1, 1), 0, Sphere(Vector3f(12.5f, 0, 0), 1), false},
        {"uniform 2, near", Vector3f(2, 2, 2), 1, Sphere(Vector3f(12.5f, 0, 0), 1), true},
        {"uniform 2, far", Vector3f(2, 2, 2), 1, Sphere(Vector3f(13.5f, 0, 0), 1), false},
        {"non-uniform, along x", Vector3f(3, 1, 1), 2, Sphere(Vector3f(13.5f, 0, 0), 1), true},
        {"non-uniform, beside y", Vector3f(3, 1, 1), 2, Sphere(Vector3f(10, 2.5f, 0), 1), false},
    };
    for (const Case& c : cases)
    {
        Matrix4x4f m;
        m.SetTRS(Vector3f(10, 0, 0), Quaternionf::identity(), c.scale);
        EXPECT_EQ(c.hit, IntersectTransformedAABBSphere(box, m, c.transformType, c.sphere)) << c.name;
    }

    // A skewed basis uses the separating axes of the inverse.
    Matrix4x4f skew = Matrix4x4f::identity;
    skew.Get(0, 1) = 1.0f; // y axis leans towards x
    EXPECT_TRUE(IntersectTransformedAABBSphere(box, skew, 2, Sphere(Vector3f(0, 0, 1.5f), 1)));
    EXPECT_FALSE(IntersectTransformedAABBSphere(box, skew, 2, Sphere(Vector3f(0, 0, 2.5f), 1)));
}

namespace
{
class FakeRenderer : public RendererBoundsSource
{
public:
    bool dirty = false;
    int updates = 0;
    AABB local = AABB(Vector3f(1, 0, 0), Vector3f(1, 1, 1));
    Matrix4x4f world = Matrix4x4f::identity;
    Matrix4x4f worldToLocal = Matrix4x4f::identity;

    bool IsTransformInfoDirty() const override { return dirty; }
    void ClearTransformInfoDirty() override { dirty = false; }
    void UpdateTransformInfo() override { ++updates; }
    const AABB& GetCachedLocalAABB() const override { return local; }
    const Matrix4x4f& GetCachedWorldMatrix() const override { return world; }
    Matrix4x4f GetRenderingTransformWorldToLocal() const override { return worldToLocal; }
};
} // namespace

TEST(Intersection, RendererLocalBounds)
{
    AABB out(Vector3f(9, 9, 9), Vector3f(9, 9, 9));
    EXPECT_FALSE(CalculateRendererLocalBounds(nullptr, out));
    EXPECT_EQ(AABB::zero(), out);

    FakeRenderer renderer;
    renderer.dirty = true;
    renderer.world.SetTranslate(Vector3f(0, 5, 0));
    renderer.worldToLocal.SetTranslate(Vector3f(0, -2, 0));
    ASSERT_TRUE(CalculateRendererLocalBounds(&renderer, out));
    EXPECT_EQ(1, renderer.updates);
    EXPECT_FALSE(renderer.dirty);
    EXPECT_EQ(Vector3f(1, 3, 0), out.m_Center);
    EXPECT_EQ(Vector3f(1, 1, 1), out.m_Extent);

    renderer.local.m_Extent = Vector3f::zero();
    EXPECT_FALSE(CalculateRendererLocalBounds(&renderer, out));
    EXPECT_EQ(AABB::zero(), out);
    EXPECT_EQ(1, renderer.updates);
}
