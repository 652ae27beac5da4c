#include "Runtime/GfxDevice/GfxDeviceSetup.h"

#include <cstdarg>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Core/Callbacks/PlayerLoopCallbacks.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities/CommandLine.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/TextureIdMap.h"

namespace
{
// Collects console lines while it lives.
class ConsoleCapture
{
public:
    ConsoleCapture()
    {
        s_Text.clear();
        SetPrintfRedirect(&Capture);
    }
    ~ConsoleCapture() { SetPrintfRedirect(nullptr); }
    const std::string& Text() const { return s_Text; }

private:
    static bool Capture(LogType, const char* format, va_list args)
    {
        char line[512];
        vsnprintf(line, sizeof(line), format, args);
        s_Text += line;
        return false;
    }
    static std::string s_Text;
};
std::string ConsoleCapture::s_Text;

void SetCommandLine(std::vector<const char*> switches)
{
    switches.insert(switches.begin(), "player");
    SetupCommandLine(static_cast<int>(switches.size()), switches.data());
}

class GfxDeviceSetup : public testing::Test
{
protected:
    void SetUp() override
    {
        SetRequestedGfxThreadingMode(kGfxThreadingAutomatic);
        SetGfxDeviceEnvironment({});
        SetCommandLine({});
    }
    void TearDown() override
    {
        DestroyGfxDevice();
        SetGfxDeviceEnvironment({});
        SetCommandLine({});
    }
};

TEST_F(GfxDeviceSetup, ThreadingOptionsFromTheCommandLine)
{
    struct Case
    {
        std::vector<const char*> switches;
        int32_t mode;
    };
    const Case cases[] = {
        {{}, kGfxThreadingAutomatic},
        {{"-FORCE-GFX-MT"}, kGfxThreadingThreaded},
        {{"-force-gfx-st", "-force-gfx-mt"}, kGfxThreadingClientNoThread},
        {{"-force-gfx-direct", "-force-gfx-mt"}, kGfxThreadingDirect},
        {{"-Force-Gfx-Direct"}, kGfxThreadingDirect},
        {{"force-gfx-mt"}, kGfxThreadingAutomatic}, // no leading dash: not a switch
    };
    for (const Case& c : cases)
    {
        SetRequestedGfxThreadingMode(kGfxThreadingAutomatic);
        SetCommandLine(c.switches);
        ParseGfxThreadingOptions();
        EXPECT_EQ(GetRequestedGfxThreadingMode(), c.mode) << (c.switches.empty() ? "(none)" : c.switches[0]);
    }
}

TEST_F(GfxDeviceSetup, CreationFlagsByRendererModeProcessorsAndSession)
{
    struct Case
    {
        int32_t renderer;
        int32_t mode;
        int32_t processors;
        bool interactive;
        uint32_t flags;
    };
    const Case cases[] = {
        // Metal through a client: threaded only with a second processor in an interactive run.
        {kGfxRendererMetal, kGfxThreadingAutomatic, 1, true, 0},
        {kGfxRendererMetal, kGfxThreadingAutomatic, 2, true, kGfxCreateThreaded},
        {kGfxRendererMetal, kGfxThreadingAutomatic, 4, false, 0},
        {kGfxRendererMetal, kGfxThreadingThreaded, 1, true, kGfxCreateThreaded},
        {kGfxRendererMetal, kGfxThreadingThreaded, 4, false, kGfxCreateThreaded},
        {kGfxRendererMetal, kGfxThreadingClientNoThread, 8, true, 0},
        {kGfxRendererMetal, kGfxThreadingDirect, 8, true, kGfxCreateThreaded | kGfxCreateDirect},
        {kGfxRendererMetal, kGfxThreadingDirect, 1, true, kGfxCreateDirect},
        // OpenGL ES always direct.
        {kGfxRendererOpenGLES20, kGfxThreadingThreaded, 4, true, kGfxCreateThreaded | kGfxCreateDirect},
        {kGfxRendererOpenGLES3x, kGfxThreadingClientNoThread, 1, true, kGfxCreateDirect},
        {kGfxRendererNull, kGfxThreadingAutomatic, 1, true, kGfxCreateDirect},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ChooseGfxDeviceCreationFlags(c.renderer, c.mode, c.processors, c.interactive), c.flags)
            << "renderer " << c.renderer << " mode " << c.mode << " processors " << c.processors;
}

TEST_F(GfxDeviceSetup, ShellApiMapsToRendererCodes)
{
    EXPECT_EQ(RendererCodeFromShellApi(2), kGfxRendererOpenGLES20);
    EXPECT_EQ(RendererCodeFromShellApi(3), kGfxRendererOpenGLES3x);
    EXPECT_EQ(RendererCodeFromShellApi(4), kGfxRendererMetal);
    EXPECT_EQ(RendererCodeFromShellApi(0), kGfxRendererNull);
    EXPECT_EQ(RendererCodeFromShellApi(7), kGfxRendererNull);
}

// Without a linked back end every real-device request fails: the client line shows which
// arrangement was tried, and a failed client leaves no threading mode behind.
TEST_F(GfxDeviceSetup, InitializeWithEachShellApiAndNoBackEnd)
{
    struct Case
    {
        int32_t shellApi;
        int32_t processors;
        bool interactive;
        const char* consoleLine; // null: no client line
    };
    const Case cases[] = {
        {2, 4, true, nullptr},
        {3, 4, true, nullptr},
        {4, 1, true, "GfxDevice: creating device client; threaded=0\n"},
        {4, 2, true, "GfxDevice: creating device client; threaded=1\n"},
        {4, 2, false, "GfxDevice: creating device client; threaded=0\n"},
        {9, 4, true, nullptr},
    };
    static int32_t s_Api, s_Processors;
    static bool s_Interactive;
    for (const Case& c : cases)
    {
        s_Api = c.shellApi;
        s_Processors = c.processors;
        s_Interactive = c.interactive;
        GfxDeviceEnvironment environment;
        environment.renderingApi = [] { return s_Api; };
        environment.processorCount = [] { return s_Processors; };
        environment.interactive = [] { return s_Interactive; };
        SetGfxDeviceEnvironment(environment);
        ConsoleCapture console;
        EXPECT_EQ(InitializeGfxDevice(0), nullptr) << "shell API " << c.shellApi;
        EXPECT_EQ(console.Text(), c.consoleLine != nullptr ? c.consoleLine : "") << "shell API " << c.shellApi;
        EXPECT_FALSE(IsGfxDevice());
        EXPECT_EQ(GetGfxThreadingMode(), 0);
    }
}

// Modules release what they made for a device while it is still the main device, once per
// destruction; a removed callback is not called again.
std::vector<GfxDevice*> s_CleanedDevices;
std::vector<bool> s_CleanedWhileMain;
void RecordCleanup(GfxDevice& device)
{
    s_CleanedDevices.push_back(&device);
    s_CleanedWhileMain.push_back(GetGfxDevicePointer() == &device);
}

TEST_F(GfxDeviceSetup, CleanupCallbacksRunWhileTheDeviceIsStillTheMainOne)
{
    s_CleanedDevices.clear();
    s_CleanedWhileMain.clear();
    AddGfxDeviceCleanupCallback(&RecordCleanup);
    AddGfxDeviceCleanupCallback(&RecordCleanup); // registered once
    ConsoleCapture console;
    GfxDevice* first = InitializeGfxDevice(kGfxCreateNoRealDevice);
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(s_CleanedDevices.empty());
    DestroyGfxDevice();
    ASSERT_EQ(s_CleanedDevices.size(), 1u);
    EXPECT_EQ(s_CleanedDevices[0], first);
    EXPECT_TRUE(s_CleanedWhileMain[0]);

    ASSERT_NE(InitializeGfxDevice(kGfxCreateNoRealDevice), nullptr);
    DestroyGfxDevice();
    EXPECT_EQ(s_CleanedDevices.size(), 2u);

    RemoveGfxDeviceCleanupCallback(&RecordCleanup);
    ASSERT_NE(InitializeGfxDevice(kGfxCreateNoRealDevice), nullptr);
    DestroyGfxDevice();
    EXPECT_EQ(s_CleanedDevices.size(), 2u);
}

TEST_F(GfxDeviceSetup, NoRealDeviceFlagGivesTheHeadlessClient)
{
    // The direct bit the null renderer would bring does not apply to a client without a device.
    ConsoleCapture console;
    GfxDevice* device = InitializeGfxDevice(kGfxCreateNoRealDevice);
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(console.Text(), "GfxDevice: creating device client; threaded=0\n");
    EXPECT_TRUE(IsGfxDevice());
    EXPECT_EQ(&GetGfxDevice(), device);
    EXPECT_EQ(&GetRealGfxDevice(), device);
    auto* client = dynamic_cast<GfxDeviceClient*>(device);
    ASSERT_NE(client, nullptr);
    // Its command streams are cache-line aligned members.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(client) % alignof(GfxDeviceClient), 0u);
    EXPECT_EQ(client->GetRealDevice(), nullptr);
    EXPECT_EQ(device->GetRenderer(), kGfxRendererNull);
    EXPECT_EQ(device->GetMaxBufferedFrames(), 1);
    EXPECT_EQ(device->GetFrameToken(), 0u);
    EXPECT_EQ(GetGfxThreadingMode(), 2);
    EXPECT_NE(GetTextureIdMap(), nullptr);
    EXPECT_EQ(PlayerLoopCallbacks[kPlayerLoopGfxDeviceAsyncJobs], &SyncGfxDeviceAsyncJobsForFrame);

    bool otherThread = false;
    std::thread([&] { otherThread = IsRealGfxDeviceThread(); }).join();
    EXPECT_TRUE(otherThread);
    EXPECT_TRUE(IsRealGfxDeviceThread());

    DestroyGfxDevice();
    EXPECT_FALSE(IsGfxDevice());
    EXPECT_EQ(GetRealGfxDevicePointer(), nullptr);
    EXPECT_EQ(GetTextureIdMap(), nullptr);
    EXPECT_EQ(PlayerLoopCallbacks[kPlayerLoopGfxDeviceAsyncJobs], nullptr);
    DestroyGfxDevice(); // the second call does nothing
    EXPECT_FALSE(IsGfxDevice());
}

TEST_F(GfxDeviceSetup, NotMainDeviceFlagLeavesTheMainDeviceAlone)
{
    GfxDevice* device = InitializeGfxDevice(kGfxCreateNoRealDevice | kGfxCreateNotMainDevice);
    ASSERT_NE(device, nullptr);
    EXPECT_FALSE(IsGfxDevice());
    EXPECT_EQ(GetTextureIdMap(), nullptr);
    device->~GfxDevice();
    LabeledDelete(device, kMemGfxDevice);
}

TEST_F(GfxDeviceSetup, ForceGfxJobsSwitch)
{
    static bool s_Forced;
    s_Forced = false;
    GetGfxDeviceHooks().forceGraphicsJobs = [] { s_Forced = true; };
    SetCommandLine({"-force-gfx-jobs"});
    ASSERT_NE(InitializeGfxDevice(kGfxCreateNoRealDevice), nullptr);
    EXPECT_TRUE(GetGraphicsJobsForced());
    EXPECT_TRUE(s_Forced);
    GetGfxDeviceHooks().forceGraphicsJobs = nullptr;
}

TEST_F(GfxDeviceSetup, InitializationDerivesDeferredSupportFromPhysicalMemory)
{
    static int32_t s_Memory;
    for (int32_t memory : {256, 0, 2048})
    {
        s_Memory = memory;
        GfxDeviceEnvironment environment;
        environment.physicalMemoryMB = [] { return s_Memory; };
        SetGfxDeviceEnvironment(environment);
        GraphicsCaps& caps = GetGraphicsCaps();
        caps.shaderLevel = 30;
        caps.supportsRenderTextureFormat[1] = true;
        ASSERT_NE(InitializeGfxDevice(kGfxCreateNoRealDevice), nullptr);
        EXPECT_EQ(caps.supportsDeferredLighting, memory != 256) << memory << " MiB";
        DestroyGfxDevice();
    }
    GetGraphicsCaps().ResetToDefaults();
}

TEST_F(GfxDeviceSetup, RegistryWithoutAnyDevice)
{
    EXPECT_FALSE(IsGfxDevice());
    EXPECT_EQ(GetRealGfxDevicePointer(), nullptr);
    EXPECT_TRUE(IsRealGfxDeviceThread());
    SyncGfxDeviceAsyncJobs();
    SyncGfxDeviceAsyncJobsForFrame();
    DestroyRealGfxDevice();
}
} // namespace
