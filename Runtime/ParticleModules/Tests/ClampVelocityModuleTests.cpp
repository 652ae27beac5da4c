#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "Runtime/ParticleModules/ClampVelocityModule.h"
#include "Runtime/ParticleModules/Tests/StoredSettings.h"
#include "Runtime/ParticleModules/Tests/TransferTestHelpers.h"

namespace
{
const float kNaN = std::numeric_limits<float>::quiet_NaN();

TEST(ClampVelocityModule, ResetKeepsTheCurves)
{
    ClampVelocityModule limit;
    EXPECT_FALSE(limit.enabled);
    EXPECT_FALSE(limit.separateAxis);
    EXPECT_FALSE(limit.inWorldSpace);
    EXPECT_EQ(limit.dampen, 1.0f);
    EXPECT_EQ(limit.magnitude.scalar, 1.0f);
    EXPECT_EQ(limit.magnitude.minMaxState, kMinMaxStateConstant);

    limit.enabled = limit.separateAxis = limit.inWorldSpace = true;
    limit.dampen = 0.25f;
    limit.y.scalar = 6.0f;
    limit.Reset();
    EXPECT_FALSE(limit.enabled || limit.separateAxis || limit.inWorldSpace);
    EXPECT_EQ(limit.dampen, 1.0f);
    EXPECT_EQ(limit.y.scalar, 6.0f);
}

TEST(ClampVelocityModule, CheckConsistencyClampsDampenAndScalars)
{
    struct Case
    {
        float dampen, expectedDampen;
        float scalar, expectedScalar;
    };
    const Case cases[] = {
        {0.5f, 0.5f, 3.0f, 3.0f},
        {-1.0f, 0.0f, -2.0f, 0.0f},
        {4.0f, 1.0f, kNaN, 0.0f},
        {0.0f, 0.0f, 0.0f, 0.0f},
    };
    for (const Case& c : cases)
    {
        ClampVelocityModule m;
        m.dampen = c.dampen;
        for (MinMaxCurve* curve : {&m.x, &m.y, &m.z, &m.magnitude})
        {
            curve->minMaxState = kMinMaxStateCurve;
            curve->scalar = c.scalar;
        }
        m.CheckConsistency();
        EXPECT_EQ(m.dampen, c.expectedDampen) << c.dampen;
        for (const MinMaxCurve* curve : {&m.x, &m.y, &m.z, &m.magnitude})
        {
            EXPECT_EQ(curve->scalar, c.expectedScalar) << c.scalar;
            EXPECT_TRUE(curve->isOptimized);
            EXPECT_EQ(curve->maxOptimizedCurve.Evaluate(0.5f), c.expectedScalar);
        }
    }
}

TEST(ClampVelocityModule, StoredBlockInBothByteOrders)
{
    ClampVelocityModule written;
    written.enabled = true;
    written.separateAxis = true;
    written.inWorldSpace = false;
    written.dampen = 0.3f;
    written.z.scalar = 8.0f;
    written.z.Rebuild();
    dynamic_array<uint8_t> bytes = WriteSettings(written);
    for (bool bigEndian : {false, true})
    {
        StoredBytes out(bigEndian);
        out.Bool(true).Align();
        for (const MinMaxCurve* c : {&written.x, &written.y, &written.z, &written.magnitude})
            StoreMinMaxCurve(out, *c);
        out.Bool(true).Bool(false).Align().F32(0.3f); // separate axis before world space
        if (!bigEndian)
        {
            EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.end()), out.bytes);
        }
        ClampVelocityModule read;
        size_t end = bigEndian ? ReadSettings<true>(read, out.bytes.data(), out.bytes.size())
                               : ReadSettings<false>(read, out.bytes.data(), out.bytes.size());
        EXPECT_EQ(end, out.bytes.size());
        EXPECT_TRUE(read.separateAxis);
        EXPECT_FALSE(read.inWorldSpace);
        EXPECT_EQ(read.dampen, 0.3f);
        EXPECT_EQ(read.z.Evaluate(0.1f, 0.0f), 8.0f);
    }
    ClampVelocityModule byTree;
    ReadSettingsByTree(byTree, BuildSettingsTree(written), bytes);
    EXPECT_TRUE(byTree.separateAxis);
    EXPECT_EQ(byTree.dampen, 0.3f);
}
} // namespace
