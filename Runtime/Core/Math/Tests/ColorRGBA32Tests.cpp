#include "Runtime/Core/Math/ColorRGBA32.h"

#include <gtest/gtest.h>

#include <limits>

TEST(ColorRGBA32, FromFloatClampsScalesAndRounds)
{
    EXPECT_EQ(ColorRGBA32(255, 128, 0, 255), ColorRGBA32(ColorRGBAf(1.0f, 0.5f, 0.0f, 1.0f)));
    EXPECT_EQ(ColorRGBA32(255, 0, 1, 127), ColorRGBA32(ColorRGBAf(7.0f, -3.0f, 0.002f, 0.498f)));
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    EXPECT_EQ(ColorRGBA32(0, 255, 0, 0), ColorRGBA32(ColorRGBAf(nan, inf, -inf, 0.0f)));
}

TEST(ColorRGBA32, MemoryOrderIsRedFirst)
{
    ColorRGBA32 c(0x11, 0x22, 0x33, 0x44);
    EXPECT_EQ(0x44332211u, c.AsUInt32());
    EXPECT_EQ(c, ColorRGBA32::FromUInt32(0x44332211u));
    EXPECT_EQ(ColorRGBAf(1.0f, 0.0f, 0.0f, 1.0f), ColorRGBA32(255, 0, 0, 255).ToColorRGBAf());
}
