#include "Runtime/Core/Math/Rand.h"

#include <gtest/gtest.h>

TEST(Rand, SeedRandom4)
{
    Rand4 state;
    SeedRandom4(state, 0);
    EXPECT_EQ(0u, state.x[0]);
    EXPECT_EQ(367u, state.x[1]);
    EXPECT_EQ(734u, state.x[2]);
    EXPECT_EQ(1101u, state.x[3]);
    EXPECT_EQ(1u, state.y[0]);
    EXPECT_EQ(1812433254u, state.z[0]);
    EXPECT_EQ(1900727103u, state.w[0]);
}

TEST(Rand, ClosedFormSeedMatchesTheRecurrence)
{
    for (uint32_t seed : {0u, 1u, 12345u, 0x80000000u, 0xFFFFFFFFu})
    {
        Rand r(seed);
        uint32_t x = seed;
        uint32_t y = 1812433253u * x + 1u;
        uint32_t z = 1812433253u * y + 1u;
        uint32_t w = 1812433253u * z + 1u;
        EXPECT_EQ(x, r.x);
        EXPECT_EQ(y, r.y);
        EXPECT_EQ(z, r.z);
        EXPECT_EQ(w, r.w);
    }
    Rand4 state;
    SeedRandom4(state, 1000);
    Rand third(1000 + 2 * 367);
    EXPECT_EQ(third.w, state.w[2]);
}

TEST(Rand, XorShiftStep)
{
    // Seed 0: x 0, y 1, z 1812433254, w 1900727103.
    Rand r(0);
    uint32_t w = 1900727103u;
    uint32_t t = 0u; // x ^ (x << 11) with x = 0
    uint32_t expected = w ^ (w >> 19) ^ t ^ (t >> 8);
    EXPECT_EQ(expected, r.Get());
    EXPECT_EQ(1u, r.x);
    EXPECT_EQ(1812433254u, r.y);
    EXPECT_EQ(1900727103u, r.z);
    float f = r.GetFloat();
    EXPECT_GE(f, 0.0f);
    EXPECT_LE(f, 1.0f);
    EXPECT_EQ(float(r.w & 0x7FFFFF) * 1.192093e-7f, f);
}

TEST(Rand, ScriptingRandIsOneSeededState)
{
    Rand& a = GetScriptingRand();
    Rand& b = GetScriptingRand();
    EXPECT_EQ(&a, &b);
    Rand copy = a;
    EXPECT_EQ(copy.Get(), a.Get());
}
