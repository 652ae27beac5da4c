#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "Runtime/ParticleModules/RotationBySpeedModule.h"
#include "Runtime/ParticleModules/RotationModule.h"
#include "Runtime/ParticleModules/Tests/StoredSettings.h"
#include "Runtime/ParticleModules/Tests/TransferTestHelpers.h"

namespace
{
const float kNaN = std::numeric_limits<float>::quiet_NaN();

std::vector<uint8_t> StoredRotationBySpeed(const RotationBySpeedModule& m, bool bigEndian)
{
    StoredBytes out(bigEndian);
    out.Bool(m.enabled).Align();
    StoreMinMaxCurve(out, m.x);
    StoreMinMaxCurve(out, m.y);
    StoreMinMaxCurve(out, m.curve);
    out.Bool(m.separateAxes).Align();
    out.F32(m.range.x).F32(m.range.y);
    return out.bytes;
}

TEST(RotationModule, ResetsToAQuarterTurnPerSecondAboutZ)
{
    RotationModule rotation;
    RotationBySpeedModule bySpeed;
    EXPECT_FALSE(rotation.enabled);
    EXPECT_FALSE(rotation.separateAxes);
    EXPECT_FALSE(bySpeed.separateAxes);
    EXPECT_FALSE(bySpeed.enabled);
    EXPECT_EQ(bySpeed.range.x, 0.0f);
    EXPECT_EQ(bySpeed.range.y, 1.0f);
    const MinMaxCurve* xs[] = {&rotation.x, &rotation.y, &bySpeed.x, &bySpeed.y};
    for (const MinMaxCurve* c : xs)
    {
        EXPECT_EQ(c->minMaxState, kMinMaxStateConstant);
        EXPECT_EQ(c->scalar, 0.0f);
        EXPECT_EQ(c->maxOptimizedCurve.Evaluate(0.5f), 0.0f); // rebuilt with the new scalar
    }
    for (const MinMaxCurve* c : {&rotation.curve, &bySpeed.curve})
    {
        EXPECT_EQ(c->minMaxState, kMinMaxStateConstant);
        EXPECT_EQ(c->scalar, 0.7853982f);
        EXPECT_TRUE(c->isOptimized);
        EXPECT_EQ(c->maxOptimizedCurve.Evaluate(0.5f), 0.7853982f);
    }
    EXPECT_EQ(RotationModule::kDirectionRandomOffset, RotationBySpeedModule::kDirectionRandomOffset);
    EXPECT_NE(RotationModule::kRandomOffset, RotationBySpeedModule::kRandomOffset);
}

TEST(RotationBySpeedModule, CheckConsistencyRaisesTheHighSpeed)
{
    struct Case
    {
        Vector2f range;
        float expectedY;
    };
    const Case cases[] = {
        {Vector2f(0.0f, 1.0f), 1.0f}, {Vector2f(4.0f, 4.0f), 4.0f + 0.001f}, {Vector2f(9.0f, 2.0f), 9.0f + 0.001f},
        {Vector2f(kNaN, 2.0f), 2.0f}, {Vector2f(1.0f, kNaN), kNaN},
    };
    for (const Case& c : cases)
    {
        RotationBySpeedModule m;
        m.range = c.range;
        m.CheckConsistency();
        EXPECT_EQ(std::isnan(m.range.x), std::isnan(c.range.x));
        if (!std::isnan(c.range.x))
        {
            EXPECT_EQ(m.range.x, c.range.x); // never changed
        }
        if (std::isnan(c.expectedY))
            EXPECT_TRUE(std::isnan(m.range.y));
        else
            EXPECT_EQ(m.range.y, c.expectedY) << c.range.x << ", " << c.range.y;
    }
}

TEST(RotationBySpeedModule, StoredBlockInBothByteOrders)
{
    RotationBySpeedModule written;
    written.enabled = true;
    written.separateAxes = true;
    written.x.minMaxState = kMinMaxStateCurve;
    written.x.maxCurve.SetLinearRamp();
    written.x.scalar = 2.0f;
    written.x.Rebuild();
    written.range = Vector2f(0.5f, 8.0f);
    dynamic_array<uint8_t> bytes = WriteSettings(written);
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.end()), StoredRotationBySpeed(written, false));
    for (bool bigEndian : {false, true})
    {
        std::vector<uint8_t> stored = StoredRotationBySpeed(written, bigEndian);
        RotationBySpeedModule read;
        size_t end = bigEndian ? ReadSettings<true>(read, stored.data(), stored.size())
                               : ReadSettings<false>(read, stored.data(), stored.size());
        EXPECT_EQ(end, stored.size());
        EXPECT_TRUE(read.enabled);
        EXPECT_TRUE(read.separateAxes);
        EXPECT_EQ(read.range.x, 0.5f);
        EXPECT_EQ(read.range.y, 8.0f);
        EXPECT_FLOAT_EQ(read.x.Evaluate(0.25f, 0.0f), 0.5f) << bigEndian;
        EXPECT_EQ(read.curve.scalar, 0.7853982f);
    }
}

TEST(RotationModule, StoredBlockThroughItsTypeTree)
{
    RotationModule written;
    written.enabled = true;
    written.curve.scalar = -3.0f;
    written.curve.Rebuild();
    dynamic_array<uint8_t> bytes = WriteSettings(written);
    RotationModule read;
    ReadSettingsByTree(read, BuildSettingsTree(written), bytes);
    EXPECT_TRUE(read.enabled);
    EXPECT_EQ(read.curve.Evaluate(0.5f, 0.0f), -3.0f);
    EXPECT_FLOAT_EQ(read.curve.maxOptimizedCurve.Evaluate(0.5f), -3.0f);

    RotationBySpeedModule bySpeed;
    bySpeed.range = Vector2f(2.0f, 3.0f);
    ReadSettingsByTree(bySpeed, BuildSettingsTree(written), bytes);
    EXPECT_EQ(bySpeed.curve.scalar, -3.0f);
    EXPECT_EQ(bySpeed.range.y, 3.0f); // absent: unchanged
}
} // namespace
