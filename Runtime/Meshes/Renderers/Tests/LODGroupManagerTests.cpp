// Level-of-detail selection: the group records, per-camera selection with its start level,
// orthographic cameras, fades (widths, interpolation, animated cross-fades) and the shader fade.
#include <cstring>

#include <gtest/gtest.h>

#include "Runtime/Meshes/Renderers/LODGroupManager.h"
#include "Tests/Support/LogRecorder.h"

namespace
{
// A 60-degree camera: relative distance = 2 tan(30 degrees) x distance = 1.1547 x distance.
LODCameraParameters Perspective(float z)
{
    return LODCameraParameters{false, Vector3f(0, 0, z), 60.0f, 5.0f};
}

LODGroupDescription Levels(std::initializer_list<float> heights, int32_t fadeMode = 0, float width = 0,
                           bool animated = false)
{
    LODGroupDescription group;
    for (float h : heights)
        group.levels.push_back({h, width});
    group.fadeMode = fadeMode;
    group.animateCrossFading = animated;
    return group;
}

float FadeOf(const LODGroupRecord& record, int level)
{
    float f;
    std::memcpy(&f, &record.fades[level], sizeof(f));
    return f;
}
} // namespace

TEST(LODGroupManager, ZeroWorldSizeKeepsEveryFadeZero)
{
    LODGroupManager lods;
    const uint32_t sized = lods.AddLODGroup(Levels({0.5f, 0.1f}, 1, 0.2f), Vector3f(0, 0, 0), 1.0f);
    const uint32_t flat = lods.AddLODGroup(Levels({0.5f, 0.1f}, 1, 0.2f), Vector3f(0, 0, 0), 0.0f);
    EXPECT_GT(FadeOf(lods.GetRecord(sized), 0), 0.0f);
    for (int i = 0; i < 2; ++i)
    {
        EXPECT_EQ(0u, lods.GetRecord(flat).fades[i]);
        EXPECT_EQ(0.0f, lods.GetRecord(flat).thresholds[i]);
    }
    EXPECT_FLOAT_EQ(2.0f, lods.GetRecord(sized).thresholds[0]);
    EXPECT_FLOAT_EQ(10.0f, lods.GetRecord(sized).largestThreshold);
}

TEST(LODGroupManager, CamerasSelectByDistanceFromTheStartLevel)
{
    LODGroupManager lods;
    const uint32_t g = lods.AddLODGroup(Levels({0.5f, 0.2f, 0.05f}), Vector3f(0, 0, 0), 1.0f);
    struct Case
    {
        int32_t maximumLevel;
        float distance;
        uint8_t mask;
    };
    // Thresholds 2, 5, 20 against 1.1547 x distance.
    const Case cases[] = {
        {0, 1, 1}, {0, 3, 2},  {0, 10, 4}, {0, 20, 0}, // each level, then too small
        {2, 1, 4}, {2, 10, 4},                         // only level 2 from maximum level 2
        {3, 1, 0},                                     // a start level past the count culls
    };
    double now = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "maximum " << c.maximumLevel << " distance " << c.distance);
        lods.SetMaximumLODLevel(c.maximumLevel);
        now += 1;
        const LODCameraData& data = lods.GetCameraLODData(Perspective(c.distance), 7, 0.0f, now);
        EXPECT_EQ(c.mask, data.masks[g]);
        EXPECT_EQ(0.0f, data.fades[g]);
    }
    // Within a millisecond nothing is selected again.
    lods.SetMaximumLODLevel(0);
    EXPECT_EQ(0, lods.GetCameraLODData(Perspective(1), 7, 0.0f, now + 0.0005).masks[g]);
    EXPECT_EQ(1, lods.GetCameraLODData(Perspective(1), 7, 0.0f, now + 0.01).masks[g]);
}

TEST(LODGroupManager, OrthographicCamerasIgnoreDistance)
{
    LODGroupManager lods;
    const uint32_t g = lods.AddLODGroup(Levels({0.5f, 0.2f, 0.05f}), Vector3f(0, 0, 0), 1.0f);
    double now = 0;
    for (float z : {1.0f, 50.0f, 5000.0f})
    {
        const LODCameraParameters ortho{true, Vector3f(0, 0, z), 60.0f, 1.0f}; // relative distance 2
        EXPECT_EQ(2, lods.GetCameraLODData(ortho, 3, 0.0f, now += 1).masks[g]) << z;
    }
}

TEST(LODGroupManager, FadeWidthsCrossFadeIntoTheNextLevel)
{
    LODGroupManager lods;
    // Level 0: threshold 2; faded from 1 / (0.5 + 0.5 x 0.5) = 1.333 on (fade width 0.667).
    const uint32_t g = lods.AddLODGroup(Levels({0.5f, 0.1f}, 1, 0.5f), Vector3f(0, 0, 0), 1.0f);
    EXPECT_NEAR(2.0f - 1.0f / 0.75f, FadeOf(lods.GetRecord(g), 0), 1e-5f);
    const LODCameraData& near = lods.GetCameraLODData(Perspective(1.0f), 1, 0.0f, 1.0); // d 1.155
    EXPECT_EQ(1, near.masks[g]);
    const LODCameraData& fading = lods.GetCameraLODData(Perspective(1.5f), 1, 0.0f, 2.0); // d 1.732
    EXPECT_EQ(3, fading.masks[g]);
    EXPECT_NEAR((2.0f - 1.5f * 1.1547f) / (2.0f - 1.0f / 0.75f), fading.fades[g], 1e-3f);
}

TEST(LODGroupManager, AnimatedFadeOutPassesThroughTheLastLevelAndTheCulledBit)
{
    LODGroupManager lods;
    const uint32_t g = lods.AddLODGroup(Levels({0.5f, 0.1f}, 1, 0, true), Vector3f(0, 0, 0), 1.0f);
    EXPECT_EQ(kLODFadeAnimatedFirst, lods.GetRecord(g).fades[0]);
    EXPECT_EQ(kLODFadeAnimatedLater, lods.GetRecord(g).fades[1]);
    EXPECT_EQ(2, lods.GetCameraLODData(Perspective(5), 1, 0.1f, 1.0).masks[g]); // the last level
    // Out of range: last level plus the culled bit, fading by 0.1 / 0.5 per update, then culled.
    const LODCameraData& out = lods.GetCameraLODData(Perspective(50), 1, 0.1f, 2.0);
    EXPECT_EQ(6, out.masks[g]);
    EXPECT_FLOAT_EQ(1.0f, out.fades[g]);
    double now = 2.0;
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(6, lods.GetCameraLODData(Perspective(50), 1, 0.1f, now += 1).masks[g]);
    // Five steps of 0.2 reach 0 (give or take rounding, one more step).
    lods.GetCameraLODData(Perspective(50), 1, 0.1f, now += 1);
    EXPECT_EQ(4, lods.GetCameraLODData(Perspective(50), 1, 0.1f, now += 1).masks[g]);
    EXPECT_EQ(0.0f, lods.FindCameraLODData(1)->fades[g]);
}

TEST(LODGroupManager, EightAnimatedLevelsWarnAndFadeByWidth)
{
    LODGroupManager lods;
    LODGroupDescription group = Levels({0.8f, 0.7f, 0.6f, 0.5f, 0.4f, 0.3f, 0.2f, 0.1f}, 1, 0.1f, true);
    group.instanceID = 42;
    LogRecorder log;
    const uint32_t g = lods.AddLODGroup(group, Vector3f(0, 0, 0), 1.0f);
    EXPECT_EQ(1u, log.Count(kLogTypeWarning, "Animated Cross-fading is disabled for LODGroups with 8 LODs."));
    for (int i = 0; i < 8; ++i)
        EXPECT_GT(FadeOf(lods.GetRecord(g), i), 0.0f) << i;
}

TEST(LODGroupManager, StaleCamerasAreDroppedAndGroupsReachEveryCamera)
{
    LODGroupManager lods;
    lods.GetCameraLODData(Perspective(1), 1, 0, 1.0);
    lods.GetCameraLODData(Perspective(1), 2, 0, 1.4);
    const uint32_t g = lods.AddLODGroup(Levels({0.5f}), Vector3f(0, 0, 0), 1.0f);
    EXPECT_EQ(g + 1, lods.FindCameraLODData(1)->masks.size());
    lods.RemoveStaleCameras(1.7);
    EXPECT_EQ(nullptr, lods.FindCameraLODData(1));
    ASSERT_NE(nullptr, lods.FindCameraLODData(2));
    lods.RemoveCamera(2);
    EXPECT_EQ(0u, lods.GetCameraCount());
}

TEST(CalculateLODFade, OneLevelNegatesAndTwoLevelsNeverGiveAHalf)
{
    struct Case
    {
        uint8_t renderer, visible;
        float fade, expected;
    };
    const Case cases[] = {
        {1, 1, 0.25f, -0.25f}, {1, 1, -0.5f, 0.0f}, // one level shown
        {3, 3, 0.3f, 0.0f},    {1, 7, 0.3f, 0.0f},  // all of it, or more than two levels
        {1, 3, 0.3f, 0.3f},    {2, 3, 0.3f, 0.7f},  // the two sides of a fade
        {1, 3, 0.5f, 0.4999f}, {2, 3, 0.5f, 0.4999f}, {1, 3, 0.0f, 0.0001f}, {2, 3, 0.0f, 0.9999f},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(c.expected, CalculateLODFade(c.renderer, c.visible, c.fade))
            << int(c.renderer) << " " << int(c.visible) << " " << c.fade;
}
