// The native entry points as the application shell calls them (the shell is the recording fake):
// the whole life on the project's data, the quit paths, pause and focus, the rendering API list and
// the start-up failures that end the process.
#include "Runtime/Player/NativeEntryPoints.h"

#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Kits/SystemShell/Seam/Fakes/ShellFake.h"
#include "Runtime/Assets/Misc/BuildSettings.h"
#include "Runtime/Assets/Misc/PlayerSettings.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Callbacks/PlayerLoopCallbacks.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"
#include "Runtime/Player/EngineStartup.h"
#include "Runtime/Player/InputManager.h"
#include "Runtime/Player/PlayerPrefs.h"
#include "Runtime/Player/PlayerStartup.h"
#include "Runtime/Player/ScreenManager.h"
#include "Runtime/Player/Tests/Startup/StartupScenario.h"
#include "Runtime/Player/TimeManager.h"
#include "Runtime/Assets/Loading/PreloadManager.h"
#include "Runtime/Assets/Misc/BackgroundJobQueue.h"
#include "Runtime/Core/Jobs/JobSystem.h"

namespace
{
namespace fs = std::filesystem;

int s_QuitCallbacks = 0;
void CountQuit()
{
    ++s_QuitCallbacks;
}

TEST(NativeEntryPoints, ThePlayerRunsThreeHundredFramesOnTheProjectsDataAndShutsDownOnce)
{
    RunScenario([] {
        Scenario s;
        PlayerFolder folder = PlayerFolder::Complete();
        GetGlobalCallbacks().playerQuit.Register(&CountQuit);
        LaunchThroughTheShell(folder, true);
        SCENARIO_CHECK(s, IsGfxDevice() && GetGfxDevice().GetRenderer() == kGfxRendererNull);
        SCENARIO_CHECK(s, ShellFakeRecorder().count("ShellGfxInitedCallback") == 1);
        SCENARIO_CHECK(s, CountGameObjectsNamed("Boot") == 1);
        // The screen's lower-resolution target exists from the graphics start-up on, once.
        Object* blit = GetScreenManager()->GetLowerResBlitTexture();
        SCENARIO_CHECK(s, blit != nullptr && blit == GetScreenManager()->GetLowerResBlitTexture());
        const int32_t framesBefore = GetTimeManager()->GetFrameCount();
        for (int frame = 0; frame < 300; ++frame)
        {
            QuellinFeedInput();
            QuellinRunFrame();
        }
        SCENARIO_CHECK(s, GetTimeManager()->GetFrameCount() - framesBefore == 300);
        SCENARIO_CHECK(s, !IsEngineShutDown());
        QuellinShutdownEngine();
        // The application's termination after a quit: nothing runs twice.
        QuellinShutdownEngine();
        SCENARIO_CHECK(s, s_QuitCallbacks == 1);
        SCENARIO_CHECK(s, !IsEngineStarted());
        SCENARIO_CHECK(s, !IsGfxDevice());
        s.Finish();
    });
}

// ---- The order of the shut-down ------------------------------------------------------------------------

std::string s_Steps;
void RecordStep(const char* step)
{
    s_Steps += step;
    s_Steps += "\n";
}

// The full shut-down, from the asset catalog to the final clean-up, step by step in its order;
// afterwards no worker of the engine is left running.
TEST(NativeEntryPoints, TheShutDownRunsEveryStepInOrder)
{
    RunScenario([] {
        Scenario s;
        PlayerFolder folder = PlayerFolder::Complete();
        LaunchThroughTheShell(folder, true);
        for (int frame = 0; frame < 3; ++frame)
            QuellinRunFrame();
        SetPlayerLifeCycleStepListener(&RecordStep);
        QuellinShutdownEngine();
        SetPlayerLifeCycleStepListener(nullptr);
        SCENARIO_CHECK_TEXT(s, s_Steps,
                            "asset catalog unmounted\n"
                            "SetPlayerPauseState\n"
                            "PlayerQuitRequest\n"
                            "playerQuit callbacks\n"
                            "DestroyPreloadManager\n"
                            "PlayerPrefs::Save\n"
                            "CleanupEngine\n"
                            "GfxDevice::FinishCommands\n"
                            "DestroyAllObjectsAtShutdown\n"
                            "start-of-destruction callbacks\n"
                            "plain root game objects\n"
                            "root game objects not loaded\n"
                            "temporary render textures released\n"
                            "objects not kept hidden\n"
                            "middle-of-destruction callbacks\n"
                            "objects that are not global managers\n"
                            "global managers\n"
                            "remaining objects\n"
                            "preload thread waited for\n"
                            "engine clean-up callbacks\n"
                            "CleanupEngineGraphics\n"
                            "screen manager destroyed\n"
                            "ShutdownScriptingLogging\n"
                            "DestroyJobQueue\n"
                            "touch and sensor input reset\n"
                            "orientation notifications stopped\n"
                            "DestroyAsyncReadManager\n"
                            "ReleaseDisplayEngineSurfaces\n"
                            "DestroyGfxDevice\n"
                            "PlayerFinalCleanup\n");
        SCENARIO_CHECK(s, ShellFakeRecorder().count("ShellUnmountAssetCatalog") == 1);
        SCENARIO_CHECK(s, ShellFakeRecorder().count("ShellEndOrientationNotifications") == 1);
        SCENARIO_CHECK(s, GetJobQueue() == nullptr);
        SCENARIO_CHECK(s, GetPreloadManagerPtr() == nullptr);
        BackgroundJobQueue* background = GetBackgroundJobQueueIfCreated();
        SCENARIO_CHECK(s, background == nullptr || !background->IsStarted());
        s.Finish();
    });
}

// ---- Quit flags -------------------------------------------------------------------------------------

struct QuitFlagCase
{
    const char* name;
    bool first, second;
    const char* path; // the shell's path after the shut-down
};

class NativeEntryPointsQuit : public testing::TestWithParam<QuitFlagCase>
{
};

TEST_P(NativeEntryPointsQuit, TheFlagChoosesTheShellsPathAfterOneShutDown)
{
    const QuitFlagCase c = GetParam();
    RunScenario([&] {
        Scenario s;
        PlayerFolder folder = PlayerFolder::Complete();
        GetGlobalCallbacks().playerQuit.Register(&CountQuit);
        LaunchThroughTheShell(folder, true);
        QuellinRunFrame();
        SCENARIO_CHECK(s, ShellFakeRecorder().count("ShellQuitApplication") == 0);
        SCENARIO_CHECK(s, ShellFakeRecorder().count("ShellUnloadEngine") == 0);
        GetInputManager()->SetQuitRequested(c.first);
        GetInputManager()->SetQuitNow(c.second);
        QuellinRunFrame();
        SCENARIO_CHECK(s, IsEngineShutDown());
        SCENARIO_CHECK(s, ShellFakeRecorder().count(c.path) == 1);
        SCENARIO_CHECK(
            s, ShellFakeRecorder().count("ShellQuitApplication") + ShellFakeRecorder().count("ShellUnloadEngine") == 1);
        // applicationWillTerminate: follows the quit path.
        QuellinShutdownEngine();
        SCENARIO_CHECK(s, s_QuitCallbacks == 1);
        s.Finish();
    });
}

const QuitFlagCase kQuitFlagCases[] = {
    {"second", false, true, "ShellQuitApplication"},
    {"both", true, true, "ShellQuitApplication"},
    {"first", true, false, "ShellUnloadEngine"},
};
INSTANTIATE_TEST_SUITE_P(Flags, NativeEntryPointsQuit, testing::ValuesIn(kQuitFlagCases),
                         [](const testing::TestParamInfo<QuitFlagCase>& info) { return std::string(info.param.name); });

// ---- Pause and focus ---------------------------------------------------------------------------------

std::vector<std::string> s_PauseCallbacks;
void RecordPauseCallback(bool paused)
{
    s_PauseCallbacks.push_back(paused ? "callback true" : "callback false");
}

std::string Joined(std::vector<std::string>& events)
{
    std::string text;
    for (const std::string& event : events)
        text += (text.empty() ? "" : ", ") + event;
    events.clear();
    return text;
}

bool PreferencesSaved(const PlayerFolder& folder)
{
    for (const auto& entry : fs::recursive_directory_iterator(folder.root / "container"))
        if (entry.path().extension() == ".plist")
            return true;
    return false;
}

void RemoveSavedPreferences(const PlayerFolder& folder)
{
    std::error_code ignored;
    for (const auto& entry : fs::recursive_directory_iterator(folder.root / "container", ignored))
        if (entry.path().extension() == ".plist")
            fs::remove(entry.path(), ignored);
}

Object* s_BuildSettings = nullptr;
void UnloadBuildSettings()
{
    s_BuildSettings = GetGlobalManager(ManagerContext::kBuildSettings);
    SetManagerPtrInContext(ManagerContext::kBuildSettings, nullptr);
}
void ReloadBuildSettings()
{
    SetManagerPtrInContext(ManagerContext::kBuildSettings, s_BuildSettings);
}

TEST(NativeEntryPoints, PauseAndFocus)
{
    RunScenario([] {
        Scenario s;
        PlayerFolder folder = PlayerFolder::Complete();
        PlayerEarlyInitializeForTests();
        SCENARIO_CHECK(s, StartCompletePlayer(folder));
        CreateProbeObject("listener");
        GetGlobalCallbacks().applicationPause.Register(&RecordPauseCallback);
        GetPlayerSettings()->SetRunInBackground(false);

        struct Step
        {
            const char* what;
            void (*action)();
            int32_t state;      // the pause state afterwards
            const char* events; // the messages the probe got, then the pause callbacks
        };
        const Step steps[] = {
            {"pause", [] { QuellinPause(1); }, 2, "pause true, callback true"},
            // Paused already: no state change and no callback, yet the message goes out again.
            {"pause again", [] { QuellinPause(1); }, 2, "pause true"},
            {"resume", [] { QuellinPause(0); }, 0, "pause false, callback false"},
            // Queued: nothing at once; the next frame delivers the message once.
            {"queued pause",
             [] {
                 QuellinQueuePauseMessage();
                 QuellinPause(1);
             },
             2, "callback true"},
            {"next frame", [] { RunPlayerLoopFrame(false); }, 2, "pause true"},
            {"frame after", [] { RunPlayerLoopFrame(false); }, 2, ""},
            // A VR pause never replaces the application's; 0 clears either.
            {"VR pause while paused", [] { PlayerSetPause(1, true); }, 2, ""},
            {"run", [] { PlayerSetPause(0, true); }, 0, "callback false"},
            {"VR pause", [] { PlayerSetPause(1, true); }, 1, ""},
            {"run after VR", [] { PlayerSetPause(0, true); }, 0, "callback false"},
            {"pause for background", [] { QuellinPause(1); }, 2, "pause true, callback true"},
            {"run in background", [] { Application::SetRunInBackground(true); }, 0, "callback false"},
            {"focus", [] { QuellinApplyFocus(false); }, 0, "focus false"},
            // Before the build settings load nothing changes.
            {"no build settings",
             [] {
                 UnloadBuildSettings();
                 PlayerSetPause(2, true);
                 QuellinApplyFocus(true);
                 ReloadBuildSettings();
             },
             0, ""},
        };
        for (const Step& step : steps)
        {
            step.action();
            std::vector<std::string> events = ProbeEvents();
            events.insert(events.end(), s_PauseCallbacks.begin(), s_PauseCallbacks.end());
            ProbeEvents().clear();
            s_PauseCallbacks.clear();
            SCENARIO_CHECK_TEXT(s, std::string(step.what) + ": " + Joined(events),
                                std::string(step.what) + ": " + step.events);
            SCENARIO_CHECK_TEXT(s, std::string(step.what) + ": state " + std::to_string(GetPlayerPauseState()),
                                std::string(step.what) + ": state " + std::to_string(step.state));
        }
        SCENARIO_CHECK(s, GetRunInBackground());

        // Every pause saves the preferences, a repeated one too.
        QuellinPause(1);
        RemoveSavedPreferences(folder);
        PlayerPrefs::SetInt("paused", 1);
        QuellinPause(1);
        SCENARIO_CHECK(s, PreferencesSaved(folder));

        // Another thread gets the warning, without a line end; the main thread none.
        testing::internal::CaptureStdout();
        QuellinCheckMainThread();
        std::thread other(&QuellinCheckMainThread);
        other.join();
        SCENARIO_CHECK_TEXT(s, testing::internal::GetCapturedStdout(),
                            "Warning: Calling QuellinPause functions should be done on the main thread!");
        SCENARIO_CHECK(s, PlayerCleanup(true));
        FinishPlayerShutdown();
        s.Finish();
    });
}

// ---- The rendering API list --------------------------------------------------------------------------

TEST(NativeEntryPoints, TheRenderingApiListFollowsTheBuildSettings)
{
    RunScenario([] {
        Scenario s;
        PlayerFolder folder = PlayerFolder::Complete();
        PlayerEarlyInitializeForTests();
        SCENARIO_CHECK(s, PlayerInitEngineNoGraphics(folder.DataPath().c_str(), folder.root.c_str()));
        struct Case
        {
            std::vector<int32_t> listed;
            int32_t maximum;
            std::vector<int32_t> expected;
        };
        const Case cases[] = {
            {{16, 11, 8}, 3, {4, 3, 2}},
            {{16, 11, 8}, 2, {4, 3}},
            {{16, 99, 4, 8}, 4, {4, 2}},
            {{}, 3, {2}},
            {{99}, 3, {2}},
            {{8, 16}, 8, {2, 4}},
        };
        for (const Case& c : cases)
        {
            GetBuildSettings().m_GraphicsAPIs.assign(c.listed.data(), c.listed.data() + c.listed.size());
            int32_t out[8] = {};
            const int32_t count = QuellinSelectRenderingAPIs(c.maximum, out);
            SCENARIO_CHECK(s, std::vector<int32_t>(out, out + count) == c.expected);
        }
        // No room, no list: nothing written.
        int32_t untouched = -7;
        SCENARIO_CHECK(s, QuellinSelectRenderingAPIs(0, &untouched) == 0 && untouched == -7);
        SCENARIO_CHECK(s, QuellinSelectRenderingAPIs(3, nullptr) == 0);
        s.Finish();
    });
}

// ---- Start-up failures end the process ------------------------------------------------------------

class NativeEntryPointsDeath : public testing::Test
{
protected:
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(NativeEntryPointsDeath, AnEngineThatCannotStartEndsTheProcessWithStatusOne)
{
    EXPECT_EXIT(
        {
            PlayerFolder folder = PlayerFolder::Empty();
            ConsoleToStandardError();
            LaunchThroughTheShell(folder, true);
        },
        testing::ExitedWithCode(1), "(^|\n)   engine initialization failed\n$");
}

TEST_F(NativeEntryPointsDeath, ABundleWithoutItsDataFolderEndsTheProcessWithStatusTwoNamingTheFolder)
{
    EXPECT_EXIT(
        {
            PlayerFolder folder = PlayerFolder::Empty();
            fs::remove_all(folder.Data());
            ConsoleToStandardError();
            LaunchThroughTheShell(folder, true);
        },
        testing::ExitedWithCode(2), "(^|\n)No data folder at '[^']*/Data': the bundle \\(-bundle DIR");
}

TEST_F(NativeEntryPointsDeath, NoDeviceForTheSelectedApiEndsTheProcessWithStatusOne)
{
    // No device-less request and no API selected: no back end can be made.
    EXPECT_EXIT(
        {
            PlayerFolder folder = PlayerFolder::Complete();
            ConsoleToStandardError();
            LaunchThroughTheShell(folder, false);
        },
        testing::ExitedWithCode(1), "(^|\n)   gfx device initialization failed\n$");
}

TEST_F(NativeEntryPointsDeath, GraphicsThatCannotStartEndTheProcessWithStatusOne)
{
    EXPECT_EXIT(
        {
            PlayerFolder folder = PlayerFolder::CompleteCopy();
            fs::remove(folder.Data() / "globalgamemanagers.assets");
            ConsoleToStandardError();
            LaunchThroughTheShell(folder, true);
        },
        testing::ExitedWithCode(1),
        "PlayerInitEngineGraphics: PreloadData is missing.*\n   gfx initialization failed\n$");
}
} // namespace
