#pragma once
// The player's start-up runs once per process: each test runs its scenario in a child process of
// its own (a death test that must end with status 0). The child checks with SCENARIO_CHECK, which
// collects failures; Finish prints them on standard error (GoogleTest shows them) and ends the
// child with status 1 when there are any.
//
//     TEST(PlayerStartup, Something)
//     {
//         RunScenario([] {
//             Scenario s;
//             PlayerFolder folder = PlayerFolder::Complete();
//             ...
//             SCENARIO_CHECK(s, PlayerInitEngineNoGraphics(folder.Data().c_str(), folder.root.c_str()));
//             s.Finish();
//         });
//     }

#include "Kits/SystemShell/Foundation/Clock.h"
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "Runtime/Core/Logging/LogType.h"

class Scenario
{
public:
    void Check(bool ok, const char* what, int line);
    void CheckText(const std::string& actual, const std::string& expected, const char* what, int line);
    [[noreturn]] void Finish();

private:
    std::vector<std::string> m_Failures;
};

#define SCENARIO_CHECK(scenario, condition) (scenario).Check((condition), #condition, __LINE__)
#define SCENARIO_CHECK_TEXT(scenario, actual, expected) (scenario).CheckText((actual), (expected), #actual, __LINE__)

// Runs the body in a child process; the test fails unless the child ends with status 0.
void RunScenario(const std::function<void()>& body);

// A bundle folder for the player in the temporary folder ("Data" inside it), removed by Finish.
// The player's preferences are kept inside it.
struct PlayerFolder
{
    std::filesystem::path root;
    std::filesystem::path Data() const { return root / "Data"; }
    std::string DataPath() const { return Data().string(); }

    // An empty "Data" folder.
    static PlayerFolder Empty();
    // The project's data written by the content builder program: "Data" links to the data the
    // test run shares (Tests/Support/ProjectBundle.h), read-only.
    static PlayerFolder Complete();
    // The same data copied into the folder, for a scenario that damages them.
    static PlayerFolder CompleteCopy();
};

// Console text printed since the capture began (PrintConsole), the print going no further.
void CaptureConsole();
const std::string& CapturedConsole();
// Console text goes to standard error instead (for the death tests' pattern).
void ConsoleToStandardError();

// The player started as the application shell starts it (the shell being the recording fake, its
// answers reset): process, launch on the folder, graphics (device-less when noDevice), first
// scene, focus.
void LaunchThroughTheShell(const PlayerFolder& folder, bool noDevice);
// The same, device-less, for frame-stepped scenarios: the process's virtual clock installed first,
// the process arguments set (the program's name, then `arguments`), and the console captured from
// the process start.
void LaunchOnVirtualClock(const PlayerFolder& folder, const std::vector<const char*>& arguments = {});
plat::Clock& ScenarioVirtualClock();
// `count` frames of `seconds` each on the virtual clock (input fed, then the frame run).
void RunVirtualFrames(int count, double seconds);

// The engine start-up of the player with the test classes (ShutdownProbe), then the early set-up.
void PlayerEarlyInitializeForTests();
// Both stages, the device-less client and the first scene; false at the first failing stage.
bool StartCompletePlayer(const PlayerFolder& folder);
// The rest of the player's shut-down after PlayerCleanup: the device, then the final clean-up.
void FinishPlayerShutdown();

// Game objects by name.
int CountGameObjectsNamed(const char* name);

// The probe component: it records the application messages it receives ("quit", "pause true",
// "focus false") and, while cancelQuit is set, clears both quit flags when asked to quit.
std::vector<std::string>& ProbeEvents();
extern bool g_ProbeCancelsQuit;
// An active game object named `name` with a transform and the probe.
class GameObject;
GameObject* CreateProbeObject(const char* name);
