// End to end in a headless player on the project's data, on a virtual clock: a seeded battle of two
// computer players on OpenSea runs to the end of its tenth turn and is captured through the JSON
// utility. The scene is then loaded again with the same fleets (copies of them as they were before
// the battle), both restore stages are given the stored text, and the battle is captured again:
// every one of the nine parts reads the same as before. The resumed battle then plays on.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Game/BattleFlow/BattleManager.h"
#include "Game/BattleFlow/BattleSnapshot.h"
#include "Game/BattleUnits/ShipFactory.h"
#include "Game/BattleUnits/ShipHull.h"
#include "Game/Records/AppBootstrap.h"
#include "Kits/SystemShell/Foundation/Clock.h"
#include "Kits/SystemShell/Foundation/ProcessInfo.h"
#include "Kits/SystemShell/Seam/Fakes/ShellFake.h"
#include "Runtime/Player/EngineStartup.h"
#include "Runtime/Player/MonotonicSeconds.h"
#include "Runtime/Player/NativeEntryPoints.h"
#include "Runtime/Player/PlayerStartup.h"
#include "Runtime/Player/Tests/Startup/StartupScenario.h"
#include "ScriptAPI/JsonUtility.h"
#include "ScriptAPI/Random.h"
#include "ScriptAPI/SceneManagement/SceneManager.h"
#include "scriptrt/Reflect.h"
#include "scriptrt/String.h"

namespace BattleSnapshotPlayerFixture
{
using scriptrt::Ref;

// Counts the turn banners.
class TurnCounter : public System::Object, public Game::IBattleView
{
    SCRIPT_CLASS(TurnCounter, System::Object);

public:
    int32_t banners;

    void ShowTurnBanner(int32_t playerNumber, Ref<System::String> name, int32_t round, int32_t roundLimit,
                        int32_t faction) override
    {
        ++banners;
    }
};
} // namespace BattleSnapshotPlayerFixture

SCRIPT_REFLECT(BattleSnapshotPlayerFixture::TurnCounter, "BattleSnapshotPlayerFixture", SCRIPT_FIELD(banners),
               SCRIPT_IMPLEMENTS(Game::IBattleView));

namespace
{
using BattleSnapshotPlayerFixture::TurnCounter;
using Game::BattleSnapshot;
using Game::BattleSnapshotParts;
using QuellinEngine::JsonUtility;
using scriptrt::Ref;
template<class T>
using List = System::Collections::Generic::List<T>;

constexpr double kFrameSeconds = 0.02;
constexpr int32_t kSeed = 9311;
constexpr int32_t kTurns = 10;
// Ten virtual minutes at most for the ten turns.
constexpr int32_t kMaxFrames = 30000;

void RunFrame()
{
    RunVirtualFrames(1, kFrameSeconds);
}

// The nine parts one by one, as JSON: a holder with only that part set.
std::vector<std::string> PartTexts(const Ref<BattleSnapshotParts>& all)
{
    std::vector<std::string> texts;
    for (int part = 1; part <= 9; ++part)
    {
        Ref<BattleSnapshotParts> one = BattleSnapshotParts::New();
        switch (part)
        {
            case 1: one->managerState = all->managerState; break;
            case 2: one->units = all->units; break;
            case 3: one->battleObjects = all->battleObjects; break;
            case 4: one->crateStates = all->crateStates; break;
            case 5: one->crateOwners = all->crateOwners; break;
            case 6: one->heldPowerUps = all->heldPowerUps; break;
            case 7: one->scores = all->scores; break;
            case 8: one->airUnits = all->airUnits; break;
            default: one->dropPositions = all->dropPositions; break;
        }
        texts.push_back(JsonUtility::ToJson(one)->ToUTF8());
    }
    return texts;
}

// Loads OpenSea with the central state's fleets, seeded as the first time, and runs the set-up.
Ref<Game::BattleManager> LoadBattle(Scenario& s)
{
    QuellinEngine::Random::set_seed(kSeed + 1);
    QuellinEngine::SceneManagement::SceneManager::LoadScene("OpenSea"_s);
    RunFrame();
    RunFrame();
    Ref<Game::BattleManager> manager = Game::BattleManager::Existing();
    SCENARIO_CHECK(s, manager != nullptr);
    return manager;
}

TEST(BattleSnapshotPlayer, ASeededBattleCapturedAtTurnTenComesBackPartForPart)
{
    RunScenario([] {
        Scenario s;
        PlayerFolder folder = PlayerFolder::Complete();
        LaunchOnVirtualClock(folder);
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
        std::vector<std::vector<std::string>> fleets;
        for (int32_t p = 0; p < state->players->get_Count(); ++p)
        {
            Ref<Game::PlayerRecord> player = state->players->get_Item(p);
            player->inBattle = true;
            player->kind = Game::PlayerRecord::kComputer;
            player->money = 300;
            player->battleShips = factory->CreateFleet(player, factory->offeredTypes, 150, 300);
            // Gun ships only, with quick moves: every turn ends within the opponent's watchdog.
            for (int32_t i = player->battleShips->get_Count() - 1; i >= 0; --i)
                if (player->battleShips->get_Item(i)->typeId == Game::ShipHull::kSubmarineType)
                    player->battleShips->RemoveAt(i);
            fleets.emplace_back();
            for (int32_t i = 0; i < player->battleShips->get_Count(); ++i)
                fleets.back().push_back(JsonUtility::ToJson(player->battleShips->get_Item(i))->ToUTF8());
        }
        Game::ShipHull::T().moveDurationFactor = 0.05f;

        Ref<Game::BattleManager> manager = LoadBattle(s);
        if (manager == nullptr)
        {
            s.Finish();
            return;
        }
        // The fleets start further apart than ten turns close: the second is brought within range.
        for (int32_t i = 0; i < manager->units->get_Count(); ++i)
        {
            Ref<Game::BattleUnit> unit = manager->unitComponents->get_Item(i);
            if (unit->data->owner != 1)
                continue;
            QuellinEngine::Vector3 at = unit->get_transform()->get_position();
            at.z += 3600;
            unit->get_transform()->set_position(at);
        }
        Ref<TurnCounter> turns = TurnCounter::New();
        manager->AddView(Ref<Game::IBattleView>(turns));
        // The banner of turn 11 is shown once turn 10 has ended; its turn begins 1.5 s later.
        for (int32_t frames = 0; frames < kMaxFrames && turns->banners <= kTurns && !manager->gameOver; ++frames)
            RunFrame();
        SCENARIO_CHECK(s, turns->banners == kTurns + 1);
        SCENARIO_CHECK(s, !manager->gameOver);
        const std::string stored = JsonUtility::ToJson(BattleSnapshot::CaptureAll())->ToUTF8();
        const std::vector<std::string> before =
            PartTexts(BattleSnapshot::PartsFromJson(System::String::FromUTF8(stored)));
        std::printf("battle snapshot after turn %d: %zu bytes of JSON\n", kTurns, stored.size());
        if (std::getenv("QUELLIN_SNAPSHOT_DUMP") != nullptr)
            std::printf("%s\n", stored.c_str());

        // The same fleets as before the battle, the scene loaded again, both stages restored.
        for (int32_t p = 0; p < state->players->get_Count(); ++p)
        {
            Ref<List<Ref<Game::ShipData>>> fleet = List<Ref<Game::ShipData>>::New();
            for (const std::string& ship : fleets[size_t(p)])
                fleet->Add(JsonUtility::FromJson<Game::ShipData>(System::String::FromUTF8(ship)));
            state->players->get_Item(p)->battleShips = fleet;
        }
        CaptureConsole();
        manager = LoadBattle(s);
        if (manager == nullptr)
        {
            s.Finish();
            return;
        }
        Ref<BattleSnapshotParts> parts = BattleSnapshot::PartsFromJson(System::String::FromUTF8(stored));
        SCENARIO_CHECK(s, parts != nullptr);
        BattleSnapshot::RestoreBattleState(parts);
        BattleSnapshot::RestoreBattleStateLate(parts);
        const std::vector<std::string> after = PartTexts(BattleSnapshot::CaptureAll());
        for (size_t part = 0; part < before.size(); ++part)
            SCENARIO_CHECK_TEXT(s, after[part], before[part]);
        SCENARIO_CHECK(s, CapturedConsole().find("BattleSnapshot: ") == std::string::npos);

        // The resumed battle goes on from the restored turn.
        const int32_t round = manager->roundNumber;
        turns = TurnCounter::New();
        manager->AddView(Ref<Game::IBattleView>(turns));
        for (int32_t frames = 0; frames < kMaxFrames && turns->banners < 3 && !manager->gameOver; ++frames)
            RunFrame();
        SCENARIO_CHECK(s, turns->banners >= 3 || manager->gameOver);
        SCENARIO_CHECK(s, manager->roundNumber >= round);
        SCENARIO_CHECK(s, CapturedConsole().find("Exception") == std::string::npos);
        QuellinShutdownEngine();
        SetMonotonicClock(nullptr);
        s.Finish();
    });
}
} // namespace
