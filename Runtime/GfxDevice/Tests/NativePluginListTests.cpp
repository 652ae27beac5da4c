#include "Runtime/GfxDevice/NativePluginList.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/GfxDevice/Tests/TestGfxDevice.h"

namespace
{
std::vector<std::string> s_Log;
TestGfxDevice* s_Device = nullptr;

void DeviceEventA(void* native, int32_t renderer, int32_t type)
{
    s_Log.push_back("A " + std::to_string(renderer) + " " + std::to_string(type));
}

void GlobalDeviceEvent(int32_t type)
{
    s_Log.push_back("global " + std::to_string(type));
}

void RenderA(int32_t id)
{
    s_Log.push_back("renderA " + std::to_string(id) + " inside " +
                    std::to_string(s_Device->beginPluginRendering - s_Device->endPluginRendering));
}

void RenderB(int32_t id)
{
    s_Log.push_back("renderB " + std::to_string(id));
}

int32_t AudioDefinitions(void*** out)
{
    static void* definitions[2] = {};
    *out = definitions;
    return 2;
}

class NativePluginList : public testing::Test
{
protected:
    void SetUp() override
    {
        s_Log.clear();
        ClearNativePlugins();
        GetGlobalCallbacks().gfxDeviceEvent.Register(&GlobalDeviceEvent);
    }
    void TearDown() override
    {
        GetGlobalCallbacks().gfxDeviceEvent.Unregister(&GlobalDeviceEvent);
        ClearNativePlugins();
        SetGfxDevice(nullptr);
    }
};

TEST_F(NativePluginList, CurrentRendererFollowsInitialiseEventsOnly)
{
    EXPECT_EQ(GetCurrentNativeRenderer(), 4);
    // An empty list still runs every device-event callback.
    InvokeGfxDeviceEventCallbacks(nullptr, kGfxRendererOpenGLES3x, kGfxDeviceEventInitialize);
    EXPECT_EQ(GetCurrentNativeRenderer(), kGfxRendererOpenGLES3x);
    EXPECT_EQ(s_Log, (std::vector<std::string>{"global 0"}));
    InvokeGfxDeviceEventCallbacks(nullptr, kGfxRendererMetal, kGfxDeviceEventShutdown);
    EXPECT_EQ(GetCurrentNativeRenderer(), kGfxRendererOpenGLES3x);
}

TEST_F(NativePluginList, DeviceEventsReachEachPluginInOrder)
{
    NativePluginRecord a = {};
    a.deviceEvent = &DeviceEventA;
    NativePluginRecord renderOnly = {};
    renderOnly.renderEvent = &RenderB;
    ASSERT_TRUE(AddNativePlugin(a));
    ASSERT_TRUE(AddNativePlugin(renderOnly));
    ASSERT_TRUE(AddNativePlugin(a));
    InvokeGfxDeviceEventCallbacks(nullptr, kGfxRendererMetal, kGfxDeviceEventInitialize);
    EXPECT_EQ(s_Log, (std::vector<std::string>{"global 0", "A 16 0", "A 16 0"}));
}

TEST_F(NativePluginList, AudioEffectDefinitions)
{
    NativePluginRecord withAudio = {};
    withAudio.audioEffectDefinitions = &AudioDefinitions;
    NativePluginRecord without = {};
    AddNativePlugin(withAudio);
    AddNativePlugin(without);
    EXPECT_EQ(GetNativePluginCount(), 2);
    void** definitions = nullptr;
    EXPECT_EQ(GetNativePluginAudioEffectDefinitions(0, &definitions), 2);
    EXPECT_NE(definitions, nullptr);
    void** untouched = reinterpret_cast<void**>(0x10);
    EXPECT_EQ(GetNativePluginAudioEffectDefinitions(1, &untouched), 0);
    EXPECT_EQ(GetNativePluginAudioEffectDefinitions(2, &untouched), 0); // index equal to the count
    EXPECT_EQ(GetNativePluginAudioEffectDefinitions(-1, &untouched), 0);
    EXPECT_EQ(untouched, reinterpret_cast<void**>(0x10));
}

TEST_F(NativePluginList, RenderEventsRunOnTheDeviceInListOrder)
{
    NativePluginRecord a = {};
    a.renderEvent = &RenderA;
    NativePluginRecord b = {};
    b.renderEvent = &RenderB;
    NativePluginRecord none = {};
    AddNativePlugin(a);
    AddNativePlugin(none);
    AddNativePlugin(b);

    InvokeNativeRenderingPluginEvent(5); // no device: no call
    EXPECT_TRUE(s_Log.empty());

    TestGfxDevice device;
    s_Device = &device;
    SetGfxDevice(&device);
    device.InvokePluginRenderCallbacks(7);
    EXPECT_EQ(s_Log, (std::vector<std::string>{"renderA 7 inside 1", "renderB 7"}));
    EXPECT_EQ(device.calls, (std::vector<std::string>{"BeginPluginRendering", "EndPluginRendering",
                                                      "BeginPluginRendering", "EndPluginRendering"}));
    SetGfxDevice(nullptr);
    s_Device = nullptr;
}

TEST_F(NativePluginList, IssuePluginEventBracketsTheCallback)
{
    TestGfxDevice device;
    s_Device = &device;
    device.IssuePluginEvent(&RenderA, 3);
    device.IssuePluginEvent(nullptr, 3);
    EXPECT_EQ(s_Log, (std::vector<std::string>{"renderA 3 inside 1"}));
    EXPECT_EQ(device.endPluginRendering, 1);
    s_Device = nullptr;
}
} // namespace
