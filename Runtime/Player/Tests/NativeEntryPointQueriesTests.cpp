// The shell's queries and feeds: thin forwards to the screen and input managers, answering
// nothing harmful while a manager is missing.
#include "Runtime/Player/NativeEntryPoints.h"

#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Player/InputManager.h"
#include "Runtime/Player/ScreenManagerIPhone.h"

namespace
{
TEST(NativeEntryPointQueries, WithoutManagersTheAnswersAreEmpty)
{
    int32_t width = -1;
    int32_t height = -1;
    QuellinQueryTargetResolution(&width, &height);
    QuellinQueryTargetResolution(nullptr, nullptr);
    EXPECT_EQ(width, 0);
    EXPECT_EQ(height, 0);
    EXPECT_FALSE(QuellinOrientationAllowed(1));
    EXPECT_EQ(QuellinWantedOrientation(), 0);
    EXPECT_FALSE(QuellinAutoRotationWanted());
    QuellinNoteScreenChange(100, 100, 1);
    QuellinStoreKeyState(275, true);
    QuellinStoreJoystickAxis(1, 0, 0.5f);
    QuellinFlushGraphics();
}

struct ScreenWorld
{
    ScreenWorld()
    {
        ResetShellScreenState();
        SetScreenManager(&screen);
    }
    ~ScreenWorld()
    {
        SetScreenManager(nullptr);
        ResetShellScreenState();
    }
    ScreenManagerIPhone screen;
};

TEST(NativeEntryPointQueries, TheTargetResolutionTakesTheCurrentSizeWhereNoneIsRequested)
{
    ScreenWorld world;
    QuellinNoteScreenChange(1024, 768, 3);
    int32_t width = 0;
    int32_t height = 0;
    QuellinQueryTargetResolution(&width, &height);
    EXPECT_EQ(width, 1024);
    EXPECT_EQ(height, 768);
    EXPECT_EQ(world.screen.GetScreenOrientation(), 3);
    world.screen.RequestResolution(800, 0, -1, -1);
    QuellinQueryTargetResolution(&width, &height);
    EXPECT_EQ(width, 800);
    EXPECT_EQ(height, 768);
}

TEST(NativeEntryPointQueries, TheTargetResolutionOutlivesTheFrameThatAppliesTheRequest)
{
    // A script asks during a frame; the player loop applies (and forgets) the manager's copy of the
    // request at that frame's end, and the shell asks only before the next one.
    ScreenWorld world;
    QuellinNoteScreenChange(320, 240, 3);
    world.screen.RequestResolution(160, 120, 1, 0);
    EXPECT_TRUE(world.screen.ApplyRequestedResolution());
    int32_t width = 0;
    int32_t height = 0;
    QuellinQueryTargetResolution(&width, &height);
    EXPECT_EQ(width, 160);
    EXPECT_EQ(height, 120);
}

TEST(NativeEntryPointQueries, OrientationsFollowTheAllowedMaskAndTheRequest)
{
    ScreenWorld world;
    QuellinNoteScreenChange(1024, 768, 3);
    world.screen.SetAllowedOrientation(1u << 2, true); // landscape left (3)
    const struct
    {
        int32_t orientation;
        bool allowed;
    } cases[] = {{3, true}, {1, false}, {0, false}, {5, false}, {-1, false}, {40, false}};
    for (const auto& c : cases)
        EXPECT_EQ(QuellinOrientationAllowed(c.orientation), c.allowed) << c.orientation;

    world.screen.RequestOrientation(kAutoRotation);
    EXPECT_TRUE(QuellinAutoRotationWanted());
    EXPECT_EQ(QuellinWantedOrientation(), world.screen.GetScreenOrientation());
    world.screen.RequestOrientation(1);
    EXPECT_FALSE(QuellinAutoRotationWanted());
    EXPECT_EQ(QuellinWantedOrientation(), 1);
}

TEST(NativeEntryPointQueries, KeysAndAxesReachTheInputManager)
{
    InputManager* input =
        static_cast<InputManager*>(Object::Produce(TypeOf<InputManager>(), 0, kMemBaseObject, kCreateObjectDefault));
    SetManagerPtrInContext(ManagerContext::kInputManager, input);
    const int32_t right = QuellinKeyCodeForName("right");
    EXPECT_EQ(right, 275);
    QuellinStoreKeyState(right, true);
    EXPECT_TRUE(input->GetKey(right));
    QuellinStoreJoystickAxis(1, 0, 0.75f);
    EXPECT_FLOAT_EQ(input->GetJoystickAxis(1, 0), 0.75f);
    // Out of range: ignored, never an index.
    QuellinStoreKeyState(-4, true);
    QuellinStoreJoystickAxis(-1, 99, 1.0f);
    for (const char* name : {"", "no such key"})
        EXPECT_EQ(QuellinKeyCodeForName(name), 0) << name;
    EXPECT_EQ(QuellinKeyCodeForName(nullptr), 0);
    Object::Destroy(input);
}

std::string s_Written;
bool WriteAndStop(LogType, const char* format, va_list args)
{
    char buffer[256];
    std::vsnprintf(buffer, sizeof(buffer), format, args);
    s_Written += buffer;
    return false;
}

TEST(NativeEntryPointQueries, TheLogWriterSeesEveryConsolePrintFirst)
{
    QuellinInstallLogWriter(&WriteAndStop);
    PrintConsole("frame %d\n", 3);
    QuellinInstallLogWriter(nullptr);
    EXPECT_EQ(s_Written, "frame 3\n");
}
} // namespace
