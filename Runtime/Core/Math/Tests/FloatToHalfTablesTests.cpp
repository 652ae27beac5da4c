#include "Runtime/Core/Math/FloatToHalfTables.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

TEST(FloatToHalfTables, TableEntries)
{
    const FloatToHalfTables& t = GetFloatToHalfTables();
    // Biased exponent = unbiased + 127.
    EXPECT_EQ(0, t.base[127 - 25]);
    EXPECT_EQ(24, t.shift[127 - 25]);
    EXPECT_EQ(1, t.base[127 - 24]);
    EXPECT_EQ(23, t.shift[127 - 24]);
    EXPECT_EQ(512, t.base[127 - 15]);
    EXPECT_EQ(14, t.shift[127 - 15]);
    EXPECT_EQ(1 << 10, t.base[127 - 14]);
    EXPECT_EQ(13, t.shift[127 - 14]);
    EXPECT_EQ(30 << 10, t.base[127 + 15]);
    EXPECT_EQ(0x7C00, t.base[127 + 16]);
    EXPECT_EQ(24, t.shift[127 + 16]);
    EXPECT_EQ(0x7C00, t.base[255]);
    EXPECT_EQ(13, t.shift[255]);
}

TEST(FloatToHalfTables, Conversions)
{
    struct Case
    {
        float in;
        uint16_t out;
    };
    const Case cases[] = {
        {1.0f, 0x3C00},
        {-2.0f, 0xC000},
        {0.5f, 0x3800},
        {65504.0f, 0x7BFF},
        {1e6f, 0x7C00},
        {std::ldexp(1.0f, -24), 0x0001},
        {std::ldexp(1.0f, -26), 0x0000},
        {std::ldexp(1.0f, -14), 0x0400},
        {0.0f, 0x0000},
        {-0.0f, 0x8000},
        {std::numeric_limits<float>::infinity(), 0x7C00},
        {-std::numeric_limits<float>::infinity(), 0xFC00},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.out, FloatToHalfTableDriven(c.in)) << c.in;
    uint16_t nan = FloatToHalfTableDriven(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(0x7C00, nan & 0x7C00);
    EXPECT_NE(0, nan & 0x03FF);
}
