#include "Runtime/GfxDevice/GfxDeviceStats.h"

#include <gtest/gtest.h>

#include "Kits/SystemShell/Foundation/Clock.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"

namespace
{
TEST(GfxDeviceStats, ScreenBytes)
{
    GfxDeviceStats stats;
    EXPECT_EQ(stats.GetScreenBytes(), 49152);

    stats.SetScreenParams(1024, 768, 4, 4, 4, 4);
    EXPECT_EQ(stats.GetScreenBytes(), 28311552);
    // A negative figure keeps the stored one: still 4 samples.
    stats.SetScreenParams(1024, 768, -1, -1, -1, -1);
    EXPECT_EQ(stats.GetScreenSamples(), 4);
    EXPECT_EQ(stats.GetScreenBytes(), 28311552);
    // Samples 0 counts the per-sample figures once.
    stats.SetScreenParams(100, 10, 4, 2, 4, 0);
    EXPECT_EQ(stats.GetScreenBytes(), 100 * 10 * (2 + 1 * (4 + 4)));
}

class GfxDeviceStatsOnDevice : public testing::Test
{
protected:
    GfxDeviceStatsOnDevice() : device(false, kGfxCreateNoRealDevice, 0) { device.AttachRealDevice(nullptr); }
    void TearDown() override { GfxDeviceStats::SetClock(nullptr); }
    GfxDeviceClient device;
};

TEST_F(GfxDeviceStatsOnDevice, SaveResetRestore)
{
    device.AddSetPassCallStat();
    device.AddSetPassCallStat();
    device.GetFrameStats().GetDrawStats().calls = 7;
    device.GetFrameStats().SetScreenParams(320, 200, 4, 4, 4, 1);
    device.SaveStats();
    device.ResetFrameStats();
    EXPECT_EQ(device.GetFrameStats().GetDrawStats().setPassCalls, 0);
    EXPECT_EQ(device.GetFrameStats().GetDrawStats().calls, 0);
    EXPECT_EQ(device.GetSavedStats().GetDrawStats().setPassCalls, 2);
    // Screen figures are never reset.
    EXPECT_EQ(device.GetFrameStats().GetScreenWidth(), 320);
    device.RestoreStats();
    EXPECT_EQ(device.GetFrameStats().GetDrawStats().setPassCalls, 2);
    EXPECT_EQ(device.GetFrameStats().GetDrawStats().calls, 7);
}

TEST_F(GfxDeviceStatsOnDevice, TimedSpansAddUpOnAnInjectedClock)
{
    plat::Clock clock(plat::Clock::Kind::Virtual);
    GfxDeviceStats::SetClock(&clock);
    for (int span = 0; span < 2; ++span)
    {
        device.BeginFrameStats();
        EXPECT_TRUE(device.GetFrameStats().IsInsideSpan());
        clock.advanceBy(plat::Clock::secondsToTicks(0.005));
        device.EndFrameStats();
        EXPECT_FALSE(device.GetFrameStats().IsInsideSpan());
    }
    EXPECT_FLOAT_EQ(device.GetFrameStats().GetClientStats().renderTime, 0.010f);
    // Resetting the frame keeps the rendering time.
    device.ResetFrameStats();
    EXPECT_FLOAT_EQ(device.GetFrameStats().GetClientStats().renderTime, 0.010f);
}
} // namespace
