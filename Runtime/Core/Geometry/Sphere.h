#pragma once
// Sphere: centre and radius.

#include "Runtime/Core/Math/Vector3.h"

struct Sphere
{
    Vector3f center;
    float radius;

    Sphere() = default;
    constexpr Sphere(const Vector3f& c, float r) : center(c), radius(r) {}
};
