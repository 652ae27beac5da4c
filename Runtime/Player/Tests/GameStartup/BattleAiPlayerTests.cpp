// End to end in a headless player on the project's data, on a virtual clock: both players of a
// battle are the computer. The OpenSea scene's opponent plays every unit's turn through the battle
// manager (moves, shots, power-ups, the end of each turn), and a recording view sees the turn
// banners, the orders and the damage until the game is over (bounded in frames).
#include <cstdio>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "Game/BattleFlow/BattleManager.h"
#include "Game/BattleUnits/ShipFactory.h"
#include "Game/BattleUnits/ShipHull.h"
#include "Game/ComputerOpponent/BattleAiController.h"
#include "Game/Records/AppBootstrap.h"
#include "Kits/SystemShell/Foundation/Clock.h"
#include "Kits/SystemShell/Foundation/ProcessInfo.h"
#include "Kits/SystemShell/Seam/Fakes/ShellFake.h"
#include "Runtime/Player/EngineStartup.h"
#include "Runtime/Player/MonotonicSeconds.h"
#include "Runtime/Player/NativeEntryPoints.h"
#include "Runtime/Player/PlayerStartup.h"
#include "Runtime/Player/Tests/Startup/StartupScenario.h"
#include "ScriptAPI/Random.h"
#include "ScriptAPI/SceneManagement/SceneManager.h"
#include "scriptrt/Reflect.h"
#include "scriptrt/String.h"

namespace BattleAiPlayerFixture
{
using scriptrt::Ref;

// Counts what a spectator of the battle sees.
class SpectatorView : public System::Object, public Game::IBattleView
{
    SCRIPT_CLASS(SpectatorView, System::Object);

public:
    int32_t banners;
    int32_t moves;
    int32_t shots;
    int32_t powerUps;
    int32_t damage;
    int32_t gameOvers;

    void ShowTurnBanner(int32_t playerNumber, Ref<System::String> name, int32_t round, int32_t roundLimit,
                        int32_t faction) override
    {
        ++banners;
    }
    void OrderIssued(Game::OrderPackage order) override
    {
        if (order.kind == Game::OrderPackage::kShipMove)
            ++moves;
        else if (order.kind == Game::OrderPackage::kTurretAim)
            ++shots;
        else if (order.kind == Game::OrderPackage::kPowerUp)
            ++powerUps;
    }
    void DamageRelayed(Game::DamagePackage package) override { ++damage; }
    void ShowGameOver(int32_t winnerSide, Ref<scriptrt::Array<int32_t>> scoresAtEnd) override { ++gameOvers; }
};
} // namespace BattleAiPlayerFixture

SCRIPT_REFLECT(BattleAiPlayerFixture::SpectatorView, "BattleAiPlayerFixture", SCRIPT_FIELD(banners),
               SCRIPT_FIELD(moves), SCRIPT_FIELD(shots), SCRIPT_FIELD(powerUps), SCRIPT_FIELD(damage),
               SCRIPT_FIELD(gameOvers), SCRIPT_IMPLEMENTS(Game::IBattleView));

namespace
{
using BattleAiPlayerFixture::SpectatorView;
using scriptrt::Ref;

constexpr double kFrameSeconds = 0.02;
constexpr int32_t kSeed = 9311;
// Twenty virtual minutes at most.
constexpr int32_t kMaxFrames = 60000;

void StartPlayer(const PlayerFolder& folder)
{
    LaunchOnVirtualClock(folder);
}

void RunFrame()
{
    RunVirtualFrames(1, kFrameSeconds);
}

TEST(BattleAiPlayer, TwoComputerPlayersPlayTheirTurnsOnOpenSea)
{
    RunScenario([] {
        Scenario s;
        PlayerFolder folder = PlayerFolder::Complete();
        StartPlayer(folder);
        for (int i = 0; i < 3; ++i)
            RunFrame(); // the boot scene's loaders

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
            player->kind = Game::PlayerRecord::kComputer;
            player->money = 300;
            player->battleShips = factory->CreateFleet(player, factory->offeredTypes, 150, 300);
            // A submarine's torpedo runs at 60 units a second: a long shot takes longer than the
            // opponent's 16-second watchdog gives a turn. Gun ships only here.
            for (int32_t i = player->battleShips->get_Count() - 1; i >= 0; --i)
                if (player->battleShips->get_Item(i)->typeId == Game::ShipHull::kSubmarineType)
                    player->battleShips->RemoveAt(i);
        }
        // Moves last at least 50 s at a factor of 1, longer than the opponent's 16-second watchdog
        // allows a turn: the units' quick setting (their default) keeps every move within it.
        Game::ShipHull::T().moveDurationFactor = 0.05f;
        QuellinEngine::SceneManagement::SceneManager::LoadScene("OpenSea"_s);
        RunFrame();
        RunFrame();
        Ref<Game::BattleManager> manager = Game::BattleManager::Existing();
        SCENARIO_CHECK(s, manager != nullptr);
        SCENARIO_CHECK(s, Game::BattleAiController::S().Instance != nullptr);
        if (manager == nullptr)
        {
            s.Finish();
            return;
        }
        SCENARIO_CHECK(s, manager->waypoints->get_Count() == 5);
        // The set-up places the fleets at opposite ends of the sea, further apart than a whole
        // battle of moves closes: the second fleet is brought within gun range of the first.
        for (int32_t i = 0; i < manager->units->get_Count(); ++i)
        {
            Ref<Game::BattleUnit> unit = manager->unitComponents->get_Item(i);
            if (unit->data->owner != 1)
                continue;
            QuellinEngine::Vector3 at = unit->get_transform()->get_position();
            at.z += 3600;
            unit->get_transform()->set_position(at);
        }
        Ref<SpectatorView> view = SpectatorView::New();
        manager->AddView(Ref<Game::IBattleView>(view));
        int32_t frames = 0;
        for (; frames < kMaxFrames && !manager->gameOver; ++frames)
            RunFrame();
        const std::string console = CapturedConsole();
        std::printf("computer battle: %d frames, %d banners, %d moves, %d shots, %d power-ups, %d hits, over %d\n",
                    frames, view->banners, view->moves, view->shots, view->powerUps, view->damage, view->gameOvers);
        if (const char* dump = std::getenv("QUELLIN_BATTLE_AI_CONSOLE"))
            if (FILE* f = std::fopen(dump, "wb"))
            {
                std::fwrite(console.data(), 1, console.size(), f);
                std::fclose(f);
            }
        SCENARIO_CHECK(s, console.find("Exception") == std::string::npos);
        SCENARIO_CHECK(s, console.find("made no progress") == std::string::npos);
        SCENARIO_CHECK(s, view->banners >= 6);
        SCENARIO_CHECK(s, view->moves >= 2);
        SCENARIO_CHECK(s, view->shots >= 2);
        SCENARIO_CHECK(s, view->damage >= 1);
        SCENARIO_CHECK(s, manager->gameOver && view->gameOvers == 1);
        QuellinShutdownEngine();
        SetMonotonicClock(nullptr);
        s.Finish();
    });
}
} // namespace
