// The turn planner on the six-territory map: its steps, purchases and decisions.
#include <gtest/gtest.h>

#include "Game/ComputerOpponent/Campaign/Tests/OpponentMap.h"
#include "ScriptAPI/PlayerPrefs.h"
#include "ScriptAPI/Random.h"
#include "Tests/Support/LogRecorder.h"

namespace CampaignTest
{
namespace
{
using Game::AiTurnPlanner;
using QuellinEngine::Random;

class AiTurnPlannerTest : public OpponentMap
{
};

bool IsLarge(int32_t type)
{
    return type == 3 || type == 4 || type == 5;
}
} // namespace

TEST_F(AiTurnPlannerTest, OpeningPurchaseSplitsTheMoneyOverThePorts)
{
    struct Case
    {
        int32_t money;
        std::vector<int32_t> ports;
        int32_t mostSmall; // the most small ships a port may get
    } cases[] = {{1800, {3, 4, 5}, 2}, {4000, {4, 5}, 3}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.money);
        int32_t mostSmallSeen = 0;
        for (int32_t seed = 1; seed <= 12; ++seed)
        {
            Computer(c.money);
            state->campaignMapIndex = 1;
            state->portCapacity = 10;
            for (int32_t id : c.ports)
                T(id)->data->hasPort = true;
            Random::set_seed(seed);
            Planner()->BuyOpeningShips();
            int32_t spent = 0;
            for (int32_t id : c.ports)
            {
                const int32_t n = T(id)->ships->get_Count();
                if (n == 0)
                    continue;
                int32_t small = 0, transports = 0;
                for (int32_t k = 0; k < n; ++k)
                {
                    Ref<Game::ShipData> s = T(id)->ships->get_Item(k);
                    EXPECT_TRUE(s->movedThisTurn); // bought ships wait for the next turn
                    EXPECT_EQ(s->owner, 1);
                    EXPECT_TRUE(state->allShips->Contains(s));
                    spent += s->scoreValue;
                    if (k == 0)
                        EXPECT_TRUE(IsLarge(s->typeId)) << "the share buys a large ship first";
                    else if (s->typeId == 7)
                        ++transports;
                    else if (transports == 0)
                        ++small;
                    else
                        ADD_FAILURE() << "transports come last";
                }
                EXPECT_LE(small, c.mostSmall);
                EXPECT_LE(transports, 2);
                mostSmallSeen = std::max(mostSmallSeen, small);
            }
            EXPECT_EQ(P(1)->money, c.money - spent);
            ReplaceSceneAsSingleLoad();
        }
        EXPECT_EQ(mostSmallSeen, c.mostSmall);
    }
}

TEST_F(AiTurnPlannerTest, OpeningPurchaseRunsOncePerCampaign)
{
    Computer(1800);
    state->campaignMapIndex = 1;
    Ref<AiTurnPlanner> p = Planner();
    p->BuyOpeningShips();
    const int32_t first = T(5)->ships->get_Count();
    EXPECT_GT(first, 0);
    p->BuyOpeningShips();
    p->BeginTurn();
    p->BuyOpeningShips();
    EXPECT_EQ(T(5)->ships->get_Count(), first);
    p->ResetCampaign();
    EXPECT_FALSE(p->openingDone);
    T(5)->data->purchaseCount = 0;
    P(1)->money = 1800;
    p->BuyOpeningShips();
    EXPECT_GT(T(5)->ships->get_Count(), first);
    // Later in a campaign the opening is only marked done.
    p->ResetCampaign();
    state->turnNumber = 1;
    const int32_t before = T(5)->ships->get_Count();
    p->BuyOpeningShips();
    EXPECT_TRUE(p->openingDone);
    EXPECT_EQ(T(5)->ships->get_Count(), before);
}

TEST_F(AiTurnPlannerTest, PickShipTypeFallsBackAfterTenPasses)
{
    Ref<AiTurnPlanner> p = AiTurnPlanner::New();
    for (int32_t type : {4, 5, 3, 2, 6, 1})
        p->typeWeights->set_Item(type, -1.0f);
    Random::set_seed(5);
    EXPECT_EQ(p->PickShipType(), 1);
    const float next = Random::get_value();
    Random::set_seed(5);
    for (int32_t i = 0; i < 60; ++i) // ten passes over six weights
        Random::get_value();
    EXPECT_EQ(Random::get_value(), next);
    // A weight of 1 always hits at its turn of the first pass.
    p->typeWeights->set_Item(3, 1.0f);
    EXPECT_EQ(p->PickShipType(), 3);
}

TEST_F(AiTurnPlannerTest, ThePendingTypeWaitsUntilItIsAfforded)
{
    Computer(0);
    Ref<AiTurnPlanner> p = Planner();
    p->BuyAtFrontPort();
    EXPECT_EQ(T(5)->ships->get_Count(), 0);
    const int32_t pending = p->pendingShipType;
    ASSERT_NE(pending, 0);
    EXPECT_EQ(QuellinEngine::PlayerPrefs::GetInt(AiTurnPlanner::PendingTypeKey(), 0), pending);
    // A new planner (a restart) reads it back at its turn's start and buys it once it can.
    P(1)->money = 1000;
    Ref<AiTurnPlanner> again = Planner();
    EXPECT_EQ(again->pendingShipType, pending);
    EXPECT_TRUE(again->BuySingleShip(N(5)));
    ASSERT_GE(T(5)->ships->get_Count(), 1);
    EXPECT_EQ(T(5)->ships->get_Item(0)->typeId, pending);
}

TEST_F(AiTurnPlannerTest, PurchasesStopAtThePortCapacityAndTheMoney)
{
    Computer(100000);
    state->portCapacity = 3;
    Ref<AiTurnPlanner> p = Planner();
    p->BuyAtFrontPort();
    EXPECT_EQ(T(5)->ships->get_Count(), 3);
    EXPECT_FALSE(p->BuySingleShip(N(5)));
    Ref<AiTurnPlanner::IntList> three = AiTurnPlanner::IntList::New();
    three->Add(1);
    T(5)->data->purchaseCount = 0;
    P(1)->money = 150; // one type-1 ship (100), not two
    three->Add(1);
    p->BuyShips(three, N(5));
    EXPECT_EQ(T(5)->ships->get_Count(), 4);
    EXPECT_EQ(P(1)->money, 50);
}

TEST_F(AiTurnPlannerTest, TransportsAtMostTwoATerritoryAndThreeATurn)
{
    Computer(100000);
    state->portCapacity = 20;
    for (int32_t id : {0, 1, 2})
        T(id)->data->transportsNeeded = 3;
    Ship(3, 1, 2, "Third");
    Ship(4, 1, 2, "Fourth");
    Ref<AiTurnPlanner> p = Planner();
    EXPECT_EQ(N(3)->TransportShortfall(), 3);
    EXPECT_EQ(N(4)->TransportShortfall(), 3);
    p->BuyTransports();
    EXPECT_EQ(Count(5, 7), 3);
    EXPECT_EQ(Count(5, 0), 3);
    EXPECT_EQ(T(5)->data->transportRequests, 0);
}

TEST_F(AiTurnPlannerTest, APortBehindForeignLandLowersTheRequestsInstead)
{
    Computer(100000);
    // Own: 0 (a port) and 4; 2 between them is foreign, 5 a foreign port.
    T(0)->data->owner = 1;
    T(5)->data->owner = 0;
    T(5)->data->transportsNeeded = 0;
    T(2)->data->transportsNeeded = 2;
    T(4)->data->transportRequests = 2;
    Ship(4, 1, 2, "Guard");
    Ship(4, 1, 7, "Tender");
    Ref<AiTurnPlanner> p = Planner();
    ASSERT_EQ(N(4)->TransportShortfall(), 1);
    p->BuyTransports();
    EXPECT_EQ(T(4)->data->transportRequests, 1);
    EXPECT_EQ(T(0)->ships->get_Count(), 0);
}

TEST_F(AiTurnPlannerTest, AWonMapFinishesAtOnce)
{
    Computer(5000);
    for (int32_t i = 0; i < 6; ++i)
        T(i)->data->owner = 1;
    Opponent();
    Frame(); // idle: the map's next-turn window is not up, the computer is to move
    ASSERT_EQ(opponent->state, 1);
    opponent->set_enabled(false);
    planner->BeginTurn();
    planner->Step();
    EXPECT_EQ(opponent->state, 2);
    EXPECT_EQ(P(1)->money, 5000);
    EXPECT_TRUE(planner->IsCampaignWon());
}

// ---- Decisions ----

TEST_F(AiTurnPlannerTest, CaptureNeedsTheTransportsTheTargetAsksFor)
{
    for (int32_t transports : {1, 2})
    {
        SCOPED_TRACE(transports);
        Computer();
        T(1)->data->transportsNeeded = 2;
        Ship(3, 1, 2, "Raider");
        for (int32_t k = 0; k < transports; ++k)
            Ship(3, 1, 7, "Tender");
        Ref<AiTurnPlanner> p = Planner();
        EXPECT_EQ(p->CaptureUndefended(N(3)), transports == 2);
        EXPECT_EQ(T(1)->data->owner, transports == 2 ? 1 : 0);
        ReplaceSceneAsSingleLoad();
    }
}

TEST_F(AiTurnPlannerTest, AttackStrengthTable)
{
    struct Case
    {
        int32_t difficulty, strength, defence;
        int32_t fewest, most; // attacks out of 1,000 tries
    } cases[] = {
        {0, 100, 500, 1000, 1000}, {1, 100, 500, 0, 0},       {2, 100, 500, 0, 0},
        {1, 450, 500, 150, 250},   {1, 600, 500, 1000, 1000},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << c.difficulty << " " << c.strength << " " << c.defence);
        Computer();
        state->difficulty = c.difficulty;
        Random::set_seed(99);
        int32_t attacks = 0;
        Ref<AiTurnPlanner> p;
        for (int32_t i = 0; i < 1000; ++i)
        {
            if (i == 0 || state->sceneCounter > 0)
            {
                ClearShips();
                state->sceneCounter = 0;
                Value(Ship(3, 1, 2, "Raider"), c.strength);
                Ship(3, 1, 7, "Tender");
                Value(Ship(1, 0, 2, "Guard"), c.defence);
                p = Planner();
            }
            if (p->SendShips(N(3), N(1)))
                ++attacks;
        }
        EXPECT_GE(attacks, c.fewest);
        EXPECT_LE(attacks, c.most);
        ReplaceSceneAsSingleLoad();
    }
}

TEST_F(AiTurnPlannerTest, AnAttackWithoutTransportsRaisesTheRequests)
{
    Computer();
    T(1)->data->transportsNeeded = 2;
    Ship(3, 1, 2, "Raider");
    Ship(3, 1, 7, "Tender");
    Ship(1, 0, 1, "Guard");
    Ref<AiTurnPlanner> p = Planner();
    EXPECT_FALSE(p->SendShips(N(3), N(1)));
    EXPECT_EQ(T(3)->data->transportRequests, 1);
    EXPECT_EQ(T(3)->ships->get_Count(), 2);
    EXPECT_EQ(state->sceneCounter, 0);
}

TEST_F(AiTurnPlannerTest, ReinforcementsRespectTheTerritoryLimit)
{
    Computer();
    state->maxShipsPerTerritory = 4;
    Ship(3, 1, 2, "A");
    Ship(3, 1, 2, "B");
    Ship(5, 1, 2, "C");
    Ship(5, 1, 2, "D");
    Ref<AiTurnPlanner> p = Planner();
    EXPECT_FALSE(p->SendShips(N(3), N(5)));
    state->maxShipsPerTerritory = 5;
    EXPECT_TRUE(p->SendShips(N(3), N(5)));
    EXPECT_EQ(T(5)->ships->get_Count(), 4);
    EXPECT_EQ(T(3)->ships->get_Count(), 0);
}

TEST_F(AiTurnPlannerTest, AReinforcementTowardFourTransportsCarriesNone)
{
    Computer();
    Ship(3, 1, 2, "A");
    Ship(3, 1, 7, "Tender");
    for (int32_t k = 0; k < 4; ++k)
        Ship(5, 1, 7, "Stock");
    Ref<AiTurnPlanner> p = Planner();
    Ref<AiTurnPlanner::ShipList> group = p->ChooseMovingShips(N(3), N(5));
    ASSERT_EQ(group->get_Count(), 1);
    EXPECT_EQ(group->get_Item(0)->typeId, 2);
}

TEST_F(AiTurnPlannerTest, AfterTwoAttacksOnlyTheQuietActionsRun)
{
    Computer();
    Ship(3, 1, 2, "Raider");
    Ship(3, 1, 7, "Tender");
    Value(Ship(1, 0, 1, "Weak"), 10);
    Ref<AiTurnPlanner> p = Planner();
    state->sceneCounter = 2;
    p->DecideTurn(N(3));
    EXPECT_EQ(T(1)->ships->get_Count(), 1);
    EXPECT_EQ(T(3)->ships->get_Count(), 2);
    state->sceneCounter = 1;
    p->DecideTurn(N(3));
    EXPECT_EQ(state->sceneCounter, 2);
    EXPECT_EQ(state->selectedLevel, T(1)->data); // the battle for territory 1 is set up
}

TEST_F(AiTurnPlannerTest, AThreatenedPortHolds)
{
    Computer();
    Ship(5, 1, 1, "Picket");
    Value(Ship(2, 0, 3, "Heavy"), 5000); // two steps away, through 4
    Value(Ship(3, 1, 2, "Far"), 10);
    Ref<AiTurnPlanner> p = Planner();
    EXPECT_TRUE(p->SupportNearbyPort(N(5)));
    p->DecideTurn(N(5));
    EXPECT_EQ(T(5)->ships->get_Count(), 1);
    EXPECT_FALSE(T(5)->ships->get_Item(0)->movedThisTurn);
}

TEST_F(AiTurnPlannerTest, DamagedShipsGoToTheNearestOwnPort)
{
    Computer();
    Ref<Game::ShipData> hurt = Ship(3, 1, 2, "Hurt");
    hurt->health = hurt->maxHealth / 2;
    Ship(3, 1, 2, "Fine");
    Ref<AiTurnPlanner> p = Planner();
    EXPECT_TRUE(p->SendDamagedToPort(N(3)));
    ASSERT_EQ(T(5)->ships->get_Count(), 1);
    EXPECT_EQ(T(5)->ships->get_Item(0), hurt);
}

TEST_F(AiTurnPlannerTest, GoalsOutOfReachMoveNothing)
{
    Computer();
    // Territory 3 cut off: no way to anything foreign or to a port.
    T(3)->data->neighbours = scriptrt::Array<int32_t>::New(0);
    for (int32_t k = 0; k < 6; ++k)
        Ship(3, 1, 7, "Tender");
    Ship(1, 1, 2, "Needy"); // 1 is the computer's, short of transports toward 0
    T(1)->data->owner = 1;
    T(0)->data->transportsNeeded = 2;
    Ref<AiTurnPlanner> p = Planner();
    EXPECT_FALSE(p->AdvanceTowardEnemy(N(3)));
    EXPECT_FALSE(p->ForwardSpareTransports(N(3)));
    EXPECT_FALSE(AiTurnPlanner::ForwardTransportsToPort(N(3)));
    EXPECT_EQ(T(3)->ships->get_Count(), 6);
}

TEST_F(AiTurnPlannerTest, SpareTransportsMoveTowardTheTerritoryShortOfThem)
{
    Computer();
    for (int32_t k = 0; k < 6; ++k)
        Ship(5, 1, 7, "Tender");
    Ship(5, 1, 2, "Guard");
    Ship(3, 1, 2, "Front"); // 3 needs transports toward 1
    T(1)->data->transportsNeeded = 3;
    Ref<AiTurnPlanner> p = Planner();
    ASSERT_EQ(N(3)->TransportShortfall(), 3);
    EXPECT_TRUE(p->ForwardSpareTransports(N(5)));
    EXPECT_EQ(N(3)->TransportCount(), 2); // six free, four stay with the warship
    EXPECT_EQ(N(5)->TransportCount(), 4);
}
} // namespace CampaignTest
