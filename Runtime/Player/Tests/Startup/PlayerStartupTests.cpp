// The player's start-up, first scene and shut-down on data folders: the project's own (written by
// the content builder program), one missing its files, and ones that the serialized-file writer
// makes wrong. Each scenario runs in a child process of its own (StartupScenario.h).
#include "Runtime/Player/PlayerStartup.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Assets/Misc/BuildSettings.h"
#include "Runtime/Assets/Misc/PlayerSettings.h"
#include "Runtime/BaseClasses/DelayedCallManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/Transform/Transform.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/QualitySettings.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Callbacks/PlayerLoopCallbacks.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"
#include "Runtime/Player/EngineStartup.h"
#include "Runtime/Player/InputManager.h"
#include "Runtime/Player/NativeEntryPoints.h"
#include "Runtime/Player/Tests/Startup/StartupScenario.h"
#include "Runtime/Player/TimeManager.h"
#include "Runtime/Shaders/GlobalShaderProperties.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/BaseClasses/ScriptingObjectBridge.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"

namespace
{
namespace fs = std::filesystem;

const char kCorruptedTail[] =
    ".\r\nMost likely data file is corrupted, or built with mismatching\r\neditor and platform "
    "support versions.\n";

bool AnyGlobalManagerLoaded()
{
    for (int index = 0; index < ManagerContext::kGlobalManagerCount; ++index)
        if (GetGlobalManager(index) != nullptr)
            return true;
    return false;
}

size_t Occurrences(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

void WriteFile(const fs::path& path, const dynamic_array<uint8_t>& bytes)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// ---- Start-up on data folders ------------------------------------------------------------------------

TEST(PlayerStartup, WithoutGlobalGameManagersTheLaunchFailsBeforeAnyManagerLoads)
{
    RunScenario([] {
        Scenario s;
        PlayerFolder folder = PlayerFolder::Empty();
        PlayerEarlyInitializeForTests();
        CaptureConsole();
        SCENARIO_CHECK(s, !PlayerInitEngineNoGraphics(folder.DataPath().c_str(), folder.root.c_str()));
        SCENARIO_CHECK_TEXT(s, CapturedConsole(), "No GlobalGameManagers file was found, quitting player!\n");
        SCENARIO_CHECK(s, !AnyGlobalManagerLoaded());
        // Without player settings a quit needs nobody's consent.
        SCENARIO_CHECK(s, PlayerQuitRequest(false));
        s.Finish();
    });
}

TEST(PlayerStartup, AWrongClassAtIndexTenFailsTheFirstStageNamingTheExpectedClass)
{
    RunScenario([] {
        Scenario s;
        PlayerFolder folder = PlayerFolder::Empty();
        PlayerEarlyInitializeForTests();
        SCENARIO_CHECK(s, InitializeEngine());
        // Player settings, input manager, then quality settings where the build settings belong.
        SerializedFileWriter writer;
        std::vector<Object*> made;
        for (const RTTI* type : {TypeOf<PlayerSettings>(), TypeOf<InputManager>(), TypeOf<QualitySettings>()})
            made.push_back(Object::Produce(type, 0, kMemBaseObject, kCreateObjectDefault));
        writer.AddObject(*made[0], 1);
        writer.AddObject(*made[1], 2);
        writer.AddObject(*made[2], 11);
        dynamic_array<uint8_t> bytes(kMemTempAlloc);
        writer.Write(bytes);
        for (Object* object : made)
            Object::Destroy(object);
        WriteFile(folder.Data() / "globalgamemanagers", bytes);

        CaptureConsole();
        SCENARIO_CHECK(s, !PlayerInitEngineNoGraphics(folder.DataPath().c_str(), folder.root.c_str()));
        SCENARIO_CHECK_TEXT(s, CapturedConsole(),
                            std::string("PlayerInitEngineNoGraphics settings: Failed to load BuildSettings (internal "
                                        "index #10)") +
                                kCorruptedTail);
        for (int index : {6, 11, 19})
            SCENARIO_CHECK(s, GetGlobalManager(index) == nullptr);
        s.Finish();
    });
}

TEST(PlayerStartup, ACompleteFolderGetsThroughBothStagesAndTheFirstSceneAndRunsFrames)
{
    RunScenario([] {
        Scenario s;
        PlayerFolder folder = PlayerFolder::Complete();
        PlayerEarlyInitializeForTests();
        CaptureConsole();
        SCENARIO_CHECK(s, PlayerInitEngineNoGraphics(folder.DataPath().c_str(), folder.root.c_str()));
        for (int index : {0, 1, 6, 10, 11, 19})
            SCENARIO_CHECK(s, GetGlobalManager(index) != nullptr);
        SCENARIO_CHECK(s, StartEngineGraphicsDevice(kGfxCreateNoRealDevice));
        SCENARIO_CHECK(s, PlayerInitEngineGraphics());
        SCENARIO_CHECK(s, GetTimeManager() != nullptr);
        SCENARIO_CHECK(s, GetGlobalShaderProperties() != nullptr);
        SCENARIO_CHECK(s, InitializeEngineGraphics());
        SCENARIO_CHECK_TEXT(s, std::to_string(Occurrences(CapturedConsole(), "Initialize engine version: 5.5.0p2 (")),
                            "1");
        SCENARIO_CHECK(s, PlayerLoadFirstScene(false) == nullptr);
        SCENARIO_CHECK(s, CountGameObjectsNamed("Boot") == 1);
        SCENARIO_CHECK(s, CountGameObjectsNamed("Main") == 1);
        const int32_t framesBefore = GetTimeManager()->GetFrameCount();
        for (int frame = 0; frame < 10; ++frame)
            RunPlayerLoopFrame(false);
        SCENARIO_CHECK(s, GetTimeManager()->GetFrameCount() - framesBefore == 10);
        SCENARIO_CHECK(s, PlayerCleanup(true));
        SCENARIO_CHECK(s, CountGameObjectsNamed("Boot") == 0);
        SCENARIO_CHECK(s, GetGlobalShaderProperties() == nullptr);
        FinishPlayerShutdown();
        s.Finish();
    });
}

// The graphics settings' always-included shaders are in memory once the graphics stage is through,
// before any scene is loaded: the project's data with two shaders added to the list, no scene
// loaded, no warning of a missing one.
TEST(PlayerStartup, TheAlwaysIncludedShadersAreLoadedBeforeAnySceneNamesThem)
{
    RunScenario([] {
        Scenario s;
        PlayerFolder folder = PlayerFolder::Empty();
        const fs::path sources = folder.root / "Content";
        fs::copy(QUELLIN_CONTENT_SOURCES, sources, fs::copy_options::recursive);
        const fs::path settingsPath = sources / "engine" / "GraphicsSettings.json";
        std::string settings;
        {
            std::ifstream in(settingsPath);
            settings.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
        const size_t brace = settings.find('{');
        SCENARIO_CHECK(s, brace != std::string::npos);
        settings.insert(brace + 1, "\n  \"m_AlwaysIncludedShaders\": [\"@asset:shaders/ImageInvert\", "
                                   "\"@asset:shaders/HighlightBlur\"],");
        std::ofstream(settingsPath) << settings;
        const std::string command = std::string("'") + QUELLIN_CONTENT_BUILDER + "' '" + sources.string() + "' '" +
                                    folder.DataPath() + "' >/dev/null 2>&1";
        SCENARIO_CHECK(s, std::system(command.c_str()) == 0);

        PlayerEarlyInitializeForTests();
        CaptureConsole();
        SCENARIO_CHECK(s, PlayerInitEngineNoGraphics(folder.DataPath().c_str(), folder.root.c_str()));
        SCENARIO_CHECK(s, StartEngineGraphicsDevice(kGfxCreateNoRealDevice));
        SCENARIO_CHECK(s, PlayerInitEngineGraphics());
        GraphicsSettings* graphics = GetGraphicsSettingsPtr();
        SCENARIO_CHECK(s, graphics != nullptr);
        std::string names;
        if (graphics != nullptr)
            for (const ShaderPPtr& reference : graphics->m_AlwaysIncludedShaders)
            {
                // In memory already: the identifier names a live object without a load.
                Object* object = Object::IDToPointer(reference.GetInstanceID());
                Shader* shader = dynamic_cast<Shader*>(object);
                names += (names.empty() ? "" : ", ") + std::string(shader != nullptr ? shader->GetName() : "-");
            }
        SCENARIO_CHECK_TEXT(s, names, "Quellin/ImageEffects/Invert, Game/Highlight/Blur");
        SCENARIO_CHECK(s, CapturedConsole().find("always-included shader") == std::string::npos);
        SCENARIO_CHECK(s, CountGameObjectsNamed("Boot") == 0);
        SCENARIO_CHECK(s, PlayerCleanup(true));
        FinishPlayerShutdown();
        s.Finish();
    });
}

// ---- The callback lists, in order ------------------------------------------------------------------

std::string s_Trace;
template<int kMember>
void Trace()
{
    s_Trace += (s_Trace.empty() ? "" : " ") + std::to_string(kMember);
}

bool s_PlayerSettingsInMiddle = false;
bool s_RuntimeInMiddle = false;
void InspectMiddleOfDestruction()
{
    s_PlayerSettingsInMiddle = GetPlayerSettings() != nullptr;
    s_RuntimeInMiddle = GetScriptingObjectBridge() != nullptr;
}

int32_t TraceSceneLoadCall(Object*, void*)
{
    s_Trace += " mask16";
    return 1;
}

void QueueSceneLoadCall()
{
    // Bound to the scene load: runs in the reset after the first scene is active.
    GetDelayedCallManager()->CallDelayed(&TraceSceneLoadCall,
                                         GetGlobalManager(ManagerContext::kDelayedCallManager)->GetInstanceID(),
                                         nullptr, nullptr, DelayedCallManager::kAfterLoadingCompleted, -1.0f, 0.0f);
}

TEST(PlayerStartup, TheCallbackListsFireInOrderThroughStartUpSceneLoadAndShutDown)
{
    RunScenario([] {
        Scenario s;
        PlayerFolder folder = PlayerFolder::Complete();
        PlayerEarlyInitializeForTests();
        GlobalCallbacks& callbacks = GetGlobalCallbacks();
        callbacks.initializedEngineNoGraphics.Register(&Trace<10>);
        callbacks.initializedEngineGraphics.Register(&Trace<12>);
        callbacks.didInitializeGraphics.Register(&Trace<13>);
        callbacks.beforeFirstSceneLoad.Register(&Trace<32>);
        callbacks.resetForSceneLoad.Register(&Trace<8>);
        callbacks.playerQuit.Register(&Trace<26>);
        callbacks.beforeDestroyRemainingObjects.Register(&Trace<15>);
        callbacks.destroyingRemainingObjects.Register(&Trace<16>);
        callbacks.destroyingRemainingObjects.Register(&InspectMiddleOfDestruction);
        callbacks.didInitializeGraphics.Register(&QueueSceneLoadCall);
        SCENARIO_CHECK(s, StartCompletePlayer(folder));
        SCENARIO_CHECK_TEXT(s, s_Trace, "10 12 13 32 8 mask16");
        s_Trace.clear();
        SCENARIO_CHECK(s, PlayerCleanup(true));
        SCENARIO_CHECK_TEXT(s, s_Trace, "26 15 16");
        // The player settings outlive the other managers' destruction; the entry is null after.
        SCENARIO_CHECK(s, s_PlayerSettingsInMiddle);
        SCENARIO_CHECK(s, GetPlayerSettings() == nullptr);
        // The script runtime (its object bridge with it) ends after the engine's objects.
        SCENARIO_CHECK(s, s_RuntimeInMiddle);
        SCENARIO_CHECK(s, GetScriptingObjectBridge() == nullptr);
        FinishPlayerShutdown();
        SCENARIO_CHECK(s, !IsEngineStarted());
        s.Finish();
    });
}

// ---- The order of destruction ----------------------------------------------------------------------

std::vector<std::string> s_Alive;
std::vector<std::string> s_Names;
void TraceAlive(const char* moment)
{
    std::string alive = moment;
    for (const std::string& name : s_Names)
        if (CountGameObjectsNamed(name.c_str()) > 0)
            alive += " " + name;
    s_Alive.push_back(alive);
}
void AliveAtStart()
{
    TraceAlive("15:");
}
void AliveInMiddle()
{
    TraceAlive("16:");
}

TEST(PlayerStartup, DestructionAtShutDownTakesPlainRootsThenHiddenOnesThenLoadedObjects)
{
    RunScenario([] {
        Scenario s;
        PlayerFolder folder = PlayerFolder::Complete();
        PlayerEarlyInitializeForTests();
        SCENARIO_CHECK(s, StartCompletePlayer(folder));
        // Roots with a child each, flagged hide flag 4 (0x8000), persistent (0x100000), or neither.
        struct Made
        {
            const char* name;
            bool hidden, persistent;
        };
        const Made made[] = {
            {"plain", false, false}, {"hidden", true, false}, {"loaded", false, true}, {"hiddenLoaded", true, true}};
        for (const Made& m : made)
        {
            GameObject* root = CreateProbeObject(m.name);
            GameObject* child = CreateProbeObject((std::string(m.name) + "Child").c_str());
            child->QueryComponent<Transform>()->SetParent(root->QueryComponent<Transform>());
            for (GameObject* object : {root, child})
            {
                if (m.hidden)
                    object->SetHideFlags(object->GetHideFlags() | 4u);
                object->SetIsPersistent(m.persistent);
            }
            s_Names.push_back(m.name);
            s_Names.push_back(std::string(m.name) + "Child");
        }
        GetGlobalCallbacks().beforeDestroyRemainingObjects.Register(&AliveAtStart);
        GetGlobalCallbacks().destroyingRemainingObjects.Register(&AliveInMiddle);
        DestroyAllObjectsAtShutdown();
        TraceAlive("after:");
        // At the start all live; in the middle, steps 2 and 3 took the roots that are not loaded
        // (with their children) and step 4 every loaded object not kept hidden.
        SCENARIO_CHECK_TEXT(s, s_Alive[0],
                            "15: plain plainChild hidden hiddenChild loaded loadedChild hiddenLoaded "
                            "hiddenLoadedChild");
        SCENARIO_CHECK_TEXT(s, s_Alive[1], "16: hiddenLoaded hiddenLoadedChild");
        SCENARIO_CHECK_TEXT(s, s_Alive[2], "after:");
        SCENARIO_CHECK(s, GetPlayerSettings() == nullptr);
        for (int index = 0; index < ManagerContext::kManagerCount; ++index)
            SCENARIO_CHECK(s, GetGlobalManager(index) == nullptr);
        s.Finish();
    });
}

// ---- Quit -------------------------------------------------------------------------------------------------

TEST(PlayerStartup, AScriptThatClearsBothQuitFlagsCancelsAQuitThatIsNotForced)
{
    RunScenario([] {
        Scenario s;
        PlayerFolder folder = PlayerFolder::Complete();
        PlayerEarlyInitializeForTests();
        SCENARIO_CHECK(s, StartCompletePlayer(folder));
        CreateProbeObject("listener");
        g_ProbeCancelsQuit = true;
        SCENARIO_CHECK(s, !PlayerCleanup(false));
        SCENARIO_CHECK(s, GetPlayerPauseState() == 0);
        SCENARIO_CHECK(s, GetPlayerSettings() != nullptr);
        SCENARIO_CHECK(s, CountGameObjectsNamed("Boot") == 1);
        RunPlayerLoopFrame(false); // still running
        // Forced, the same answer changes nothing.
        SCENARIO_CHECK(s, PlayerCleanup(true));
        SCENARIO_CHECK(s, (ProbeEvents() == std::vector<std::string>{"quit", "quit"}));
        SCENARIO_CHECK(s, GetPlayerSettings() == nullptr);
        FinishPlayerShutdown();
        s.Finish();
    });
}

// ---- Bad data ----------------------------------------------------------------------------------------------

struct DamagedFolder
{
    const char* name;
    void (*damage)(const fs::path& data);
    int stage; // 1 fails the first stage, 2 the graphics stage, 3 starts but has no first scene
    const char* console;
};

void Truncate(const fs::path& data)
{
    fs::resize_file(data / "globalgamemanagers", fs::file_size(data / "globalgamemanagers") / 3);
}

void Corrupt(const fs::path& data)
{
    std::fstream file(data / "globalgamemanagers", std::ios::binary | std::ios::in | std::ios::out);
    const std::string noise(64, '\xA5');
    for (std::streamoff at : {std::streamoff(0), std::streamoff(200), std::streamoff(900)})
    {
        file.seekp(at);
        file.write(noise.data(), static_cast<std::streamsize>(noise.size()));
    }
}

void RemovePreloadData(const fs::path& data)
{
    fs::remove(data / "globalgamemanagers.assets");
}

void RemoveFirstScene(const fs::path& data)
{
    fs::remove(data / "level0");
}

const DamagedFolder kDamagedFolders[] = {
    {"truncated", &Truncate, 1, "PlayerInitEngineNoGraphics settings: Failed to load PlayerSettings"},
    {"corrupted", &Corrupt, 1, "PlayerInitEngineNoGraphics settings: Failed to load PlayerSettings"},
    {"no PreloadData", &RemovePreloadData, 2,
     "PlayerInitEngineGraphics: PreloadData is missing. It should always be there.\n"},
    {"no level0", &RemoveFirstScene, 3, ""},
};

class PlayerStartupOnDamagedData : public testing::TestWithParam<DamagedFolder>
{
};

TEST_P(PlayerStartupOnDamagedData, GivesTheStagesTextAndFalseNeverACrash)
{
    const DamagedFolder damaged = GetParam();
    RunScenario([&] {
        Scenario s;
        PlayerFolder folder = PlayerFolder::CompleteCopy();
        damaged.damage(folder.Data());
        PlayerEarlyInitializeForTests();
        CaptureConsole();
        const bool first = PlayerInitEngineNoGraphics(folder.DataPath().c_str(), folder.root.c_str());
        SCENARIO_CHECK(s, first == (damaged.stage > 1));
        if (first)
        {
            SCENARIO_CHECK(s, StartEngineGraphicsDevice(kGfxCreateNoRealDevice));
            SCENARIO_CHECK(s, PlayerInitEngineGraphics() == (damaged.stage > 2));
        }
        if (damaged.stage > 2)
        {
            PlayerLoadFirstScene(false);
            SCENARIO_CHECK(s, CountGameObjectsNamed("Boot") == 0);
            RunPlayerLoopFrame(false);
            SCENARIO_CHECK(s, PlayerCleanup(true));
            FinishPlayerShutdown();
        }
        else
        {
            SCENARIO_CHECK(s, CapturedConsole().find(damaged.console) != std::string::npos);
            if (damaged.stage == 1)
                SCENARIO_CHECK(s, CapturedConsole().find(kCorruptedTail) != std::string::npos);
        }
        s.Finish();
    });
}

INSTANTIATE_TEST_SUITE_P(Folders, PlayerStartupOnDamagedData, testing::ValuesIn(kDamagedFolders),
                         [](const testing::TestParamInfo<DamagedFolder>& info) {
                             std::string name = info.param.name;
                             for (char& c : name)
                                 if (c == ' ')
                                     c = '_';
                             return name;
                         });
} // namespace
