// End to end in a headless player on the project's data, on a virtual clock: a test script gives
// two players random fleets in the central state and loads the OpenSea battle scene. Its first
// frame sets the battle up (logged), a second later the first turn's banner reaches a recording
// view and the unit with the highest initiative holds the turn. With the same seed the same ships
// stand on the same spots and the same pickups float at the same places, whether the scene is
// loaded twice in one process or once in each of two processes.
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <functional>

#include <gtest/gtest.h>

#include "Game/BattleFlow/BattleManager.h"
#include "Game/BattleUnits/ShipFactory.h"
#include "Game/Records/AppBootstrap.h"
#include "Kits/SystemShell/Foundation/Clock.h"
#include "Kits/SystemShell/Foundation/ProcessInfo.h"
#include "Kits/SystemShell/Seam/Fakes/ShellFake.h"
#include "Runtime/Player/EngineStartup.h"
#include "Runtime/Player/MonotonicSeconds.h"
#include "Runtime/Player/NativeEntryPoints.h"
#include "Runtime/Player/PlayerStartup.h"
#include "Runtime/Player/Tests/Startup/StartupScenario.h"
#include "ScriptAPI/GameObject.h"
#include "ScriptAPI/Random.h"
#include "ScriptAPI/SceneManagement/SceneManager.h"
#include "scriptrt/Reflect.h"
#include "scriptrt/String.h"

namespace BattleSetupPlayerFixture
{
using scriptrt::Ref;

// Records the turn banners the battle manager shows.
class BannerView : public System::Object, public Game::IBattleView
{
    SCRIPT_CLASS(BannerView, System::Object);

public:
    int32_t banners;
    Ref<System::String> unitName;

    void ShowTurnBanner(int32_t playerNumber, Ref<System::String> name, int32_t round, int32_t roundLimit,
                        int32_t faction) override
    {
        ++banners;
        unitName = name;
    }
};
} // namespace BattleSetupPlayerFixture

SCRIPT_REFLECT(BattleSetupPlayerFixture::BannerView, "BattleSetupPlayerFixture", SCRIPT_FIELD(banners),
               SCRIPT_FIELD(unitName), SCRIPT_IMPLEMENTS(Game::IBattleView));

namespace
{
namespace fs = std::filesystem;
using BattleSetupPlayerFixture::BannerView;
using QuellinEngine::GameObject;
using QuellinEngine::Vector3;
using scriptrt::Ref;

constexpr double kFrameSeconds = 0.02;
constexpr int32_t kSeed = 4127;

void StartPlayer(const PlayerFolder& folder)
{
    LaunchOnVirtualClock(folder);
}

void RunFrames(int count)
{
    RunVirtualFrames(count, kFrameSeconds);
}

std::string Round(Vector3 v)
{
    std::ostringstream out;
    out << std::lround(v.x) << "," << std::lround(v.y) << "," << std::lround(v.z);
    return out.str();
}

// The central state of a battle against the computer: two players with random fleets, drawn once
// per process (the factory remembers the names and captains it handed out).
void PrepareBattle()
{
    static bool drawn = false;
    QuellinEngine::Random::set_seed(kSeed);
    Ref<Game::AppBootstrap> state = Game::AppBootstrap::get_Instance();
    Ref<Game::ShipFactory> factory = Game::ShipFactory::get_Instance();
    state->gameMode = 1;
    state->turnsByUnit = true;
    state->matchInfo->flagA = true;
    state->matchInfo->sidesEnabled = scriptrt::Array<bool>::New(2);
    state->matchInfo->sideTexts = scriptrt::Array<Ref<System::String>>::New(2);
    for (int32_t p = 0; p < state->players->get_Count(); ++p)
    {
        Ref<Game::PlayerRecord> player = state->players->get_Item(p);
        player->inBattle = true;
        if (drawn)
            continue;
        player->money = 600;
        player->battleShips = factory->CreateFleet(player, factory->offeredTypes, 200, 600);
    }
    drawn = true;
    // The placement draws start from the same seed every time.
    QuellinEngine::Random::set_seed(kSeed + 1);
}

// Loads OpenSea, checks the first frame and the first turn, and lists where everything stands.
std::string PlayBattle(Scenario& s)
{
    PrepareBattle();
    CaptureConsole();
    QuellinEngine::SceneManagement::SceneManager::LoadScene("OpenSea"_s);
    RunFrames(1);
    RunFrames(1);
    const std::string console = CapturedConsole();
    SCENARIO_CHECK(s, console.find("Battle set-up: ") != std::string::npos);
    SCENARIO_CHECK(s, console.find("Exception") == std::string::npos);
    SCENARIO_CHECK(s, console.find("the battle does not start") == std::string::npos);
    Ref<Game::BattleManager> manager = Game::BattleManager::Existing();
    SCENARIO_CHECK(s, manager != nullptr);
    if (manager == nullptr)
        return "";
    Ref<BannerView> view = BannerView::New();
    manager->AddView(Ref<Game::IBattleView>(view));
    RunFrames(40); // 0.84 s after the set-up: no banner yet
    SCENARIO_CHECK(s, view->banners == 0);
    RunFrames(15);
    SCENARIO_CHECK(s, view->banners == 1);

    std::ostringstream listing;
    int32_t highest = -1;
    Ref<GameObject> first;
    const int32_t units = manager->units->get_Count();
    SCENARIO_CHECK(s, units >= 4);
    for (int32_t i = 0; i < units; ++i)
    {
        Ref<Game::BattleUnit> unit = manager->unitComponents->get_Item(i);
        const int32_t initiative = unit->Initiative();
        if (initiative > highest)
        {
            highest = initiative;
            first = manager->units->get_Item(i);
        }
        listing << "unit " << i << " " << unit->data->name->ToUTF8() << " of " << unit->data->owner << " type "
                << unit->data->typeId << " at " << Round(unit->get_transform()->get_position()) << " initiative "
                << initiative << "\n";
    }
    SCENARIO_CHECK(s, manager->activeUnit == first);
    if (first != nullptr && view->unitName != nullptr)
        SCENARIO_CHECK(s, view->unitName->ToUTF8() == first->GetComponent<Game::BattleUnit>()->data->name->ToUTF8());
    const int32_t pickups = manager->crates->get_Count();
    SCENARIO_CHECK(s, pickups >= 4 && pickups <= 7);
    for (int32_t i = 0; i < pickups; ++i)
    {
        const Vector3 at = manager->crates->get_Item(i)->get_transform()->get_position();
        SCENARIO_CHECK(s, std::fabs(at.x) <= 4000 && std::fabs(at.z) <= 4000 && at.y == 0);
        listing << "pickup " << Round(at) << "\n";
    }
    return listing.str();
}

// Player 1's fleet on the fleet-group prefab "fleets/lineahead" from the resources: a line
// astern along z from the origin, whatever scene group the draw gave the row.
void CheckPrefabGroup(Scenario& s)
{
    PrepareBattle();
    Ref<Game::AppBootstrap> state = Game::AppBootstrap::get_Instance();
    (*state->matchInfo->sideTexts)[1] = "lineahead"_s;
    QuellinEngine::SceneManagement::SceneManager::LoadScene("OpenSea"_s);
    RunFrames(2);
    Ref<Game::BattleManager> manager = Game::BattleManager::Existing();
    SCENARIO_CHECK(s, manager != nullptr);
    if (manager == nullptr)
        return;
    int32_t inLine = 0;
    for (int32_t i = 0; i < manager->units->get_Count(); ++i)
    {
        Ref<Game::BattleUnit> unit = manager->unitComponents->get_Item(i);
        if (unit->data->owner != 1 || unit->data->kind != Game::ShipData::kShip)
            continue;
        const Vector3 at = unit->get_transform()->get_position();
        SCENARIO_CHECK(s, std::fabs(at.x) < 0.01f && at.z <= 0.01f && at.z >= -2750.01f);
        ++inLine;
    }
    SCENARIO_CHECK(s, inLine == state->players->get_Item(1)->battleShips->get_Count() || inLine == 12);
    SCENARIO_CHECK(s, inLine > 0);
    (*state->matchInfo->sideTexts)[1] = nullptr;
}

void RunAndWrite(const fs::path& out)
{
    RunScenario([out] {
        Scenario s;
        PlayerFolder folder = PlayerFolder::Complete();
        StartPlayer(folder);
        RunFrames(3); // the boot scene's loaders
        const std::string first = PlayBattle(s);
        const std::string again = PlayBattle(s);
        SCENARIO_CHECK(s, !first.empty());
        SCENARIO_CHECK_TEXT(s, again, first);
        CheckPrefabGroup(s);
        {
            // Finish ends the child at once: the file is closed before.
            std::ofstream file(out, std::ios::binary | std::ios::trunc);
            file << first;
        }
        QuellinShutdownEngine();
        SetMonotonicClock(nullptr);
        s.Finish();
    });
}

std::string ReadAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(BattleSetupPlayer, OpenSeaSetsUpTwoRandomFleetsAndStartsTheFirstTurnTheSameWayEveryTime)
{
    // The scenarios run in child processes that start this test again: a name they all compute.
    const fs::path folder =
        fs::temp_directory_path() /
        ("quellin-battle-setup-" + std::to_string(std::hash<std::string>{}(QUELLIN_CONTENT_SOURCES)));
    fs::create_directories(folder);
    RunAndWrite(folder / "first.txt");
    RunAndWrite(folder / "second.txt");
    const std::string first = ReadAll(folder / "first.txt");
    EXPECT_NE(first.find("unit 0 "), std::string::npos);
    EXPECT_NE(first.find("pickup "), std::string::npos);
    EXPECT_EQ(ReadAll(folder / "second.txt"), first);
    fs::remove_all(folder);
}
} // namespace
