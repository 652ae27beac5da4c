#include <gtest/gtest.h>

#include <limits>

#include "Runtime/ParticleModules/ParticleSystemMainSettings.h"
#include "Runtime/ParticleModules/Tests/MainSettingsBlock.h"
#include "Runtime/ParticleModules/Tests/TransferTestHelpers.h"

namespace
{
constexpr char kSystemName[] = "ParticleSystem";
const float kNaN = std::numeric_limits<float>::quiet_NaN();

TEST(ParticleSystemMainSettings, ResetsToAFiveSecondLoop)
{
    ParticleSystemMainSettings m;
    EXPECT_EQ(m.lengthInSec, 5.0f);
    EXPECT_EQ(m.simulationSpeed, 1.0f);
    EXPECT_TRUE(m.looping);
    EXPECT_FALSE(m.prewarm);
    EXPECT_TRUE(m.playOnAwake);
    EXPECT_TRUE(m.autoRandomSeed);
    EXPECT_EQ(m.randomSeed, 0);
    EXPECT_EQ(m.moveWithTransform, kSimulationSpaceLocal);
    EXPECT_EQ(m.scalingMode, kScalingModeLocal);
    EXPECT_EQ(m.startDelay.Evaluate(0.0f, 0.0f), 0.0f);
    EXPECT_TRUE(m.moveWithCustomTransform.IsNull());
}

TEST(ParticleSystemMainSettings, CheckConsistencyClampsAsOnLoad)
{
    struct Case
    {
        const char* name;
        float length, delay, speed;
        bool looping, prewarm;
        float expectedLength, expectedDelay, expectedSpeed;
        bool expectedPrewarm;
    };
    const Case cases[] = {
        {"in range", 2.0f, 1.0f, 2.0f, true, false, 2.0f, 1.0f, 2.0f, false},
        {"zero length", 0.0f, -1.0f, -1.0f, true, false, 0.1f, 0.0f, 0.0f, false},
        {"huge", 1e9f, 5.0f, 1e9f, true, false, 100000.0f, 5.0f, 100.0f, false},
        {"not a number", kNaN, 0.0f, kNaN, true, false, 0.1f, 0.0f, 0.0f, false},
        {"prewarmed loop drops its delay", 5.0f, 3.0f, 1.0f, true, true, 5.0f, 0.0f, 1.0f, true},
        {"no prewarm without looping", 5.0f, 3.0f, 1.0f, false, true, 5.0f, 3.0f, 1.0f, false},
    };
    for (const Case& c : cases)
    {
        ParticleSystemMainSettings m;
        m.lengthInSec = c.length;
        m.startDelay.scalar = c.delay;
        m.startDelay.minMaxState = kMinMaxStateRandomBetweenTwoConstants;
        m.simulationSpeed = c.speed;
        m.looping = c.looping;
        m.prewarm = c.prewarm;
        m.CheckConsistency();
        EXPECT_EQ(m.lengthInSec, c.expectedLength) << c.name;
        EXPECT_EQ(m.startDelay.scalar, c.expectedDelay) << c.name;
        EXPECT_EQ(m.startDelay.Evaluate(0.0f, 1.0f), c.expectedDelay) << c.name;
        EXPECT_EQ(m.simulationSpeed, c.expectedSpeed) << c.name;
        EXPECT_EQ(m.prewarm, c.expectedPrewarm) << c.name;
    }
}

template<int kVersion>
ParticleSystemMainSettings ReadOld(bool storeSeed, int32_t seed, bool moveWithTransform, float delay)
{
    float length = 3.0f;
    auto old = MakeOldLayout<kSystemName, kVersion>([&](auto& t) {
        t.Transfer(length, "lengthInSec");
        if (kVersion <= 1)
            t.Transfer(delay, "startDelay");
        if (kVersion <= 4)
            t.Transfer(moveWithTransform, "moveWithTransform");
        if (storeSeed)
            t.Transfer(seed, "randomSeed");
    });
    MainSettingsBlock read;
    read.settings.randomSeed = 77;
    read.settings.autoRandomSeed = false;
    read.settings.scalingMode = kScalingModeHierarchy;
    read.settings.startDelay.minMaxState = kMinMaxStateCurve;
    ReadOldLayout(read, old);
    return read.settings;
}

TEST(ParticleSystemMainSettings, TypeTreeReadUpgradesOlderLayouts)
{
    struct Case
    {
        const char* name;
        ParticleSystemMainSettings read;
        int32_t expectedSeed;
        bool expectedAutoSeed;
        int32_t expectedSpace, expectedScaling;
        float expectedDelay;
        int16_t expectedDelayState;
    };
    const Case cases[] = {
        {"version 1: float delay, shape scaling", ReadOld<1>(true, 1234, true, 2.0f), 1234, false, 0, 2, 2.0f, 0},
        {"version 3, seed 0", ReadOld<3>(true, 0, true, 0.0f), 0, true, 0, 0, 0.0f, 1},
        {"version 3, seed 1234", ReadOld<3>(true, 1234, false, 0.0f), 1234, false, 1, 0, 0.0f, 1},
        {"version 3 without a seed", ReadOld<3>(false, 0, true, 0.0f), 0, true, 0, 0, 0.0f, 1},
        {"version 4 world space", ReadOld<4>(true, 9, false, 0.0f), 9, false, 1, 0, 0.0f, 1},
        {"version 5 keeps its flag", ReadOld<5>(true, 0, false, 0.0f), 0, false, 0, 0, 0.0f, 1},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.read.lengthInSec, 3.0f) << c.name;
        EXPECT_EQ(c.read.randomSeed, c.expectedSeed) << c.name;
        EXPECT_EQ(c.read.autoRandomSeed, c.expectedAutoSeed) << c.name;
        EXPECT_EQ(c.read.moveWithTransform, c.expectedSpace) << c.name;
        EXPECT_EQ(c.read.scalingMode, c.expectedScaling) << c.name;
        EXPECT_EQ(c.read.startDelay.scalar, c.expectedDelay) << c.name;
        EXPECT_EQ(c.read.startDelay.minMaxState, c.expectedDelayState) << c.name;
    }
}
} // namespace
