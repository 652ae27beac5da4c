// The script log in a headless player run on the project's data: a console behaviour hears every
// message on the threaded event, a behaviour's exception reaches the console with its innermost
// message and script frames, the logger's filter silences plain logs, and Application.Quit in
// frame 10 ends the player after that frame.
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Kits/SystemShell/Seam/Fakes/ShellFake.h"
#include "Runtime/BaseClasses/ComponentRules.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Player/EngineStartup.h"
#include "Runtime/Player/NativeEntryPoints.h"
#include "Runtime/Player/PlayerStartup.h"
#include "Runtime/Player/Tests/Startup/StartupScenario.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/CodeManager.h"
#include "ScriptAPI/Application.h"
#include "ScriptAPI/CodeBehaviour.h"
#include "ScriptAPI/Debug.h"
#include "scriptrt/Reflect.h"
#include "scriptrt/String.h"

namespace Game
{
using QuellinEngine::LogType;
using scriptrt::Ref;

struct HeardMessage
{
    std::string condition;
    std::string stackTrace;
    LogType type;
};
std::mutex s_HeardLock;
std::vector<HeardMessage> s_Heard;
int s_ConsoleFrames = 0;

// Subscribes to the threaded log event, logs every frame, logs once from a worker thread, turns
// plain logs off in frame 6 and quits in frame 10.
class Console : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(Console, QuellinEngine::CodeBehaviour);

public:
    void Awake()
    {
        QuellinEngine::Application::add_logMessageReceivedThreaded(
            scriptrt::Lambda([](Ref<System::String> condition, Ref<System::String> stackTrace, LogType type) {
                std::lock_guard<std::mutex> guard(s_HeardLock);
                s_Heard.push_back({condition->ToUTF8(), stackTrace->ToUTF8(), type});
            }));
    }
    void Update()
    {
        const int frame = ++s_ConsoleFrames;
        QuellinEngine::Debug::Log(System::String::FromUTF8("console frame " + std::to_string(frame)));
        if (frame == 2)
        {
            std::thread worker([] {
                ScriptingThreadAttachScope attach;
                QuellinEngine::Debug::LogWarning(System::String::FromUTF8("from the worker"));
            });
            worker.join();
        }
        if (frame == 6)
            QuellinEngine::Debug::get_logger()->set_filterLogType(LogType::Warning);
        if (frame == 10)
            QuellinEngine::Application::Quit();
    }
};

// Throws, in its third frame, an exception that wraps the one it caught.
class Thrower : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(Thrower, QuellinEngine::CodeBehaviour);

public:
    void Update()
    {
        if (++m_Frames != 3)
            return;
        try
        {
            scriptrt::Throw(System::ArgumentException::New(System::String::FromUTF8("the innermost cause")));
        }
        catch (scriptrt::Catch<System::ArgumentException> e)
        {
            scriptrt::Throw(System::InvalidOperationException::New(System::String::FromUTF8("wrapped"), e.get()));
        }
    }

private:
    int32_t m_Frames;
};
} // namespace Game

SCRIPT_REFLECT(Game::Console, "Game", SCRIPT_PRIVATE_METHOD(Awake), SCRIPT_PRIVATE_METHOD(Update));
SCRIPT_REFLECT(Game::Thrower, "Game", SCRIPT_PRIVATE_FIELD(m_Frames), SCRIPT_PRIVATE_METHOD(Update));

namespace
{
void AddBehaviour(const char* name, const scriptrt::ClassInfo* klass)
{
    GameObject* gameObject = CreateGameObjectWithComponentList(name, true, 0, "Transform", nullptr);
    AddComponentFromScript(*gameObject, ScriptingClassGetTypeObject(klass));
}

TEST(ScriptLogPlayer, ConsoleHearsEveryMessageAndQuitInFrameTenEndsThePlayer)
{
    RunScenario([] {
        Scenario s;
        PlayerFolder folder = PlayerFolder::Complete();
        LaunchThroughTheShell(folder, true);
        // The project's data lists no script assemblies yet: the player's code manager is given the
        // engine's and the game's, as a build with scripts would list them.
        CodeManager* code = static_cast<CodeManager*>(GetScriptingManager());
        SCENARIO_CHECK(s, code != nullptr);
        code->SetAssemblyNames({EngineString("QuellinEngine.dll"), EngineString("Assembly-CSharp.dll")});
        code->AwakeAfterLoad(kAwakeFromLoadDefault);
        SCENARIO_CHECK(s, GetCommonScriptingClasses().codeBehaviour != nullptr);
        AddBehaviour("Console", Game::Console::Class());
        AddBehaviour("Thrower", Game::Thrower::Class());
        CaptureConsole();

        int frames = 0;
        while (!IsEngineShutDown() && frames < 30)
        {
            QuellinFeedInput();
            QuellinRunFrame();
            ++frames;
        }
        SCENARIO_CHECK(s, IsEngineShutDown());
        SCENARIO_CHECK(s, frames == 10);
        SCENARIO_CHECK(s, Game::s_ConsoleFrames == 10);

        const std::string& console = CapturedConsole();
        SCENARIO_CHECK(s, console.find("ArgumentException: the innermost cause") != std::string::npos);
        SCENARIO_CHECK(s, console.find("Game.Thrower:Update()") != std::string::npos);

        std::vector<std::string> plain;
        bool workerHeard = false;
        bool exceptionHeard = false;
        for (const Game::HeardMessage& m : Game::s_Heard)
        {
            if (m.type == QuellinEngine::LogType::Log && m.condition.rfind("console frame ", 0) == 0)
                plain.push_back(m.condition);
            workerHeard =
                workerHeard || (m.condition == "from the worker" && m.type == QuellinEngine::LogType::Warning);
            if (m.type == QuellinEngine::LogType::Exception)
                exceptionHeard =
                    m.condition.find("ArgumentException: the innermost cause") != std::string::npos &&
                    m.stackTrace.find("Rethrow as InvalidOperationException: wrapped") != std::string::npos;
        }
        SCENARIO_CHECK(s, workerHeard);
        SCENARIO_CHECK(s, exceptionHeard);
        // Frames 1 to 5 logged; from frame 6 on the filter drops plain logs (frame 6's own log came
        // before the change).
        SCENARIO_CHECK(s, plain.size() == 6);
        SCENARIO_CHECK(s, !plain.empty() && plain.back() == "console frame 6");
        QuellinShutdownEngine();
        s.Finish();
    });
}
} // namespace
