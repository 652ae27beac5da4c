// The end of a battle: a side without units, surrender by game mode, defeat losses in the
// campaign, the game-over accounting (win bonus, difficulty and online factors, profile points and
// level, battles recorded, the flawless-victory progress, captain experience) and the battle's
// one ending.
#include <gtest/gtest.h>

#include "Game/BattleFlow/Tests/BattleFixture.h"
#include "Game/Foundation/ProfileStore.h"
#include "Game/Online/AchievementManager.h"
#include "Tests/Support/LogRecorder.h"

namespace
{
using namespace BattleTest;
using Game::AchievementManager;
using Game::BattleManager;
using Game::ProfileStore;
using scriptrt::Ref;

class BattleEnd : public BattleScene
{
protected:
    int32_t Points() { return ProfileStore::get_Instance()->get_Points(); }
    int32_t FlawlessProgress() { return AchievementManager::get_Instance()->GetAchievementByIndex(0)->Progress; }
    std::vector<std::string> GameOvers() { return Starting(TakeTrace(), "view.ShowGameOver"); }
};

TEST_F(BattleEnd, ASideWithoutUnitsLosesTheBattle)
{
    Ref<FakeUnit> alpha = AddUnit(0, 50, "Alpha");
    Ref<FakeUnit> bravo = AddUnit(1, 40, "Bravo");
    Ref<FakeUnit> charlie = AddUnit(1, 30, "Charlie");
    manager->CheckBattleEnd();
    EXPECT_FALSE(manager->gameOver);
    bravo->state = Game::BattleUnit::kDestroyed;
    charlie->state = Game::BattleUnit::kLeftBattle;
    manager->CheckBattleEnd();
    EXPECT_TRUE(manager->gameOver);
    EXPECT_EQ(GameOvers(), std::vector<std::string>{"view.ShowGameOver(0,[0,0])"});
    alpha->state = Game::BattleUnit::kDestroyed;
    manager->CheckBattleEnd();
    EXPECT_TRUE(GameOvers().empty()) << "the battle ends once";
}

TEST_F(BattleEnd, SideValuesOutsideTheMatchAreSkippedAndTooFewSidesEndNothing)
{
    AddUnit(0, 50, "Alpha");
    Ref<FakeUnit> stray = AddUnit(1, 40, "Stray");
    PlayerAt(1)->side = 5;
    (*state->matchInfo->sides)[1] = 5;
    {
        LogRecorder log;
        manager->CheckBattleEnd();
        EXPECT_EQ(log.Count(kLogTypeError, "outside the match's sides"), 1u);
        EXPECT_TRUE(manager->gameOver) << "no unit counted for side 1";
    }
    TakeTrace();
    manager->gameOver = false;
    state->matchInfo->sides = scriptrt::Array<int32_t>::New(1);
    LogRecorder log;
    manager->CheckBattleEnd();
    EXPECT_EQ(log.Count(kLogTypeError, "fewer than two sides"), 1u);
    EXPECT_FALSE(manager->gameOver);
    EXPECT_TRUE(GameOvers().empty());
    (void)stray;
}

TEST_F(BattleEnd, SurrenderGivesTheBattleToTheOtherSideByMode)
{
    struct Case
    {
        int32_t mode;
        int32_t currentPlayer;
        int32_t onlinePlayer;
        int32_t winner;
    };
    const Case cases[] = {{0, 0, 0, 1}, {1, 1, 0, 1}, {2, 0, 0, 1}, {2, 1, 0, 0},
                          {3, 0, 0, 1}, {3, 0, 1, 0}, {7, 0, 0, 0}};
    for (const Case& c : cases)
    {
        TearDown();
        SetUp();
        state->gameMode = c.mode;
        manager->currentPlayer = c.currentPlayer;
        manager->onlinePlayerIndex = c.onlinePlayer;
        manager->Surrender();
        const std::vector<std::string> over = GameOvers();
        ASSERT_EQ(over.size(), 1u);
        EXPECT_EQ(over[0].substr(0, over[0].find(',')), "view.ShowGameOver(" + std::to_string(c.winner))
            << "mode " << c.mode << " player " << c.currentPlayer << " online " << c.onlinePlayer;
        manager->EndBattle(1 - c.winner);
        EXPECT_TRUE(GameOvers().empty()) << "a second EndBattle does nothing";
    }
}

// A concede while the next turn's banner shows: the banner's delayed start must not begin a turn
// after the game over, and no order goes out afterwards, whoever tries.
TEST_F(BattleEnd, AfterTheGameOverNoTurnBeginsAndNoOrderGoesOut)
{
    Ref<FakeUnit> alpha = AddUnit(0, 50, "Alpha");
    AddUnit(1, 40, "Bravo");
    manager->NextTurn();
    Run(0.5);
    ASSERT_TRUE(manager->turnTimerPaused) << "the banner still shows";
    TakeTrace();
    manager->Surrender();
    std::vector<std::string> trace = TakeTrace();
    EXPECT_EQ(Starting(trace, "view.HideTurnBanner").size(), 1u) << "the game over takes the banner away";
    EXPECT_EQ(Starting(trace, "view.ShowGameOver").size(), 1u);
    Run(3.0);
    EXPECT_TRUE(manager->turnTimerPaused) << "the banner's start was cancelled";
    manager->BeginTurn();
    manager->CancelTimedAction();
    EXPECT_TRUE(manager->turnTimerPaused) << "no turn begins after the game over";

    manager->activeUnit = alpha->get_gameObject();
    manager->SetSelectedObject(alpha->get_gameObject());
    manager->order.kind = Game::OrderPackage::kShipMove;
    manager->order.heading = 358.6f;
    manager->order.power = 0.95f;
    TakeTrace();
    LogRecorder log;
    manager->FireSelectedWeapon();
    EXPECT_TRUE(Starting(TakeTrace(), "view.OrderIssued").empty());
    EXPECT_EQ(log.Count(kLogTypeWarning, "the battle is over"), 1u);
}

TEST_F(BattleEnd, DefeatInTheCampaignSinksHalfOfTheLosersShips)
{
    struct Case
    {
        int32_t survivors;
        int32_t sunk;
    };
    const Case cases[] = {{5, 2}, {4, 2}, {2, 1}, {1, 0}};
    for (const Case& c : cases)
    {
        TearDown();
        SetUp();
        state->gameMode = 0;
        AddUnit(0, 50, "Winner");
        Ref<FakeUnit> earlier = AddUnit(1, 10, "AlreadySunk");
        earlier->state = Game::BattleUnit::kDestroyed;
        scriptrt::vector<Ref<FakeUnit>> losers;
        for (int32_t i = 0; i < c.survivors; ++i)
            losers.push_back(AddUnit(1, 40, ("Loser" + std::to_string(i)).c_str()));
        manager->EndBattle(0);
        int32_t sunk = 0;
        for (int32_t i = 0; i < c.survivors; ++i)
        {
            const bool isSunk = losers[i]->state == Game::BattleUnit::kDestroyed;
            sunk += isSunk;
            EXPECT_EQ(isSunk, i < c.sunk) << "the first ones in list order sink";
            EXPECT_EQ(losers[i]->data->health == 0, isSunk);
        }
        EXPECT_EQ(sunk, c.sunk) << c.survivors << " survivors";
    }
}

TEST_F(BattleEnd, ABattleEndedByItsSidesOrRoundsSinksNothing)
{
    state->gameMode = 0;
    AddUnit(0, 50, "Alpha");
    scriptrt::vector<Ref<FakeUnit>> losers;
    for (int32_t i = 0; i < 4; ++i)
        losers.push_back(AddUnit(1, 40, ("Loser" + std::to_string(i)).c_str()));
    manager->GameOver(0, false);
    for (const Ref<FakeUnit>& u : losers)
        EXPECT_EQ(u->state, Game::BattleUnit::kNormal);
}

TEST_F(BattleEnd, TheWinnersScoreGetsTheBonusAndTheDifficultysFactor)
{
    struct Case
    {
        const char* what;
        int32_t mode;
        int32_t difficulty;
        int32_t winnerScore;
        int32_t expectedScore;
        int32_t pointsGained;
    };
    const Case cases[] = {
        {"hard, against the computer", 1, 2, 200, 375, 375},
        {"normal", 1, 1, 200, 312, 312},
        {"easy", 1, 0, 0, 50, 50},
        {"two players on one device: no factor, no points", 2, 2, 200, 250, 0},
    };
    for (const Case& c : cases)
    {
        TearDown();
        SetUp();
        state->gameMode = c.mode;
        state->difficulty = c.difficulty;
        (*manager->scores)[0] = c.winnerScore;
        (*manager->scores)[1] = 30;
        (*manager->damageTaken)[0] = 10; // not flawless
        const int32_t before = Points();
        manager->GameOver(0, false);
        EXPECT_EQ((*manager->scores)[0], c.expectedScore) << c.what;
        EXPECT_EQ(Points() - before, c.pointsGained) << c.what;
        EXPECT_EQ(GameOvers(),
                  std::vector<std::string>{"view.ShowGameOver(0,[" + std::to_string(c.winnerScore) + ",30])"})
            << c.what << ": the window shows the scores before the accounting";
    }
}

TEST_F(BattleEnd, ARewardlessEndEarnsNoPointsAndZeroesTheLocalScore)
{
    (*manager->scores)[0] = 100;
    const int32_t before = Points();
    manager->EndBattle(0); // mode 1 and this device's turn: no reward
    EXPECT_EQ(Points(), before);
    EXPECT_EQ((*manager->scores)[0], 0);
}

TEST_F(BattleEnd, OnlineBattlesEndedBeforeTheThirdRoundEarnNothing)
{
    struct Case
    {
        int32_t rounds;
        int32_t expected;
    };
    const Case cases[] = {{2, 0}, {0, 0}, {3, 200}};
    for (const Case& c : cases)
    {
        TearDown();
        SetUp();
        state->gameMode = 3;
        manager->roundNumber = c.rounds;
        (*manager->scores)[1] = 50;
        manager->GameOver(1, true);
        EXPECT_EQ((*manager->scores)[1], c.expected) << c.rounds << " rounds";
    }
}

TEST_F(BattleEnd, AFlawlessVictoryAdvancesItsProgressOnlyForTheLocalPlayerOffline)
{
    struct Case
    {
        const char* what;
        int32_t mode;
        int32_t winnerSide;
        int32_t damageToWinner;
        int32_t gained;
    };
    const Case cases[] = {
        {"player 0 wins untouched", 1, 0, 0, 1},     {"player 0 wins hurt", 1, 0, 5, 0},
        {"the computer wins untouched", 1, 1, 0, 0}, {"a draw", 1, -1, 0, 0},
        {"two players on one device", 2, 0, 0, 0},
    };
    for (const Case& c : cases)
    {
        TearDown();
        SetUp();
        state->gameMode = c.mode;
        const int32_t winnerIndex = c.winnerSide < 0 ? 0 : c.winnerSide;
        (*manager->damageTaken)[winnerIndex] = c.damageToWinner;
        const int32_t before = FlawlessProgress();
        manager->GameOver(c.winnerSide, true);
        EXPECT_EQ(FlawlessProgress() - before, c.gained) << c.what;
    }
}

TEST_F(BattleEnd, AWonBattleIsRecordedForTheWinnersFactionFoundBySide)
{
    // The list order does not follow the side numbers: the winner's entry is found by side.
    PlayerAt(0)->side = 1;
    PlayerAt(1)->side = 0;
    (*manager->damageTaken)[0] = 1;
    Ref<AchievementManager> achievements = AchievementManager::get_Instance();
    const int32_t battles = achievements->get_GameOvers();
    const int32_t faction1Wins = (*achievements->get_WinsByKind())[1];
    const int32_t faction3Wins = (*achievements->get_WinsByKind())[3];
    manager->GameOver(1, false); // player 0 (faction 1) wins on side 1
    EXPECT_EQ(achievements->get_GameOvers(), battles + 1);
    EXPECT_EQ((*achievements->get_WinsByKind())[1], faction1Wins + 1);
    EXPECT_EQ((*achievements->get_WinsByKind())[3], faction3Wins);
}

TEST_F(BattleEnd, EnoughPointsRaiseTheProfileLevelThroughTheViews)
{
    Ref<ProfileStore> profile = ProfileStore::get_Instance();
    profile->set_Level(1);
    profile->set_Points(0);
    const int32_t target = AchievementManager::GetLevelForPoints(100000);
    ASSERT_GT(target, 1);
    (*manager->scores)[0] = 100000 - 50;
    (*manager->damageTaken)[0] = 1;
    manager->GameOver(0, false);
    EXPECT_EQ(profile->get_Level(), AchievementManager::GetLevelForPoints(profile->get_Points()));
    EXPECT_EQ(Starting(TakeTrace(), "view.ShowLevelUp"),
              std::vector<std::string>{"view.ShowLevelUp(1," + std::to_string(profile->get_Level()) + ")"});
}

TEST_F(BattleEnd, CampaignShipsGainCaptainExperienceCappedAtOneHundred)
{
    state->gameMode = 0;
    Ref<FakeUnit> winner = AddUnit(0, 95, "Winner");
    Ref<FakeUnit> veteran = AddUnit(0, 50, "Veteran");
    Ref<FakeUnit> loser = AddUnit(1, 95, "Loser");
    Ref<FakeUnit> rookie = AddUnit(1, 20, "Rookie");
    Ref<FakeUnit> sunk = AddUnit(1, 20, "Sunk");
    sunk->state = Game::BattleUnit::kDestroyed;
    manager->GameOver(0, false);
    EXPECT_EQ(int32_t(winner->data->extra->cost), 100);
    EXPECT_EQ(int32_t(veteran->data->extra->cost), 60);
    EXPECT_EQ(int32_t(loser->data->extra->cost), 100);
    EXPECT_EQ(int32_t(rookie->data->extra->cost), 25);
    EXPECT_EQ(int32_t(sunk->data->extra->cost), 20);
    EXPECT_EQ(state->battleWinnerIndex, 0);

    // A draw leaves the territory with its owner.
    TearDown();
    SetUp();
    state->gameMode = 0;
    manager->contestedOwner = 1;
    manager->GameOver(-1, false);
    EXPECT_EQ(state->battleWinnerIndex, 1);
}
} // namespace
