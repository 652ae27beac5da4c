#include "Runtime/Core/Math/Gradient.h"
#include "Runtime/Core/Diagnostics/Tests/AssertCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace
{
const ColorRGBA32 kWhite(255, 255, 255, 255);

// Red at 0 and blue at 1, default alpha keys.
class GradientRedToBlue : public testing::Test
{
protected:
    void SetUp() override
    {
        GradientColorKey keys[2] = {{ColorRGBAf(1, 0, 0), 0.0f}, {ColorRGBAf(0, 0, 1), 1.0f}};
        gradient.SetColorKeys(keys, 2);
    }
    Gradient gradient;
};
}

TEST(Gradient, DefaultIsOpaqueWhiteEverywhere)
{
    Gradient g;
    EXPECT_EQ(2, g.GetNumColorKeys());
    EXPECT_EQ(2, g.GetNumAlphaKeys());
    EXPECT_EQ(65535, g.GetColorTime(1));
    EXPECT_EQ(ColorRGBA32(0, 0, 0, 0), g.GetKey(2));
    for (float t : {-1.0f, 0.0f, 0.3f, 1.0f, 7.0f})
        EXPECT_EQ(kWhite, g.Evaluate(t)) << t;
}

TEST_F(GradientRedToBlue, BlendMode)
{
    EXPECT_EQ(ColorRGBA32(128, 0, 127, 255), gradient.Evaluate(0.5f));
    EXPECT_EQ(ColorRGBA32(255, 0, 0, 255), gradient.Evaluate(0.0f));
    EXPECT_EQ(ColorRGBA32(255, 0, 0, 255), gradient.Evaluate(-3.0f));
    // The blend weight tops out at 255 of 256: the last key's colour is approached, not reached.
    EXPECT_EQ(ColorRGBA32(1, 0, 254, 255), gradient.Evaluate(1.0f));
    EXPECT_EQ(ColorRGBA32(1, 0, 254, 255), gradient.Evaluate(3.0f));

    const float times[4] = {0.0f, 0.25f, 0.5f, 1.0f};
    ColorRGBA32 out[4];
    gradient.Evaluate4(times, out);
    EXPECT_EQ(ColorRGBA32(192, 0, 63, 255), out[1]); // w = 63
    EXPECT_EQ(gradient.Evaluate(0.5f), out[2]);
}

TEST_F(GradientRedToBlue, FixedModeTakesTheNextKey)
{
    gradient.SetMode(Gradient::kModeFixed);
    EXPECT_EQ(ColorRGBA32(0, 0, 255, 255), gradient.Evaluate(0.5f));
    EXPECT_EQ(ColorRGBA32(0, 0, 255, 255), gradient.Evaluate(0.0f)); // s = 0.5 lies after key time 0
    EXPECT_EQ(ColorRGBA32(255, 0, 0, 255), gradient.Evaluate(-1.0f));
    gradient.SetMode(7); // any non-zero mode is fixed
    EXPECT_EQ(ColorRGBA32(0, 0, 255, 255), gradient.Evaluate(0.5f));
}

TEST(Gradient, AlphaKeysReplaceAlpha)
{
    Gradient g;
    GradientAlphaKey alpha[3] = {{1.0f, 0.0f}, {0.0f, 0.5f}, {1.0f, 1.0f}};
    g.SetAlphaKeys(alpha, 3);
    EXPECT_EQ(ColorRGBA32(255, 255, 255, 1), g.Evaluate(0.5f)); // w = 255 at the key itself
    EXPECT_EQ(ColorRGBA32(255, 255, 255, 128), g.Evaluate(0.25f));
    EXPECT_EQ(ColorRGBA32(255, 255, 255, 254), g.Evaluate(1.0f));
    EXPECT_EQ(ColorRGBA32(255, 255, 255, 255), g.Evaluate(0.0f));
}

TEST(Gradient, KeysAreClampedSortedAndCompleted)
{
    Gradient g;
    GradientColorKey keys[4] = {{ColorRGBAf(0, 1, 0), 0.75f},
                                {ColorRGBAf(1, 0, 0), 0.25f},
                                {ColorRGBAf(0, 0, 1), 0.25f},
                                {ColorRGBAf(2, -1, 0.5f), 5.0f}};
    g.SetColorKeys(keys, 4);
    ASSERT_EQ(4, g.GetNumColorKeys());
    const uint16_t times[4] = {16384, 16384, 49151, 65535};
    const ColorRGBA32 colors[4] = {ColorRGBA32(255, 0, 0, 255), ColorRGBA32(0, 0, 255, 255), ColorRGBA32(0, 255, 0, 0),
                                   ColorRGBA32(255, 0, 128, 0)};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(times[i], g.GetColorTime(i)) << i;
        // Equal times keep their given order; alpha bytes stay in their slots.
        EXPECT_EQ(colors[i], g.GetKey(i)) << i;
    }

    GradientColorKey one = {ColorRGBAf(0.2f, 0.4f, 0.6f), 0.3f};
    g.SetColorKeys(&one, 1);
    EXPECT_EQ(2, g.GetNumColorKeys());
    EXPECT_EQ(0, g.GetColorTime(0));
    EXPECT_EQ(65535, g.GetColorTime(1));
    EXPECT_EQ(ColorRGBA32(51, 102, 153, 255), g.Evaluate(0.0f));
    EXPECT_EQ(ColorRGBA32(51, 102, 153, 255), g.Evaluate(1.0f));

    // More than eight keys: eight taken. A negative count: treated as none.
    GradientColorKey many[10];
    for (int i = 0; i < 10; ++i)
        many[i] = {ColorRGBAf(0, 0, 0), i / 9.0f};
    g.SetColorKeys(many, 10);
    EXPECT_EQ(8, g.GetNumColorKeys());
    g.SetColorKeys(many, -4);
    EXPECT_EQ(2, g.GetNumColorKeys());
}

TEST(Gradient, BadInputs)
{
    Gradient g;
    GradientColorKey keys[2] = {{ColorRGBAf(NAN, 1, 0), NAN}, {ColorRGBAf(0, 0, 1), 1.0f}};
    g.SetColorKeys(keys, 2);
    EXPECT_EQ(0, g.GetColorTime(0));
    EXPECT_EQ(0, g.GetKey(0).r);
    EXPECT_EQ(ColorRGBA32(0, 255, 0, 255), g.Evaluate(std::numeric_limits<float>::quiet_NaN()));
    EXPECT_EQ(ColorRGBA32(0, 1, 254, 255), g.Evaluate(std::numeric_limits<float>::infinity()));
}

// Stored data may hold key times out of order; evaluation stays within the key colours.
TEST(Gradient, DescendingStoredKeyTimesEvaluateWithinTheKeys)
{
    Gradient g;
    g.GetKeyForEdit(0) = ColorRGBA32(10, 20, 30, 255);
    g.GetKeyForEdit(1) = ColorRGBA32(200, 100, 50, 255);
    g.GetKeyForEdit(2) = ColorRGBA32(0, 0, 0, 255);
    g.SetColorTime(0, 60000);
    g.SetColorTime(1, 5);
    g.SetColorTime(2, 30000);
    g.SetNumColorKeys(3);
    for (float t : {0.0f, 0.2f, 0.5f, 0.95f, 1.0f})
    {
        ColorRGBA32 c = g.Evaluate(t);
        EXPECT_LE(c.r, 200) << t;
        EXPECT_LE(c.g, 100) << t;
    }
}

TEST_F(GradientRedToBlue, SampledTableBlend)
{
    GradientSampleTable table;
    gradient.BuildSampledTable(table);
    // Times 0 and 1 (duplicates from the alpha keys dropped), then the appended 1, padded to 4.
    ASSERT_EQ(3u, table.count);
    EXPECT_EQ(0.0f, table.times[0]);
    EXPECT_EQ(1.0f, table.times[1]);
    EXPECT_EQ(1.0f, table.times[2]);
    EXPECT_EQ(1.0f, table.times[3]);
    EXPECT_EQ(ColorRGBA32(255, 0, 0, 255), table.colors[0]);
    EXPECT_EQ(gradient.Evaluate(1.0f), table.colors[1]);
    EXPECT_EQ(1.0f, table.spans[1]);
    EXPECT_TRUE(std::isinf(table.spans[2]));
}

TEST(Gradient, SampledTableMergesAndSortsTimes)
{
    Gradient g;
    GradientColorKey colors[3] = {
        {ColorRGBAf(1, 0, 0), 0.0f}, {ColorRGBAf(0, 1, 0), 0.6f}, {ColorRGBAf(0, 0, 1), 1.0f}};
    GradientAlphaKey alpha[3] = {{1.0f, 0.0f}, {0.5f, 0.2f}, {1.0f, 1.0f}};
    g.SetColorKeys(colors, 3);
    g.SetAlphaKeys(alpha, 3);
    GradientSampleTable table;
    g.BuildSampledTable(table);
    ASSERT_EQ(5u, table.count);
    const float expected[8] = {0.0f, 13107 / 65535.0f, 39321 / 65535.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(expected[i], table.times[i]) << i;
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(g.Evaluate(table.times[i]), table.colors[i]) << i;
    EXPECT_FLOAT_EQ(1.0f / (expected[2] - expected[1]), table.spans[2]);

    g.SetMode(Gradient::kModeFixed);
    g.BuildSampledTable(table);
    EXPECT_FLOAT_EQ(13107 / 65535.0f - 1.0f / 65535.0f, table.times[1]);
    EXPECT_EQ(1.0f, table.times[table.count - 1]);

    // Sixteen distinct times fill the table; the last becomes 1.
    GradientColorKey eight[8];
    GradientAlphaKey eightAlpha[8];
    for (int i = 0; i < 8; ++i)
    {
        eight[i] = {ColorRGBAf(i / 8.0f, 0, 0), i / 16.0f};
        eightAlpha[i] = {1.0f, (i + 8) / 16.0f + 0.01f};
    }
    g.SetMode(Gradient::kModeBlend);
    g.SetColorKeys(eight, 8);
    g.SetAlphaKeys(eightAlpha, 8);
    g.BuildSampledTable(table);
    EXPECT_EQ(16u, table.count);
    EXPECT_EQ(1.0f, table.times[15]);
}

TEST(Gradient, SlotOutsideTheEightFailsAnAssert)
{
    const Gradient g;
    EXPECT_EQ(FailedAssertMessage([&] { (void)g.GetKey(Gradient::kMaxKeys - 1); }), "");
    EXPECT_EQ(FailedAssertMessage([&] { (void)g.GetKey(Gradient::kMaxKeys); }), "Gradient::GetKey: slot outside 0-7");
    EXPECT_EQ(FailedAssertMessage([&] { (void)g.GetColorTime(-1); }), "Gradient::GetColorTime: index outside 0-7");
    EXPECT_EQ(FailedAssertMessage([&] { (void)g.GetAlphaTime(8); }), "Gradient::GetAlphaTime: index outside 0-7");
}
