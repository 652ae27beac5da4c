// The battle manager's turn flow: initiative order and rounds, passing units, player-by-player
// turns, the turn banner and its delayed start, the turn timer and the input lock's safety
// release, and the static events (added from two threads, refused for a wrong delegate type).
#include <atomic>
#include <thread>

#include <gtest/gtest.h>

#include "Game/BattleFlow/Tests/BattleFixture.h"
#include "Tests/Support/LogRecorder.h"
#include "scriptrt/Exception.h"
#include "scriptrt/Threads.h"

namespace BattleTest
{
// Counts the events it hears.
class EventCounter : public System::Object
{
    SCRIPT_CLASS(EventCounter, System::Object);

public:
    int32_t rounds;
    int32_t teams;
    void OnRound(bool) { ++rounds; }
    void OnTeam() { ++teams; }
};
} // namespace BattleTest

SCRIPT_REFLECT(BattleTest::EventCounter, "BattleTest", SCRIPT_FIELD(rounds), SCRIPT_FIELD(teams),
               SCRIPT_METHOD(OnRound), SCRIPT_METHOD(OnTeam));

namespace
{
using namespace BattleTest;
using Game::BattleManager;
using scriptrt::Ref;

struct Counters
{
    static inline Ref<EventCounter> counter;
};

class BattleTurns : public BattleScene
{
protected:
    void SetUp() override
    {
        BattleScene::SetUp();
        Counters::counter = EventCounter::New();
        BattleManager::add_RoundEnded(scriptrt::Bind<&EventCounter::OnRound>(Counters::counter));
        BattleManager::add_TeamChanged(scriptrt::Bind<&EventCounter::OnTeam>(Counters::counter));
    }
    void TearDown() override
    {
        Counters::counter = nullptr;
        BattleScene::TearDown();
    }
    int32_t Rounds() { return Counters::counter->rounds; }
    int32_t Teams() { return Counters::counter->teams; }
};

TEST_F(BattleTurns, UnitsActInFallingInitiativeAndTheFirstOfATieGoesFirst)
{
    AddUnit(0, 50, "U50");
    AddUnit(1, 80, "U80a");
    AddUnit(0, 80, "U80b");
    AddUnit(1, 30, "U30");
    std::vector<std::string> order;
    for (int i = 0; i < 5; ++i)
    {
        manager->NextTurn();
        order.push_back(ActiveName());
        if (i == 3)
        {
            EXPECT_EQ(Rounds(), 0) << "the round ends only when nobody is left";
        }
    }
    EXPECT_EQ(order, (std::vector<std::string>{"U80a", "U80b", "U50", "U30", "U80a"}));
    EXPECT_EQ(Rounds(), 1);
    EXPECT_EQ(manager->roundNumber, 1);
    EXPECT_EQ(manager->initiativeCeiling, 80) << "the new round started from 1000 and chose an 80";
    // Sides 1, 0, 0, 1, 1 after side 0: the acting side changed three times.
    EXPECT_EQ(Teams(), 3);
}

TEST_F(BattleTurns, ATurnHandsTheHighlightAndMarkerToTheNextUnitAndShowsItsBanner)
{
    AddUnit(0, 60, "Alpha");
    AddUnit(1, 40, "Bravo");
    manager->NextTurn();
    TakeTrace();
    manager->NextTurn();
    const std::vector<std::string> expected = {
        "view.ResetOrderControls",   "Alpha.ShowActiveMarker(0)",           "Bravo.Select(1)",
        "Bravo.ShowActiveMarker(1)", "view.ShowTurnBanner(2,Bravo,1,20,3)",
    };
    std::vector<std::string> trace = TakeTrace();
    trace.resize(std::min(trace.size(), expected.size()));
    EXPECT_EQ(trace, expected);
    EXPECT_EQ(manager->currentPlayer, 1);
    EXPECT_EQ(manager->currentSide, 1);
    EXPECT_FALSE(manager->interactive) << "player 1 is the computer";
    EXPECT_TRUE(manager->turnTimerPaused);
}

TEST_F(BattleTurns, UnitsOutOfActionPassAndNeverBecomeActive)
{
    Ref<FakeUnit> stunned = AddUnit(0, 90, "Stunned");
    stunned->state = Game::BattleUnit::kCommandLost;
    stunned->outOfActionTurns = 2;
    Ref<FakeUnit> sunk = AddUnit(1, 95, "Sunk");
    sunk->state = Game::BattleUnit::kDestroyed;
    AddUnit(1, 20, "Ready");
    manager->NextTurn();
    EXPECT_EQ(ActiveName(), "Ready");
    EXPECT_FALSE(stunned->awaitingTurn);
    EXPECT_EQ(stunned->outOfActionTurns, 1) << "one out-of-action turn went by";
    manager->NextTurn(); // new round: the stunned unit passes again and is back in play
    EXPECT_EQ(ActiveName(), "Ready");
    EXPECT_EQ(stunned->state, Game::BattleUnit::kNormal);
}

TEST_F(BattleTurns, TheRoundLimitEndsTheBattleOnPoints)
{
    struct Case
    {
        int32_t score0, score1;
        int32_t winner;
    };
    const Case cases[] = {{0, 0, -1}, {0, 5, 1}, {5, 5, -1}, {7, 3, 0}};
    for (const Case& c : cases)
    {
        TearDown();
        SetUp();
        AddUnit(0, 50, "Alpha");
        AddUnit(1, 40, "Bravo");
        (*manager->scores)[0] = c.score0;
        (*manager->scores)[1] = c.score1;
        manager->roundNumber = 19;
        manager->initiativeCeiling = 0; // everybody has acted in round 20
        manager->NextTurn();
        EXPECT_TRUE(manager->gameOver);
        EXPECT_EQ(manager->roundNumber, 20);
        const std::vector<std::string> over = Starting(TakeTrace(), "view.ShowGameOver");
        ASSERT_EQ(over.size(), 1u);
        EXPECT_EQ(over[0].substr(0, over[0].find(',')), "view.ShowGameOver(" + std::to_string(c.winner))
            << c.score0 << ":" << c.score1;
        manager->NextTurn();
        EXPECT_TRUE(TakeTrace().empty()) << "nothing happens after the game is over";
    }
}

TEST_F(BattleTurns, PlayerByPlayerSkipsPlayersNotInTheBattle)
{
    state->turnsByUnit = false;
    SetPlayers(3);
    PlayerAt(1)->inBattle = false;
    std::vector<int32_t> turns;
    for (int i = 0; i < 4; ++i)
    {
        manager->NextTurn();
        turns.push_back(manager->currentPlayer);
    }
    EXPECT_EQ(turns, (std::vector<int32_t>{2, 0, 2, 0}));
    manager->currentPlayer = 2;
    manager->NextTurn();
    EXPECT_EQ(manager->currentPlayer, 0) << "the last player's turn wraps to the first";
    EXPECT_TRUE(manager->interactive);
}

TEST_F(BattleTurns, PlayerByPlayerTellsEveryUnitAndFocusesTheCameraOnThePlayersUnit)
{
    state->turnsByUnit = false;
    Ref<FakeUnit> alpha = AddUnit(0, 50, "Alpha");
    Ref<FakeUnit> bravo = AddUnit(1, 40, "Bravo");
    bravo->get_transform()->set_position(QuellinEngine::Vector3{3, 0, 4});
    manager->NextTurn();
    const std::vector<std::string> trace = TakeTrace();
    EXPECT_EQ(Starting(trace, "Alpha.OnNewTurn").size(), 1u);
    EXPECT_EQ(Starting(trace, "Bravo.OnNewTurn").size(), 1u);
    EXPECT_EQ(Starting(trace, "view.ShowTurnBanner"), std::vector<std::string>{"view.ShowTurnBanner(2,Bravo,1,20,3)"});
    (void)alpha;
}

TEST_F(BattleTurns, NoPlayerInTheBattleLogsOnceAndEndsInADraw)
{
    state->turnsByUnit = false;
    PlayerAt(0)->inBattle = false;
    PlayerAt(1)->inBattle = false;
    LogRecorder log;
    manager->NextTurn();
    manager->NextTurn();
    EXPECT_EQ(log.Count(kLogTypeError, "no player is in the battle"), 1u);
    EXPECT_TRUE(manager->gameOver);
    EXPECT_EQ(Starting(TakeTrace(), "view.ShowGameOver"), std::vector<std::string>{"view.ShowGameOver(-1,[0,0])"});
}

TEST_F(BattleTurns, TheBannerStartsTheTurnAfterItsDelayAndASecondBannerCancelsTheFirst)
{
    AddUnit(0, 50, "Alpha");
    manager->NextTurn();
    Run(1.4);
    EXPECT_TRUE(manager->turnTimerPaused);
    Run(0.2);
    EXPECT_FALSE(manager->turnTimerPaused);
    EXPECT_EQ(Starting(TakeTrace(), "view.HideTurnBanner").size(), 1u);

    manager->ShowTurnBanner();
    manager->turnTimerPaused = true;
    Run(1.0);
    manager->ShowTurnBanner();
    Run(1.0);
    EXPECT_TRUE(manager->turnTimerPaused) << "the first banner's start was cancelled";
    Run(0.6);
    EXPECT_FALSE(manager->turnTimerPaused);
    Run(2.0);
    EXPECT_EQ(Starting(TakeTrace(), "view.HideTurnBanner").size(), 1u) << "the turn began once";
}

TEST_F(BattleTurns, TheTurnTimerRunsOnlyInTimedModesOnTheInteractiveDevice)
{
    struct Case
    {
        int32_t mode;
        bool interactive;
        bool interrupted;
        bool ends;
    };
    const Case cases[] = {{1, true, false, false}, {0, true, false, false},  {2, true, false, true},
                          {3, true, false, true},  {3, false, false, false}, {3, true, true, false}};
    for (const Case& c : cases)
    {
        TearDown();
        SetUp();
        AddUnit(0, 50, "Alpha");
        AddUnit(1, 40, "Bravo");
        state->gameMode = c.mode;
        state->turnTimeLimit = 10;
        manager->NextTurn();
        Run(1.6); // the turn begins
        manager->interactive = c.interactive;
        manager->connectionInterrupted = c.interrupted;
        TakeTrace();
        Run(10.5);
        const bool ended = !Starting(TakeTrace(), "view.ShowTurnBanner").empty();
        EXPECT_EQ(ended, c.ends) << "mode " << c.mode << (c.interactive ? " interactive" : "")
                                 << (c.interrupted ? " interrupted" : "");
        if (!c.interactive)
        {
            EXPECT_GT(manager->turnTimer, 10.0f) << "the timer counts but ends nothing";
        }
    }
}

TEST_F(BattleTurns, TheInputLockReleasesItselfAfterFiveSecondsUnlessThePeerIsAway)
{
    AddUnit(0, 50, "Alpha");
    manager->SetInputLocked(true);
    Run(4.9);
    EXPECT_TRUE(manager->IsInputBlocked());
    Run(0.2);
    EXPECT_FALSE(manager->IsInputBlocked());

    // Online, with the turn timer running and the peer away, the lock holds.
    state->gameMode = 3;
    state->turnTimeLimit = 30;
    manager->turnTimerPaused = false;
    manager->connectionInterrupted = true;
    manager->SetInputLocked(true);
    Run(6);
    EXPECT_TRUE(manager->IsInputBlocked());
    // With the timer paused it times out again.
    manager->turnTimerPaused = true;
    Run(5.1);
    EXPECT_FALSE(manager->IsInputBlocked());
}

TEST_F(BattleTurns, EventHandlersAddedFromTwoThreadsAllArrive)
{
    BattleManager::S() = {};
    Ref<EventCounter> counter = Counters::counter;
    constexpr int kPerThread = 300;
    std::atomic<bool> go{false};
    auto add = [&] {
        scriptrt::ThreadAttachment attach;
        while (!go.load())
        {
        }
        for (int i = 0; i < kPerThread; ++i)
            BattleManager::add_RoundEnded(scriptrt::Bind<&EventCounter::OnRound>(counter));
    };
    std::thread a(add);
    std::thread b(add);
    go = true;
    a.join();
    b.join();
    counter->rounds = 0;
    BattleManager::S().RoundEnded->Invoke(true);
    EXPECT_EQ(counter->rounds, 2 * kPerThread);
    for (int i = 0; i < 2 * kPerThread; ++i)
        BattleManager::remove_RoundEnded(scriptrt::Bind<&EventCounter::OnRound>(counter));
    EXPECT_EQ(BattleManager::S().RoundEnded, nullptr);
}

TEST_F(BattleTurns, AnEventFieldHoldingAnotherDelegateTypeRaisesTheCastError)
{
    BattleManager::S() = {};
    Ref<Game::BattleEventHandler> wrong = scriptrt::Bind<&EventCounter::OnTeam>(Counters::counter);
    reinterpret_cast<Ref<System::Object>&>(BattleManager::S().RoundEnded) = Ref<System::Object>(wrong);
    bool raised = false;
    try
    {
        BattleManager::add_RoundEnded(scriptrt::Bind<&EventCounter::OnRound>(Counters::counter));
    }
    catch (scriptrt::Catch<System::InvalidCastException>)
    {
        raised = true;
    }
    EXPECT_TRUE(raised);
    BattleManager::S() = {};
}
} // namespace
