#include <gtest/gtest.h>

#include <vector>

#include "Runtime/ParticleModules/NoiseModule.h"
#include "Runtime/ParticleModules/Tests/StoredSettings.h"
#include "Runtime/ParticleModules/Tests/TransferTestHelpers.h"

namespace
{
TEST(NoiseModule, ResetsToOneOctaveOfThreeDimensionalNoise)
{
    NoiseModule noise;
    EXPECT_FALSE(noise.enabled);
    EXPECT_EQ(noise.frequency, 0.5f);
    EXPECT_FALSE(noise.separateAxes);
    EXPECT_TRUE(noise.damping);
    EXPECT_EQ(noise.octaves, 1);
    EXPECT_EQ(noise.octaveMultiplier, 0.5f);
    EXPECT_EQ(noise.octaveScale, 2.0f);
    EXPECT_EQ(noise.quality, 2);
    EXPECT_FALSE(noise.remapEnabled);
    EXPECT_EQ(noise.scrollOffset, 0.0f);
    EXPECT_EQ(noise.scrollSpeed.scalar, 0.0f);
    EXPECT_EQ(noise.scrollSpeed.minMaxState, kMinMaxStateConstant);
    for (const MinMaxCurve* c : {&noise.strength, &noise.strengthY, &noise.strengthZ})
    {
        EXPECT_EQ(c->minMaxState, kMinMaxStateConstant);
        EXPECT_EQ(c->scalar, 1.0f);
    }
    // The remap curves are the straight line from -1 to 1 with slope 2.
    for (const MinMaxCurve* c : {&noise.remap, &noise.remapY, &noise.remapZ})
    {
        EXPECT_EQ(c->minMaxState, kMinMaxStateCurve);
        ASSERT_EQ(c->maxCurve.GetKeyCount(), 2);
        EXPECT_EQ(c->maxCurve.GetKey(0), Keyframe(0.0f, -1.0f, 0.0f, 2.0f));
        EXPECT_EQ(c->maxCurve.GetKey(1), Keyframe(1.0f, 1.0f, 2.0f, 0.0f));
        EXPECT_TRUE(c->isOptimized);
        EXPECT_FLOAT_EQ(c->Evaluate(0.25f, 0.0f), -0.5f);
    }
    noise.scrollOffset = 3.0f;
    noise.InitScrollOffset();
    EXPECT_EQ(noise.scrollOffset, 0.0f);
    noise.scrollOffset = 3.0f;
    noise.ResetScrollOffset();
    EXPECT_EQ(noise.scrollOffset, 0.0f);
}

TEST(NoiseModule, CheckConsistencyClampsEverySetting)
{
    struct Case
    {
        const char* name;
        float strength, frequency, multiplier, scale, scroll;
        int32_t octaves, quality;
        float expectedStrength, expectedFrequency, expectedMultiplier, expectedScale, expectedScroll;
        int32_t expectedOctaves, expectedQuality;
    };
    const Case cases[] = {
        {"in range", 2.0f, 1.0f, 0.5f, 2.0f, 1.0f, 3, 1, 2.0f, 1.0f, 0.5f, 2.0f, 1.0f, 3, 1},
        {"below", -1e9f, 0.0f, -1.0f, 0.0f, -1e9f, 0, -5, -100000.0f, 0.0001f, 0.0f, 1.0f, -100000.0f, 1, 0},
        {"above", 1e9f, 1e9f, 2.0f, 9.0f, 1e9f, 9, 5, 100000.0f, 100000.0f, 1.0f, 4.0f, 100000.0f, 4, 2},
    };
    for (const Case& c : cases)
    {
        NoiseModule m;
        m.strengthY.scalar = c.strength;
        m.frequency = c.frequency;
        m.octaveMultiplier = c.multiplier;
        m.octaveScale = c.scale;
        m.remapZ.scalar = c.scroll;
        m.scrollSpeed.scalar = c.scroll;
        m.octaves = c.octaves;
        m.quality = c.quality;
        m.CheckConsistency();
        EXPECT_EQ(m.strengthY.scalar, c.expectedStrength) << c.name;
        EXPECT_EQ(m.strengthY.maxOptimizedCurve.Evaluate(0.5f), c.expectedStrength) << c.name;
        EXPECT_EQ(m.frequency, c.expectedFrequency) << c.name;
        EXPECT_EQ(m.octaveMultiplier, c.expectedMultiplier) << c.name;
        EXPECT_EQ(m.octaveScale, c.expectedScale) << c.name;
        EXPECT_EQ(m.scrollSpeed.scalar, c.expectedScroll) << c.name;
        EXPECT_EQ(m.remapZ.scalar, c.expectedScroll) << c.name;
        EXPECT_EQ(m.octaves, c.expectedOctaves) << c.name;
        EXPECT_EQ(m.quality, c.expectedQuality) << c.name;
    }
}

TEST(NoiseModule, StoredBlockInBothByteOrders)
{
    NoiseModule written;
    written.enabled = true;
    written.separateAxes = true;
    written.frequency = 3.0f;
    written.damping = false;
    written.octaves = 2;
    written.quality = 1;
    written.remapEnabled = true;
    written.scrollOffset = 7.0f; // runtime only
    dynamic_array<uint8_t> bytes = WriteSettings(written);
    for (bool bigEndian : {false, true})
    {
        StoredBytes out(bigEndian);
        out.Bool(true).Align();
        StoreMinMaxCurve(out, written.strength);
        StoreMinMaxCurve(out, written.strengthY);
        StoreMinMaxCurve(out, written.strengthZ);
        out.Bool(true).Align().F32(3.0f).Bool(false).Align().I32(2).F32(0.5f).F32(2.0f).I32(1);
        for (const MinMaxCurve* c : {&written.scrollSpeed, &written.remap, &written.remapY, &written.remapZ})
            StoreMinMaxCurve(out, *c);
        out.Bool(true); // no alignment after the last flag
        if (!bigEndian)
        {
            EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.end()), out.bytes);
        }
        NoiseModule read;
        size_t end = bigEndian ? ReadSettings<true>(read, out.bytes.data(), out.bytes.size())
                               : ReadSettings<false>(read, out.bytes.data(), out.bytes.size());
        EXPECT_EQ(end, out.bytes.size());
        EXPECT_TRUE(read.separateAxes);
        EXPECT_EQ(read.frequency, 3.0f);
        EXPECT_FALSE(read.damping);
        EXPECT_EQ(read.octaves, 2);
        EXPECT_EQ(read.quality, 1);
        EXPECT_TRUE(read.remapEnabled);
        EXPECT_EQ(read.scrollOffset, 0.0f);
        EXPECT_FLOAT_EQ(read.remapY.Evaluate(0.75f, 0.0f), 0.5f) << bigEndian;
    }
    NoiseModule byTree;
    ReadSettingsByTree(byTree, BuildSettingsTree(written), bytes);
    EXPECT_EQ(byTree.frequency, 3.0f);
    EXPECT_TRUE(byTree.remapEnabled);
}
} // namespace
