#include "Runtime/GfxDevice/PluginInterfaceRegistry.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/NativePluginList.h"
#include "Tests/Support/LogRecorder.h"

namespace
{
std::vector<std::string> s_Calls;

void EventA(int32_t type)
{
    s_Calls.push_back("A" + std::to_string(type));
}
void EventB(int32_t type)
{
    s_Calls.push_back("B" + std::to_string(type));
}
void EventC(int32_t type)
{
    s_Calls.push_back("C" + std::to_string(type));
}

const GraphicsPluginInterface& Graphics()
{
    const void* table = GetPluginInterfaceRegistry()->LookupInterface(kGraphicsPluginInterfaceGUID);
    EXPECT_NE(table, nullptr);
    return *static_cast<const GraphicsPluginInterface*>(table);
}

class PluginInterfaceRegistryTest : public testing::Test
{
protected:
    void SetUp() override
    {
        s_Calls.clear();
        m_SavedCount = GetGlobalCallbacks().gfxDeviceEvent.GetCount();
    }
    void TearDown() override
    {
        for (GraphicsDeviceEventCallback f : {&EventA, &EventB, &EventC})
            while (GetGlobalCallbacks().gfxDeviceEvent.Contains(f))
                Graphics().RemoveDeviceEventCallback(f);
        EXPECT_EQ(GetGlobalCallbacks().gfxDeviceEvent.GetCount(), m_SavedCount);
    }
    uint32_t m_SavedCount = 0;
};
} // namespace

TEST_F(PluginInterfaceRegistryTest, GraphicsTableIsPublishedAndUnknownIdentifiersAnswerNull)
{
    PluginInterfaceRegistry* registry = GetPluginInterfaceRegistry();
    ASSERT_NE(registry->LookupInterface(kGraphicsPluginInterfaceGUID), nullptr);
    EXPECT_EQ(registry->LookupInterface({0x1234, 0x5678}), nullptr);
    // Same first half, other second half: not the graphics table.
    EXPECT_EQ(registry->LookupInterface({kGraphicsPluginInterfaceGUID.first, 1}), nullptr);
}

TEST_F(PluginInterfaceRegistryTest, PublishKeepsTheFirstPointerAndTellsSecondHalvesApart)
{
    PluginInterfaceRegistry* registry = GetPluginInterfaceRegistry();
    static int first = 1, second = 2, third = 3;
    const PluginInterfaceGUID id = {0xFFFFFFFFFFFFFF00ull, 0x8000000000000001ull};
    const PluginInterfaceGUID sibling = {id.first, 0x0000000000000001ull};
    registry->PublishInterface(id, &first);
    registry->PublishInterface(id, &second);
    registry->PublishInterface(sibling, &third);
    EXPECT_EQ(registry->LookupInterface(id), &first);
    EXPECT_EQ(registry->LookupInterface(sibling), &third);
    // The graphics table is untouched by the others.
    EXPECT_NE(registry->LookupInterface(kGraphicsPluginInterfaceGUID), &first);
}

TEST_F(PluginInterfaceRegistryTest, CurrentRendererFollowsTheDeviceInitialisationEvent)
{
    // 4 until a device reports; the test programs make no real device before this.
    const int32_t before = Graphics().CurrentRenderer();
    EXPECT_TRUE(before == kGfxRendererNull || before == GetCurrentNativeRenderer());
    for (int32_t renderer : {kGfxRendererOpenGLES20, kGfxRendererOpenGLES3x, kGfxRendererMetal})
    {
        InvokeGfxDeviceEventCallbacks(nullptr, renderer, kGfxDeviceEventInitialize);
        EXPECT_EQ(Graphics().CurrentRenderer(), renderer);
        // Shutdown leaves the value as it was.
        InvokeGfxDeviceEventCallbacks(nullptr, kGfxRendererNull, kGfxDeviceEventShutdown);
        EXPECT_EQ(Graphics().CurrentRenderer(), renderer);
    }
    InvokeGfxDeviceEventCallbacks(nullptr, kGfxRendererNull, kGfxDeviceEventInitialize);
}

TEST_F(PluginInterfaceRegistryTest, CallbacksAddedTwiceHearTwiceAndRemovalTakesTheFirstOnly)
{
    const GraphicsPluginInterface& gfx = Graphics();
    gfx.AddDeviceEventCallback(&EventA);
    gfx.AddDeviceEventCallback(&EventB);
    gfx.AddDeviceEventCallback(&EventA);
    gfx.AddDeviceEventCallback(&EventC);
    GetGlobalCallbacks().gfxDeviceEvent.Invoke(kGfxDeviceEventShutdown);
    EXPECT_EQ(s_Calls, (std::vector<std::string>{"A1", "B1", "A1", "C1"}));

    s_Calls.clear();
    gfx.RemoveDeviceEventCallback(&EventA);
    GetGlobalCallbacks().gfxDeviceEvent.Invoke(kGfxDeviceEventShutdown);
    EXPECT_EQ(s_Calls, (std::vector<std::string>{"B1", "A1", "C1"}));

    // From the middle: the others keep their order.
    s_Calls.clear();
    gfx.RemoveDeviceEventCallback(&EventA);
    GetGlobalCallbacks().gfxDeviceEvent.Invoke(kGfxDeviceEventShutdown);
    EXPECT_EQ(s_Calls, (std::vector<std::string>{"B1", "C1"}));

    // Nothing matches: nothing changes.
    gfx.RemoveDeviceEventCallback(&EventA);
    EXPECT_EQ(GetGlobalCallbacks().gfxDeviceEvent.GetCount(), m_SavedCount + 2);
}

TEST_F(PluginInterfaceRegistryTest, TheSixtyFifthCallbackIsLoggedAndNeverCalled)
{
    const GraphicsPluginInterface& gfx = Graphics();
    const uint32_t room = CallbackArrayBase::kMaxCallback - m_SavedCount;
    for (uint32_t i = 0; i < room; ++i)
        gfx.AddDeviceEventCallback(&EventA);
    LogRecorder log;
    gfx.AddDeviceEventCallback(&EventB);
    EXPECT_EQ(log.Count(kLogTypeError, "Callback registration failed. Increase kMaxCallback."), 1u);
    GetGlobalCallbacks().gfxDeviceEvent.Invoke(kGfxDeviceEventShutdown);
    EXPECT_EQ(s_Calls.size(), room);
    for (const std::string& call : s_Calls)
        EXPECT_EQ(call, "A1");
}
