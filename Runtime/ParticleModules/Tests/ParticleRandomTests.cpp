#include <gtest/gtest.h>

#include <cstring>

#include "Runtime/ParticleModules/ParticleRandom.h"

namespace
{
TEST(Xorshift128, SeedsTheWordsByTheMultiplierChain)
{
    Xorshift128 random(0);
    EXPECT_EQ(random.x, 0u);
    EXPECT_EQ(random.y, 1u);
    EXPECT_EQ(random.z, 1812433254u);
    EXPECT_EQ(random.w, 1900727103u);
}

TEST(Xorshift128x4, StartsWithEveryStreamAtTheSeedZeroState)
{
    Xorshift128x4 group;
    for (int k = 0; k < 4; ++k)
    {
        EXPECT_EQ(group.x[k], 0u);
        EXPECT_EQ(group.y[k], 1u);
        EXPECT_EQ(group.z[k], 1812433254u);
        EXPECT_EQ(group.w[k], 1900727103u);
    }
    uint4 first = group.Get4();
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(first[k], 0x714ac516u);
}

TEST(Xorshift128, ProducesTheGoldenSequences)
{
    struct Case
    {
        uint32_t seed;
        uint32_t expected[4];
    };
    const Case cases[] = {
        {0u, {0x714ac516u, 0x714ac336u, 0x215638c0u, 0x06621ce6u}},
        {1234u, {0xce6f4d86u, 0xd063d600u, 0xcdcfccd5u, 0x4c3702cbu}},
    };
    for (const Case& c : cases)
    {
        Xorshift128 random(c.seed);
        for (uint32_t expected : c.expected)
            EXPECT_EQ(random.Get(), expected) << "seed " << c.seed;
    }
}

TEST(Xorshift128x4, StreamKEqualsASingleGeneratorSeededWithSeedPlus367K)
{
    const uint32_t seeds[] = {0u, 1u, 1234u, 0xFFFFFFFFu, 0xFFFFFF00u};
    for (uint32_t seed : seeds)
    {
        Xorshift128x4 group;
        SeedRandom4(group, seed);
        Xorshift128 single[4] = {Xorshift128(seed), Xorshift128(seed + 367u), Xorshift128(seed + 734u),
                                 Xorshift128(seed + 1101u)};
        for (int step = 0; step < 16; ++step)
        {
            uint4 values = group.Get4();
            for (int k = 0; k < 4; ++k)
                ASSERT_EQ(values[k], single[k].Get()) << "seed " << seed << " stream " << k << " step " << step;
        }
    }
}

TEST(Random01, MapsTheLow23BitsOntoZeroToOneInclusive)
{
    struct Case
    {
        uint32_t bits;
        float expected;
    };
    const Case cases[] = {
        {0u, 0.0f},          {0x7FFFFFu, 1.0f},
        {0xFFFFFFFFu, 1.0f}, // the high bits play no part
        {0xFF800000u, 0.0f}, {0x400000u, 0x400000 * 1.1920930e-7f},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(Random01(c.bits), c.expected) << std::hex << c.bits;
        uint4 four = {c.bits, c.bits, c.bits, c.bits};
        EXPECT_EQ(Random01(four)[2], c.expected) << std::hex << c.bits;
    }
    // The multiplier is one step above 2^-23, so the largest value is not short of 1.
    float multiplier = Random01(1u);
    uint32_t bits;
    std::memcpy(&bits, &multiplier, sizeof(bits));
    EXPECT_EQ(bits, 0x34000001u);
}

TEST(RandomFromParticleSeed, IsTheFirstStepOfTheSeedPlusOffset)
{
    // Seed 0's first step is 0x714ac516; its low 23 bits 0x4ac516.
    EXPECT_EQ(RandomFromParticleSeed(0u, 0u), 0x4ac516 * 1.1920930e-7f);
    EXPECT_EQ(RandomFromParticleSeed(1000u, 234u), RandomFromParticleSeed(1234u, 0u));
    EXPECT_EQ(RandomFromParticleSeed(0xFFFFFFFFu, 1235u), RandomFromParticleSeed(1234u, 0u)); // wraps mod 2^32
    EXPECT_NE(RandomFromParticleSeed(1234u, 1u), RandomFromParticleSeed(1234u, 2u));

    const uint4 seeds = {0u, 77u, 0x80000000u, 0xFFFFFFF0u};
    const uint32_t offsets[] = {0u, 0x5A5A5A5Au, 0xFFFFFFFFu};
    for (uint32_t offset : offsets)
    {
        float4 four = RandomFromParticleSeed4(seeds, offset);
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(four[k], RandomFromParticleSeed(seeds[k], offset)) << "offset " << offset << " lane " << k;
    }
}
} // namespace
