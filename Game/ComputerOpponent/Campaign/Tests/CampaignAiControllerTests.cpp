// The computer's campaign player: its territory choice, its own moves and purchases, the turn's
// state machine with the watchdog, and whole computer turns on the six-territory map.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

#include "Game/BattleFlow/Campaign/MainSceneController.h"
#include "Game/ComputerOpponent/Campaign/Tests/OpponentMap.h"
#include "Game/BattleUnits/ShipFactory.h"
#include "ScriptAPI/PlayerPrefs.h"
#include "ScriptAPI/Random.h"
#include "Tests/Support/LogRecorder.h"

namespace CampaignTest
{
namespace
{
using Game::CampaignAiController;
using QuellinEngine::Random;
template<class T>
using List = System::Collections::Generic::List<T>;

class CampaignAiControllerTest : public OpponentMap
{
protected:
    static auto Ints(const Ref<List<int32_t>>& list) -> std::vector<int32_t>
    {
        std::vector<int32_t> v;
        for (int32_t i = 0; i < list->get_Count(); ++i)
            v.push_back(list->get_Item(i));
        return v;
    }
    std::vector<int32_t> CandidateTerritories()
    {
        std::vector<int32_t> v;
        for (int32_t i = 0; i < opponent->candidates->get_Count(); ++i)
            v.push_back(opponent->candidates->get_Item(i)->data->id);
        return v;
    }
    // A new campaign on the same map from the same seed, with nothing a run carries over: the
    // saved-up type, the ship templates, the names handed out.
    void StartRunAfresh()
    {
        state->territories = nullptr;
        state->currentPlayerIndex = 0;
        state->turnNumber = 0;
        state->allShips = List<Ref<Game::ShipData>>::New();
        state->selectedLevel = nullptr;
        state->attackSource = nullptr;
        for (int32_t i = 0; i < 2; ++i)
        {
            P(i)->money = 1000;
            P(i)->battleShips = List<Ref<Game::ShipData>>::New();
            P(i)->inBattle = P(i)->attacker = false;
        }
        QuellinEngine::PlayerPrefs::DeleteKey(Game::AiTurnPlanner::PendingTypeKey());
        Game::AiTurnPlanner::S().shipTemplates = nullptr;
        Game::ShipFactory::get_Instance()->usedNames->Clear();
        Random::set_seed(4242);
        Build();
        Opponent();
    }
    // The "[campaign] " lines of the log.
    static std::vector<std::string> CampaignLines(const LogRecorder& log)
    {
        std::vector<std::string> lines;
        for (const auto& line : log.lines)
            if (line.message.rfind("[campaign] ", 0) == 0)
                lines.push_back(line.message);
        return lines;
    }
};
} // namespace

TEST_F(CampaignAiControllerTest, CandidatesNeedTheirTransportsAndReachTheSecondRing)
{
    struct Case
    {
        int32_t transports;
        std::vector<int32_t> territories, ids;
    } cases[] = {
        {1, {3, 5}, {3, 5}},                   // 1 needs 2, 4 needs 2: neither is in reach
        {2, {3, 1, 0, 5, 4}, {3, 1, 1, 5, 5}}, // 0 needs none; second-ring ids name the way there
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.transports);
        Computer();
        T(1)->data->transportsNeeded = 2;
        Ship(3, 1, 2, "Raider");
        for (int32_t k = 0; k < c.transports; ++k)
            Ship(3, 1, 7, "Tender");
        state->stepCounter = 3;
        Opponent()->ChooseTargetTerritory();
        EXPECT_EQ(CandidateTerritories(), c.territories);
        EXPECT_EQ(Ints(opponent->candidateIds), c.ids);
        EXPECT_EQ(opponent->candidateScores->get_Item(0), 0);
        ReplaceSceneAsSingleLoad();
    }
}

TEST_F(CampaignAiControllerTest, TheChoiceGoesThroughTheNeighbourOnTheWay)
{
    Computer();
    T(0)->data->income = 1000;
    Ship(3, 1, 2, "Raider");
    Ship(3, 1, 7, "Tender"); // 1 needs one
    state->stepCounter = 3;
    Opponent()->ChooseTargetTerritory();
    ASSERT_EQ(CandidateTerritories()[2], 0);
    EXPECT_EQ(opponent->chosenTerritoryId, 1);
    EXPECT_EQ(opponent->chosenScore, opponent->candidateScores->get_Item(2));
    EXPECT_GE(opponent->chosenScore, 1000);
    // Nothing scoring above 0 keeps the source.
    T(0)->data->income = -1000;
    T(5)->data->income = -1000;
    state->computerBonus = -1000;
    opponent->ChooseTargetTerritory();
    EXPECT_EQ(opponent->chosenTerritoryId, 3);
    EXPECT_EQ(opponent->chosenScore, 0);
}

TEST_F(CampaignAiControllerTest, ScoresOfEmptyTerritories)
{
    Computer();
    state->stepCounter = 3;
    Opponent();
    // Own 4, not the source, empty: income 30 + r + 15; its neighbours 2 (foreign, empty) and 5:
    // + 0 + bonus 0 + 40 - 20 (no port); the minefield + 10. r is -10..9.
    for (int32_t i = 0; i < 50; ++i)
    {
        const int32_t own = CampaignAiController::ScoreTerritory(T(4));
        EXPECT_GE(own, 30 + 15 + 20 + 10 - 10);
        EXPECT_LE(own, 30 + 15 + 20 + 10 + 9);
    }
    // Foreign 2, empty: 20 + r + 0 + 20 + random 0..79, no extras: -10.
    int32_t low = 1000, high = -1000;
    for (int32_t i = 0; i < 400; ++i)
    {
        const int32_t foreign = CampaignAiController::ScoreTerritory(T(2));
        low = std::min(low, foreign);
        high = std::max(high, foreign);
    }
    EXPECT_GE(low, 20 - 10 + 20 - 10);
    EXPECT_LE(high, 20 + 9 + 20 + 79 - 10);
    EXPECT_GT(high - low, 80); // the empty territory's random bonus
}

TEST_F(CampaignAiControllerTest, AMovedSourceStillAdvancesTheCursor)
{
    Computer();
    Ship(3, 1, 2, "Tired")->movedThisTurn = true;
    state->stepCounter = 3;
    Opponent()->MakeMove();
    EXPECT_EQ(state->stepCounter, 4);
    EXPECT_EQ(T(3)->ships->get_Count(), 1);
}

TEST_F(CampaignAiControllerTest, AReinforcementNeverOverfills)
{
    for (int32_t seed = 1; seed <= 15; ++seed)
    {
        SCOPED_TRACE(seed);
        Computer();
        state->maxShipsPerTerritory = 12;
        T(1)->data->transportsNeeded = 9; // out of reach: the move goes to 5
        T(5)->data->income = 500;
        T(5)->data->transportsNeeded = 0;
        for (int32_t k = 0; k < 10; ++k)
            Ship(3, 1, 2, "Line");
        for (int32_t k = 0; k < 6; ++k)
            Ship(5, 1, 2, "Home");
        state->stepCounter = 3;
        Random::set_seed(seed);
        Opponent()->MakeMove();
        EXPECT_GT(T(5)->ships->get_Count(), 6);
        EXPECT_LE(T(5)->ships->get_Count(), 12);
        ReplaceSceneAsSingleLoad();
    }
}

TEST_F(CampaignAiControllerTest, MakeMoveStrengthTestOnARevealedTarget)
{
    struct Case
    {
        int32_t difficulty, own, enemy;
        bool some, all; // some seeds attack; every seed attacks
    } cases[] = {
        {2, 160, 500, false, false}, // more than twice as strong: always called off
        {2, 300, 500, true, false},  // between half and equal on difficulty 2: now and then
        {1, 300, 500, false, false}, // the same on difficulty 1: never
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << c.difficulty << " " << c.own << " " << c.enemy);
        int32_t attacks = 0;
        for (int32_t seed = 1; seed <= 30; ++seed)
        {
            Computer();
            state->difficulty = c.difficulty;
            T(1)->data->income = 1000; // the target, clearly
            T(1)->data->scouted = true;
            T(5)->data->income = -1000;
            Value(Ship(3, 1, 2, "Raider"), c.own);
            Ship(3, 1, 7, "Tender");
            Value(Ship(1, 0, 3, "Guard"), c.enemy);
            state->stepCounter = 3;
            Random::set_seed(seed);
            LogRecorder log;
            Opponent()->MakeMove();
            ASSERT_EQ(opponent->chosenTerritoryId, 1);
            if (log.Count("[campaign] computer attacks 1 from 3") > 0)
                ++attacks;
            else
                EXPECT_EQ(T(1)->ships->get_Count(), 1);
            ReplaceSceneAsSingleLoad();
        }
        EXPECT_EQ(attacks > 0, c.some);
        EXPECT_EQ(attacks == 30, c.all);
    }
}

TEST_F(CampaignAiControllerTest, BoughtFleetsWaitAndSkipLockedTypes)
{
    for (int32_t seed = 1; seed <= 10; ++seed)
    {
        SCOPED_TRACE(seed);
        Computer(1500);
        Opponent();
        Ref<CampaignAiController::TerritoryList> where = CampaignAiController::TerritoryList::New();
        where->Add(T(3));
        where->Add(T(5));
        Random::set_seed(seed);
        CampaignAiController::BuyFleets(where);
        int32_t bought = 0;
        for (int32_t id : {3, 5})
            for (int32_t i = 0; i < T(id)->ships->get_Count(); ++i)
            {
                Ref<Game::ShipData> s = T(id)->ships->get_Item(i);
                EXPECT_TRUE(s->movedThisTurn);
                EXPECT_NE(s->typeId, 4);
                EXPECT_NE(s->typeId, 6);
                EXPECT_EQ(s->location, id);
                ++bought;
            }
        EXPECT_GT(bought, 0);
        EXPECT_LT(P(1)->money, 1500);
        ReplaceSceneAsSingleLoad();
    }
    // An empty list buys nothing.
    Computer(1500);
    CampaignAiController::BuyFleets(CampaignAiController::TerritoryList::New());
    EXPECT_EQ(P(1)->money, 1500);
}

TEST_F(CampaignAiControllerTest, TheWatchdogEndsAStuckTurn)
{
    Computer();
    Opponent();
    Frame();
    ASSERT_EQ(opponent->state, 1);
    planner->state = 7; // a state that does nothing: planning never ends
    LogRecorder log;
    Run(15.5);
    EXPECT_EQ(log.Count(CampaignAiController::WatchdogText()->ToUTF8()), 0u);
    EXPECT_EQ(state->currentPlayerIndex, 1);
    Run(1.0);
    EXPECT_EQ(log.Count(kLogTypeWarning, CampaignAiController::WatchdogText()->ToUTF8()), 1u);
    EXPECT_EQ(state->currentPlayerIndex, 0); // the map's turn end
    EXPECT_EQ(opponent->state, 0);
}

TEST_F(CampaignAiControllerTest, AnErrorWhilePlanningEndsTheTurn)
{
    Computer();
    Opponent();
    Frame();
    ASSERT_EQ(opponent->state, 1);
    planner->state = 2;
    planner->nodes = Game::TerritoryNode::NodeArray::New(1); // a graph with a hole: the step fails
    LogRecorder log;
    Frame();
    EXPECT_EQ(log.Count(kLogTypeError, CampaignAiController::PlanningErrorText()->ToUTF8()), 1u);
    EXPECT_EQ(opponent->state, 2);
}

TEST_F(CampaignAiControllerTest, ContinueTurnWaitsResumesAndStartsThePendingBattle)
{
    Computer();
    Opponent();
    opponent->ContinueTurn(true);
    EXPECT_EQ(opponent->state, 3);
    opponent->ContinueTurn(false);
    EXPECT_EQ(opponent->state, 1);
    state->selectedLevel = T(4)->data;
    opponent->set_battlePending(true);
    planner->state = 2;
    LogRecorder log;
    opponent->ContinueTurn(false);
    EXPECT_FALSE(opponent->battlePending);
    EXPECT_EQ(planner->state, 0);
    EXPECT_EQ(opponent->state, 1);
    EXPECT_EQ(log.Count("[campaign] loading scene OpenSea"), 1u);
}

// Ten computer turns on the fixture's starting fleets: purchases, moves, captures and attacks,
// each computer move shown and its window closed as a player would. A battle is settled by
// strength with a seeded draw (the loser's ships sink) and the map is built again, as the battle
// scene's return does. The same seed plays the same "[campaign] " lines, those kept in
// ten-computer-turns.log (QUELLIN_UPDATE_CAMPAIGN_AI=1 writes it). About 1 s.
TEST_F(CampaignAiControllerTest, TenComputerTurnsPlayTheSameForTheSameSeed)
{
    std::vector<std::string> runs[2];
    int32_t battles[2] = {0, 0};
    for (int32_t run = 0; run < 2; ++run)
    {
        StartRunAfresh();
        LogRecorder log;
        int32_t computerTurns = 0;
        for (int32_t guard = 0; guard < 40 && computerTurns < 10 && !map->isGameOver; ++guard)
        {
            if (state->currentPlayerIndex == 0)
            {
                map->CloseNextTurnWindow();
                map->EndTurn(); // the human passes
                map->CloseNextTurnWindow();
            }
            const size_t loadsBefore = log.Count("[campaign] loading scene");
            for (int32_t f = 0; f < 400 && state->currentPlayerIndex == 1 && !map->isGameOver; ++f)
            {
                Frame(0.05);
                if (Shown(screen->computerActionWindow))
                    Game::MainSceneController::OnComputerActionClose();
                if (log.Count("[campaign] loading scene") > loadsBefore)
                    break;
            }
            if (log.Count("[campaign] loading scene") > loadsBefore)
            {
                // The battle: strength against strength, a draw of 0.75 to 1.25 on the attacker's.
                ++battles[run];
                int32_t strength[2] = {0, 0};
                for (int32_t p = 0; p < 2; ++p)
                    for (int32_t i = 0; i < P(p)->battleShips->get_Count(); ++i)
                        if (Ref<Game::ShipData> u = P(p)->battleShips->get_Item(i); u->typeId != 7)
                            strength[p] += u->scoreValue;
                const float luck = 0.75f + 0.5f * Random::get_value();
                const int32_t winner = float(strength[1]) * luck >= float(strength[0]) ? 1 : 0;
                state->battleWinnerIndex = winner;
                for (int32_t i = 0; i < P(1 - winner)->battleShips->get_Count(); ++i)
                    P(1 - winner)->battleShips->get_Item(i)->health = 0;
                ReplaceSceneAsSingleLoad();
                Build(); // the map again, merging the result; the computer's turn goes on
                Opponent();
                continue;
            }
            if (state->currentPlayerIndex == 0)
                ++computerTurns;
        }
        runs[run] = CampaignLines(log);
        EXPECT_EQ(log.Count("[campaign] computer player 1 ends turn"), size_t(computerTurns));
        EXPECT_GT(log.Count("[campaign] computer buys"), 0u);
        EXPECT_GT(log.Count("[campaign] computer moves"), 0u);
        EXPECT_GT(log.Count("[campaign] computer attacks"), 0u);
        EXPECT_TRUE(computerTurns == 10 || map->isGameOver);
        ReplaceSceneAsSingleLoad();
        opponent = nullptr;
        CampaignAiController::S().Instance = nullptr;
        Game::AiTurnPlannerHolder::set_Current(nullptr);
    }
    EXPECT_EQ(runs[0], runs[1]);
    EXPECT_EQ(battles[0], battles[1]);
    EXPECT_GT(battles[0], 0);

    std::string played;
    for (const std::string& line : runs[0])
        played += line + "\n";
    const std::filesystem::path golden =
        std::filesystem::path(QUELLIN_SOURCE_DIR) / "Game/ComputerOpponent/Campaign/Tests/ten-computer-turns.log";
    if (std::getenv("QUELLIN_UPDATE_CAMPAIGN_AI") != nullptr)
    {
        std::ofstream(golden, std::ios::binary) << played;
        GTEST_SKIP() << "rewrote " << golden;
    }
    std::ifstream kept(golden, std::ios::binary);
    const std::string expected((std::istreambuf_iterator<char>(kept)), std::istreambuf_iterator<char>());
    EXPECT_EQ(played, expected) << "the kept turns differ: make them with QUELLIN_UPDATE_CAMPAIGN_AI=1";
}
} // namespace CampaignTest

namespace CampaignTest
{
// A battle's scene comes back to the map at a frame that depends on the machine (its load is
// asynchronous), so the player's End turn falls any number of frames after the map started:
// nothing on the map may draw from the seeded generator while it waits, or the computer's turn
// that follows differs between machines.
TEST_F(CampaignAiControllerTest, TheComputersTurnIsTheSameHoweverManyFramesTheMapRanBeforeEndTurn)
{
    const int32_t idleFrames[] = {1, 40, 400};
    std::vector<std::string> turns[3];
    for (int32_t run = 0; run < 3; ++run)
    {
        SCOPED_TRACE(std::to_string(idleFrames[run]) + " frames before End turn");
        StartRunAfresh();
        ASSERT_EQ(state->currentPlayerIndex, 0);
        map->CloseNextTurnWindow();
        // The map waits for the player, drawing nothing: the next draw is still the seed's first.
        Random::set_seed(99);
        for (int32_t f = 0; f < idleFrames[run]; ++f)
            Frame(1.0 / 60.0);
        const float next = Random::get_value();
        Random::set_seed(99);
        EXPECT_EQ(next, Random::get_value()) << "something on the map drew from the generator while it waited";
        Random::set_seed(4243);
        for (int32_t f = 0; f < idleFrames[run]; ++f)
            Frame(1.0 / 60.0);

        LogRecorder log;
        map->EndTurn();
        map->CloseNextTurnWindow();
        for (int32_t f = 0; f < 400 && state->currentPlayerIndex == 1 && !map->isGameOver; ++f)
        {
            Frame(0.05);
            if (Shown(screen->computerActionWindow))
                Game::MainSceneController::OnComputerActionClose();
            if (log.Count("[campaign] loading scene") > 0)
                break;
        }
        turns[run] = CampaignLines(log);
        EXPECT_GT(log.Count("[campaign] computer buys"), 0u);
        EXPECT_GT(log.Count("[campaign] computer moves") + log.Count("[campaign] computer attacks"), 0u);
        ReplaceSceneAsSingleLoad();
        opponent = nullptr;
        CampaignAiController::S().Instance = nullptr;
        Game::AiTurnPlannerHolder::set_Current(nullptr);
    }
    EXPECT_EQ(turns[1], turns[0]);
    EXPECT_EQ(turns[2], turns[0]);
}
} // namespace CampaignTest
