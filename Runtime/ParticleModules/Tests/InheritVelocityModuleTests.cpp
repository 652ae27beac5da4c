#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "Runtime/ParticleModules/InheritVelocityModule.h"
#include "Runtime/ParticleModules/Tests/StoredSettings.h"
#include "Runtime/ParticleModules/Tests/TransferTestHelpers.h"

namespace
{
TEST(InheritVelocityModule, ResetsToNoShareInInitialMode)
{
    InheritVelocityModule inherit;
    EXPECT_FALSE(inherit.enabled);
    EXPECT_EQ(inherit.mode, InheritVelocityModule::kModeInitial);
    EXPECT_EQ(inherit.curve.scalar, 0.0f);
    EXPECT_EQ(inherit.curve.minMaxState, kMinMaxStateConstant);
    EXPECT_TRUE(inherit.curve.isOptimized);
    EXPECT_EQ(inherit.curve.maxOptimizedCurve.Evaluate(0.5f), 0.0f);
}

TEST(InheritVelocityModule, CheckConsistencyClampsTheShareAndRebuilds)
{
    struct Case
    {
        float scalar;
        float expected;
    };
    const Case cases[] = {
        {0.5f, 0.5f},           {-3.0f, -3.0f},      {100000.0f, 100000.0f},
        {250000.0f, 100000.0f}, {-1e9f, -100000.0f}, {std::numeric_limits<float>::infinity(), 100000.0f},
    };
    for (const Case& c : cases)
    {
        InheritVelocityModule m;
        m.curve.minMaxState = kMinMaxStateCurve;
        m.curve.scalar = c.scalar;
        m.mode = 7; // not clamped
        m.CheckConsistency();
        EXPECT_EQ(m.curve.scalar, c.expected) << c.scalar;
        EXPECT_EQ(m.mode, 7);
        EXPECT_FLOAT_EQ(m.curve.maxOptimizedCurve.Evaluate(0.3f), c.expected) << c.scalar;
    }
}

TEST(InheritVelocityModule, LegacyShareBecomesAnEnabledConstant)
{
    struct Case
    {
        float share;
        bool enabled;
        float scalar;
        int16_t state;
    };
    const Case cases[] = {
        {0.75f, true, 0.75f, kMinMaxStateConstant},
        {0.0f, false, 0.0f, kMinMaxStateCurve},
        {-2.0f, false, 0.0f, kMinMaxStateCurve},
        {std::numeric_limits<float>::quiet_NaN(), false, 0.0f, kMinMaxStateCurve},
    };
    for (const Case& c : cases)
    {
        InheritVelocityModule m;
        m.mode = InheritVelocityModule::kModeCurrent;
        m.curve.minMaxState = kMinMaxStateCurve;
        m.ApplyLegacyInheritVelocity(c.share);
        EXPECT_EQ(m.enabled, c.enabled) << c.share;
        EXPECT_EQ(m.curve.scalar, c.scalar) << c.share;
        EXPECT_EQ(m.curve.minMaxState, c.state) << c.share;
        EXPECT_EQ(m.mode, InheritVelocityModule::kModeCurrent); // kept as read
        EXPECT_EQ(m.curve.maxOptimizedCurve.Evaluate(0.5f), c.scalar);
    }
}

TEST(InheritVelocityModule, StoredBlockInBothByteOrders)
{
    InheritVelocityModule written;
    written.enabled = true;
    written.mode = InheritVelocityModule::kModeCurrent;
    written.curve.minMaxState = kMinMaxStateCurve;
    written.curve.maxCurve.SetLinearRamp();
    written.curve.scalar = 2.0f;
    written.curve.Rebuild();
    dynamic_array<uint8_t> bytes = WriteSettings(written);
    for (bool bigEndian : {false, true})
    {
        StoredBytes out(bigEndian);
        out.Bool(true).Align().I32(1);
        StoreMinMaxCurve(out, written.curve);
        if (!bigEndian)
        {
            EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.end()), out.bytes);
        }
        InheritVelocityModule read;
        size_t end = bigEndian ? ReadSettings<true>(read, out.bytes.data(), out.bytes.size())
                               : ReadSettings<false>(read, out.bytes.data(), out.bytes.size());
        EXPECT_EQ(end, out.bytes.size());
        EXPECT_TRUE(read.enabled);
        EXPECT_EQ(read.mode, InheritVelocityModule::kModeCurrent);
        EXPECT_FLOAT_EQ(read.curve.Evaluate(0.5f, 0.0f), 1.0f) << bigEndian;
    }
    InheritVelocityModule byTree;
    ReadSettingsByTree(byTree, BuildSettingsTree(written), bytes);
    EXPECT_EQ(byTree.mode, InheritVelocityModule::kModeCurrent);
    EXPECT_EQ(byTree.curve.scalar, 2.0f);
}
} // namespace
