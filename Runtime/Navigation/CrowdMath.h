#pragma once
// Small vector helpers shared by the crowd's files (y up; "horizontal" is the XZ plane).

#include <cmath>

#include "Runtime/Core/Math/Vector3.h"

inline float CrowdHorizontalDistSqr(const Vector3f& a, const Vector3f& b)
{
    const float dx = a.x - b.x, dz = a.z - b.z;
    return dx * dx + dz * dz;
}

inline float CrowdLength(const Vector3f& v)
{
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

inline float CrowdDistance(const Vector3f& a, const Vector3f& b)
{
    return CrowdLength(Vector3f(a.x - b.x, a.y - b.y, a.z - b.z));
}

inline Vector3f CrowdLerp(const Vector3f& a, const Vector3f& b, float t)
{
    return Vector3f(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t);
}

// Unit XZ direction from one point to another; zero when they coincide horizontally.
inline Vector3f CrowdHorizontalDirection(const Vector3f& from, const Vector3f& to)
{
    const float dx = to.x - from.x, dz = to.z - from.z;
    const float len = std::sqrt(dx * dx + dz * dz);
    if (len <= 0.0f)
        return Vector3f(0, 0, 0);
    return Vector3f(dx / len, 0, dz / len);
}

inline bool CrowdFinite(const Vector3f& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}
