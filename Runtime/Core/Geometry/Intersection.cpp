#include "Runtime/Core/Geometry/Intersection.h"

#include <cmath>
#include <limits>

#include "Runtime/Core/Geometry/RendererBoundsSource.h"
#include "Runtime/Core/Math/Matrix3x3.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Quaternion.h"

// Boxes ----------------------------------------------------------------------------------

float CalculateSqrDistancePointAABB(const Vector3f& point, const AABB& box)
{
    float sum = 0.0f;
    for (int axis = 0; axis < 3; ++axis)
    {
        const float d = point[axis] - box.m_Center[axis];
        const float e = box.m_Extent[axis];
        if (d < -e)
            sum += (d + e) * (d + e);
        else if (d > e)
            sum += (d - e) * (d - e);
    }
    return sum;
}

void CalculateClosestPointOnAABB(const Vector3f& point, const AABB& box, Vector3f& outClosest, float& outSqrDistance)
{
    Vector3f clamped;
    float sum = 0.0f;
    for (int axis = 0; axis < 3; ++axis)
    {
        const float d = point[axis] - box.m_Center[axis];
        const float e = box.m_Extent[axis];
        if (d < -e)
        {
            sum += (d + e) * (d + e);
            clamped[axis] = -e;
        }
        else if (d > e)
        {
            sum += (d - e) * (d - e);
            clamped[axis] = e;
        }
        else
        {
            clamped[axis] = d;
        }
    }
    if (sum == 0.0f)
    {
        outClosest = point;
        outSqrDistance = 0.0f;
    }
    else
    {
        outClosest = box.m_Center + clamped;
        outSqrDistance = sum;
    }
}

bool IntersectAABBAABB(const AABB& a, const AABB& b)
{
    for (int axis = 0; axis < 3; ++axis)
    {
        if (!(std::fabs(b.m_Center[axis] - a.m_Center[axis]) < a.m_Extent[axis] + b.m_Extent[axis]))
            return false;
    }
    return true;
}

bool IntersectAABBAABBInclusive(const AABB& a, const AABB& b)
{
    for (int axis = 0; axis < 3; ++axis)
    {
        if (!(std::fabs(b.m_Center[axis] - a.m_Center[axis]) <= a.m_Extent[axis] + b.m_Extent[axis]))
            return false;
    }
    return true;
}

bool IntersectMinMaxAABB(const MinMaxAABB& a, const MinMaxAABB& b)
{
    for (int axis = 0; axis < 3; ++axis)
    {
        if (a.m_Min[axis] > b.m_Max[axis] || a.m_Max[axis] < b.m_Min[axis])
            return false;
    }
    return true;
}

bool IntersectionMinMaxAABB(const MinMaxAABB& a, const MinMaxAABB& b, MinMaxAABB& outResult)
{
    if (!IntersectMinMaxAABB(a, b))
        return false;
    outResult.m_Min = Max(a.m_Min, b.m_Min);
    outResult.m_Max = Min(a.m_Max, b.m_Max);
    return true;
}

bool IsAABBInsideAABB(const AABB& inner, const AABB& outer)
{
    const Vector3f innerMin = inner.GetMin(), innerMax = inner.GetMax();
    const Vector3f outerMin = outer.GetMin(), outerMax = outer.GetMax();
    for (int axis = 0; axis < 3; ++axis)
    {
        if (!(innerMin[axis] >= outerMin[axis] && innerMax[axis] <= outerMax[axis]))
            return false;
    }
    return true;
}

bool IntersectAABBSphere(const AABB& box, const Sphere& sphere)
{
    return CalculateSqrDistancePointAABB(sphere.center, box) < sphere.radius * sphere.radius;
}

// Transforming boxes ---------------------------------------------------------------------

namespace
{
// centre = R·c + t, extents[i] = Σj |R(i, j)·extents[j]|.
void TransformByMatrix3(const Matrix3x3f& r, const Vector3f& center, const Vector3f& extent,
                        const Vector3f& translation, AABB& outResult)
{
    Vector3f newCenter = r.MultiplyVector3(center) + translation;
    Vector3f newExtent;
    for (int i = 0; i < 3; ++i)
    {
        newExtent[i] =
            std::fabs(r.Get(i, 0) * extent.x) + std::fabs(r.Get(i, 1) * extent.y) + std::fabs(r.Get(i, 2) * extent.z);
    }
    outResult.m_Center = newCenter;
    outResult.m_Extent = newExtent;
}
} // namespace

void TransformAABB(const AABB& box, const Matrix4x4f& matrix, AABB& outResult)
{
    const Vector3f center = box.m_Center, extent = box.m_Extent;
    Vector3f newCenter = matrix.MultiplyPoint3(center);
    Vector3f newExtent;
    for (int i = 0; i < 3; ++i)
    {
        newExtent[i] = std::fabs(matrix.Get(i, 0) * extent.x) + std::fabs(matrix.Get(i, 1) * extent.y) +
                       std::fabs(matrix.Get(i, 2) * extent.z);
    }
    outResult.m_Center = newCenter;
    outResult.m_Extent = newExtent;
}

void TransformAABBByPositionRotation(const AABB& box, const Vector3f& position, const Quaternionf& rotation,
                                     AABB& outResult)
{
    Matrix3x3f r;
    QuaternionToMatrix3x3(rotation, r);
    TransformByMatrix3(r, box.m_Center, box.m_Extent, position, outResult);
}

void InverseTransformAABBByPositionRotation(const AABB& box, const Vector3f& position, const Quaternionf& rotation,
                                            AABB& outResult)
{
    Matrix3x3f r;
    QuaternionToMatrix3x3(Conjugate(rotation), r);
    TransformByMatrix3(r, box.m_Center - position, box.m_Extent, Vector3f::zero(), outResult);
}

void TransformAABBByCorners(const AABB& box, const Matrix4x4f& matrix, AABB& outResult)
{
    Vector3f corners[8];
    box.GetCorners(corners);
    const float inf = std::numeric_limits<float>::infinity();
    Vector3f lo(inf, inf, inf), hi(-inf, -inf, -inf);
    for (const Vector3f& corner : corners)
    {
        const Vector3f p = matrix.MultiplyPoint3(corner);
        lo = Min(lo, p);
        hi = Max(hi, p);
    }
    outResult.m_Center = (lo + hi) * 0.5f;
    outResult.m_Extent = (hi - lo) * 0.5f;
}

void TransformMinMaxAABB(const MinMaxAABB& box, const Matrix4x4f& matrix, MinMaxAABB& outResult)
{
    const Vector3f& a = box.m_Min;
    const Vector3f& b = box.m_Max;
    const Vector3f corners[8] = {
        Vector3f(a.x, a.y, a.z), Vector3f(b.x, a.y, a.z), Vector3f(b.x, b.y, a.z), Vector3f(a.x, b.y, a.z),
        Vector3f(a.x, a.y, b.z), Vector3f(b.x, a.y, b.z), Vector3f(b.x, b.y, b.z), Vector3f(a.x, b.y, b.z),
    };
    MinMaxAABB result;
    for (const Vector3f& corner : corners)
        result.Encapsulate(matrix.MultiplyPoint3(corner));
    outResult = result;
}

bool CalculateRendererLocalBounds(RendererBoundsSource* renderer, AABB& outBox)
{
    if (!renderer)
    {
        outBox = AABB::zero();
        return false;
    }
    if (renderer->IsTransformInfoDirty())
    {
        renderer->UpdateTransformInfo();
        renderer->ClearTransformInfoDirty();
    }
    const AABB& local = renderer->GetCachedLocalAABB();
    if (local.m_Extent.x == 0.0f && local.m_Extent.y == 0.0f && local.m_Extent.z == 0.0f)
    {
        outBox = AABB::zero();
        return false;
    }
    Matrix4x4f worldToLocal = renderer->GetRenderingTransformWorldToLocal();
    Matrix4x4f matrix;
    MultiplyMatrices4x4(worldToLocal, renderer->GetCachedWorldMatrix(), matrix);
    TransformAABB(local, matrix, outBox);
    return true;
}

// Planes ---------------------------------------------------------------------------------

bool IntersectAABBPlaneBounds(const AABB& box, const Plane* planes, int count)
{
    for (int i = 0; i < count; ++i)
    {
        if (IsAABBOutsidePlane(box, planes[i]))
            return false;
    }
    return true;
}

bool IntersectAABBFrustum(const AABB& box, const Plane planes[6])
{
    return IntersectAABBPlaneBounds(box, planes, 6);
}

bool IntersectAABBPlaneBoundsMasked(const AABB& box, const Plane* planes, uint32_t mask)
{
    for (int i = 0; mask != 0; ++i, mask >>= 1)
    {
        if ((mask & 1u) && IsAABBOutsidePlane(box, planes[i]))
            return false;
    }
    return true;
}

bool TestPlanesAABB(const Plane* planes, int count, const AABB& box)
{
    if (count > 31)
        return IntersectAABBPlaneBounds(box, planes, count);
    const uint32_t mask = count == 6 ? 63u : (count > 0 ? (1u << count) - 1u : 0u);
    return IntersectAABBPlaneBoundsMasked(box, planes, mask);
}

int PrepareOptimizedPlanes(const Plane* planes, int count, Vector4f* outPacked)
{
    if (count <= 0)
        return 0;
    const int padded = (count + 3) & ~3;
    for (int group = 0; group < padded; group += 4)
    {
        Vector4f* out = outPacked + group;
        for (int lane = 0; lane < 4; ++lane)
        {
            const int index = group + lane < count - 1 ? group + lane : count - 1;
            const Plane& p = planes[index];
            out[0][lane] = p.normal.x;
            out[1][lane] = p.normal.y;
            out[2][lane] = p.normal.z;
            out[3][lane] = p.distance;
        }
    }
    return padded;
}

bool IntersectAABBPlaneBoundsOptimized(const AABB& box, const Vector4f* packed, int paddedCount)
{
    const Vector3f& c = box.m_Center;
    const Vector3f& e = box.m_Extent;
    for (int group = 0; group < paddedCount; group += 4)
    {
        const Vector4f* g = packed + group;
        for (int lane = 0; lane < 4; ++lane)
        {
            const float nx = g[0][lane], ny = g[1][lane], nz = g[2][lane];
            const float distance = nx * c.x + ny * c.y + nz * c.z + g[3][lane];
            const float r = std::fabs(nx) * e.x + std::fabs(ny) * e.y + std::fabs(nz) * e.z;
            if (distance + r < 0.0f)
                return false;
        }
    }
    return true;
}

bool IntersectSpherePlaneBoundsOptimized(const Sphere& sphere, const Vector4f* packed, int paddedCount)
{
    const Vector3f& c = sphere.center;
    for (int group = 0; group < paddedCount; group += 4)
    {
        const Vector4f* g = packed + group;
        for (int lane = 0; lane < 4; ++lane)
        {
            const float distance = g[0][lane] * c.x + g[1][lane] * c.y + g[2][lane] * c.z + g[3][lane];
            if (distance < -sphere.radius)
                return false;
        }
    }
    return true;
}

float DistanceBehindPlanes(const Vector3f& point, const Plane* planes, int count)
{
    float nearest = -std::numeric_limits<float>::infinity();
    bool behind = false;
    for (int i = 0; i < count; ++i)
    {
        const float e = planes[i].GetDistanceToPoint(point);
        if (e < 0.0f && e > nearest)
        {
            nearest = e;
            behind = true;
        }
    }
    return behind ? -nearest : 0.0f;
}

bool IntersectRayPlane(const Ray& ray, const Plane& plane, float& outT)
{
    const float denom = Dot(ray.direction, plane.normal);
    if (std::fabs(denom) <= 1e-6f)
        return false;
    outT = (-Dot(plane.normal, ray.origin) - plane.distance) / denom;
    return outT > 0.0f;
}

bool IntersectSegmentPlane(const Vector3f& a, const Vector3f& b, const Plane& plane, Vector3f& outPoint)
{
    const Vector3f dir = b - a;
    const float denom = Dot(dir, plane.normal);
    if (std::fabs(denom) <= 1e-6f)
        return false;
    const float t = (-Dot(plane.normal, a) - plane.distance) / denom;
    if (!(t >= 0.0f && t <= 1.0f))
        return false;
    outPoint = a + dir * t;
    return true;
}

// Spheres, rays and triangles ------------------------------------------------------------

bool IntersectTransformedAABBSphere(const AABB& box, const Matrix4x4f& matrix, int transformType, const Sphere& sphere)
{
    if ((transformType & 2) == 0)
    {
        const float s = transformType != 0 ? 1.0f / Magnitude(matrix.GetAxisX()) : 1.0f;
        const Vector3f d = sphere.center - matrix.GetPosition();
        const Vector3f rotated(Dot(matrix.GetAxisX(), d), Dot(matrix.GetAxisY(), d), Dot(matrix.GetAxisZ(), d));
        const Vector3f local = rotated * (s * s);
        const float radius = s * sphere.radius;
        return CalculateSqrDistancePointAABB(local, box) < radius * radius;
    }

    const Vector3f w = sphere.center - matrix.MultiplyPoint3(box.m_Center);
    if (SqrMagnitude(w) < sphere.radius * sphere.radius)
        return true;

    Vector3f axes[3] = {matrix.GetAxisX(), matrix.GetAxisY(), matrix.GetAxisZ()};
    float lengths[3];
    for (int j = 0; j < 3; ++j)
    {
        lengths[j] = Magnitude(axes[j]);
        if (lengths[j] > 0.0f)
            axes[j] /= lengths[j];
    }
    const float h = std::fmax(std::fmax(std::fabs(Dot(axes[0], axes[1])), std::fabs(Dot(axes[1], axes[2]))),
                              std::fabs(Dot(axes[2], axes[0])));
    const bool skewed = h > 1e-4f;
    if (skewed)
    {
        Matrix4x4f basis;
        basis.SetAxes(axes[0], axes[1], axes[2]);
        Matrix4x4f inverse;
        Matrix4x4f::InvertAffine(basis, inverse);
        for (int j = 0; j < 3; ++j)
        {
            const Vector3f row(inverse.Get(j, 0), inverse.Get(j, 1), inverse.Get(j, 2));
            const float length = Magnitude(row);
            axes[j] = length > 1e-5f ? row / length : Vector3f::zero();
        }
    }

    const Vector3f columns[3] = {matrix.GetAxisX(), matrix.GetAxisY(), matrix.GetAxisZ()};
    float sqrSum = 0.0f, largest = 0.0f;
    for (int j = 0; j < 3; ++j)
    {
        const float l = skewed ? box.m_Extent[j] * Dot(columns[j], axes[j]) : box.m_Extent[j] * lengths[j];
        const float separation = std::fmax(0.0f, std::fabs(Dot(w, axes[j])) - std::fabs(l));
        sqrSum += separation * separation;
        largest = std::fmax(largest, separation);
    }
    return skewed ? largest < sphere.radius : sqrSum < sphere.radius * sphere.radius;
}

bool IntersectRayTriangle(const Ray& ray, const Vector3f& a, const Vector3f& b, const Vector3f& c, float& outT)
{
    const Vector3f e1 = b - a;
    const Vector3f e2 = c - a;
    const Vector3f p = Cross(ray.direction, e2);
    const float det = Dot(e1, p);
    if (!(std::fabs(det) >= 1e-6f))
        return false;
    const float inv = 1.0f / det;
    const Vector3f s = ray.origin - a;
    const float u = inv * Dot(s, p);
    if (u < 0.0f || u > 1.0f)
        return false;
    const Vector3f q = Cross(s, e1);
    const float v = inv * Dot(ray.direction, q);
    if (v < 0.0f || u + v > 1.0f)
        return false;
    const float t = inv * Dot(e2, q);
    if (t < 0.0f)
        return false;
    outT = t;
    return true;
}

bool IntersectRayTriangle(const Ray& ray, const Vector3f& a, const Vector3f& b, const Vector3f& c)
{
    float t;
    return IntersectRayTriangle(ray, a, b, c, t);
}

float TriangleArea3D(const Vector3f& a, const Vector3f& b, const Vector3f& c)
{
    return 0.5f * Magnitude(Cross(b - a, c - a));
}
