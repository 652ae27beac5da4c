#include "Runtime/Core/Math/Vector3.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

TEST(Vector3, OrthoNormalize)
{
    struct Case
    {
        Vector3f a, b;
    };
    const Case cases[] = {
        {Vector3f(0, 0, 0), Vector3f(0, 1, 0)},     // zero first vector becomes (1, 0, 0)
        {Vector3f(0, 0, 3), Vector3f(0, 0, -7)},    // parallel second vector
        {Vector3f(1, 2, 3), Vector3f(0, 0, 0)},     // zero second vector
        {Vector3f(1, 2, 3), Vector3f(-2, 0.5f, 4)}, // general
        {Vector3f(2e-6f, 0, 0), Vector3f(0, 0, 0)}, // both degenerate
    };
    for (const Case& c : cases)
    {
        Vector3f a = c.a, b = c.b;
        OrthoNormalize(&a, &b);
        EXPECT_NEAR(1.0f, Magnitude(a), 1e-6f);
        EXPECT_NEAR(1.0f, Magnitude(b), 1e-6f);
        EXPECT_NEAR(0.0f, Dot(a, b), 1e-6f);
    }
    Vector3f a(0, 0, 0), b(0, 1, 0);
    OrthoNormalize(&a, &b);
    EXPECT_EQ(Vector3f(1, 0, 0), a);
    EXPECT_EQ(Vector3f(0, 1, 0), b);
}

TEST(Vector3, OrthoNormalVectorFast)
{
    EXPECT_EQ(Vector3f(0, -1, 0), OrthoNormalVectorFast(Vector3f(0, 0, 1)));
    EXPECT_EQ(Vector3f(-0.0f, 1, 0), OrthoNormalVectorFast(Vector3f(1, 0, 0)));
    EXPECT_EQ(Vector3f(1, 0, 0), OrthoNormalVectorFast(Vector3f(0, 0, 0)));
    std::mt19937 random(2);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    for (int i = 0; i < 100; ++i)
    {
        Vector3f n = Normalize(Vector3f(u(random), u(random), u(random)));
        Vector3f p = OrthoNormalVectorFast(n);
        EXPECT_NEAR(0.0f, Dot(n, p), 1e-6f);
        EXPECT_NEAR(1.0f, Magnitude(p), 1e-6f);
    }
}

TEST(Vector3, NormalizeRobust)
{
    struct Case
    {
        Vector3f in, expected;
        float invLength;
    };
    const Case cases[] = {
        {Vector3f(0, 0, 0), Vector3f(0, 1, 0), 0.0f},
        {Vector3f(1e-6f, -1e-6f, 0), Vector3f(0, 1, 0), 0.0f}, // components at or below 1e-5 count as 0
        {Vector3f(0, -4, 0), Vector3f(0, -1, 0), 0.25f},
        {Vector3f(3, -4, 0), Vector3f(0.6f, -0.8f, 0), 0.2f},
        {Vector3f(-2, 1, 2), Vector3f(-2.0f / 3, 1.0f / 3, 2.0f / 3), 1.0f / 3},
        {Vector3f(1e30f, 1e30f, 0), Vector3f(0.70710677f, 0.70710677f, 0), 7.0710678e-31f},
        {Vector3f(3e-5f, 0, -4e-5f), Vector3f(0.6f, 0, -0.8f), 20000.0f},
    };
    for (const Case& c : cases)
    {
        float invLength = -1;
        Vector3f r = NormalizeRobust(c.in, invLength);
        EXPECT_TRUE(CompareApproximately(c.expected, r, 1e-12f)) << r.x << " " << r.y << " " << r.z;
        EXPECT_FLOAT_EQ(c.invLength, invLength);
    }
    // Ties: x wins unless y is strictly larger; z only when strictly larger than the winner.
    float inv;
    EXPECT_FLOAT_EQ(0.70710677f, NormalizeRobust(Vector3f(5, 5, 0), inv).y);
    Vector3f nan = NormalizeRobust(Vector3f(std::numeric_limits<float>::quiet_NaN(), 0, 0), inv);
    EXPECT_EQ(Vector3f(0, 1, 0), nan);
}

TEST(Vector3, NormalizeSafe)
{
    EXPECT_EQ(Vector3f(0, 0, 0), NormalizeSafe(Vector3f(0, 0, 0)));
    EXPECT_EQ(Vector3f(0, 0, 1), NormalizeSafe(Vector3f(1e-7f, 0, 0), Vector3f(0, 0, 1)));
    EXPECT_EQ(Vector3f(0, 1, 0), NormalizeSafe(Vector3f(0, 3, 0)));
    EXPECT_EQ(Vector3f(-1, 0, 0), NormalizeSafe(Vector3f(NAN, 0, 0), Vector3f(-1, 0, 0)));
}
