#pragma once
// Plane: normal and distance; the signed distance of p is dot(normal, p) + distance, and a
// point with a negative signed distance is outside. Frustum planes have inward normals.

#include "Runtime/Core/Math/Vector3.h"

struct Plane
{
    Vector3f normal;
    float distance;

    Plane() = default;
    constexpr Plane(float nx, float ny, float nz, float d) : normal(nx, ny, nz), distance(d) {}
    constexpr Plane(const Vector3f& n, float d) : normal(n), distance(d) {}

    // The plane through point with the given normal (not normalised here).
    void SetNormalAndPosition(const Vector3f& n, const Vector3f& point)
    {
        normal = n;
        distance = -Dot(n, point);
    }
    float GetDistanceToPoint(const Vector3f& p) const { return Dot(normal, p) + distance; }
    // Scales normal and distance so that the normal has unit length (nothing for a zero normal).
    void NormalizeRobust()
    {
        float length = Magnitude(normal);
        if (length > 0.0f)
        {
            normal /= length;
            distance /= length;
        }
    }
};
