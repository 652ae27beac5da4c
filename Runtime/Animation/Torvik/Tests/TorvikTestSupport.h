#pragma once
// Comparisons of the core's vectors and transforms shared by its tests.

#include <gtest/gtest.h>

#include "Runtime/Animation/Torvik/Xform.h"

namespace torvik_test
{
inline void ExpectNear(const torvik::float3& a, const torvik::float3& b, float tolerance = 1e-5f)
{
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

inline void ExpectNear(const torvik::float4& a, const torvik::float4& b, float tolerance = 1e-5f)
{
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
    EXPECT_NEAR(a.w, b.w, tolerance);
}

// q and -q are one rotation.
inline void ExpectSameRotation(const torvik::float4& a, const torvik::float4& b, float tolerance = 1e-4f)
{
    ExpectNear(a, torvik::dot(a, b) < 0.0f ? b * -1.0f : b, tolerance);
}

// Translation and rotation (scale is not compared).
inline void ExpectNear(const torvik::xform& a, const torvik::xform& b, float tolerance = 1e-4f)
{
    ExpectNear(a.t, b.t, tolerance);
    ExpectSameRotation(a.q, b.q, tolerance);
}
} // namespace torvik_test
