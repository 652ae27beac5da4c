#include <gtest/gtest.h>

#include <cstring>
#include <utility>
#include <vector>

#include "Runtime/ParticleModules/LightsModule.h"
#include "Runtime/ParticleModules/SubModule.h"
#include "Runtime/ParticleModules/Tests/TransferTestHelpers.h"
#include "Runtime/ParticleModules/TriggerModule.h"

namespace
{
constexpr char kSubName[] = "SubModule";

TEST(SubModule, ResetKeepsOneEntry)
{
    SubModule m;
    ASSERT_EQ(m.subEmitters.size(), 1u);
    EXPECT_TRUE(m.subEmitters[0].emitter.IsNull());
    SubEmitterData death;
    death.emitter = ParticleSystemPPtr(5);
    death.type = kSubEmitterDeath;
    m.subEmitters[0] = death;
    m.subEmitters.push_back(SubEmitterData());
    m.enabled = true;
    m.Reset();
    EXPECT_FALSE(m.enabled);
    ASSERT_EQ(m.subEmitters.size(), 1u);
    EXPECT_EQ(m.subEmitters[0].emitter.GetInstanceID(), 5);
    EXPECT_EQ(m.subEmitters[0].type, kSubEmitterDeath);
}

// Version 1 kept two references a type; present non-null ones become entries in order.
TEST(SubModule, Version1ReferencesBecomeEntries)
{
    struct Case
    {
        const char* name;
        int32_t ids[6];
        bool present[6];
        std::vector<std::pair<int32_t, int32_t>> expected; // (id, type)
    };
    const Case cases[] = {
        {"birth and death", {1, 0, 0, 0, 0, 2}, {true, true, true, true, true, true}, {{1, 0}, {2, 2}}},
        {"all six",
         {1, 2, 3, 4, 5, 6},
         {true, true, true, true, true, true},
         {{1, 0}, {2, 0}, {3, 1}, {4, 1}, {5, 2}, {6, 2}}},
        {"none", {0, 0, 0, 0, 0, 0}, {true, true, true, true, true, true}, {{0, 0}}},
        {"absent fields", {1, 2, 3, 4, 5, 6}, {false, false, true, false, false, false}, {{3, 1}}},
    };
    const char* const kNames[6] = {"subEmitterBirth",      "subEmitterBirth1", "subEmitterCollision",
                                   "subEmitterCollision1", "subEmitterDeath",  "subEmitterDeath1"};
    for (const Case& c : cases)
    {
        bool enabled = true;
        ParticleSystemPPtr refs[6];
        for (int i = 0; i < 6; ++i)
            refs[i] = ParticleSystemPPtr(c.ids[i]);
        auto old = MakeOldLayout<kSubName, 1>([&](auto& t) {
            t.Transfer(enabled, "enabled");
            t.Align();
            for (int i = 0; i < 6; ++i)
                if (c.present[i])
                    t.Transfer(refs[i], kNames[i]);
        });
        SubModule read;
        read.subEmitters.resize_initialized(3);
        ReadOldLayout(read, old);
        ASSERT_EQ(read.subEmitters.size(), c.expected.size()) << c.name;
        for (size_t i = 0; i < c.expected.size(); ++i)
        {
            EXPECT_EQ(read.subEmitters[i].emitter.GetInstanceID(), c.expected[i].first) << c.name;
            EXPECT_EQ(read.subEmitters[i].type, c.expected[i].second) << c.name;
            EXPECT_EQ(read.subEmitters[i].properties, 0) << c.name;
        }
        EXPECT_TRUE(read.enabled) << c.name;
    }
}

TEST(SubModule, StoredCountBeyondTheBytesIsRefused)
{
    SubModule written;
    written.subEmitters[0].properties = kSubEmitterInheritColor | kSubEmitterInheritSize;
    dynamic_array<uint8_t> bytes = WriteSettings(written);
    // The count claims a billion entries in a block of a few bytes.
    const int32_t huge = 1 << 30;
    std::memcpy(bytes.data() + 4, &huge, 4);
    SubModule read;
    ReadSettings<false>(read, bytes.data(), bytes.size());
    EXPECT_LE(read.subEmitters.size(), 1u);
}

TEST(TriggerModule, ResetKillsInsideAndClampsTheRadius)
{
    TriggerModule m;
    EXPECT_FALSE(m.enabled);
    EXPECT_EQ(m.inside, kParticleTriggerKill);
    EXPECT_EQ(m.outside, kParticleTriggerIgnore);
    EXPECT_EQ(m.enter, kParticleTriggerIgnore);
    EXPECT_EQ(m.exit, kParticleTriggerIgnore);
    EXPECT_EQ(m.radiusScale, 1.0f);
    const float radii[][2] = {{0.0f, 0.01f}, {-4.0f, 0.01f}, {0.5f, 0.5f}};
    for (const auto& r : radii)
    {
        m.radiusScale = r[0];
        m.inside = 9; // the actions are not clamped
        m.CheckConsistency();
        EXPECT_EQ(m.radiusScale, r[1]);
        EXPECT_EQ(m.inside, 9);
    }
}

TEST(LightsModule, ResetAndCheckConsistency)
{
    LightsModule m;
    EXPECT_FALSE(m.enabled);
    EXPECT_EQ(m.ratio, 0.0f);
    EXPECT_TRUE(m.randomDistribution);
    EXPECT_TRUE(m.color && m.range && m.intensity);
    EXPECT_EQ(m.rangeCurve.Evaluate(0.5f, 0.0f), 1.0f);
    EXPECT_EQ(m.intensityCurve.scalar, 1.0f);
    EXPECT_EQ(m.maxLights, 20);
    struct Case
    {
        float ratio, scalar;
        int32_t maxLights;
        float expectedRatio, expectedScalar;
        int32_t expectedMax;
    };
    const Case cases[] = {
        {0.5f, 2.0f, 4, 0.5f, 2.0f, 4},
        {-1.0f, -2.0f, -1, 0.0f, 0.0f, 0},
        {3.0f, 0.0f, 0, 1.0f, 0.0f, 0},
    };
    for (const Case& c : cases)
    {
        m.ratio = c.ratio;
        m.rangeCurve.scalar = m.intensityCurve.scalar = c.scalar;
        m.maxLights = c.maxLights;
        m.CheckConsistency();
        EXPECT_EQ(m.ratio, c.expectedRatio);
        EXPECT_EQ(m.rangeCurve.Evaluate(0.0f, 0.0f), c.expectedScalar);
        EXPECT_EQ(m.intensityCurve.scalar, c.expectedScalar);
        EXPECT_EQ(m.maxLights, c.expectedMax);
    }
}
} // namespace
