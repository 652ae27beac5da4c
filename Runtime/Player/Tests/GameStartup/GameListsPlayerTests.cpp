// End to end in a headless player with the game's image, on the project's own data written by the
// content builder: the boot scene's list loaders read the captain and ship-name lists from the
// resources in their first frames and hand them to the central state, and the random pick then
// draws a captain of one faction.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Game/Foundation/GenericHelpers.h"
#include "Game/Records/AppBootstrap.h"
#include "Kits/SystemShell/Seam/Fakes/ShellFake.h"
#include "Runtime/Player/EngineStartup.h"
#include "Runtime/Player/NativeEntryPoints.h"
#include "Runtime/Player/PlayerStartup.h"
#include "Runtime/Player/Tests/Startup/StartupScenario.h"
#include "ScriptAPI/Random.h"
#include "scriptrt/Collections.h"

namespace
{
namespace fs = std::filesystem;
using scriptrt::Ref;

// The data rows of a list (every non-empty line after the header): the lists quote no line feeds.
int32_t DataRows(const char* file)
{
    std::ifstream in(fs::path(QUELLIN_CONTENT_SOURCES) / "lists" / file);
    int32_t rows = -1;
    for (std::string line; std::getline(in, line);)
        rows += !line.empty() && line != "\r";
    return rows;
}

TEST(GameListsPlayer, TheBootScenesLoadersFillTheCentralStateAndACaptainOfAFactionIsDrawn)
{
    RunScenario([] {
        Scenario s;
        PlayerFolder folder = PlayerFolder::Complete();
        ShellFakeRecorder().reset();
        ShellFakeRecorder().setAnswer("ShellNoGraphicsDeviceRequested", plat::Value::numberWithBool(true));
        static const char* const kArguments[] = {"quellin-player"};
        GetPlayerStartupOptions().classRegistrations = {};
        QuellinStartProcess(1, kArguments);
        CaptureConsole();
        QuellinLaunchEngine(folder.root.c_str());
        QuellinStartGraphics(false);
        QuellinStartFirstScene();
        QuellinApplyFocus(true);
        // Start runs before the first frame's behaviour update: a few frames are plenty.
        for (int frame = 0; frame < 5; ++frame)
        {
            QuellinFeedInput();
            QuellinRunFrame();
        }

        Ref<Game::AppBootstrap> state = Game::AppBootstrap::get_Instance();
        SCENARIO_CHECK(s, state != nullptr);
        const int32_t captains = DataRows("captains.csv");
        const int32_t names = DataRows("shipnames.csv");
        SCENARIO_CHECK(s, captains > 1 && names > 1);
        SCENARIO_CHECK(s, state->captainPool != nullptr && state->captainPool->get_Length() == captains);
        SCENARIO_CHECK(s, state->shipNames != nullptr && state->shipNames->get_Length() == names);
        // Nothing of the lists went wrong, and nothing else either.
        const std::string& console = CapturedConsole();
        SCENARIO_CHECK(s, console.find("list is missing") == std::string::npos);
        SCENARIO_CHECK(s, console.find("Exception") == std::string::npos);
        SCENARIO_CHECK(s, console.find("missing!") == std::string::npos);

        if (state->captainPool != nullptr && captains > 1)
        {
            // The captains of the first captain's faction, drawn from many times: always one of them.
            const Game::Faction faction = (*state->captainPool)[0]->nation;
            auto ofFaction = System::Collections::Generic::List<Ref<Game::ShipExtraData>>::New();
            for (int32_t i = 0; i < state->captainPool->get_Length(); ++i)
                if ((*state->captainPool)[i]->nation == faction)
                    ofFaction->Add((*state->captainPool)[i]);
            SCENARIO_CHECK(s, ofFaction->get_Count() >= 2);
            QuellinEngine::Random::set_seed(7);
            for (int draw = 0; draw < 50; ++draw)
            {
                Ref<Game::ShipExtraData> captain = Game::ListUtility::RandomElement(ofFaction->ToArray());
                SCENARIO_CHECK(s, captain != nullptr && captain->nation == faction);
                if (captain == nullptr)
                    break;
            }
        }
        QuellinShutdownEngine();
        s.Finish();
    });
}
} // namespace
