#include <gtest/gtest.h>

#include <vector>

#include "Runtime/ParticleModules/Tests/StoredSettings.h"
#include "Runtime/ParticleModules/Tests/TransferTestHelpers.h"
#include "Runtime/ParticleModules/TrailModule.h"

namespace
{
TEST(TrailModule, ResetsToATrailBehindEveryParticle)
{
    TrailModule trails;
    EXPECT_FALSE(trails.enabled);
    EXPECT_EQ(trails.ratio, 1.0f);
    EXPECT_EQ(trails.minVertexDistance, 0.2f);
    EXPECT_EQ(trails.textureMode, 0);
    EXPECT_FALSE(trails.worldSpace);
    EXPECT_TRUE(trails.dieWithParticles);
    EXPECT_TRUE(trails.sizeAffectsWidth);
    EXPECT_FALSE(trails.sizeAffectsLifetime);
    EXPECT_TRUE(trails.inheritParticleColor);
    EXPECT_EQ(trails.colorOverLifetime.minMaxState, kMinMaxGradientColor);
    EXPECT_EQ(trails.colorOverTrail.minMaxState, kMinMaxGradientColor);
    for (const MinMaxCurve* c : {&trails.lifetime, &trails.widthOverTrail})
    {
        EXPECT_EQ(c->minMaxState, kMinMaxStateConstant);
        EXPECT_EQ(c->scalar, 1.0f);
        EXPECT_TRUE(c->isOptimized);
    }
    trails.trailTime = 5.0f;
    trails.trailVertexCount = 12;
    trails.lifetime.minMaxState = kMinMaxStateCurve;
    trails.Reset();
    EXPECT_EQ(trails.trailTime, 0.0f);
    EXPECT_EQ(trails.trailVertexCount, 0u);
    EXPECT_EQ(trails.lifetime.minMaxState, kMinMaxStateConstant);
}

TEST(TrailModule, CheckConsistencyClampsEachSetting)
{
    struct Case
    {
        float ratio, lifetime, distance, width;
        float expectedRatio, expectedLifetime, expectedDistance, expectedWidth;
    };
    const Case cases[] = {
        {0.5f, 0.5f, 1.0f, 2.0f, 0.5f, 0.5f, 1.0f, 2.0f},
        {-1.0f, -1.0f, -1.0f, -1.0f, 0.0f, 0.0f, 0.0f, 0.0f},
        {3.0f, 3.0f, 100.0f, 0.0f, 1.0f, 1.0f, 100.0f, 0.0f},
    };
    for (const Case& c : cases)
    {
        TrailModule m;
        m.ratio = c.ratio;
        m.lifetime.scalar = c.lifetime;
        m.minVertexDistance = c.distance;
        m.widthOverTrail.scalar = c.width;
        m.CheckConsistency();
        EXPECT_EQ(m.ratio, c.expectedRatio);
        EXPECT_EQ(m.lifetime.scalar, c.expectedLifetime);
        EXPECT_EQ(m.minVertexDistance, c.expectedDistance);
        EXPECT_EQ(m.widthOverTrail.scalar, c.expectedWidth);
        EXPECT_EQ(m.lifetime.maxOptimizedCurve.Evaluate(0.5f), c.expectedLifetime); // rebuilt
        EXPECT_EQ(m.widthOverTrail.maxOptimizedCurve.Evaluate(0.5f), c.expectedWidth);
    }
}

TEST(TrailModule, StoredBlockInBothByteOrders)
{
    TrailModule written;
    written.enabled = true;
    written.ratio = 0.25f;
    written.textureMode = 2;
    written.worldSpace = true;
    written.dieWithParticles = false;
    written.colorOverTrail.minMaxState = kMinMaxGradientTwoColors;
    written.colorOverTrail.minColor = ColorRGBA32(0, 0, 0, 255);
    written.trailTime = 9.0f; // runtime only
    dynamic_array<uint8_t> bytes = WriteSettings(written);
    for (bool bigEndian : {false, true})
    {
        StoredBytes out(bigEndian);
        out.Bool(true).Align().F32(0.25f);
        StoreMinMaxCurve(out, written.lifetime);
        out.F32(0.2f).I32(2);
        out.Bool(true).Bool(false).Bool(true).Bool(false).Bool(true).Align();
        StoreMinMaxGradient(out, written.colorOverLifetime);
        StoreMinMaxCurve(out, written.widthOverTrail);
        StoreMinMaxGradient(out, written.colorOverTrail);
        if (!bigEndian)
        {
            EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.end()), out.bytes);
        }
        TrailModule read;
        size_t end = bigEndian ? ReadSettings<true>(read, out.bytes.data(), out.bytes.size())
                               : ReadSettings<false>(read, out.bytes.data(), out.bytes.size());
        EXPECT_EQ(end, out.bytes.size());
        EXPECT_EQ(read.ratio, 0.25f);
        EXPECT_EQ(read.textureMode, 2);
        EXPECT_TRUE(read.worldSpace);
        EXPECT_FALSE(read.dieWithParticles);
        EXPECT_EQ(read.colorOverTrail.minMaxState, kMinMaxGradientTwoColors);
        EXPECT_TRUE(read.colorOverTrail.minColor == ColorRGBA32(0, 0, 0, 255));
        EXPECT_EQ(read.trailTime, 0.0f);
    }
    TrailModule byTree;
    ReadSettingsByTree(byTree, BuildSettingsTree(written), bytes);
    EXPECT_EQ(byTree.textureMode, 2);
    EXPECT_EQ(byTree.colorOverTrail.minMaxState, kMinMaxGradientTwoColors);
}
} // namespace
