// The frame's rendering against a device made from the device-less client, whose validity,
// recovery and frame calls the tests control and record.
#include "Runtime/Player/RenderFrame.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/GfxDevice/DynamicVBO.h"

#include "Runtime/Core/Callbacks/PlayerLoopCallbacks.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"
#include "Runtime/Player/NativeEntryPoints.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Tests/Support/LogRecorder.h"

namespace
{
const char kDeviceLost[] = "Skipped rendering frame because GfxDevice is in invalid state (device lost)";

std::vector<std::string> s_Calls;

class RenderTestDevice : public GfxDeviceClient
{
public:
    RenderTestDevice() : GfxDeviceClient(false, kGfxCreateNoRealDevice, 0x800000) { AttachRealDevice(nullptr); }

    bool valid = true;
    bool recovers = true;
    int roundsToRecover = 1; // HandleInvalidState calls until the device is valid again

    bool IsValidState() override { return valid; }
    bool HandleInvalidState() override
    {
        s_Calls.push_back("HandleInvalidState");
        if (!recovers)
            return false;
        if (--roundsToRecover <= 0)
            valid = true;
        return true;
    }
    void BeginFrame() override
    {
        s_Calls.push_back("BeginFrame");
        GfxDeviceClient::BeginFrame();
    }
    void SetActiveDisplay(uint32_t displayIndex) override
    {
        s_Calls.push_back("SetActiveDisplay " + std::to_string(displayIndex));
        GfxDeviceClient::SetActiveDisplay(displayIndex);
    }
    void EndAllGeometryJobs() override
    {
        s_Calls.push_back("EndAllGeometryJobs");
        GfxDeviceClient::EndAllGeometryJobs();
    }
    void DynamicVBONewFrame(uint16_t frame) override
    {
        ++newFrames;
        GfxDeviceClient::DynamicVBONewFrame(frame);
    }
    int newFrames = 0;
};

void OverlayHook()
{
    s_Calls.push_back("hook 103 display " + std::to_string(GetRenderHookDisplayIndex()));
}

void GuiHook()
{
    s_Calls.push_back("hook 104 display " + std::to_string(GetRenderHookDisplayIndex()) +
                      (GetGfxDevice().GetSRGBWrite() ? " sRGB on" : " sRGB off"));
}

void LaterPhase()
{
    s_Calls.push_back("phase 85");
}

int s_DisplayCountReads = 0;
int32_t ThreeDisplays()
{
    ++s_DisplayCountReads;
    return 3;
}

// The device installed as the main one, the two overlay hooks filled and the loop's table kept.
class RenderFrameTest : public testing::Test
{
protected:
    void SetUp() override
    {
        for (int i = 0; i < kPlayerLoopEntryCount; ++i)
            m_Saved[i] = PlayerLoopCallbacks[i];
        ClearPlayerLoopCallbacks();
        PlayerLoopCallbacks[103] = &OverlayHook;
        PlayerLoopCallbacks[104] = &GuiHook;
        SetGfxDevice(&device);
        s_Calls.clear();
        s_DisplayCountReads = 0;
    }
    void TearDown() override
    {
        SetGfxDevice(nullptr);
        SetDisplayCountFunction(nullptr);
        for (int i = 0; i < kPlayerLoopEntryCount; ++i)
            PlayerLoopCallbacks[i] = m_Saved[i];
    }

    RenderTestDevice device;

private:
    PlayerLoopCallback* m_Saved[kPlayerLoopEntryCount] = {};
};

TEST_F(RenderFrameTest, ALostDeviceThatDoesNotRecoverSkipsEachFrameWithOneLineWhileLaterPhasesRun)
{
    device.valid = false;
    device.recovers = false;
    InstallPlayerLoopCallbacks();
    PlayerLoopCallbacks[85] = &LaterPhase;
    LogRecorder log;
    for (int frame = 0; frame < 2; ++frame)
        RunPlayerLoopFrame(false);
    EXPECT_EQ(log.Count(kLogTypeLog, kDeviceLost), 2u);
    EXPECT_EQ(log.lines.size(), 2u);
    // Nothing of the frame's drawing: no frame begun, no display, no overlay.
    EXPECT_EQ(s_Calls, (std::vector<std::string>{"HandleInvalidState", "phase 85", "HandleInvalidState", "phase 85"}));
}

TEST_F(RenderFrameTest, ADeviceThatRecoversOnTheSecondRoundRenders)
{
    device.valid = false;
    device.roundsToRecover = 2;
    LogRecorder log;
    RenderFrame(false);
    EXPECT_EQ(log.Count(kDeviceLost), 0u);
    EXPECT_EQ(s_Calls,
              (std::vector<std::string>{"HandleInvalidState", "HandleInvalidState", "BeginFrame", "SetActiveDisplay 0",
                                        "hook 103 display 0", "hook 104 display 0 sRGB off", "EndAllGeometryJobs"}));
}

TEST_F(RenderFrameTest, AFrameAlreadyBegunIsNotBegunAgain)
{
    device.BeginFrame();
    s_Calls.clear();
    RenderFrame(false);
    RenderFrame(false);
    EXPECT_EQ(std::count(s_Calls.begin(), s_Calls.end(), "BeginFrame"), 0);
}

TEST_F(RenderFrameTest, SRGBWritingIsOffForTheGuiHookAndRestoredAfter)
{
    for (bool before : {true, false})
    {
        device.SetSRGBWrite(before);
        s_Calls.clear();
        RenderFrame(false);
        EXPECT_EQ(std::count(s_Calls.begin(), s_Calls.end(), "hook 104 display 0 sRGB off"), 1) << before;
        EXPECT_EQ(device.GetSRGBWrite(), before);
        device.EndFrame();
    }
}

TEST_F(RenderFrameTest, WithThreeDisplaysOnlyDisplayZeroRendersAndTheCountIsReadAfterEach)
{
    SetDisplayCountFunction(&ThreeDisplays);
    RenderFrame(false);
    EXPECT_EQ(s_Calls, (std::vector<std::string>{"BeginFrame", "SetActiveDisplay 0", "hook 103 display 0",
                                                 "hook 104 display 0 sRGB off", "EndAllGeometryJobs"}));
    // Once before each of the three displays and once more to end the walk.
    EXPECT_EQ(s_DisplayCountReads, 4);
}

TEST_F(RenderFrameTest, PresentingNowEndsTheFrame)
{
    RenderFrame(true);
    EXPECT_FALSE(device.IsInsideFrame());
}

TEST_F(RenderFrameTest, EachRenderedFrameStartsANewFrameOfDynamicGeometry)
{
    const uint32_t before = DynamicVBO::GetFrameNumber();
    RenderFrame(false);
    RenderFrame(false);
    EXPECT_EQ(DynamicVBO::GetFrameNumber(), before + 2);
    EXPECT_EQ(device.newFrames, 2);
    // A frame skipped for a lost device keeps the chunks of the last one.
    device.valid = false;
    device.recovers = false;
    RenderFrame(false);
    EXPECT_EQ(DynamicVBO::GetFrameNumber(), before + 2);
}

TEST_F(RenderFrameTest, AFrameWhoseEveryEntryIsEmptyRuns)
{
    ClearPlayerLoopCallbacks();
    SetGfxDevice(nullptr);
    LogRecorder log;
    RunPlayerLoopFrame(false);
    RunPlayerLoopFrame(true);
    EXPECT_TRUE(log.lines.empty());
    EXPECT_TRUE(s_Calls.empty());
}
} // namespace
