#include "Runtime/Player/Tests/Startup/StartupScenario.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <unistd.h>

#include <gtest/gtest.h>

#include "Kits/SystemShell/Foundation/Bundle.h"
#include "Kits/SystemShell/Foundation/ProcessInfo.h"
#include "Runtime/Player/MonotonicSeconds.h"
#include "Kits/SystemShell/Foundation/Container.h"
#include "Kits/SystemShell/Seam/Fakes/ShellFake.h"
#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/ComponentRules.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"
#include "Runtime/Player/EngineStartup.h"
#include "Runtime/Player/InputManager.h"
#include "Runtime/Player/NativeEntryPoints.h"
#include "Runtime/Player/PlayerStartup.h"
#include "Tests/Support/ProjectBundle.h"

namespace fs = std::filesystem;

// ---- The probe component ---------------------------------------------------------------------------

bool g_ProbeCancelsQuit = false;

std::vector<std::string>& ProbeEvents()
{
    static std::vector<std::string> s_Events;
    return s_Events;
}

class ShutdownProbe : public Component
{
    QUELLIN_OBJECT_CLASS(ShutdownProbe, Component)
public:
    ShutdownProbe(MemLabelIdentifier label, ObjectCreationMode mode) : Component(label, mode) {}
    static void RegisterMessages();
};

namespace
{
void OnQuit(Component*, int32_t, MessageData&)
{
    ProbeEvents().push_back("quit");
    if (!g_ProbeCancelsQuit)
        return;
    if (InputManager* input = GetInputManager())
    {
        input->SetQuitRequested(false);
        input->SetQuitNow(false);
    }
}

void OnPause(Component*, int32_t, MessageData& data)
{
    ProbeEvents().push_back(data.GetBool() ? "pause true" : "pause false");
}

void OnFocus(Component*, int32_t, MessageData& data)
{
    ProbeEvents().push_back(data.GetBool() ? "focus true" : "focus false");
}
} // namespace

void ShutdownProbe::RegisterMessages()
{
    MessageHandler& handler = GetMessageHandler();
    handler.RegisterMessageCallback(TypeOf<ShutdownProbe>(), kOnApplicationQuit, &OnQuit, nullptr);
    handler.RegisterMessageCallback(TypeOf<ShutdownProbe>(), kOnApplicationPause, &OnPause, nullptr);
    handler.RegisterMessageCallback(TypeOf<ShutdownProbe>(), kOnApplicationFocus, &OnFocus, nullptr);
}

IMPLEMENT_OBJECT_CLASS_FULL(ShutdownProbe, 990301, "", false, &ShutdownProbe::RegisterMessages, nullptr, nullptr)

GameObject* CreateProbeObject(const char* name)
{
    return CreateGameObjectWithComponentList(name, true, 0, "Transform", "ShutdownProbe", nullptr);
}

// ---- Checks ------------------------------------------------------------------------------------------

namespace
{
std::vector<fs::path>& FoldersToRemove()
{
    static std::vector<fs::path> s_Folders;
    return s_Folders;
}
} // namespace

void Scenario::Check(bool ok, const char* what, int line)
{
    if (!ok)
        m_Failures.push_back("line " + std::to_string(line) + ": " + what);
}

void Scenario::CheckText(const std::string& actual, const std::string& expected, const char* what, int line)
{
    if (actual != expected)
        m_Failures.push_back("line " + std::to_string(line) + ": " + what + "\n  is:       \"" + actual +
                             "\"\n  expected: \"" + expected + "\"");
}

void Scenario::Finish()
{
    std::error_code ignored;
    for (const fs::path& folder : FoldersToRemove())
        fs::remove_all(folder, ignored);
    for (const std::string& failure : m_Failures)
        std::fprintf(stderr, "%s\n", failure.c_str());
    std::fflush(nullptr);
    // The engine's threads may still run (a half-started engine): no static destructors.
    std::_Exit(m_Failures.empty() ? 0 : 1);
}

void RunScenario(const std::function<void()>& body)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(body(), testing::ExitedWithCode(0), "");
}

// ---- Folders -------------------------------------------------------------------------------------------

PlayerFolder PlayerFolder::Empty()
{
    PlayerFolder folder;
    folder.root = fs::temp_directory_path() / ("quellin-player-" + std::to_string(getpid()) + "-" +
                                               testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder.root);
    fs::create_directories(folder.Data());
    FoldersToRemove().push_back(folder.root);
    // An identifier keeps the preferences' notice off the console.
    std::ofstream info(folder.root / "Info.plist");
    info << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict><key>CFBundleIdentifier</key>"
            "<string>com.quellin.tests</string></dict></plist>\n";
    plat::Container::setFolder((folder.root / "container").c_str());
    plat::Bundle::setMainBundleFolder(folder.root.c_str());
    return folder;
}

PlayerFolder PlayerFolder::Complete()
{
    PlayerFolder folder = Empty();
    // The run's shared data, read-only: the preferences stay in the folder itself.
    if (const std::string problem = ProvideProjectData(folder.Data()); !problem.empty())
        std::fprintf(stderr, "the project's data: %s\n", problem.c_str());
    return folder;
}

PlayerFolder PlayerFolder::CompleteCopy()
{
    PlayerFolder folder = Empty();
    if (const std::string problem = ProvideProjectDataCopy(folder.Data()); !problem.empty())
        std::fprintf(stderr, "the project's data: %s\n", problem.c_str());
    return folder;
}

// ---- Console ---------------------------------------------------------------------------------------------

namespace
{
std::string s_Console;

bool Capture(LogType, const char* format, va_list args)
{
    char buffer[8192];
    std::vsnprintf(buffer, sizeof(buffer), format, args);
    s_Console += buffer;
    return false;
}

bool ToStandardError(LogType, const char* format, va_list args)
{
    std::vfprintf(stderr, format, args);
    return false;
}
} // namespace

void CaptureConsole()
{
    s_Console.clear();
    SetPrintfRedirect(&Capture);
}

const std::string& CapturedConsole()
{
    return s_Console;
}

void ConsoleToStandardError()
{
    SetPrintfRedirect(&ToStandardError);
}

// ---- The player --------------------------------------------------------------------------------------

void PlayerEarlyInitializeForTests()
{
    GetPlayerStartupOptions().classRegistrations = {&RegisterClass_ShutdownProbe};
    GetPlayerStartupOptions().applicationShellLink = PlayerApplicationShellLink();
    PlayerEarlyInitialize();
}

void LaunchThroughTheShell(const PlayerFolder& folder, bool noDevice)
{
    ShellFakeRecorder().reset();
    ShellFakeRecorder().setAnswer("ShellNoGraphicsDeviceRequested", plat::Value::numberWithBool(noDevice));
    static const char* const kArguments[] = {"quellin-player"};
    GetPlayerStartupOptions().classRegistrations = {};
    QuellinStartProcess(1, kArguments);
    QuellinLaunchEngine(folder.root.c_str());
    QuellinStartGraphics(false);
    QuellinStartFirstScene();
    QuellinApplyFocus(true);
}

plat::Clock& ScenarioVirtualClock()
{
    static plat::Clock clock(plat::Clock::Kind::Virtual);
    return clock;
}

void LaunchOnVirtualClock(const PlayerFolder& folder, const std::vector<const char*>& arguments)
{
    SetMonotonicClock(&ScenarioVirtualClock());
    ShellFakeRecorder().reset();
    ShellFakeRecorder().setAnswer("ShellNoGraphicsDeviceRequested", plat::Value::numberWithBool(true));
    // Kept for the whole process: the process information holds on to the pointers.
    static std::vector<const char*> s_Arguments;
    s_Arguments = {"quellin-player"};
    s_Arguments.insert(s_Arguments.end(), arguments.begin(), arguments.end());
    const int count = static_cast<int>(s_Arguments.size());
    plat::ProcessInfo::setArguments(count, s_Arguments.data());
    GetPlayerStartupOptions().classRegistrations = {};
    QuellinStartProcess(count, s_Arguments.data());
    CaptureConsole();
    QuellinLaunchEngine(folder.root.c_str());
    QuellinStartGraphics(false);
    QuellinStartFirstScene();
    QuellinApplyFocus(true);
}

void RunVirtualFrames(int count, double seconds)
{
    for (int frame = 0; frame < count; ++frame)
    {
        ScenarioVirtualClock().advanceBy(plat::Clock::secondsToTicks(seconds));
        QuellinFeedInput();
        QuellinRunFrame();
    }
}

bool StartCompletePlayer(const PlayerFolder& folder)
{
    if (!PlayerInitEngineNoGraphics(folder.DataPath().c_str(), folder.root.c_str()))
        return false;
    if (!StartEngineGraphicsDevice(kGfxCreateNoRealDevice) || !PlayerInitEngineGraphics())
        return false;
    PlayerLoadFirstScene(false);
    return true;
}

void FinishPlayerShutdown()
{
    StopEngineGraphicsDevice();
    PlayerFinalCleanup();
}

int CountGameObjectsNamed(const char* name)
{
    dynamic_array<Object*> all(kMemTempAlloc);
    FindObjectsOfType(TypeOf<GameObject>(), all, true);
    int count = 0;
    for (Object* object : all)
        if (std::string(object->GetName()) == name)
            ++count;
    return count;
}
