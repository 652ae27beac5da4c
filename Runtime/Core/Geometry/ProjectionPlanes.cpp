#include "Runtime/Core/Geometry/ProjectionPlanes.h"

#include <cmath>

#include "Runtime/Core/Math/Matrix4x4.h"

namespace
{
// The plane (row 3 + sign × row r), normalised by 1 / |normal| without guarding a zero normal.
Plane RowPlane(const Matrix4x4f& m, int row, float sign)
{
    const float x = m.Get(3, 0) + sign * m.Get(row, 0);
    const float y = m.Get(3, 1) + sign * m.Get(row, 1);
    const float z = m.Get(3, 2) + sign * m.Get(row, 2);
    const float w = m.Get(3, 3) + sign * m.Get(row, 3);
    const float inverseLength = 1.0f / std::sqrt(x * x + y * y + z * z);
    return Plane(x * inverseLength, y * inverseLength, z * inverseLength, w * inverseLength);
}
} // namespace

void ExtractProjectionPlanes(const Matrix4x4f& matrix, Plane outPlanes[kPlaneFrustumCount])
{
    outPlanes[kPlaneFrustumLeft] = RowPlane(matrix, 0, 1.0f);
    outPlanes[kPlaneFrustumRight] = RowPlane(matrix, 0, -1.0f);
    outPlanes[kPlaneFrustumBottom] = RowPlane(matrix, 1, 1.0f);
    outPlanes[kPlaneFrustumTop] = RowPlane(matrix, 1, -1.0f);
    outPlanes[kPlaneFrustumNear] = RowPlane(matrix, 2, 1.0f);
    outPlanes[kPlaneFrustumFar] = RowPlane(matrix, 2, -1.0f);
}
