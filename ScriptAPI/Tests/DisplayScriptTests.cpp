// QuellinEngine.Display on the script side: the placeholder list, the list the platform layer
// rebuilds, the displays-updated event and the size and mouse queries (their natives are fakes
// here that answer by handle; the shell's displays have tests of their own).
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "ScriptAPI/Display.h"
#include "scriptrt/Exception.h"
#include "scriptrt/ICall.h"

namespace
{
using QuellinEngine::Display;
using scriptrt::Ref;

std::vector<std::pair<int32_t, int32_t>> s_MousePositions;

void Fake_GetSystemExtImpl(intptr_t handle, int32_t* width, int32_t* height)
{
    *width = int32_t(handle) * 10;
    *height = int32_t(handle) * 5;
}

void Fake_GetRenderingExtImpl(intptr_t handle, int32_t* width, int32_t* height)
{
    *width = int32_t(handle);
    *height = int32_t(handle) / 2;
}

int32_t Fake_RelativeMouseAtImpl(int32_t x, int32_t y, int32_t* rx, int32_t* ry)
{
    s_MousePositions.push_back({x, y});
    *rx = 0;
    *ry = 0;
    return 0;
}

class DisplayFakes : public testing::Environment
{
public:
    void SetUp() override
    {
        scriptrt::RegisterInternalCall("QuellinEngine.Display::GetSystemExtImpl", &Fake_GetSystemExtImpl);
        scriptrt::RegisterInternalCall("QuellinEngine.Display::GetRenderingExtImpl", &Fake_GetRenderingExtImpl);
        scriptrt::RegisterInternalCall("QuellinEngine.Display::RelativeMouseAtImpl", &Fake_RelativeMouseAtImpl);
    }
};
testing::Environment* const s_Fakes = testing::AddGlobalTestEnvironment(new DisplayFakes);

int s_Updates = 0;

} // namespace

TEST(DisplayScript, StartsWithOnePlaceholderAndIsReplacedWhole)
{
    Display::Statics& statics = Display::S();
    ASSERT_EQ(statics.displays->get_Length(), 1);
    EXPECT_EQ((*statics.displays)[0]->nativeHandle, 0);
    EXPECT_EQ(statics.mainDisplay.get(), (*statics.displays)[0].get());
    const Ref<Display> old = statics.mainDisplay;

    Ref<scriptrt::Array<intptr_t>> handles = scriptrt::Array<intptr_t>::New(2);
    (*handles)[0] = 40;
    (*handles)[1] = 70;
    Display::RecreateDisplayList(handles);
    ASSERT_EQ(statics.displays->get_Length(), 2);
    EXPECT_EQ(statics.mainDisplay.get(), (*statics.displays)[0].get());
    EXPECT_EQ((*statics.displays)[1]->nativeHandle, 70);
    EXPECT_EQ(old->nativeHandle, 0); // an old display stays a valid object
    EXPECT_EQ((*statics.displays)[1]->get_systemWidth(), 700);
    EXPECT_EQ((*statics.displays)[1]->get_systemHeight(), 350);
    EXPECT_EQ((*statics.displays)[1]->get_renderingWidth(), 70);
    EXPECT_EQ((*statics.displays)[1]->get_renderingHeight(), 35);
}

TEST(DisplayScript, NullOrEmptyHandleListsRaise)
{
    bool nullRaised = false;
    try
    {
        Display::RecreateDisplayList(nullptr);
    }
    catch (scriptrt::Catch<System::NullReferenceException>)
    {
        nullRaised = true;
    }
    EXPECT_TRUE(nullRaised);
    bool emptyRaised = false;
    try
    {
        Display::RecreateDisplayList(scriptrt::Array<intptr_t>::New(0));
    }
    catch (scriptrt::Catch<System::IndexOutOfRangeException>)
    {
        emptyRaised = true;
    }
    EXPECT_TRUE(emptyRaised);
}

TEST(DisplayScript, DisplaysUpdatedFiresOnlyWithASubscriber)
{
    Display::S().displaysUpdated = nullptr;
    Display::FireDisplaysUpdated();
    s_Updates = 0;
    Display::S().displaysUpdated = scriptrt::Lambda([] { ++s_Updates; });
    Display::FireDisplaysUpdated();
    EXPECT_EQ(s_Updates, 1);
    Display::S().displaysUpdated = nullptr;
}

TEST(DisplayScript, RelativeMouseAtTruncatesAndAnswersTheOrigin)
{
    s_MousePositions.clear();
    const QuellinEngine::Vector3 at = Display::RelativeMouseAt({10.7f, 5.2f, 0});
    EXPECT_EQ(at.x, 0);
    EXPECT_EQ(at.y, 0);
    EXPECT_EQ(at.z, 0);
    EXPECT_EQ(s_MousePositions, (std::vector<std::pair<int32_t, int32_t>>{{10, 5}}));
}
