#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "Runtime/ParticleModules/EmissionModule.h"
#include "Runtime/ParticleModules/Tests/StoredSettings.h"
#include "Runtime/ParticleModules/Tests/TransferTestHelpers.h"

namespace
{
const float kNaN = std::numeric_limits<float>::quiet_NaN();

TEST(EmissionModule, ResetsToTenParticlesASecond)
{
    EmissionModule emission;
    EXPECT_TRUE(emission.enabled);
    EXPECT_EQ(emission.rateOverTime.scalar, 10.0f);
    EXPECT_EQ(emission.rateOverTime.minMaxState, kMinMaxStateConstant);
    EXPECT_TRUE(emission.rateOverTime.isOptimized);
    EXPECT_EQ(emission.rateOverDistance.scalar, 0.0f);
    EXPECT_EQ(emission.burstCount, 0);
    for (int i = 0; i < EmissionModule::kMaxBursts; ++i)
    {
        EXPECT_EQ(emission.burstTime[i], 0.0f);
        EXPECT_EQ(emission.burstMinCount[i], 30);
        EXPECT_EQ(emission.burstMaxCount[i], 30);
    }
}

TEST(EmissionModule, CheckConsistencyClampsRatesAndBursts)
{
    struct Case
    {
        const char* name;
        float rate;
        int32_t burstCount;
        float time;
        int32_t minCount, maxCount;
        float expectedRate;
        int32_t expectedBurstCount;
        float expectedTime;
        int32_t expectedMin, expectedMax;
    };
    const Case cases[] = {
        {"in range", 5.0f, 1, 0.5f, 2, 7, 5.0f, 1, 0.5f, 2, 7},
        {"negative", -5.0f, 1, -1.0f, -3, -9, 0.0f, 1, 0.0f, 0, 0},
        {"maximum below minimum", 1.0f, 2, kNaN, 8, 3, 1.0f, 2, 0.0f, 8, 8},
        {"more bursts than held", 1.0f, 99, 0.25f, 1, 2, 1.0f, 4, 0.25f, 1, 2},
        {"negative burst count", 1.0f, -2, -1.0f, -3, -9, 1.0f, 0, -1.0f, -3, -9}, // unused: untouched
    };
    for (const Case& c : cases)
    {
        EmissionModule m;
        m.rateOverTime.scalar = c.rate;
        m.rateOverDistance.scalar = c.rate;
        m.burstCount = c.burstCount;
        for (int i = 0; i < EmissionModule::kMaxBursts; ++i)
        {
            m.burstTime[i] = c.time;
            m.burstMinCount[i] = c.minCount;
            m.burstMaxCount[i] = c.maxCount;
        }
        m.CheckConsistency();
        EXPECT_EQ(m.rateOverTime.scalar, c.expectedRate) << c.name;
        EXPECT_EQ(m.rateOverDistance.scalar, c.expectedRate) << c.name;
        EXPECT_EQ(m.rateOverTime.maxOptimizedCurve.Evaluate(0.5f), c.expectedRate) << c.name;
        EXPECT_EQ(m.burstCount, c.expectedBurstCount) << c.name;
        EXPECT_EQ(m.burstTime[0], c.expectedTime) << c.name;
        EXPECT_EQ(m.burstMinCount[0], c.expectedMin) << c.name;
        EXPECT_EQ(m.burstMaxCount[0], c.expectedMax) << c.name;
    }
}

TEST(EmissionModule, StoredBlockInBothByteOrders)
{
    EmissionModule written;
    written.rateOverDistance.scalar = 2.0f;
    written.rateOverDistance.Rebuild();
    written.burstCount = 2;
    const int32_t mins[4] = {1, 2, 3, 4}, maxs[4] = {5, 6, 7, 8};
    const float times[4] = {0.0f, 0.5f, 1.0f, 1.5f};
    for (int i = 0; i < 4; ++i)
    {
        written.burstMinCount[i] = mins[i];
        written.burstMaxCount[i] = maxs[i];
        written.burstTime[i] = times[i];
    }
    dynamic_array<uint8_t> bytes = WriteSettings(written);
    for (bool bigEndian : {false, true})
    {
        StoredBytes out(bigEndian);
        out.Bool(true).Align();
        StoreMinMaxCurve(out, written.rateOverTime);
        StoreMinMaxCurve(out, written.rateOverDistance);
        for (int32_t v : mins)
            out.I32(v);
        for (int32_t v : maxs)
            out.I32(v);
        for (float v : times)
            out.F32(v);
        out.I32(2).Align();
        if (!bigEndian)
        {
            EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.end()), out.bytes);
        }
        EmissionModule read;
        size_t end = bigEndian ? ReadSettings<true>(read, out.bytes.data(), out.bytes.size())
                               : ReadSettings<false>(read, out.bytes.data(), out.bytes.size());
        EXPECT_EQ(end, out.bytes.size());
        EXPECT_EQ(read.burstCount, 2);
        EXPECT_EQ(read.burstMaxCount[3], 8);
        EXPECT_EQ(read.burstTime[1], 0.5f);
        EXPECT_EQ(read.rateOverDistance.Evaluate(0.0f, 0.0f), 2.0f);
        EXPECT_EQ(read.rateOverTime.scalar, 10.0f);
    }
    // The current layout through its own tree is not upgraded.
    EmissionModule byTree;
    ReadSettingsByTree(byTree, BuildSettingsTree(written), bytes);
    EXPECT_EQ(byTree.rateOverDistance.scalar, 2.0f);
    EXPECT_EQ(byTree.rateOverTime.scalar, 10.0f);
    EXPECT_EQ(byTree.burstMaxCount[1], 6);
    EXPECT_EQ(byTree.burstCount, 2);
}

// The layouts of versions 1 and 2: one "rate" chosen by "m_Type"; version 1 without maximum counts.
template<int kVersion>
struct EmissionModuleOld
{
    static const char* GetTypeString() { return "EmissionModule"; }
    static constexpr bool MightContainPPtr() { return false; }
    static constexpr bool AllowTransferOptimization() { return false; }
    bool enabled = true;
    int32_t type = 0;
    bool storeType = true;
    MinMaxCurve rate;
    int32_t counts[4] = {11, 12, 13, 14};
    int32_t maxCounts[4] = {21, 22, 23, 24};
    float times[4] = {0.1f, 0.2f, 0.3f, 0.4f};
    int32_t burstCount = 3;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        static const char* const kMin[4] = {"cnt0", "cnt1", "cnt2", "cnt3"};
        static const char* const kMax[4] = {"cntmax0", "cntmax1", "cntmax2", "cntmax3"};
        static const char* const kTime[4] = {"time0", "time1", "time2", "time3"};
        transfer.SetVersion(kVersion);
        transfer.Transfer(enabled, "enabled");
        transfer.Align();
        if (storeType)
            transfer.Transfer(type, "m_Type");
        transfer.Transfer(rate, "rate");
        for (int i = 0; i < 4; ++i)
            transfer.Transfer(counts[i], kMin[i]);
        if (kVersion >= 2)
            for (int i = 0; i < 4; ++i)
                transfer.Transfer(maxCounts[i], kMax[i]);
        for (int i = 0; i < 4; ++i)
            transfer.Transfer(times[i], kTime[i]);
        transfer.Transfer(burstCount, "m_BurstCount");
        transfer.Align();
    }
};

template<int kVersion>
EmissionModule ReadOld(int32_t type, bool storeType)
{
    EmissionModuleOld<kVersion> old;
    old.type = type;
    old.storeType = storeType;
    old.rate.scalar = 4.0f;
    old.rate.Rebuild();
    dynamic_array<uint8_t> bytes = WriteSettings(old);
    EmissionModule read;
    read.rateOverDistance.scalar = 9.0f; // whatever the module held
    read.rateOverDistance.Rebuild();
    ReadSettingsByTree(read, BuildSettingsTree(old), bytes);
    return read;
}

TEST(EmissionModule, TypeTreeReadUpgradesOlderLayouts)
{
    struct Case
    {
        const char* name;
        EmissionModule read;
        float expectedOverTime, expectedOverDistance;
        int32_t expectedBurstCount, expectedMax0;
    };
    const Case cases[] = {
        {"version 2 by time", ReadOld<2>(0, true), 4.0f, 0.0f, 3, 21},
        {"version 2 without a type", ReadOld<2>(0, false), 4.0f, 0.0f, 3, 21},
        {"version 2 by distance", ReadOld<2>(1, true), 0.0f, 4.0f, 0, 21},
        {"version 1: one count a burst", ReadOld<1>(0, true), 4.0f, 0.0f, 3, 11},
        {"version 1 by distance", ReadOld<1>(2, true), 0.0f, 4.0f, 0, 11},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.read.rateOverTime.scalar, c.expectedOverTime) << c.name;
        EXPECT_EQ(c.read.rateOverDistance.scalar, c.expectedOverDistance) << c.name;
        EXPECT_EQ(c.read.rateOverTime.maxOptimizedCurve.Evaluate(0.5f), c.expectedOverTime) << c.name;
        EXPECT_EQ(c.read.rateOverDistance.maxOptimizedCurve.Evaluate(0.5f), c.expectedOverDistance) << c.name;
        EXPECT_EQ(c.read.burstCount, c.expectedBurstCount) << c.name;
        EXPECT_EQ(c.read.burstMinCount[0], 11) << c.name;
        EXPECT_EQ(c.read.burstMaxCount[0], c.expectedMax0) << c.name;
        EXPECT_EQ(c.read.burstTime[2], 0.3f) << c.name;
    }
}
} // namespace
