#include "Runtime/Animation/Torvik/FixedMath.h"

#include <cmath>

#include <gtest/gtest.h>

#include "Runtime/Animation/Torvik/Xform.h"

namespace
{
TEST(FixedMath, PolynomialsAgreeWithTheCLibrary)
{
    for (int i = -2000; i <= 2000; ++i)
    {
        const float a = i * 0.01f; // about +-3.2 turns
        ASSERT_NEAR(torvik::math::sin(a), std::sin(a), 1e-5f) << a;
        ASSERT_NEAR(torvik::math::cos(a), std::cos(a), 1e-5f) << a;
        const float v = i * 0.005f;
        ASSERT_NEAR(torvik::math::atan(v), std::atan(v), 1e-5f) << v;
        if (std::fabs(v) < 1.0f)
        {
            ASSERT_NEAR(torvik::math::asin(v), std::asin(v), 2e-5f) << v;
        }
        const float x = std::cos(a) * 3.0f, y = std::sin(a) * 3.0f;
        ASSERT_NEAR(torvik::math::atan2(y, x), std::atan2(y, x), 1e-5f) << x << ", " << y;
    }
    for (float x : {1e-6f, 0.01f, 0.5f, 1.0f, 2.0f, 123.0f, 1e6f})
        EXPECT_NEAR(torvik::math::rsqrt(x) * std::sqrt(x), 1.0f, 1e-6f) << x;
}

TEST(FixedMath, EdgesOfTheInverseForms)
{
    struct Row
    {
        float y, x, angle;
    } rows[] = {{0, 0, 0}, {0, -1, 3.14159265f}, {1, 0, 1.57079637f}, {-1, 0, -1.57079637f}, {0, 2, 0}};
    for (const Row& row : rows)
        EXPECT_NEAR(torvik::math::atan2(row.y, row.x), row.angle, 1e-6f) << row.y << ", " << row.x;
    EXPECT_NEAR(torvik::math::asin(1.0f), 1.57079637f, 1e-6f);
    EXPECT_NEAR(torvik::math::asin(-1.0f), -1.57079637f, 1e-6f);
}

TEST(xform, CompositionInverseAndRelativeTransform)
{
    using namespace torvik;
    const float h = std::sqrt(0.5f);
    const xform parent(float3(1, 2, 3), float4(0, h, 0, h), float3(2, 2, 2));
    const xform child(float3(1, 0, 0), float4(h, 0, 0, h), float3(1, 3, 1));
    const xform global = mul(parent, child);
    // 90 degrees about y turns the doubled x offset to -z.
    EXPECT_NEAR(global.t.x, 1, 1e-6f);
    EXPECT_NEAR(global.t.z, 1, 1e-6f);
    EXPECT_NEAR(global.s.y, 6, 1e-6f);
    const xform local = invMul(parent, global);
    EXPECT_NEAR(local.t.x, 1, 1e-5f);
    EXPECT_NEAR(local.t.y, 0, 1e-5f);
    EXPECT_NEAR(local.q.x, h, 1e-5f);
    EXPECT_NEAR(local.s.y, 3, 1e-5f);
    const xform back = mul(inverse(parent), global);
    EXPECT_NEAR(back.t.x, 1, 1e-5f);
    EXPECT_NEAR(back.q.w, h, 1e-5f);

    // A flattened parent divides as if unscaled on that axis.
    const xform flat(float3(0, 0, 0), float4(0, 0, 0, 1), float3(1, 0, 1e-10f));
    const xform g(float3(1, 2, 3), float4(0, 0, 0, 1), float3(4, 5, 6));
    const xform r = invMul(flat, g);
    EXPECT_EQ(r.t.y, 2.0f);
    EXPECT_EQ(r.s.z, 6.0f);
    EXPECT_TRUE(std::isfinite(r.t.z));

    EXPECT_EQ(normalize(float4(0, 0, 0, 0)).w, 1.0f);
    EXPECT_NEAR(normalize(float4(0, 3, 0, 4)).w, 0.8f, 1e-6f);
}
} // namespace
