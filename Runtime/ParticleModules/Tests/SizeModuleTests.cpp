#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "Runtime/ParticleModules/SizeBySpeedModule.h"
#include "Runtime/ParticleModules/SizeModule.h"
#include "Runtime/ParticleModules/Tests/StoredSettings.h"
#include "Runtime/ParticleModules/Tests/TransferTestHelpers.h"

namespace
{
const float kNaN = std::numeric_limits<float>::quiet_NaN();

std::vector<uint8_t> StoredSizeBySpeed(const SizeBySpeedModule& m, bool bigEndian)
{
    StoredBytes out(bigEndian);
    out.Bool(m.enabled).Align();
    StoreMinMaxCurve(out, m.curve);
    StoreMinMaxCurve(out, m.y);
    StoreMinMaxCurve(out, m.z);
    out.F32(m.range.x).F32(m.range.y);
    out.Bool(m.separateAxes).Align();
    return out.bytes;
}

SizeBySpeedModule Sample()
{
    SizeBySpeedModule m;
    m.enabled = true;
    m.separateAxes = true;
    m.curve.maxCurve.SetLinearRamp();
    m.curve.scalar = 3.0f;
    m.curve.Rebuild();
    m.y.minMaxState = kMinMaxStateRandomBetweenTwoConstants;
    m.y.scalar = -0.5f;
    m.y.Rebuild();
    m.z.minMaxState = kMinMaxStateConstant;
    m.z.scalar = 7.0f;
    m.range = Vector2f(1.0f, 12.0f);
    return m;
}

TEST(SizeModule, ResetsToFactorOneOnEveryAxis)
{
    SizeModule size;
    SizeBySpeedModule bySpeed;
    EXPECT_FALSE(size.enabled);
    EXPECT_FALSE(size.separateAxes);
    EXPECT_FALSE(bySpeed.enabled);
    EXPECT_FALSE(bySpeed.separateAxes);
    EXPECT_EQ(bySpeed.range.x, 0.0f);
    EXPECT_EQ(bySpeed.range.y, 1.0f);
    for (const MinMaxCurve* c : {&size.curve, &size.y, &size.z, &bySpeed.curve, &bySpeed.y, &bySpeed.z})
    {
        EXPECT_EQ(c->minMaxState, kMinMaxStateCurve);
        EXPECT_EQ(c->scalar, 1.0f);
        EXPECT_TRUE(c->isOptimized); // the kernels may use the forms right away
        for (float t : {0.0f, 0.5f, 1.0f})
            EXPECT_EQ(c->Evaluate(t, 0.3f), 1.0f);
        EXPECT_EQ(c->minCurve.GetKey(0).value, 0.0f);
    }

    // Reset replaces edited curves with fresh ones.
    SizeBySpeedModule edited = Sample();
    edited.Reset();
    EXPECT_FALSE(edited.separateAxes);
    EXPECT_EQ(edited.curve.scalar, 1.0f);
    EXPECT_EQ(edited.curve.maxCurve.GetKey(0).value, 1.0f);
    EXPECT_EQ(edited.range.y, 1.0f);
}

TEST(SizeBySpeedModule, CheckConsistencyClampsTheLowSpeed)
{
    struct Case
    {
        Vector2f range;
        float expectedX;
    };
    const Case cases[] = {
        {Vector2f(0.0f, 1.0f), 0.0f},
        {Vector2f(3.0f, 2.0f), 2.0f - 0.001f},
        {Vector2f(kNaN, 2.0f), kNaN},
        {Vector2f(3.0f, kNaN), 3.0f},
    };
    for (const Case& c : cases)
    {
        SizeBySpeedModule m;
        m.range = c.range;
        m.CheckConsistency();
        if (std::isnan(c.expectedX))
            EXPECT_TRUE(std::isnan(m.range.x));
        else
            EXPECT_EQ(m.range.x, c.expectedX);
        EXPECT_EQ(std::isnan(m.range.y), std::isnan(c.range.y));
    }
}

TEST(SizeBySpeedModule, StoredBlockInBothByteOrders)
{
    SizeBySpeedModule written = Sample();
    dynamic_array<uint8_t> bytes = WriteSettings(written);
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.end()), StoredSizeBySpeed(written, false));
    for (bool bigEndian : {false, true})
    {
        std::vector<uint8_t> stored = StoredSizeBySpeed(written, bigEndian);
        SizeBySpeedModule read;
        size_t end = bigEndian ? ReadSettings<true>(read, stored.data(), stored.size())
                               : ReadSettings<false>(read, stored.data(), stored.size());
        EXPECT_EQ(end, stored.size());
        EXPECT_TRUE(read.enabled);
        EXPECT_TRUE(read.separateAxes);
        EXPECT_EQ(read.range.x, 1.0f);
        EXPECT_EQ(read.range.y, 12.0f);
        EXPECT_EQ(read.y.minMaxState, kMinMaxStateRandomBetweenTwoConstants);
        EXPECT_EQ(read.z.scalar, 7.0f);
        // The curves' forms are rebuilt from the stored scalars.
        EXPECT_TRUE(read.curve.isOptimized);
        EXPECT_FLOAT_EQ(read.curve.Evaluate(0.5f, 0.0f), written.curve.Evaluate(0.5f, 0.0f)) << bigEndian;
        EXPECT_FLOAT_EQ(read.y.Evaluate(0.5f, 0.25f), written.y.Evaluate(0.5f, 0.25f)) << bigEndian;
    }
}

TEST(SizeModule, StoredBlockThroughItsTypeTree)
{
    SizeModule written;
    written.enabled = true;
    written.separateAxes = true;
    written.z.scalar = 4.0f;
    written.z.Rebuild();
    dynamic_array<uint8_t> bytes = WriteSettings(written);
    SizeModule read;
    ReadSettingsByTree(read, BuildSettingsTree(written), bytes);
    EXPECT_TRUE(read.enabled);
    EXPECT_TRUE(read.separateAxes);
    EXPECT_EQ(read.z.Evaluate(0.5f, 0.0f), 4.0f);

    // A size block read as size by speed: the absent range keeps its value.
    SizeBySpeedModule bySpeed;
    bySpeed.range = Vector2f(5.0f, 6.0f);
    ReadSettingsByTree(bySpeed, BuildSettingsTree(written), bytes);
    EXPECT_TRUE(bySpeed.separateAxes);
    EXPECT_EQ(bySpeed.z.scalar, 4.0f);
    EXPECT_EQ(bySpeed.range.x, 5.0f);
}
} // namespace
