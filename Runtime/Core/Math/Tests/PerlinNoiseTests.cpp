#include "Runtime/Core/Math/PerlinNoise.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

TEST(PerlinNoise, KnownValues)
{
    struct Case
    {
        float x, y, raw, scriptValue, tolerance;
    };
    const Case cases[] = {
        {0.0f, 0.0f, 0.0f, 0.46527f, 5e-6f},     {7.0f, 3.0f, 0.0f, 0.46527f, 5e-6f},
        {-12.0f, 255.0f, 0.0f, 0.46527f, 5e-6f}, {0.5f, 0.5f, -0.25f, 0.2967f, 5e-5f},
        {1.5f, 2.25f, 0.3491f, 0.7007f, 5e-5f},  {256.5f, 0.5f, -0.25f, 0.2967f, 5e-5f},
    };
    for (const Case& c : cases)
    {
        EXPECT_NEAR(c.raw, Mathf::PerlinNoise(c.x, c.y), 5e-5f) << c.x << ", " << c.y;
        EXPECT_NEAR(c.scriptValue, PerlinNoiseScriptValue(c.x, c.y), c.tolerance) << c.x << ", " << c.y;
    }
}

TEST(PerlinNoise, MirroredAndRepeatingField)
{
    for (float x = 0.05f; x < 6.0f; x += 0.37f)
        for (float y = 0.11f; y < 6.0f; y += 0.53f)
        {
            const float value = Mathf::PerlinNoise(x, y);
            EXPECT_EQ(value, Mathf::PerlinNoise(-x, y));
            EXPECT_EQ(value, Mathf::PerlinNoise(x, -y));
            EXPECT_EQ(value, Mathf::PerlinNoise(-x, -y));
            EXPECT_NEAR(value, Mathf::PerlinNoise(x + 256.0f, y), 1e-4f); // x + 256 rounds
        }
}

TEST(PerlinNoise, OutOfRangeInputsNeverIndexOutsideTheTable)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    EXPECT_TRUE(std::isnan(Mathf::PerlinNoise(nan, 0.5f)));
    EXPECT_TRUE(std::isnan(Mathf::PerlinNoise(0.5f, -inf)));
    EXPECT_TRUE(std::isnan(PerlinNoiseScriptValue(inf, inf)));
    // Beyond the integer range every float is whole: raw 0.
    EXPECT_EQ(0.0f, Mathf::PerlinNoise(3e9f, 1e30f));
    EXPECT_EQ(0.0f, Mathf::PerlinNoise(std::numeric_limits<float>::max(), 0.0f));
    EXPECT_NEAR(0.0f, Mathf::PerlinNoise(std::numeric_limits<float>::denorm_min(), 0.0f), 1e-30f);
}
