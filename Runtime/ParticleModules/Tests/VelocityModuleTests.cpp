#include <gtest/gtest.h>

#include <vector>

#include "Runtime/ParticleModules/ForceModule.h"
#include "Runtime/ParticleModules/Tests/StoredSettings.h"
#include "Runtime/ParticleModules/Tests/TransferTestHelpers.h"
#include "Runtime/ParticleModules/VelocityModule.h"

namespace
{
std::vector<uint8_t> StoredForce(const ForceModule& m, bool bigEndian)
{
    StoredBytes out(bigEndian);
    out.Bool(m.enabled).Align();
    StoreMinMaxCurve(out, m.x);
    StoreMinMaxCurve(out, m.y);
    StoreMinMaxCurve(out, m.z);
    out.Bool(m.inWorldSpace).Bool(m.randomizePerFrame).Align();
    return out.bytes;
}

TEST(VelocityModule, ResetsEveryAxisToZero)
{
    VelocityModule velocity;
    EXPECT_FALSE(velocity.enabled);
    EXPECT_FALSE(velocity.inWorldSpace);
    for (const MinMaxCurve* c : {&velocity.x, &velocity.y, &velocity.z})
    {
        EXPECT_EQ(c->scalar, 0.0f);
        EXPECT_EQ(c->minMaxState, kMinMaxStateConstant);
        EXPECT_TRUE(c->isOptimized);
        for (auto& segment : c->maxOptimizedCurve.segments)
            for (float coefficient : segment)
                EXPECT_EQ(coefficient, 0.0f);
    }

    // Reset keeps states and keys: a curve-mode axis evaluates to 0 until its scalar is set.
    velocity.enabled = true;
    velocity.y.minMaxState = kMinMaxStateCurve;
    velocity.y.maxCurve.SetLinearRamp();
    velocity.Reset();
    EXPECT_FALSE(velocity.enabled);
    EXPECT_EQ(velocity.y.minMaxState, kMinMaxStateCurve);
    EXPECT_EQ(velocity.y.maxCurve.GetKey(0).outSlope, 1.0f);
    EXPECT_EQ(velocity.y.Evaluate(0.5f, 0.0f), 0.0f);
}

TEST(ForceModule, ResetKeepsEnabledAndTheGenerator)
{
    ForceModule force;
    EXPECT_FALSE(force.enabled);
    EXPECT_FALSE(force.inWorldSpace);
    EXPECT_FALSE(force.randomizePerFrame);
    EXPECT_EQ(force.random.w[3], 1900727103u); // a new generator: the seed-0 state
    EXPECT_EQ(force.x.scalar, 0.0f);

    force.enabled = true;
    force.randomizePerFrame = true;
    force.InitSeed(99u);
    Xorshift128x4 seeded = force.random;
    force.Reset();
    EXPECT_TRUE(force.enabled);
    EXPECT_FALSE(force.randomizePerFrame);
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(force.random.w[k], seeded.w[k]);

    // Both seeding hooks seed stream k from seed + 367·k.
    force.random.Get4();
    force.ResetSeed(99u);
    for (int k = 0; k < 4; ++k)
    {
        Xorshift128 single(99u + 367u * k);
        EXPECT_EQ(force.random.x[k], single.x);
        EXPECT_EQ(force.random.w[k], single.w);
    }
}

TEST(ForceModule, StoredBlockInBothByteOrdersWithoutTheGenerator)
{
    ForceModule written;
    written.enabled = true;
    written.inWorldSpace = true;
    written.randomizePerFrame = true;
    written.z.minMaxState = kMinMaxStateRandomBetweenTwoConstants;
    written.z.scalar = -9.81f;
    written.z.Rebuild();
    written.InitSeed(5u);
    dynamic_array<uint8_t> bytes = WriteSettings(written);
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.end()), StoredForce(written, false));
    for (bool bigEndian : {false, true})
    {
        std::vector<uint8_t> stored = StoredForce(written, bigEndian);
        ForceModule read;
        size_t end = bigEndian ? ReadSettings<true>(read, stored.data(), stored.size())
                               : ReadSettings<false>(read, stored.data(), stored.size());
        EXPECT_EQ(end, stored.size());
        EXPECT_TRUE(read.enabled);
        EXPECT_TRUE(read.inWorldSpace);
        EXPECT_TRUE(read.randomizePerFrame);
        EXPECT_EQ(read.z.minMaxState, kMinMaxStateRandomBetweenTwoConstants);
        EXPECT_FLOAT_EQ(read.z.Evaluate(0.0f, 1.0f), -9.81f);
        EXPECT_EQ(read.random.y[1], 1u); // runtime state: not read
    }
}

TEST(VelocityModule, StoredBlockThroughItsTypeTree)
{
    VelocityModule written;
    written.inWorldSpace = true;
    written.x.scalar = 3.0f;
    written.x.Rebuild();
    dynamic_array<uint8_t> bytes = WriteSettings(written);
    VelocityModule read;
    ReadSettingsByTree(read, BuildSettingsTree(written), bytes);
    EXPECT_TRUE(read.inWorldSpace);
    EXPECT_EQ(read.x.Evaluate(0.5f, 0.0f), 3.0f);
    EXPECT_FLOAT_EQ(read.x.maxOptimizedCurve.Evaluate(0.5f), 3.0f);

    // A velocity block read as a force block: "randomizePerFrame" is absent and stays.
    ForceModule force;
    force.randomizePerFrame = true;
    ReadSettingsByTree(force, BuildSettingsTree(written), bytes);
    EXPECT_TRUE(force.inWorldSpace);
    EXPECT_TRUE(force.randomizePerFrame);
    EXPECT_EQ(force.x.scalar, 3.0f);
}
} // namespace
