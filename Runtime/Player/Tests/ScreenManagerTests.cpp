#include "Runtime/Player/ScreenManagerIPhone.h"

#include <cstdarg>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Kits/SystemShell/Seam/Fakes/ShellFake.h"
#include "Runtime/Assets/Misc/PlayerSettings.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraHooks.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Player/Tests/PlayerTestSupport.h"
#include "Tests/Support/LogRecorder.h"
#include "Tests/Support/StoredRecords.h"

namespace
{
// The platform's manager over a fresh shell state, with what the base hands on recorded.
class RecordingScreen : public ScreenManagerIPhone
{
public:
    bool SetResolutionDirect(int32_t width, int32_t height, int32_t fullScreen, int32_t refreshRate) override
    {
        calls.push_back("direct " + std::to_string(width) + "x" + std::to_string(height) + " full " +
                        std::to_string(fullScreen) + " at " + std::to_string(refreshRate));
        return ScreenManagerIPhone::SetResolutionDirect(width, height, fullScreen, refreshRate);
    }
    void SetCursorLockMode(int32_t mode) override { calls.push_back("lock " + std::to_string(mode)); }
    std::vector<std::string> calls;
};

class ScreenManagerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ResetShellScreenState();
        ShellFakeRecorder().reset();
    }
    void TearDown() override
    {
        ResetShellScreenState();
        ShellFakeRecorder().reset();
    }

    RecordingScreen screen;
};

// ---- Sizes and orientations -----------------------------------------------------------------------

struct EdgeCase
{
    const char* title;
    std::function<void(RecordingScreen&)> check;
};

const EdgeCase kEdgeCases[] = {
    {"a landscape request with a portrait target is stored as portrait",
     [](RecordingScreen& screen) {
         screen.RequestOrientation(kPortrait);
         screen.RequestResolution(2048, 1536, 0, -1);
         EXPECT_EQ(GetShellScreenState().requestedWidth, 1536);
         EXPECT_EQ(GetShellScreenState().requestedHeight, 2048);
         // The base keeps the request as asked.
         EXPECT_EQ(screen.GetRequestedWidth(), 2048);
     }},
    {"with automatic rotation pending the current orientation decides",
     [](RecordingScreen& screen) {
         screen.UpdateSystemScreen(2048, 1536, kLandscapeLeft);
         screen.RequestOrientation(kAutoRotation);
         screen.RequestResolution(1536, 2048, 0, -1);
         EXPECT_EQ(GetShellScreenState().requestedWidth, 2048);
         EXPECT_EQ(GetShellScreenState().requestedHeight, 1536);
         screen.UpdateSystemScreen(1536, 2048, kPortrait); // the device turned
         EXPECT_EQ(GetShellScreenState().requestedWidth, 1536);
         EXPECT_EQ(GetShellScreenState().requestedHeight, 2048);
     }},
    {"an orientation request turns a pending size to its shape",
     [](RecordingScreen& screen) {
         screen.RequestOrientation(kPortraitUpsideDown);
         screen.RequestResolution(600, 800, 0, -1);
         screen.RequestOrientation(kLandscapeRight);
         EXPECT_EQ(GetShellScreenState().requestedWidth, 800);
         EXPECT_EQ(GetShellScreenState().requestedHeight, 600);
         EXPECT_EQ(GetShellScreenState().requestedOrientation, kLandscapeRight);
         EXPECT_EQ(screen.GetRequestedOrientation(), kLandscapeRight);
     }},
    {"sizes of 0 or -1 are never swapped; that dimension of the target stays the current one",
     [](RecordingScreen& screen) {
         screen.UpdateSystemScreen(640, 1136, kPortrait);
         screen.RequestOrientation(kLandscapeLeft);
         for (int32_t missing : {0, -1})
         {
             screen.RequestResolution(missing, 2048, 0, -1);
             EXPECT_EQ(GetShellScreenState().requestedWidth, missing);
             EXPECT_EQ(GetShellScreenState().requestedHeight, 2048);
             int32_t width = 0;
             int32_t height = 0;
             screen.GetTargetResolution(&width, &height);
             EXPECT_EQ(width, 640) << missing;
             EXPECT_EQ(height, 2048) << missing;
         }
         // The next report sets that dimension from the system size.
         screen.UpdateSystemScreen(1136, 640, kLandscapeLeft);
         EXPECT_EQ(screen.GetWidth(), 1136);
         EXPECT_EQ(screen.GetHeight(), 2048);
     }},
    {"the surface's shape corrects the reported orientation",
     [](RecordingScreen& screen) {
         const struct
         {
             int32_t width, height, reported, recorded;
         } reports[] = {
             {2048, 1536, kPortrait, kLandscapeLeft},
             {2048, 1536, kPortraitUpsideDown, kLandscapeRight},
             {1536, 2048, kLandscapeRight, kPortrait},
             {1536, 2048, kLandscapeLeft, kPortraitUpsideDown},
             {1536, 2048, kPortrait, kPortrait},
             {2048, 1536, kLandscapeRight, kLandscapeRight},
             {1024, 1024, kPortraitUpsideDown, kPortraitUpsideDown},
         };
         for (const auto& report : reports)
         {
             EXPECT_EQ(screen.UpdateSystemScreen(report.width, report.height, report.reported), report.recorded)
                 << report.width << "x" << report.height << " " << report.reported;
             EXPECT_EQ(screen.GetScreenOrientation(), report.recorded);
             EXPECT_EQ(GetShellScreenState().systemWidth, report.width);
         }
     }},
    {"orientation 0 records size and orientation and nothing else",
     [](RecordingScreen& screen) {
         screen.RequestOrientation(kLandscapeLeft);
         screen.RequestResolution(1024, 768, 0, -1);
         EXPECT_EQ(screen.UpdateSystemScreen(300, 200, kScreenOrientationUnknown), kScreenOrientationUnknown);
         const ShellScreenState& state = GetShellScreenState();
         EXPECT_EQ(state.systemWidth, 300);
         EXPECT_EQ(state.currentOrientation, kScreenOrientationUnknown);
         EXPECT_EQ(state.requestedOrientation, kLandscapeLeft);
         EXPECT_EQ(state.currentWidth, 0);
     }},
    {"a request for 3 fulfilled by a report keeps auto-rotation off",
     [](RecordingScreen& screen) {
         screen.UpdateSystemScreen(1536, 2048, kPortrait);
         screen.RequestOrientation(kLandscapeLeft);
         EXPECT_EQ(screen.GetTargetOrientation(), kLandscapeLeft);
         screen.UpdateSystemScreen(2048, 1536, kLandscapeLeft);
         EXPECT_EQ(screen.GetTargetOrientation(), kLandscapeLeft);
         EXPECT_FALSE(screen.IsAutorotationRequested());
         // Fulfilled: the device turning afterwards becomes the target.
         screen.UpdateSystemScreen(1536, 2048, kPortrait);
         EXPECT_EQ(screen.GetTargetOrientation(), kPortrait);
         EXPECT_FALSE(screen.IsAutorotationRequested());
     }},
    {"a request for 5 keeps following the current orientation",
     [](RecordingScreen& screen) {
         screen.RequestOrientation(kAutoRotation);
         EXPECT_TRUE(screen.IsAutorotationRequested());
         for (int32_t orientation : {kPortrait, kLandscapeRight, kPortraitUpsideDown})
         {
             const bool portrait = orientation != kLandscapeRight;
             screen.UpdateSystemScreen(portrait ? 640 : 1136, portrait ? 1136 : 640, orientation);
             EXPECT_EQ(screen.GetTargetOrientation(), orientation);
             EXPECT_TRUE(screen.IsAutorotationRequested());
         }
     }},
    {"the current size follows the request where set, else the system size",
     [](RecordingScreen& screen) {
         screen.UpdateSystemScreen(1136, 640, kLandscapeLeft);
         EXPECT_EQ(screen.GetWidth(), 1136);
         EXPECT_EQ(screen.GetHeight(), 640);
         screen.RequestResolution(568, 320, 0, -1);
         screen.UpdateSystemScreen(1136, 640, kLandscapeLeft);
         EXPECT_EQ(screen.GetWidth(), 568);
         EXPECT_EQ(screen.GetHeight(), 320);
         screen.SetCurrentScreenSize(570, 322); // a new surface
         EXPECT_EQ(screen.GetWidth(), 570);
         EXPECT_EQ(screen.GetCurrentResolution().height, 322);
     }},
};

TEST_F(ScreenManagerTest, EdgeCasesAsATable)
{
    for (const EdgeCase& edge : kEdgeCases)
    {
        SCOPED_TRACE(edge.title);
        ResetShellScreenState();
        RecordingScreen fresh;
        edge.check(fresh);
    }
}

// ---- Applying requests ------------------------------------------------------------------------------

TEST_F(ScreenManagerTest, ApplyingWithNothingPendingCallsNothing)
{
    EXPECT_FALSE(screen.ApplyRequestedResolution());
    EXPECT_TRUE(screen.calls.empty());
    EXPECT_TRUE(ShellFakeRecorder().calls().empty());

    screen.UpdateSystemScreen(1136, 640, kLandscapeLeft);
    screen.RequestResolution(-1, -1, -1, 30); // a refresh rate alone still applies the current size
    EXPECT_TRUE(screen.ApplyRequestedResolution());
    screen.RequestResolution(800, -1, 1, -1);
    EXPECT_TRUE(screen.ApplyRequestedResolution());
    EXPECT_FALSE(screen.ApplyRequestedResolution()); // the requests were cleared
    EXPECT_EQ(screen.calls, (std::vector<std::string>{"direct 1136x640 full 0 at 30", "direct 800x640 full 1 at 60"}));
    EXPECT_EQ(screen.GetRequestedRefreshRate(), -1);
    EXPECT_EQ(screen.GetRequestedFullScreen(), -1);

    // Re-requesting what is current.
    screen.calls.clear();
    screen.RequestCurrentResolution();
    EXPECT_EQ(screen.GetRequestedWidth(), 1136);
    EXPECT_EQ(screen.GetRequestedRefreshRate(), 60);
    EXPECT_EQ(screen.GetRequestedFullScreen(), 0);
}

TEST_F(ScreenManagerTest, RefreshIsAlways60AndFullScreenAlwaysFalse)
{
    screen.UpdateSystemScreen(640, 1136, kPortrait);
    EXPECT_EQ(screen.GetCurrentResolution().refreshRate, 60);
    EXPECT_EQ(screen.GetCurrentResolution().width, 640);
    screen.RequestFullScreen(true);
    EXPECT_EQ(screen.GetRequestedFullScreen(), 1);
    screen.RequestResolution(640, 1136, 1, 120);
    screen.ApplyRequestedResolution();
    EXPECT_FALSE(screen.GetIsFullScreen());
    EXPECT_EQ(screen.GetCurrentResolution().refreshRate, 60);
    EXPECT_TRUE(screen.GetResolutions().empty());
    EXPECT_FALSE(screen.IsStereoscopic());
}

std::string s_Console;
bool CaptureConsole(LogType type, const char* format, va_list args)
{
    char text[256];
    std::vsnprintf(text, sizeof(text), format, args);
    s_Console += text;
    return false;
}

TEST_F(ScreenManagerTest, SetScreenOrientationOnlyWarns)
{
    screen.UpdateSystemScreen(640, 1136, kPortrait);
    s_Console.clear();
    SetPrintfRedirect(&CaptureConsole);
    screen.SetScreenOrientation(kLandscapeLeft);
    SetPrintfRedirect(nullptr);
    EXPECT_EQ(s_Console, "DO NOT CALL ScreenManagerIPhone::SetScreenOrientation\n");
    EXPECT_EQ(screen.GetScreenOrientation(), kPortrait);
    EXPECT_EQ(GetShellScreenState().requestedOrientation, kPortrait);
}

// ---- Bad reports ----------------------------------------------------------------------------------

TEST_F(ScreenManagerTest, BadReportsChangeNoStoredRequest)
{
    screen.UpdateSystemScreen(1136, 640, kLandscapeLeft);
    screen.RequestOrientation(kLandscapeRight);
    screen.RequestResolution(1024, 576, 0, -1);
    const ShellScreenState before = GetShellScreenState();
    const struct
    {
        int32_t width, height, orientation;
    } reports[] = {{0, 640, 1}, {1136, 0, 3}, {-5, -5, 1}, {1136, 640, 6}, {1136, 640, -1}, {1136, 640, 5}};
    LogRecorder log;
    for (const auto& report : reports)
    {
        EXPECT_EQ(screen.UpdateSystemScreen(report.width, report.height, report.orientation), kLandscapeLeft);
        const ShellScreenState& state = GetShellScreenState();
        EXPECT_EQ(state.requestedWidth, before.requestedWidth);
        EXPECT_EQ(state.requestedHeight, before.requestedHeight);
        EXPECT_EQ(state.requestedOrientation, before.requestedOrientation);
        EXPECT_EQ(state.currentWidth, before.currentWidth);
        EXPECT_EQ(state.systemWidth, before.systemWidth);
    }
    screen.SetCurrentScreenSize(0, 100);
    screen.SetCurrentScreenSize(100, -1);
    EXPECT_EQ(screen.GetWidth(), before.currentWidth);
    screen.RequestOrientation(0);
    screen.RequestOrientation(9);
    EXPECT_EQ(screen.GetRequestedOrientation(), kLandscapeRight);
    EXPECT_EQ(log.Count(kLogTypeError, ""), 10u);
}

// ---- Start-up orientation ---------------------------------------------------------------------------

struct SettingsRig
{
    SettingsRig()
    {
        settings = static_cast<PlayerSettings*>(
            Object::Produce(TypeOf<PlayerSettings>(), 0, kMemBaseObject, kCreateObjectDefault));
        SetManagerPtrInContext(ManagerContext::kPlayerSettings, settings);
    }
    ~SettingsRig() { Object::Destroy(settings); }
    PlayerSettings* settings;
};

TEST_F(ScreenManagerTest, StartupOrientationFollowsThePlayerSettings)
{
    SettingsRig rig;
    // Portrait, portrait upside down, landscape right, landscape left.
    const bool allowed[4] = {true, false, true, false};
    for (int i = 0; i < 4; ++i)
        rig.settings->m_AllowedAutorotate[i] = allowed[i];
    rig.settings->m_DefaultScreenOrientation = 2;
    screen.SetAllowedOrientation(0xFu, true); // the settings clear what they do not allow
    ShellFakeRecorder().clearCalls();
    screen.ApplyStartupOrientationFromPlayerSettings();
    EXPECT_EQ(screen.GetAllowedOrientations(), 1u | 8u);
    EXPECT_TRUE(screen.IsOrientationAllowed(kPortrait));
    EXPECT_FALSE(screen.IsOrientationAllowed(kPortraitUpsideDown));
    EXPECT_FALSE(screen.IsOrientationAllowed(kLandscapeLeft));
    EXPECT_TRUE(screen.IsOrientationAllowed(kLandscapeRight));
    EXPECT_FALSE(screen.IsOrientationAllowed(0));
    EXPECT_FALSE(screen.IsOrientationAllowed(-3));
    // Each change asks the shell to rotate at once.
    EXPECT_EQ(ShellFakeRecorder().count("ShellAttemptRotationToDeviceOrientation"), 4u);
    EXPECT_EQ(screen.GetTargetOrientation(), kLandscapeRight);

    // Each landscape-left bit on its own.
    for (int i = 0; i < 4; ++i)
        rig.settings->m_AllowedAutorotate[i] = i == 3;
    screen.SetAllowedOrientationsFromPlayerSettings();
    EXPECT_EQ(screen.GetAllowedOrientations(), 4u);

    const struct
    {
        int32_t setting;
        int32_t requested; // 0: nothing requested
    } defaults[] = {{0, kPortrait},
                    {1, kPortraitUpsideDown},
                    {2, kLandscapeRight},
                    {3, kLandscapeLeft},
                    {4, kAutoRotation},
                    {5, 0},
                    {-1, 0},
                    {100, 0}};
    for (const auto& entry : defaults)
    {
        ResetShellScreenState();
        RecordingScreen fresh;
        rig.settings->m_DefaultScreenOrientation = entry.setting;
        LogRecorder log;
        fresh.ApplyStartupOrientationFromPlayerSettings();
        EXPECT_EQ(fresh.GetRequestedOrientation(), entry.requested) << entry.setting;
        EXPECT_EQ(GetShellScreenState().requestedOrientation, entry.requested) << entry.setting;
        EXPECT_EQ(log.lines.size(), 0u) << entry.setting;
    }
}

TEST_F(ScreenManagerTest, WithoutPlayerSettingsTheStartupOrientationChangesNothing)
{
    ASSERT_EQ(GetGlobalManager(ManagerContext::kPlayerSettings), nullptr);
    screen.ApplyStartupOrientationFromPlayerSettings();
    EXPECT_EQ(screen.GetAllowedOrientations(), 0u);
    EXPECT_EQ(screen.GetRequestedOrientation(), 0);
    EXPECT_TRUE(ShellFakeRecorder().calls().empty());
}

// ---- Focus, cursor, sleep and density ----------------------------------------------------------------

// A cursor that SetShowCursor really changes, as on a platform that draws one.
class CursorScreen : public ScreenManagerIPhone
{
public:
    bool GetShowCursor() const override { return m_CursorVisible; }
    void SetShowCursor(bool show) override
    {
        m_CursorVisible = show;
        shown.push_back(show);
    }
    int32_t GetCursorLockMode() const override { return lockMode; }
    int32_t lockMode = 0;
    std::vector<bool> shown;
};

TEST_F(ScreenManagerTest, FocusKeepsTheCursorVisibleField)
{
    CursorScreen cursor;
    cursor.lockMode = 1; // locked: the cursor hides while focused
    cursor.SetIsFocused(true);
    EXPECT_TRUE(cursor.GetIsFocused());
    EXPECT_EQ(cursor.shown, (std::vector<bool>{false}));
    EXPECT_TRUE(cursor.GetShowCursor()); // restored afterwards
    cursor.lockMode = 0;
    cursor.SetIsFocused(false);
    EXPECT_FALSE(cursor.GetIsFocused());
    EXPECT_EQ(cursor.shown, (std::vector<bool>{false, true}));
    cursor.SetShowCursor(false);
    cursor.SetIsFocused(true);
    EXPECT_FALSE(cursor.GetShowCursor());
    EXPECT_EQ(cursor.shown.back(), false);
}

TEST_F(ScreenManagerTest, ForbiddingCursorLockResetsTheLockMode)
{
    screen.SetAllowCursorLock(true);
    EXPECT_TRUE(screen.calls.empty());
    screen.SetAllowCursorLock(false);
    EXPECT_FALSE(screen.GetAllowCursorLock());
    EXPECT_EQ(screen.calls, (std::vector<std::string>{"lock 0"}));
}

TEST_F(ScreenManagerTest, SleepTimeoutDrivesTheIdleTimer)
{
    EXPECT_EQ(screen.GetSleepTimeout(), 15); // the application starts with the timer on
    screen.SetSleepTimeout(-1);
    EXPECT_EQ(screen.GetSleepTimeout(), -1);
    screen.SetSleepTimeout(0);
    EXPECT_EQ(screen.GetSleepTimeout(), 15);
    screen.SetSleepTimeout(-2);
    EXPECT_EQ(screen.GetSleepTimeout(), 15);
    EXPECT_EQ(ShellFakeRecorder().trace(), "ShellIsIdleTimerEnabled()\n"
                                           "ShellSetIdleTimerEnabled(false)\nShellIsIdleTimerEnabled()\n"
                                           "ShellSetIdleTimerEnabled(true)\nShellIsIdleTimerEnabled()\n"
                                           "ShellSetIdleTimerEnabled(true)\nShellIsIdleTimerEnabled()\n");
}

TEST_F(ScreenManagerTest, DensityComesFromTheShell)
{
    EXPECT_EQ(screen.GetDPI(), 0.0f);
    ShellFakeRecorder().setAnswer("ShellGetScreenDensity", plat::Value::numberWithFloat(326.0f));
    EXPECT_EQ(screen.GetDPI(), 326.0f);
}

TEST_F(ScreenManagerTest, TheLowerResolutionTextureIsNullWithoutTheTextureClass)
{
    LogRecorder log;
    EXPECT_EQ(screen.GetLowerResBlitTexture(), nullptr);
    EXPECT_EQ(screen.GetLowerResBlitTexture(), nullptr);
    EXPECT_EQ(log.lines.size(), 0u);
}

TEST_F(ScreenManagerTest, TheInstalledInstanceIsTheOneAnswered)
{
    EXPECT_EQ(GetScreenManager(), nullptr);
    SetScreenManager(&screen);
    EXPECT_EQ(GetScreenManager(), &screen);
    SetScreenManager(nullptr);
    EXPECT_EQ(GetScreenManager(), nullptr);
}
TEST_F(ScreenManagerTest, ANewSurfaceSizeReshapesCamerasWhoseAspectFollowsTheScreen)
{
    CreateRenderManager();
    CameraHooks hooks;
    hooks.getScreenSize = [](int32_t& w, int32_t& h) {
        w = GetShellScreenState().currentWidth;
        h = GetShellScreenState().currentHeight;
    };
    SetCameraHooks(hooks);
    screen.SetCurrentScreenSize(400, 400);
    Camera* follows = NewObject<Camera>();
    Camera* fixed = NewObject<Camera>();
    GetRenderManager().AddCamera(follows);
    GetRenderManager().AddCamera(fixed);
    follows->ResetAspect();
    fixed->SetAspect(1.5f);
    ASSERT_FLOAT_EQ(follows->GetAspect(), 1.0f);

    screen.SetCurrentScreenSize(640, 320);
    EXPECT_FLOAT_EQ(follows->GetAspect(), 2.0f);
    EXPECT_TRUE(follows->IsImplicitAspect());
    EXPECT_FLOAT_EQ(fixed->GetAspect(), 1.5f);
    // A refused size reshapes nothing.
    {
        LogRecorder log;
        screen.SetCurrentScreenSize(0, 100);
    }
    EXPECT_FLOAT_EQ(follows->GetAspect(), 2.0f);

    for (Camera* camera : {follows, fixed})
    {
        GetRenderManager().RemoveCamera(camera);
        Object::Destroy(camera);
    }
    SetCameraHooks(CameraHooks());
    DestroyRenderManager();
}
} // namespace
