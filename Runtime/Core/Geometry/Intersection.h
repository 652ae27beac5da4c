#pragma once
// Intersection and distance tests: free functions over boxes, planes, rays, spheres and
// triangles. None allocates, locks or logs; any thread may call them.
//
//     if (!IntersectAABBFrustum(worldBounds, frustumPlanes)) continue;   // six inward planes
//     Vector4f packed[8];
//     int padded = PrepareOptimizedPlanes(planes, 5, packed);            // 8: groups of four
//     bool visible = IntersectAABBPlaneBoundsOptimized(box, packed, padded);
//     float t;
//     if (IntersectRayTriangle(ray, a, b, c, t)) hit = ray.GetPoint(t);  // two-sided
//
// Strictness matters: IntersectAABBAABB misses boxes that only touch, the Inclusive and MinMax
// forms count them; IntersectRayPlane misses at t = 0, IntersectRayTriangle hits at t = 0.

#include <cstdint>

#include "Runtime/Core/Geometry/Plane.h"
#include "Runtime/Core/Geometry/Ray.h"
#include "Runtime/Core/Geometry/Sphere.h"
#include "Runtime/Core/Math/AABB.h"
#include "Runtime/Core/Math/MinMaxAABB.h"
#include "Runtime/Core/Math/Vector4.h"

class Matrix4x4f;
struct Quaternionf;
class RendererBoundsSource;

// Boxes ----------------------------------------------------------------------------------

// Squared distance from the point to the box (0 inside or on it).
float CalculateSqrDistancePointAABB(const Vector3f& point, const AABB& box);
// Closest point of the box; the point itself (distance 0) when it is inside or on the box.
void CalculateClosestPointOnAABB(const Vector3f& point, const AABB& box, Vector3f& outClosest, float& outSqrDistance);
bool IntersectAABBAABB(const AABB& a, const AABB& b);          // touching boxes: false
bool IntersectAABBAABBInclusive(const AABB& a, const AABB& b); // touching boxes: true
bool IntersectMinMaxAABB(const MinMaxAABB& a, const MinMaxAABB& b);
// The overlap of a and b; false (outResult untouched) when they do not meet.
bool IntersectionMinMaxAABB(const MinMaxAABB& a, const MinMaxAABB& b, MinMaxAABB& outResult);
bool IsAABBInsideAABB(const AABB& inner, const AABB& outer); // equal faces count as inside
bool IntersectAABBSphere(const AABB& box, const Sphere& sphere);

// Transforming boxes (affine part of the matrix only; no perspective divide) --------------

void TransformAABB(const AABB& box, const Matrix4x4f& matrix, AABB& outResult);
void TransformAABBByPositionRotation(const AABB& box, const Vector3f& position, const Quaternionf& rotation,
                                     AABB& outResult);
void InverseTransformAABBByPositionRotation(const AABB& box, const Vector3f& position, const Quaternionf& rotation,
                                            AABB& outResult);
// Bounds of the eight transformed corners.
void TransformAABBByCorners(const AABB& box, const Matrix4x4f& matrix, AABB& outResult);
void TransformMinMaxAABB(const MinMaxAABB& box, const Matrix4x4f& matrix, MinMaxAABB& outResult);

// The renderer's local bounds in the space of its rendering transform. No renderer, or one
// whose cached bounds have zero extents: false and the zero box.
bool CalculateRendererLocalBounds(RendererBoundsSource* renderer, AABB& outBox);

// Planes ---------------------------------------------------------------------------------

// True when the whole box lies on the negative side of the plane (its projected radius included).
// Inline for callers that test one box against planes of their own in a tight loop.
inline bool IsAABBOutsidePlane(const AABB& box, const Plane& plane)
{
    const float r = Dot(Abs(plane.normal), box.m_Extent);
    return plane.GetDistanceToPoint(box.m_Center) + r < 0.0f;
}
// False when some plane has the whole box outside it; true for count <= 0.
bool IntersectAABBPlaneBounds(const AABB& box, const Plane* planes, int count);
bool IntersectAABBFrustum(const AABB& box, const Plane planes[6]);
// Plane i is tested only when bit i of mask is set; mask 0 gives true.
bool IntersectAABBPlaneBoundsMasked(const AABB& box, const Plane* planes, uint32_t mask);
// Up to 31 planes through the mask; more are all tested.
bool TestPlanesAABB(const Plane* planes, int count, const AABB& box);

// Packs planes in groups of four (four Vector4f per group: normal x, y, z and distance of the
// four lanes); a short last group repeats the last plane. outPacked holds the padded count
// (count rounded up to a multiple of 4), which is returned; 0 for count <= 0.
int PrepareOptimizedPlanes(const Plane* planes, int count, Vector4f* outPacked);
bool IntersectAABBPlaneBoundsOptimized(const AABB& box, const Vector4f* packed, int paddedCount);
bool IntersectSpherePlaneBoundsOptimized(const Sphere& sphere, const Vector4f* packed, int paddedCount);
// How far the point is behind the nearest plane it is behind (0 when behind none).
float DistanceBehindPlanes(const Vector3f& point, const Plane* planes, int count);

// Parallel (|dot| <= 1e-6): false, t untouched. Else t is written and the result is t > 0.
bool IntersectRayPlane(const Ray& ray, const Plane& plane, float& outT);
// The crossing of segment a-b with the plane, end points included.
bool IntersectSegmentPlane(const Vector3f& a, const Vector3f& b, const Plane& plane, Vector3f& outPoint);

// Spheres, rays and triangles ------------------------------------------------------------

// box is in the local space of matrix; transformType bit 0 uniform scale, bit 1 non-uniform.
bool IntersectTransformedAABBSphere(const AABB& box, const Matrix4x4f& matrix, int transformType, const Sphere& sphere);
// Two-sided; a hit at t = 0 counts. outT is written only on a hit.
bool IntersectRayTriangle(const Ray& ray, const Vector3f& a, const Vector3f& b, const Vector3f& c, float& outT);
bool IntersectRayTriangle(const Ray& ray, const Vector3f& a, const Vector3f& b, const Vector3f& c);
float TriangleArea3D(const Vector3f& a, const Vector3f& b, const Vector3f& c);
