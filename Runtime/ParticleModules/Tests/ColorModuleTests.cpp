#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "Runtime/ParticleModules/ColorBySpeedModule.h"
#include "Runtime/ParticleModules/ColorModule.h"
#include "Runtime/ParticleModules/Tests/TransferTestHelpers.h"
#include "Runtime/ParticleModules/Tests/StoredSettings.h"

namespace
{
const float kNaN = std::numeric_limits<float>::quiet_NaN();

// The colour-by-speed block laid out by hand in either byte order.
std::vector<uint8_t> StoredColorBySpeed(const ColorBySpeedModule& m, bool bigEndian)
{
    StoredBytes out(bigEndian);
    out.Bool(m.enabled).Align();
    StoreMinMaxGradient(out, m.gradient);
    out.F32(m.range.x).F32(m.range.y);
    return out.bytes;
}

ColorBySpeedModule Sample()
{
    ColorBySpeedModule m;
    m.enabled = true;
    m.gradient.minMaxState = kMinMaxGradientTwoColors;
    m.gradient.minColor = ColorRGBA32(0, 51, 102, 255);
    m.gradient.maxColor = ColorRGBA32(255, 204, 153, 0);
    GradientColorKey keys[3] = {{ColorRGBAf(1, 0, 0), 0.0f}, {ColorRGBAf(0, 1, 0), 0.25f}, {ColorRGBAf(0, 0, 1), 1.0f}};
    m.gradient.maxGradient.SetColorKeys(keys, 3);
    m.gradient.minGradient.SetMode(Gradient::kModeFixed);
    m.range = Vector2f(2.5f, 40.0f);
    return m;
}

TEST(ColorModule, ResetsToADisabledWhiteGradient)
{
    ColorModule color;
    ColorBySpeedModule bySpeed;
    EXPECT_FALSE(color.enabled);
    EXPECT_FALSE(bySpeed.enabled);
    EXPECT_EQ(color.gradient.minMaxState, kMinMaxGradientGradient);
    EXPECT_EQ(bySpeed.gradient.minMaxState, kMinMaxGradientGradient);
    EXPECT_TRUE(color.gradient.maxGradient == Gradient());
    EXPECT_EQ(bySpeed.range.x, 0.0f);
    EXPECT_EQ(bySpeed.range.y, 1.0f);
    EXPECT_NE(ColorModule::kRandomOffset, ColorBySpeedModule::kRandomOffset);

    // Reset leaves the gradients and colours as they are.
    ColorBySpeedModule edited = Sample();
    edited.Reset();
    EXPECT_FALSE(edited.enabled);
    EXPECT_EQ(edited.gradient.minMaxState, kMinMaxGradientGradient);
    EXPECT_TRUE(edited.gradient.maxColor == Sample().gradient.maxColor);
    EXPECT_TRUE(edited.gradient.maxGradient == Sample().gradient.maxGradient);
    EXPECT_EQ(edited.range.y, 1.0f);
}

TEST(ColorBySpeedModule, CheckConsistencyKeepsTheLowSpeedBelowTheHighOne)
{
    struct Case
    {
        Vector2f range;
        Vector2f expected;
    };
    const Case cases[] = {
        {Vector2f(0.0f, 1.0f), Vector2f(0.0f, 1.0f)},          {Vector2f(5.0f, 1.0f), Vector2f(1.0f - 0.001f, 1.0f)},
        {Vector2f(1.0f, 1.0f), Vector2f(1.0f - 0.001f, 1.0f)}, {Vector2f(-3.0f, -2.0f), Vector2f(-3.0f, -2.0f)},
        {Vector2f(kNaN, 1.0f), Vector2f(kNaN, 1.0f)},          {Vector2f(4.0f, kNaN), Vector2f(4.0f, kNaN)},
    };
    for (const Case& c : cases)
    {
        ColorBySpeedModule m;
        m.range = c.range;
        m.CheckConsistency();
        if (std::isnan(c.expected.x))
            EXPECT_TRUE(std::isnan(m.range.x));
        else
            EXPECT_EQ(m.range.x, c.expected.x) << c.range.x << ", " << c.range.y;
        if (std::isnan(c.expected.y))
            EXPECT_TRUE(std::isnan(m.range.y));
        else
            EXPECT_EQ(m.range.y, c.expected.y);
    }
}

TEST(ColorBySpeedModule, StoredBlockInBothByteOrders)
{
    ColorBySpeedModule written = Sample();
    dynamic_array<uint8_t> bytes = WriteSettings(written);
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.end()), StoredColorBySpeed(written, false));

    for (bool bigEndian : {false, true})
    {
        std::vector<uint8_t> stored = StoredColorBySpeed(written, bigEndian);
        ColorBySpeedModule read;
        size_t end = bigEndian ? ReadSettings<true>(read, stored.data(), stored.size())
                               : ReadSettings<false>(read, stored.data(), stored.size());
        EXPECT_EQ(end, stored.size());
        EXPECT_TRUE(read.enabled);
        EXPECT_EQ(read.gradient.minMaxState, kMinMaxGradientTwoColors);
        EXPECT_TRUE(read.gradient.minColor == written.gradient.minColor) << bigEndian;
        EXPECT_TRUE(read.gradient.maxColor == written.gradient.maxColor) << bigEndian;
        EXPECT_TRUE(read.gradient.maxGradient == written.gradient.maxGradient) << bigEndian;
        EXPECT_EQ(read.gradient.minGradient.GetMode(), Gradient::kModeFixed);
        EXPECT_EQ(read.range.x, 2.5f);
        EXPECT_EQ(read.range.y, 40.0f);
    }
}

TEST(ColorModule, StoredBlockRoundTripsThroughItsTypeTree)
{
    ColorModule written;
    written.enabled = true;
    written.gradient.minMaxState = kMinMaxGradientRandomColor;
    written.gradient.maxColor = ColorRGBA32(1, 2, 3, 4);
    dynamic_array<uint8_t> bytes = WriteSettings(written);
    ColorModule read;
    ReadSettingsByTree(read, BuildSettingsTree(written), bytes);
    EXPECT_TRUE(read.enabled);
    EXPECT_EQ(read.gradient.minMaxState, kMinMaxGradientRandomColor);
    EXPECT_TRUE(read.gradient.maxColor == written.gradient.maxColor);

    // A colour block read as colour by speed: "range" is absent and keeps its value.
    ColorBySpeedModule bySpeed;
    bySpeed.range = Vector2f(3.0f, 9.0f);
    ReadSettingsByTree(bySpeed, BuildSettingsTree(written), bytes);
    EXPECT_TRUE(bySpeed.enabled);
    EXPECT_EQ(bySpeed.range.x, 3.0f);
    EXPECT_EQ(bySpeed.range.y, 9.0f);

    // The range node carries its meta flag.
    ColorBySpeedModule sample;
    TypeTree tree = BuildSettingsTree(sample);
    TypeTreeIterator range = tree.Root().FindByPath("range");
    ASSERT_FALSE(range.IsNull());
    EXPECT_NE(range.GetNode().m_MetaFlag & 0x200000, 0u);
}
} // namespace
