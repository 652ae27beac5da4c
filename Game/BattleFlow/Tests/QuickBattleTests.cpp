// The quick battle's set-up (GameSetupFlows), the boot scene's menu load (BootSceneLoader) and the
// turn log a battle view writes (BattleLog), in the battle test scene.
#include <algorithm>

#include <gtest/gtest.h>

#include "Game/BattleFlow/BattleLog.h"
#include "Game/BattleFlow/BattleSoundView.h"
#include "Game/BattleFlow/BootSceneLoader.h"
#include "Game/BattleFlow/GameSetupFlows.h"
#include "Game/BattleFlow/Tests/BattleFixture.h"
#include "Game/BattleUnits/ShipFactory.h"
#include "Game/Foundation/PlatformFlags.h"
#include "Game/Foundation/ProfileStore.h"
#include "Game/Online/AchievementManager.h"
#include "Kits/Packages/SoundGroups/SoundGroups.h"
#include "ScriptAPI/PlayerPrefs.h"
#include "ScriptAPI/Random.h"
#include "Tests/Support/LogRecorder.h"

namespace
{
using namespace BattleTest;
using Game::GameSetupFlows;
using Game::PlayerRecord;
using Game::ShipFactory;
using QuellinEngine::GameObject;
using scriptrt::Ref;
using System::Collections::Generic::List;

using QuickBattle = BattleScene;

// The ship factory's types on offer for one test.
struct OfferedTypes
{
    explicit OfferedTypes(std::initializer_list<int32_t> types)
    {
        saved = ShipFactory::get_Instance()->offeredTypes;
        Ref<List<int32_t>> offered = List<int32_t>::New();
        for (int32_t t : types)
            offered->Add(t);
        ShipFactory::get_Instance()->offeredTypes = offered;
    }
    ~OfferedTypes() { ShipFactory::get_Instance()->offeredTypes = saved; }
    static inline Ref<List<int32_t>> saved;
};

TEST_F(QuickBattle, OpponentFactionsPairOneWithThreeAndTwoWithFour)
{
    const int32_t cases[][2] = {{1, 3}, {2, 4}, {3, 1}, {4, 2}, {0, 3}, {5, 3}, {-1, 3}};
    for (const auto& c : cases)
        EXPECT_EQ(GameSetupFlows::OpponentFaction(c[0]), c[1]) << c[0];
}

TEST_F(QuickBattle, FleetSizeIsTheBudgetOverTheDivisorAndZeroWithoutOne)
{
    EXPECT_EQ(state->fleetSizeDivisor, 8);
    EXPECT_EQ(GameSetupFlows::FleetSize(400, state->fleetSizeDivisor), 50);
    EXPECT_EQ(GameSetupFlows::FleetSize(599, 8), 74);
    EXPECT_EQ(GameSetupFlows::FleetSize(400, 0), 0);
}

TEST_F(QuickBattle, FillsTheMatchAndTwoPlayersWithFleetsWithinTheBudget)
{
    state->matchInfo->sidesEnabled = scriptrt::Array<bool>::New(2);
    (*state->matchInfo->sidesEnabled)[0] = true;
    QuellinEngine::Random::set_seed(11);
    GameSetupFlows::PrepareQuickBattle(2, 2, 400);

    EXPECT_EQ(state->difficulty, 2);
    EXPECT_EQ(state->gameMode, 1);
    Ref<Game::MatchInfo> match = state->matchInfo;
    EXPECT_EQ(match->mode, 1);
    EXPECT_TRUE(match->kind);
    ASSERT_EQ(match->sides->get_Length(), 2);
    EXPECT_EQ((*match->sides)[0], 0);
    EXPECT_EQ((*match->sides)[1], 1);
    ASSERT_EQ(match->sidesEnabled->get_Length(), 2);
    EXPECT_FALSE((*match->sidesEnabled)[0]);
    EXPECT_FALSE((*match->sidesEnabled)[1]);
    ASSERT_EQ(match->factions->get_Length(), 2);
    EXPECT_EQ((*match->factions)[0], 2);
    EXPECT_EQ((*match->factions)[1], 4);

    ASSERT_EQ(state->players->get_Count(), 2);
    const struct
    {
        int32_t kind, faction, side;
        const char* name;
    } expected[] = {{PlayerRecord::kHuman, 2, 0, "Brevik"}, {PlayerRecord::kComputer, 4, 1, "Dustan"}};
    for (int32_t i = 0; i < 2; ++i)
    {
        Ref<PlayerRecord> p = PlayerAt(i);
        EXPECT_EQ(p->index, i);
        EXPECT_EQ(p->kind, expected[i].kind);
        EXPECT_EQ(p->faction, expected[i].faction);
        EXPECT_EQ(p->side, expected[i].side);
        EXPECT_EQ(p->name->ToUTF8(), expected[i].name);
        EXPECT_EQ(p->slot, -1);
        EXPECT_TRUE(p->inBattle);
        EXPECT_EQ(p->label->ToUTF8(), "");
        ASSERT_NE(p->powerUps, nullptr);
        EXPECT_EQ(p->powerUps->get_Count(), 0);
        EXPECT_EQ(p->colour, (*state->factionColours)[expected[i].faction]);
        ASSERT_NE(p->shipTypeStats, nullptr);
        // The factory spends the money on the fleet: what is left plus the fleet is the budget.
        ASSERT_NE(p->battleShips, nullptr);
        ASSERT_GT(p->battleShips->get_Count(), 0);
        int32_t spent = 0, captains = 0;
        for (int32_t s = 0; s < p->battleShips->get_Count(); ++s)
        {
            spent += p->battleShips->get_Item(s)->scoreValue;
            captains += int32_t(p->battleShips->get_Item(s)->extra->cost);
        }
        EXPECT_EQ(spent + p->money, 400);
        // The captains come out of budget / divisor = 50 levels.
        EXPECT_LE(captains, 50);
    }
}

TEST_F(QuickBattle, NoFleetHoldsATransport)
{
    OfferedTypes offered({1, 7, 4, 7});
    for (int32_t seed = 1; seed <= 12; ++seed)
    {
        QuellinEngine::Random::set_seed(seed);
        GameSetupFlows::PrepareQuickBattle(1, 1, 600);
        for (int32_t p = 0; p < 2; ++p)
        {
            Ref<List<Ref<Game::ShipData>>> fleet = PlayerAt(p)->battleShips;
            ASSERT_GT(fleet->get_Count(), 0);
            for (int32_t s = 0; s < fleet->get_Count(); ++s)
                EXPECT_NE(fleet->get_Item(s)->typeId, GameSetupFlows::kTransportType) << "seed " << seed;
        }
    }
}

TEST_F(QuickBattle, ALoneCarrierTakesTheCarrierOffTheOfferForTheNextPlayer)
{
    OfferedTypes offered({GameSetupFlows::kCarrierType});
    const int32_t carrier =
        ShipFactory::get_Instance()->CreateShipData(GameSetupFlows::kCarrierType, false, 1)->scoreValue;
    // One carrier's budget: player 0 gets the lone carrier, player 1 finds nothing left to buy.
    GameSetupFlows::PrepareQuickBattle(1, 1, carrier);
    ASSERT_EQ(PlayerAt(0)->battleShips->get_Count(), 1);
    EXPECT_EQ(PlayerAt(0)->battleShips->get_Item(0)->typeId, GameSetupFlows::kCarrierType);
    EXPECT_EQ(PlayerAt(1)->battleShips->get_Count(), 0);
    // Two carriers are no lone carrier: the offer stays.
    GameSetupFlows::PrepareQuickBattle(1, 1, 2 * carrier);
    EXPECT_EQ(PlayerAt(0)->battleShips->get_Count(), 2);
    EXPECT_EQ(PlayerAt(1)->battleShips->get_Count(), 2);
}

TEST_F(QuickBattle, ASceneOutsideTheBuildIsRefusedAndNamed)
{
    LogRecorder log;
    EXPECT_FALSE(GameSetupFlows::QuickBattle(1, 1, 600, "NoSuchScene"_s));
    EXPECT_EQ(log.Count(kLogTypeError, "NoSuchScene"), 1u);
    EXPECT_EQ(state->players->get_Count(), 2);
    EXPECT_FALSE(GameSetupFlows::LoadBattleScene(nullptr));
}

// ---- BootSceneLoader ----

using BootLoader = BattleScene;

// The load request shows as the loader's refusal: the test scene's build has no menu scene.
size_t LoadRequests(const LogRecorder& log)
{
    return log.Count(kLogTypeError, "Scene 'Menu' couldn't be loaded");
}

TEST_F(BootLoader, TheFlatBuildLoadsTheMenuAfterOneSecondOfGameTime)
{
    LogRecorder log;
    Ref<GameObject> boot = GameObject::New("Boot"_s);
    Ref<Game::BootSceneLoader> loader = boot->AddComponent<Game::BootSceneLoader>();
    EXPECT_FLOAT_EQ(loader->loadDelay, 1.0f);
    EXPECT_EQ(loader->nextScene->ToUTF8(), Game::AppBootstrap::GetPlatformText()->ToUTF8());
    EXPECT_EQ(loader->ChooseScene(false)->ToUTF8(), "Menu");
    EXPECT_EQ(loader->ChooseScene(true)->ToUTF8(), Game::AppBootstrap::PlatformText(true)->ToUTF8());
    EXPECT_FALSE(Game::PlatformFlags::get_Instance()->GetVrDeviceActive());
    Run(0.96);
    EXPECT_EQ(LoadRequests(log), 0u);
    Run(0.1);
    EXPECT_EQ(LoadRequests(log), 1u);
    Run(2);
    EXPECT_EQ(LoadRequests(log), 1u);
    GameObject::DestroyImmediate(boot);
}

TEST_F(BootLoader, WithoutADelayTheLoadIsRequestedOnTheFrameAfterStart)
{
    LogRecorder log;
    Ref<GameObject> boot = GameObject::New("Boot"_s);
    boot->SetActive(false);
    Ref<Game::BootSceneLoader> loader = boot->AddComponent<Game::BootSceneLoader>();
    loader->loadDelay = 0;
    boot->SetActive(true);
    Frame(); // Start runs
    EXPECT_EQ(LoadRequests(log), 0u);
    Frame();
    EXPECT_EQ(LoadRequests(log), 1u);
    GameObject::DestroyImmediate(boot);
}

// A start scene replaces the menu after the same delay; an empty one is no request. The test
// build holds no scene at all, so the named scene is refused: the engine's line and the loader's
// own, once each, and the menu is never asked for. The hub's sound log follows "BattleSoundLog" as
// the scene opens.
TEST_F(BootLoader, AStartSceneReplacesTheMenuAndOneTheBuildLacksIsRefused)
{
    using QuellinEngine::PlayerPrefs;
    const struct
    {
        const char* scene;
        const char* soundLog;
        bool menu;
    } cases[] = {{"", "1", true}, {"Nowhere", "1", false}, {"Nowhere", "0", false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.scene);
        PlayerPrefs::SetString(Game::BootSceneLoader::StartSceneKey(), System::String::FromUTF8(c.scene));
        PlayerPrefs::SetString(Game::BattleSoundView::LogKey(), System::String::FromUTF8(c.soundLog));
        SoundGroups::SoundGroupHub::S().logCalls = false;
        LogRecorder log;
        Ref<GameObject> boot = GameObject::New("Boot"_s);
        boot->AddComponent<Game::BootSceneLoader>();
        Run(1.1);
        EXPECT_EQ(LoadRequests(log), c.menu ? 1u : 0u);
        const size_t refused = c.menu ? 0u : 1u;
        EXPECT_EQ(log.Count(kLogTypeError, "Scene 'Nowhere' couldn't be loaded"), refused);
        EXPECT_EQ(log.Count(kLogTypeError, "Boot: StartScene \"Nowhere\" is not a scene of the build settings; no "
                                           "scene is opened and the run ends"),
                  refused);
        EXPECT_EQ(SoundGroups::SoundGroupHub::S().logCalls, !c.menu && std::string(c.soundLog) == "1");
        GameObject::DestroyImmediate(boot);
    }
    PlayerPrefs::DeleteKey(Game::BootSceneLoader::StartSceneKey());
    PlayerPrefs::DeleteKey(Game::BattleSoundView::LogKey());
    SoundGroups::SoundGroupHub::S().logCalls = false;
}

// ---- BattleLog ----

TEST(BattleLogText, NumbersHaveFixedDecimalsAndNoNegativeZero)
{
    const struct
    {
        float value;
        int32_t decimals;
        const char* text;
    } cases[] = {{12.345f, 1, "12.3"}, {-0.04f, 1, "0.0"},    {-0.0f, 2, "0.00"},       {-0.06f, 1, "-0.1"},
                 {0.756f, 2, "0.76"},  {359.96f, 1, "360.0"}, {1e9f, 1, "1000000000.0"}};
    for (const auto& c : cases)
        EXPECT_EQ(Game::BattleLog::Fixed(c.value, c.decimals), c.text) << c.value;
    EXPECT_EQ(Game::BattleLog::Point({1.26f, -0.01f, -3}), "(1.3, 0.0, -3.0)");
}

using BattleLogView = BattleScene;

// The profile's rank and points as a test found them, put back when it ends (a failed assertion
// included): the profile is one for the whole program.
struct KeptProfile
{
    Ref<Game::ProfileStore> profile = Game::ProfileStore::get_Instance();
    const int32_t level = profile->get_Level();
    const int32_t points = profile->get_Points();
    ~KeptProfile()
    {
        profile->set_Level(level);
        profile->set_Points(points);
    }
};

// The scripted battle of the fixture: each ship fires at the first enemy afloat until a side is
// sunk; the log shows the fleets, turns, orders, damage, sinkings, round ends and the game over.
TEST_F(BattleLogView, WritesOneLinePerEventOfAWholeBattle)
{
    scriptrt::vector<Ref<FakeUnit>> fleet = {AddUnit(0, 70, "A1"), AddUnit(1, 60, "B1"), AddUnit(1, 40, "B2")};
    fleet[0]->shotDamage = 100;
    // A new profile: the win raises its rank, whatever the tests before left in it.
    const KeptProfile kept;
    const Ref<Game::ProfileStore>& profile = kept.profile;
    profile->set_Level(1);
    profile->set_Points(0);
    LogRecorder log;
    Ref<Game::BattleLog> battleLog = Game::BattleLog::New();
    battleLog->Attach(manager);
    manager->NextTurn();
    for (int turns = 0; !manager->gameOver && turns < 20; ++turns)
    {
        Run(1.6);
        Ref<FakeUnit> shooter = manager->activeUnit->GetComponent<FakeUnit>();
        shooter->target = nullptr;
        for (const Ref<FakeUnit>& enemy : fleet)
            if (shooter->target == nullptr && enemy->data->owner != shooter->data->owner && !enemy->IsOutOfPlay())
                shooter->target = enemy->get_gameObject();
        manager->SetSelectedObject(manager->activeUnit);
        manager->SelectTurret(0);
        manager->SetHeading(45);
        manager->SetPower(0.8f);
        manager->FireSelectedWeapon();
        Run(0.5);
        if (!manager->gameOver)
            manager->NextTurn();
    }
    ASSERT_TRUE(manager->gameOver);
    battleLog->Detach();
    manager->NextTurn();

    std::vector<std::string> lines;
    for (const std::string& message : log.Messages())
        if (message.rfind("[battle] ", 0) == 0)
            lines.push_back(message.substr(9));
    // The fixture's hits land inside the fire message, before the manager shows the order; the last
    // one ends the battle inside its damage message, so its sinking and the game over come first.
    const std::string fire = "order fire heading 45.0 power 0.80 target (0.0, 0.0, 2400.0)";
    const std::vector<std::string> expected = {
        "unit 0 player 0 type 0 \"A1\" hp 100 initiative 70 at (0.0, 0.0, 0.0)",
        "unit 1 player 1 type 0 \"B1\" hp 100 initiative 60 at (0.0, 0.0, 0.0)",
        "unit 2 player 1 type 0 \"B2\" hp 100 initiative 40 at (0.0, 0.0, 0.0)",
        "turn 1 round 1/20 player 0 unit 0 \"A1\"",
        "damage unit 1 \"B1\" amount 100 hp 0",
        "sunk unit 1 \"B1\" player 1",
        fire,
        "turn 2 round 1/20 player 1 unit 2 \"B2\"",
        "damage unit 0 \"A1\" amount 60 hp 40",
        fire,
        "round 1 ended",
        "turn 3 round 2/20 player 0 unit 0 \"A1\"",
        "sunk unit 2 \"B2\" player 1",
        "game over winner side 0 after 1 rounds scores [20, 0] after accounting [" +
            std::to_string((*manager->scores)[0]) + ", 0] profile points " + std::to_string(profile->get_Points()),
        "rank up level 1 to " + std::to_string(Game::AchievementManager::GetLevelForPoints(profile->get_Points())),
        "damage unit 2 \"B2\" amount 100 hp 0",
        fire,
    };
    EXPECT_EQ(lines, expected);
    // Detached: nothing more is written.
    EXPECT_EQ(manager->views->Contains(Ref<Game::IBattleView>(battleLog)), false);
}

// The rank-up notice: one line after the game over, when the notice comes up, only when the
// battle's points raise the profile's rank; a battle that leaves the rank as it was writes none.
TEST_F(BattleLogView, TheRankUpNoticeIsOneLineAfterTheGameOverOnlyOnARankChange)
{
    const KeptProfile kept;
    const Ref<Game::ProfileStore>& profile = kept.profile;
    const int32_t raised = Game::AchievementManager::GetLevelForPoints(100000);
    ASSERT_GT(raised, 1);
    const struct
    {
        const char* what;
        int32_t winnerSide, level, points, score;
        bool rankUp;
    } cases[] = {
        {"a win with points past the next rank", 0, 1, 0, 100000, true},
        {"a win's bonus alone, from no points", 0, 1, 0, 0, true},
        {"a draw that brings nothing", -1, 1, 0, 0, false},
        {"a win within the rank", 0, raised, 100000, 1, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        profile->set_Level(c.level);
        profile->set_Points(c.points);
        (*manager->scores)[0] = c.score;
        (*manager->damageTaken)[0] = 1;
        LogRecorder log;
        Ref<Game::BattleLog> battleLog = Game::BattleLog::New();
        battleLog->Attach(manager);
        manager->GameOver(c.winnerSide, false);
        // The notice comes up once: a second call shows nothing new.
        battleLog->AdvanceLevelUp();
        battleLog->Detach();
        std::vector<std::string> lines;
        for (const std::string& message : log.Messages())
        {
            if (message.rfind("[battle] game over", 0) == 0)
                lines.push_back("game over"); // its numbers are the game over test's
            else if (message.rfind("[battle] rank up", 0) == 0)
                lines.push_back(message.substr(9));
        }
        std::vector<std::string> expected = {"game over"};
        if (c.rankUp)
            expected.push_back("rank up level 1 to " +
                               std::to_string(Game::AchievementManager::GetLevelForPoints(profile->get_Points())));
        EXPECT_EQ(lines, expected);
    }
}

// A rank that does not rise is no rank-up, and two rises before the notice comes up are one step.
TEST_F(BattleLogView, ALevelThatDoesNotRiseWritesNoRankUp)
{
    const struct
    {
        std::vector<std::pair<int32_t, int32_t>> shown;
        std::vector<std::string> expected;
    } cases[] = {
        {{{2, 2}}, {}},
        {{{3, 2}}, {}},
        {{{1, 2}, {2, 4}}, {"rank up level 1 to 4"}},
        {{}, {}},
    };
    for (const auto& c : cases)
    {
        LogRecorder log;
        Ref<Game::BattleLog> battleLog = Game::BattleLog::New();
        for (const auto& [from, to] : c.shown)
            battleLog->ShowLevelUp(from, to);
        battleLog->AdvanceLevelUp();
        battleLog->AdvanceLevelUp();
        std::vector<std::string> lines;
        for (const std::string& message : log.Messages())
            if (message.rfind("[battle] ", 0) == 0)
                lines.push_back(message.substr(9));
        EXPECT_EQ(lines, c.expected) << c.shown.size() << " rank changes shown";
    }
}

// A launch aims no gun: its line shows the point the flight goes to, not the unset aim point.
TEST_F(BattleLogView, ALaunchShowsThePointItsFlightGoesTo)
{
    LogRecorder log;
    Ref<Game::BattleLog> battleLog = Game::BattleLog::New();
    battleLog->Attach(manager);
    Game::OrderPackage launch{};
    launch.kind = Game::OrderPackage::kLauncher;
    launch.heading = 92.5f;
    launch.targetPosition = QuellinEngine::Vector3{-1250.4f, 0, 2730};
    battleLog->OrderIssued(launch);
    battleLog->Detach();
    const std::vector<std::string> messages = log.Messages();
    EXPECT_NE(std::find(messages.begin(), messages.end(),
                        "[battle] order launch heading 92.5 power 0.00 target (-1250.4, 0.0, 2730.0)"),
              messages.end());
}
} // namespace
