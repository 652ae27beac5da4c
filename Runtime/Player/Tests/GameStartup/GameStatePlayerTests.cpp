// End to end in a headless player with the game's image, on the project's own data: the central
// state wakes once in the boot scene, a preference given on the command line ("-Key value", the
// argument domain of the preferences) reaches it, a behaviour of a fixture scene reads it through
// Instance, and the state and the persistent root outlive the next scene load while the fixture
// does not.
#include <string>

#include <gtest/gtest.h>

#include "Game/Records/AppBootstrap.h"
#include "Game/Records/PersistentRoot.h"
#include "Generated/GameNames.h"
#include "Kits/SystemShell/Foundation/ProcessInfo.h"
#include "Kits/SystemShell/Foundation/UserDefaults.h"
#include "Kits/SystemShell/Seam/Fakes/ShellFake.h"
#include "Runtime/Player/EngineStartup.h"
#include "Runtime/Player/NativeEntryPoints.h"
#include "Runtime/Player/PlayerStartup.h"
#include "Runtime/Player/Tests/Startup/StartupScenario.h"
#include "ScriptAPI/CodeBehaviour.h"
#include "ScriptAPI/GameObject.h"
#include "ScriptAPI/SceneManagement/SceneManager.h"
#include "scriptrt/Reflect.h"
#include "scriptrt/String.h"

namespace GameStateFixture
{
// The fixture's behaviour: when it starts, it keeps what AppBootstrap.Instance gives.
class StateReader : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(StateReader, QuellinEngine::CodeBehaviour);

public:
    scriptrt::Ref<Game::AppBootstrap> state;
    float speedFactor;
    bool started;

    void Start()
    {
        state = Game::AppBootstrap::get_Instance();
        speedFactor = state != nullptr ? state->speedFactor : -1.0f;
        started = true;
    }
};
} // namespace GameStateFixture

SCRIPT_REFLECT(GameStateFixture::StateReader, "GameStateFixture", SCRIPT_FIELD(state), SCRIPT_FIELD(speedFactor),
               SCRIPT_FIELD(started));

namespace
{
using scriptrt::Ref;

void RunFrames(int count)
{
    for (int frame = 0; frame < count; ++frame)
    {
        QuellinFeedInput();
        QuellinRunFrame();
    }
}

int32_t CountStates()
{
    auto all = QuellinEngine::Object::FindObjectsOfType<Game::AppBootstrap>();
    return all != nullptr ? int32_t(all->get_Length()) : 0;
}

TEST(GameStatePlayer, ACommandLineSpeedReachesTheStateThatAFixtureReadsAndTheStateOutlivesASceneLoad)
{
    RunScenario([] {
        Scenario s;
        PlayerFolder folder = PlayerFolder::Complete();
        ShellFakeRecorder().reset();
        ShellFakeRecorder().setAnswer("ShellNoGraphicsDeviceRequested", plat::Value::numberWithBool(true));
        // The speed as a property-list real: a bare "2" would be a text, which a float read ignores.
        static const std::string speedSwitch = [] {
            std::string text = "-"; // before the runtime starts: the key is plain ASCII
            for (char16_t c : Game::GameNames::State::PreferenceKeys::Speed)
                text += char(c);
            return text;
        }();
        static const char* const kArguments[] = {"quellin-player", speedSwitch.c_str(), "<real>2</real>"};
        plat::ProcessInfo::setArguments(3, kArguments);
        plat::UserDefaults::resetStandardUserDefaults();
        GetPlayerStartupOptions().classRegistrations = {};
        QuellinStartProcess(3, kArguments);
        CaptureConsole();
        QuellinLaunchEngine(folder.root.c_str());
        QuellinStartGraphics(false);
        QuellinStartFirstScene();
        QuellinApplyFocus(true);
        RunFrames(5);

        // The boot scene woke one central state (its list loaders asked for it).
        SCENARIO_CHECK(s, CountStates() == 1);
        Ref<Game::AppBootstrap> state = Game::AppBootstrap::get_Instance();
        SCENARIO_CHECK(s, state != nullptr && state->captainPool != nullptr);

        // The fixture: a behaviour that reads the state when it starts, and a persistent root.
        Ref<QuellinEngine::GameObject> fixture = QuellinEngine::GameObject::New("Fixture"_s);
        Ref<GameStateFixture::StateReader> reader = fixture->AddComponent<GameStateFixture::StateReader>();
        Ref<QuellinEngine::GameObject> rootHolder = QuellinEngine::GameObject::New("Root"_s);
        rootHolder->AddComponent<Game::PersistentRoot>();
        RunFrames(2);
        SCENARIO_CHECK(s, reader->started);
        SCENARIO_CHECK(s, reader->state == state);
        SCENARIO_CHECK(s, reader->speedFactor == 2.0f);
        if (state != nullptr)
        {
            SCENARIO_CHECK(s, state->layer2 == 16 && state->layer8 == 18 && state->roundLimit == 20);
            SCENARIO_CHECK(s, state->gameMode == 1 && state->difficulty == 1 && state->turnsByUnit);
            SCENARIO_CHECK(s, state->players != nullptr && state->players->get_Count() == 2);
            if (state->players != nullptr && state->players->get_Count() == 2)
            {
                Ref<Game::PlayerRecord> human = state->players->get_Item(0), computer = state->players->get_Item(1);
                SCENARIO_CHECK(s, human->faction == 1 && human->side == 0 && human->kind == 2 && human->money == 3000);
                SCENARIO_CHECK(s, computer->faction == 3 && computer->side == 1 && computer->kind == 1 &&
                                      computer->money == 1000);
            }
            SCENARIO_CHECK(s, state->matchInfo != nullptr && state->matchInfo->mode == 1);
            // A machine the device table does not know gets the higher quality level.
            SCENARIO_CHECK(s, state->qualityLevel == 3);
        }

        // The next scene load: the state (with its lists) and the root stay, the fixture goes.
        QuellinEngine::SceneManagement::SceneManager::LoadScene(0);
        RunFrames(5);
        SCENARIO_CHECK(s, fixture == nullptr);
        SCENARIO_CHECK(s, rootHolder != nullptr);
        SCENARIO_CHECK(s, CountStates() == 1);
        SCENARIO_CHECK(s, Game::AppBootstrap::get_Instance() == state);
        SCENARIO_CHECK(s, state != nullptr && state->speedFactor == 2.0f && state->captainPool != nullptr);

        const std::string& console = CapturedConsole();
        SCENARIO_CHECK(s, console.find("Exception") == std::string::npos);
        SCENARIO_CHECK(s, console.find("was clamped") == std::string::npos);
        QuellinShutdownEngine();
        s.Finish();
    });
}
} // namespace
