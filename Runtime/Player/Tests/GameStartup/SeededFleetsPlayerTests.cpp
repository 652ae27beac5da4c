// End to end in a headless player with the game's image, on the project's own data: a fixture
// behaviour seeds the generator in its first frame, has the ship factory build one random fleet per
// faction within 600 points and logs every ship through the game log. The logged lines must match
// the listing kept beside this test, so a change to any draw (types, names, weapons, captains) or
// to the tables shows up as a diff. After a deliberate change, regenerate the listing by running
// the test with QUELLIN_REGENERATE_FLEET_LISTING=1 in the environment
// (build/Runtime/Player/quellin_player_game_tests --gtest_filter='SeededFleetsPlayer.*') and
// review the diff before committing it.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Game/BattleUnits/GameLog.h"
#include "Game/BattleUnits/ShipFactory.h"
#include "Game/Records/PlayerRecord.h"
#include "Game/Records/ShipData.h"
#include "Kits/SystemShell/Seam/Fakes/ShellFake.h"
#include "Runtime/Player/EngineStartup.h"
#include "Runtime/Player/NativeEntryPoints.h"
#include "Runtime/Player/PlayerStartup.h"
#include "Runtime/Player/Tests/Startup/StartupScenario.h"
#include "ScriptAPI/CodeBehaviour.h"
#include "ScriptAPI/GameObject.h"
#include "ScriptAPI/Random.h"
#include "scriptrt/Box.h"
#include "scriptrt/Reflect.h"
#include "scriptrt/String.h"

namespace SeededFleetsFixture
{
using scriptrt::Ref;

// The fixture's behaviour: in its first frame it builds and logs the fleets, keeping for the test
// how many ships each faction got and what they cost.
class FleetLogger : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(FleetLogger, QuellinEngine::CodeBehaviour);

public:
    static constexpr int32_t kSeed = 7301;
    static constexpr int32_t kFirstFaction = 1;
    static constexpr int32_t kLastFaction = 4;
    static constexpr int32_t kFleetPoints = 600;
    static constexpr int32_t kCaptainBudget = 200;

    Ref<scriptrt::Array<int32_t>> shipCounts;
    Ref<scriptrt::Array<int32_t>> pointsSpent;
    int32_t startedInFrame; // the update count when Start ran: 0 is the fixture's first frame
    int32_t updates;

    void Start()
    {
        startedInFrame = updates;
        shipCounts = scriptrt::Array<int32_t>::New(kLastFaction + 1);
        pointsSpent = scriptrt::Array<int32_t>::New(kLastFaction + 1);
        Ref<Game::ShipFactory> factory = Game::ShipFactory::get_Instance();
        if (factory == nullptr)
            return;
        factory->usedNames->Clear();
        QuellinEngine::Random::set_seed(kSeed);
        for (int32_t faction = kFirstFaction; faction <= kLastFaction; ++faction)
        {
            Ref<Game::PlayerRecord> player = Game::PlayerRecord::New();
            player->faction = faction;
            player->money = kFleetPoints;
            auto fleet = factory->CreateFleet(player, factory->offeredTypes, kCaptainBudget, kFleetPoints);
            int32_t spent = 0;
            for (int32_t i = 0; i < fleet->get_Count(); ++i)
            {
                Ref<Game::ShipData> ship = fleet->get_Item(i);
                spent += ship->scoreValue;
                Game::GameLog::LogUnit("fleet {0} ship {1}: type {2}, name {3}, captain {4}, weapons {5}, score {6}"_s,
                                       Args({scriptrt::Box(faction), scriptrt::Box(i + 1), scriptrt::Box(ship->typeId),
                                             ship->name, ship->extra != nullptr ? ship->extra->name : "-"_s,
                                             Weapons(ship), scriptrt::Box(ship->scoreValue)}));
            }
            Game::GameLog::LogUnit("fleet {0}: {1} ships, {2} points, {3} left"_s,
                                   Args({scriptrt::Box(faction), scriptrt::Box(fleet->get_Count()),
                                         scriptrt::Box(spent), scriptrt::Box(player->money)}));
            (*shipCounts)[faction] = fleet->get_Count();
            (*pointsSpent)[faction] = spent;
        }
    }

    void Update() { ++updates; }

private:
    static Game::GameLog::Args Args(std::initializer_list<Ref<System::Object>> values)
    {
        auto args = scriptrt::Array<Ref<System::Object>>::New(int64_t(values.size()));
        int32_t i = 0;
        for (const Ref<System::Object>& v : values)
            (*args)[i++] = v;
        return args;
    }

    // The weapon types of the mounts in order, 0 for an empty mount: "3 3 0 7".
    static Ref<System::String> Weapons(Ref<Game::ShipData> ship)
    {
        std::string text;
        if (ship->weaponTypes != nullptr)
            for (int32_t w : *ship->weaponTypes)
                text += (text.empty() ? "" : " ") + std::to_string(w);
        return System::String::FromUTF8(text.empty() ? "none" : text.c_str());
    }
};
} // namespace SeededFleetsFixture

SCRIPT_REFLECT(SeededFleetsFixture::FleetLogger, "SeededFleetsFixture", SCRIPT_FIELD(shipCounts),
               SCRIPT_FIELD(pointsSpent), SCRIPT_FIELD(startedInFrame), SCRIPT_FIELD(updates));

namespace
{
namespace fs = std::filesystem;
using scriptrt::Ref;
using SeededFleetsFixture::FleetLogger;

const fs::path kListing = fs::path(QUELLIN_GAME_STARTUP_TESTS) / "SeededFleets.txt";
constexpr const char* kRegenerate = "QUELLIN_REGENERATE_FLEET_LISTING";
constexpr const char* kLinePrefix = "[units] fleet ";

void RunFrames(int count)
{
    for (int frame = 0; frame < count; ++frame)
    {
        QuellinFeedInput();
        QuellinRunFrame();
    }
}

// The fleet lines of the console, in order, each without its line end.
std::string FleetLines(const std::string& console)
{
    std::istringstream in(console);
    std::string lines;
    for (std::string line; std::getline(in, line);)
    {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.rfind(kLinePrefix, 0) == 0)
            lines += line + "\n";
    }
    return lines;
}

std::string ReadListing()
{
    std::ifstream in(kListing, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(SeededFleetsPlayer, AFixtureBuildsOneSeededFleetPerFactionInItsFirstFrameAndTheLogMatchesTheListing)
{
    RunScenario([] {
        Scenario s;
        PlayerFolder folder = PlayerFolder::Complete();
        LaunchThroughTheShell(folder, true);
        // The boot scene's loaders fill the captains and ship names in their first frames.
        RunFrames(3);

        CaptureConsole();
        Ref<QuellinEngine::GameObject> holder = QuellinEngine::GameObject::New("Fleets"_s);
        Ref<FleetLogger> fixture = holder->AddComponent<FleetLogger>();
        RunFrames(1);
        SCENARIO_CHECK(s, fixture->shipCounts != nullptr);
        SCENARIO_CHECK(s, fixture->startedInFrame == 0 && fixture->updates == 1);
        if (fixture->shipCounts != nullptr)
            for (int32_t faction = FleetLogger::kFirstFaction; faction <= FleetLogger::kLastFaction; ++faction)
            {
                SCENARIO_CHECK(s, (*fixture->shipCounts)[faction] > 0);
                SCENARIO_CHECK(s, (*fixture->pointsSpent)[faction] <= FleetLogger::kFleetPoints);
            }

        const std::string console = CapturedConsole();
        SCENARIO_CHECK(s, console.find("Exception") == std::string::npos);
        SCENARIO_CHECK(s, console.find("missing") == std::string::npos);
        const std::string lines = FleetLines(console);
        // No address or time can reach a line: only the draws, the tables and the lists do.
        SCENARIO_CHECK(s, lines.find("0x") == std::string::npos);
        if (std::getenv(kRegenerate) != nullptr)
        {
            std::ofstream out(kListing, std::ios::binary | std::ios::trunc);
            out << lines;
            SCENARIO_CHECK(s, bool(out));
        }
        else
        {
            SCENARIO_CHECK_TEXT(s, lines, ReadListing());
        }
        QuellinShutdownEngine();
        s.Finish();
    });
}
} // namespace
