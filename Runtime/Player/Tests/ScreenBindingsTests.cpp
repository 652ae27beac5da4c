// The internal calls of QuellinEngine.Screen over an iOS screen manager: sizes and the current
// resolution read back, resolution and full-screen requests recorded for the frame's end.
#include <gtest/gtest.h>

#include "Runtime/Player/NativeEntryPoints.h"
#include "Runtime/Player/ScreenBindings.h"
#include "Runtime/Player/ScreenManagerIPhone.h"
#include "scriptrt/ICall.h"

namespace
{
struct ScriptResolution
{
    int32_t width;
    int32_t height;
    int32_t refreshRate;
};

class ScreenBindings : public testing::Test
{
protected:
    void SetUp() override
    {
        RegisterScreenInternalCalls();
        ResetShellScreenState();
        SetScreenManager(&screen);
    }
    void TearDown() override
    {
        SetScreenManager(nullptr);
        ResetShellScreenState();
    }

    template<class Sig>
    static Sig* Call(const char* signature)
    {
        return scriptrt::ResolveInternalCall<Sig>(signature);
    }

    ScreenManagerIPhone screen;
};
} // namespace

TEST_F(ScreenBindings, SizesAndTheCurrentResolutionAt60Hertz)
{
    QuellinNoteScreenChange(1024, 768, 3);
    const ScriptResolution current = Call<ScriptResolution()>("QuellinEngine.Screen::get_currentResolution()")();
    EXPECT_EQ(1024, current.width);
    EXPECT_EQ(768, current.height);
    EXPECT_EQ(60, current.refreshRate);
    EXPECT_EQ(1024, Call<int32_t()>("QuellinEngine.Screen::get_width()")());
    EXPECT_EQ(768, Call<int32_t()>("QuellinEngine.Screen::get_height()")());
    EXPECT_EQ(3, Call<int32_t()>("QuellinEngine.Screen::get_orientation()")());
    EXPECT_EQ(screen.GetDPI(), Call<float()>("QuellinEngine.Screen::get_dpi()")());
}

TEST_F(ScreenBindings, SetResolutionPassesItsFourValuesInOrder)
{
    auto* setResolution = Call<void(int32_t, int32_t, bool, int32_t)>(
        "QuellinEngine.Screen::SetResolution(System.Int32,System.Int32,System.Boolean,System.Int32)");
    setResolution(640, 480, false, 0);
    EXPECT_EQ(0, screen.GetRequestedFullScreen());
    EXPECT_EQ(0, screen.GetRequestedRefreshRate()) << "the three-argument form passes 0";
    setResolution(800, 600, true, 30);
    EXPECT_EQ(1, screen.GetRequestedFullScreen());
    EXPECT_EQ(30, screen.GetRequestedRefreshRate());
}

TEST_F(ScreenBindings, FullScreenTwiceInAFrameIsOneRequest)
{
    auto* getFullScreen = Call<bool()>("QuellinEngine.Screen::get_fullScreen()");
    auto* setFullScreen = Call<void(bool)>("QuellinEngine.Screen::set_fullScreen(System.Boolean)");
    const bool stored = getFullScreen();
    EXPECT_EQ(screen.GetIsFullScreen(), stored);
    // The current value records nothing.
    setFullScreen(stored);
    EXPECT_EQ(-1, screen.GetRequestedFullScreen());
    setFullScreen(!stored);
    EXPECT_EQ(stored ? 0 : 1, screen.GetRequestedFullScreen());
    setFullScreen(!stored);
    EXPECT_EQ(stored ? 0 : 1, screen.GetRequestedFullScreen()) << "the pending value is compared, not the stored one";
    // Going back before the frame ends changes the pending request back.
    setFullScreen(stored);
    EXPECT_EQ(stored ? 1 : 0, screen.GetRequestedFullScreen());
}

TEST(ScreenBindingsWithoutManager, GettersAnswerZerosAndSettersDoNothing)
{
    RegisterScreenInternalCalls();
    SetScreenManager(nullptr);
    EXPECT_EQ(0, scriptrt::ResolveInternalCall<int32_t()>("QuellinEngine.Screen::get_width()")());
    EXPECT_FALSE(scriptrt::ResolveInternalCall<bool()>("QuellinEngine.Screen::get_fullScreen()")());
    scriptrt::ResolveInternalCall<void(bool)>("QuellinEngine.Screen::set_fullScreen(System.Boolean)")(true);
}
