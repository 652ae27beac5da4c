#include "Runtime/Core/Strings/HalfFloat.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>

TEST(HalfFloat, FloatToHalfRoundsAndSaturates)
{
    struct Case
    {
        float value;
        uint16_t half;
    };
    const Case cases[] = {
        {1.0f, 0x3C00},
        {-2.0f, 0xC000},
        {65504.0f, 0x7BFF}, // largest half
        {65520.0f, 0x7C00}, // rounds up into infinity
        {-65520.0f, 0xFC00},
        {1e10f, 0x7C00},
        {std::ldexp(1.0f, -14), 0x0400}, // smallest normal
        {std::ldexp(1.0f, -24), 0x0001}, // smallest subnormal
        {std::ldexp(1.0f, -25), 0x0001}, // half of it rounds up
        {std::ldexp(1.0f, -26), 0x0000},
        {-std::ldexp(1.0f, -24), 0x8001},
        {-std::ldexp(1.0f, -26), 0x0000},       // tiny negatives give +0
        {1.0f + std::ldexp(1.0f, -11), 0x3C01}, // a tie rounds away from zero
        {1.0f + std::ldexp(1.0f, -12), 0x3C00},
        {0.0f, 0x0000},
        {-0.0f, 0x0000},
        {INFINITY, 0x7C00},
        {-INFINITY, 0xFC00},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FloatToHalf(FloatBits(c.value)), c.half) << c.value;

    EXPECT_EQ(FloatToHalf(0x7FC00000), 0x7E00) << "quiet NaN keeps its mantissa";
    EXPECT_EQ(FloatToHalf(0xFF800001), 0xFE00) << "a NaN whose top mantissa bits are zero stays a NaN";
}

TEST(HalfFloat, OverflowRaisesTheFloatingPointFlag)
{
    std::feclearexcept(FE_OVERFLOW);
    FloatToHalf(FloatBits(1.0f));
    EXPECT_FALSE(std::fetestexcept(FE_OVERFLOW));
    FloatToHalf(FloatBits(70000.0f));
    EXPECT_TRUE(std::fetestexcept(FE_OVERFLOW));
    std::feclearexcept(FE_OVERFLOW);
}

TEST(HalfFloat, EveryHalfSurvivesTheRoundTrip)
{
    for (uint32_t h = 0; h < 65536; ++h)
    {
        uint32_t exponent = (h >> 10) & 0x1F;
        if (h == 0x8000 || (exponent == 31 && (h & 0x3FF)))
            continue; // -0 becomes +0; NaNs are checked above
        ASSERT_EQ(FloatToHalf(HalfToFloatBits(static_cast<uint16_t>(h))), h) << std::hex << h;
    }
    EXPECT_EQ(HalfToFloat(0x3555), 0.333251953125f);
    EXPECT_EQ(HalfToFloat(0x0001), std::ldexp(1.0f, -24));
    EXPECT_TRUE(std::isnan(HalfToFloat(0x7E00)));
}

TEST(HalfFloat, TablesMatchTheConversions)
{
    InitializeHalfFloatTables();
    ASSERT_TRUE(AreHalfFloatTablesReady());
    const uint32_t* toFloat = GetHalfToFloatTable();
    EXPECT_EQ(toFloat[0x3C00], 0x3F800000u);
    EXPECT_EQ(toFloat[0x8000], 0x80000000u);
    EXPECT_EQ(toFloat[0x7C00], 0x7F800000u);
    EXPECT_EQ(toFloat[0x7C01], 0x7F802000u);
    EXPECT_EQ(toFloat[0x03FF], FloatBits(std::ldexp(1023.0f, -24)));

    const uint16_t* exponents = GetFloatExponentToHalfTable();
    for (int e = 0; e < 256; ++e)
    {
        uint16_t expected = (e >= 113 && e <= 141) ? static_cast<uint16_t>((e - 112) << 10) : 0;
        EXPECT_EQ(exponents[e], expected) << e;
        EXPECT_EQ(exponents[256 + e], expected ? expected | 0x8000 : 0) << e;
    }
    // For a float whose mantissa needs no rounding the table gives the half directly.
    uint32_t bits = FloatBits(-1.5f);
    EXPECT_EQ(exponents[(bits >> 31) * 256 + ((bits >> 23) & 0xFF)] | ((bits & 0x7FFFFF) >> 13), FloatToHalf(bits));
}
