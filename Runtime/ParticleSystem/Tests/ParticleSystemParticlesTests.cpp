#include <gtest/gtest.h>

#include "Runtime/ParticleSystem/ParticleSystemParticles.h"

namespace
{
// n particles whose every value is its index.
void Fill(ParticleSystemParticles& p, size_t n)
{
    p.ResizeArrays(n);
    for (size_t i = 0; i < n; ++i)
    {
        for (int c = 0; c < 3; ++c)
        {
            p.position[c][i] = static_cast<float>(i);
            p.velocity[c][i] = static_cast<float>(i) * 2.0f;
            p.animatedVelocity[c][i] = 0.0f;
        }
        p.size[0][i] = static_cast<float>(i) + 0.5f;
        p.rotation[2][i] = static_cast<float>(i);
        p.color[i] = ColorRGBA32(static_cast<uint8_t>(i), 0, 0, 255);
        p.randomSeed[i] = static_cast<uint32_t>(i);
        p.lifePercent[i] = static_cast<float>(i);
        p.lifetimeReciprocal[i] = 0.5f;
    }
}

TEST(ParticleSystemParticles, StartsEmptyWithOneReference)
{
    ParticleSystemParticles p;
    EXPECT_EQ(p.GetParticleCount(), 0u);
    EXPECT_EQ(p.refCount.load(), 1);
    EXPECT_FALSE(p.uses3DSize || p.uses3DRotation || p.usesAxisOfRotation || p.usesTrails);
    EXPECT_EQ(p.emitAccumulatorCount, 0);
}

TEST(ParticleSystemParticles, OptionalArraysStartFromTheirRules)
{
    ParticleSystemParticles p;
    Fill(p, 5);
    p.Add3DSize();
    p.AddAxisOfRotation();
    p.AddRotationalSpeed();
    p.Add3DRotation();
    p.SetEmitAccumulatorCount(5); // held to two
    for (size_t i = 0; i < 5; ++i)
    {
        EXPECT_EQ(p.size[1][i], p.size[0][i]);
        EXPECT_EQ(p.size[2][i], p.size[0][i]);
        EXPECT_EQ(p.axisOfRotation[1][i], 1.0f);
        EXPECT_EQ(p.axisOfRotation[0][i], 0.0f);
        EXPECT_EQ(p.rotationalSpeed[0][i], 0.0f); // added with 3D rotation
        EXPECT_EQ(p.rotation[1][i], 0.0f);
        EXPECT_EQ(p.emitAccumulator[1][i], 0.0f);
    }
    EXPECT_EQ(p.emitAccumulatorCount, 2);
    // Every present array follows the count.
    p.ResizeArrays(3);
    EXPECT_EQ(p.size[2].size(), 3u);
    EXPECT_EQ(p.rotationalSpeed[1].size(), 3u);
    EXPECT_EQ(p.emitAccumulator[0].size(), 3u);
}

TEST(ParticleSystemParticles, BitArraysGrowWithNewBitsClear)
{
    struct Case
    {
        size_t from, to;
    };
    const Case cases[] = {{0, 5}, {5, 40}, {33, 64}, {64, 65}, {31, 33}};
    for (const Case& c : cases)
    {
        ParticleBitArray bits;
        bits.Resize(c.from);
        for (size_t i = 0; i < c.from; ++i)
            bits.Set(i, true);
        // Stray high bits above the count must not reappear as set particles.
        if (c.from % 32 != 0)
            bits.words[c.from / 32] |= ~0u << (c.from % 32);
        bits.Resize(c.to);
        for (size_t i = 0; i < c.to; ++i)
            EXPECT_EQ(bits.Get(i), i < c.from) << c.from << " to " << c.to << " bit " << i;
        if (c.to % 32 != 0)
        {
            EXPECT_EQ(bits.words.back() >> (c.to % 32), 0u);
        }
    }
    ParticleBitArray freed;
    freed.Resize(10);
    freed.Resize(0);
    EXPECT_TRUE(freed.words.empty());
}

TEST(ParticleSystemParticles, CopyParticleCarriesTheLightBitAndTheTrail)
{
    ParticleSystemParticles p;
    p.Reserve(8);
    Fill(p, 4);
    p.AddLightBits();
    p.AddTrails();
    p.lightBits.Set(3, true);
    ParticleTrailData& t = p.trailData;
    ASSERT_EQ(t.trailHistoryLength, 4u);
    t.trailPointCount[3] = 2;
    t.trailOldest[3] = 3;
    t.trailNewest[3] = 0;
    t.trailHistory[3 * 4 + 3] = ParticleTrailPoint{1, 2, 3, 4};
    t.trailHistory[3 * 4 + 0] = ParticleTrailPoint{5, 6, 7, 8};
    p.CopyParticle(1, 3);
    EXPECT_EQ(p.position[0][1], 3.0f);
    EXPECT_EQ(p.randomSeed[1], 3u);
    EXPECT_TRUE(p.lightBits.Get(1));
    EXPECT_EQ(t.trailPointCount[1], 2u);
    EXPECT_EQ(t.trailHistory[1 * 4 + 3].x, 1.0f);
    EXPECT_EQ(t.trailHistory[1 * 4 + 0].time, 8.0f);
}

TEST(ParticleSystemParticles, CloseGapFillsFromTheEndOfTheNewRange)
{
    struct Case
    {
        size_t start, aligned, n;
    };
    const Case cases[] = {{5, 8, 6}, {5, 8, 2}, {8, 8, 3}, {6, 8, 0}};
    for (const Case& c : cases)
    {
        ParticleSystemParticles p;
        Fill(p, c.aligned + c.n);
        p.CloseGap(c.aligned, c.start, c.n);
        ASSERT_EQ(p.GetParticleCount(), c.start + c.n);
        // Every new particle (seeds aligned … aligned + n - 1) is there once; the old ones stay.
        std::vector<int> seen(c.aligned + c.n, 0);
        for (size_t i = 0; i < p.GetParticleCount(); ++i)
            ++seen[p.randomSeed[i]];
        for (size_t s = 0; s < c.start; ++s)
            EXPECT_EQ(seen[s], 1);
        for (size_t s = c.aligned; s < c.aligned + c.n; ++s)
            EXPECT_EQ(seen[s], 1) << s;
    }
}

TEST(ParticleSystemParticles, CollisionEventsAndTriggerBitsFollowTheirSwitches)
{
    ParticleSystemParticles p;
    Fill(p, 40);
    p.SetUsesCollisionEvents(true);
    p.collisionEvents.push_back(ParticleCollisionEvent{});
    p.SetUsesCollisionEvents(false);
    EXPECT_TRUE(p.collisionEvents.empty());
    p.SetUsesTriggerBits(true);
    EXPECT_EQ(p.triggerBits.words.size(), 2u);
    p.SetUsesTriggerBits(false);
    EXPECT_TRUE(p.triggerBits.words.empty());
}

TEST(ParticleSystemParticles, RecordsFillWhatTheStorageLacks)
{
    ParticleSystemParticles p;
    Fill(p, 3);
    ParticleRecord records[2];
    p.CopyToParticleRecords(1, 2, records);
    EXPECT_EQ(records[0].position, Vector3f(1, 1, 1));
    EXPECT_EQ(records[0].axisOfRotation, Vector3f(0, 1, 0)); // no axes stored
    EXPECT_EQ(records[1].size, Vector3f(2.5f, 2.5f, 2.5f));  // y and z from x
    EXPECT_EQ(records[1].rotation, Vector3f(0, 0, 2));
    EXPECT_FLOAT_EQ(records[1].startLifetime, 2.0f);
    EXPECT_FLOAT_EQ(records[1].remainingLifetime, (1.0f - 0.02f) * 2.0f);
    EXPECT_EQ(records[0].emitAccumulator[1], 0.0f);
}

TEST(ParticleSystemParticles, PaddingRepeatsTheLastParticle)
{
    ParticleSystemParticles p;
    p.Reserve(32);
    Fill(p, 5);
    p.PadToMultipleOf4();
    const float* x = p.position[0].data();
    EXPECT_EQ(x[5], 4.0f);
    EXPECT_EQ(x[7], 4.0f);
    EXPECT_EQ(p.lifePercent.data()[6], 4.0f);
}
} // namespace
