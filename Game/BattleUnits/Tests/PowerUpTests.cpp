// Power-ups: the random kind and its unlocks, collection by a ship of the acting player, and the
// six uses through the battle manager (the strike kinds in the strike scene).
#include <map>

#include <gtest/gtest.h>

#include "Game/BattleFlow/BattleManager.h"
#include "Game/BattleUnits/Tests/AirStrikeFixture.h"
#include "Game/Records/AppBootstrap.h"

namespace UnitTest
{
using Game::PowerUp;
using QuellinEngine::GameObject;
using QuellinEngine::Vector3;

class PowerUp_ : public AirStrikeScene
{
protected:
    // A crate of `kind` already held by player 0.
    Ref<PowerUp> Held(int32_t kind)
    {
        Ref<PowerUp> crate = Make("Crate")->AddComponent<PowerUp>();
        crate->kind = kind;
        manager->CollectPowerUp(crate);
        return crate;
    }
    int32_t HeldCount()
    {
        auto list = state->players->get_Item(0)->powerUps;
        return list == nullptr ? 0 : list->get_Count();
    }
};

TEST_F(PowerUp_, WithNothingUnlockedTheRandomKindIsRadarOrFlyoverAboutEvenly)
{
    std::map<int32_t, int32_t> counts;
    for (int i = 0; i < 1000; ++i)
        ++counts[PowerUp::ChooseRandomKind()];
    ASSERT_EQ(counts.size(), 2u);
    EXPECT_GT(counts[PowerUp::kRadar], 400);
    EXPECT_GT(counts[PowerUp::kFlyover], 400);
}

TEST_F(PowerUp_, ACrateIsCollectedOnceAndOnlyByTheActingSideOnline)
{
    Ref<Game::BattleUnit> ship = FlakShip(0, "Picker", Vector3{0, 0, 0}, 0);
    Ref<QuellinEngine::Collider> hull = ship->GetComponent<QuellinEngine::Collider>();
    Ref<PowerUp> crate = Make("Crate")->AddComponent<PowerUp>();
    crate->kind = 4;

    const int32_t mode = state->gameMode;
    state->gameMode = 3;
    manager->interactive = false;
    crate->OnTriggerEnter(hull);
    EXPECT_EQ(crate->collectedBy, -1) << "online, a side not acting here collects nothing";
    state->gameMode = mode;
    manager->interactive = true;

    crate->OnTriggerEnter(hull);
    EXPECT_EQ(crate->collectedBy, 0);
    EXPECT_FALSE(crate->get_gameObject()->get_activeSelf());
    manager->currentPlayer = 1;
    crate->OnTriggerEnter(hull);
    EXPECT_EQ(crate->collectedBy, 0) << "never collected again";
    manager->currentPlayer = 0;
    EXPECT_EQ(HeldCount(), 1);
}

TEST_F(PowerUp_, RepairRaisesHealthToTheMaximumAtMostAndIsUsedUp)
{
    Ref<Game::BattleUnit> ship = FlakShip(0, "Patient", Vector3{0, 0, 0}, 0);
    struct Case
    {
        int32_t before;
        int32_t after;
    } cases[] = {{20, 70}, {80, 100}, {100, 100}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.before);
        ship->data->health = c.before;
        Ref<PowerUp> crate = Held(PowerUp::kRepair);
        crate->Activate();
        manager->selectedObject = ship->get_gameObject();
        crate->Execute(manager->order);
        EXPECT_EQ(ship->data->health, c.after);
        EXPECT_EQ(HeldCount(), 0);
    }
}

TEST_F(PowerUp_, TargetKindsWithoutATargetAndUnknownKindsAreStillUsedUp)
{
    for (int32_t kind : {3, 4, 5, 0, 9})
    {
        SCOPED_TRACE(kind);
        Ref<PowerUp> crate = Held(kind);
        crate->Activate();
        manager->selectedObject = nullptr;
        crate->Execute(manager->order);
        EXPECT_EQ(HeldCount(), 0);
        EXPECT_EQ(manager->order.kind, Game::OrderPackage::kNothing);
    }
}

TEST_F(PowerUp_, SabotageAndRadarReachTheUnitsHandlers)
{
    Ref<Game::BattleUnit> ship = FlakShip(1, "Victim", Vector3{0, 0, 0}, 0);
    Ref<PowerUp> sabotage = Held(PowerUp::kSabotage);
    sabotage->Activate();
    manager->selectedObject = ship->get_gameObject();
    sabotage->Execute(manager->order);
    EXPECT_EQ(ship->state, Game::BattleUnit::kOutOfAction);

    manager->rangeGridShown = false;
    Ref<PowerUp> radar = Held(PowerUp::kRadar);
    radar->Activate();
    manager->selectedObject = ship->get_gameObject();
    radar->Execute(manager->order);
    EXPECT_EQ(HeldCount(), 0);
}

TEST_F(PowerUp_, TheStrikeKindsFlyThroughTheController)
{
    Ref<Game::BattleUnit> own = FlakShip(0, "Home", Vector3{0, 0, -3000}, 0);
    manager->selectedUnit = own;
    Target(Vector3{0, 0, 0});
    Ref<PowerUp> strike = Held(PowerUp::kAirStrike);
    strike->Start();
    strike->Activate();
    strike->Execute(manager->order);
    EXPECT_TRUE(strikes->inFlight);
    EXPECT_EQ(strikes->aircraftData->kind, 1);
    ASSERT_TRUE(RunFlight());

    Ref<PowerUp> flyover = Held(PowerUp::kFlyover);
    flyover->Start();
    flyover->Activate();
    flyover->Execute(manager->order);
    EXPECT_TRUE(strikes->inFlight);
    EXPECT_EQ(strikes->aircraftData->kind, 2);
    ASSERT_TRUE(RunFlight());
    EXPECT_EQ(HeldCount(), 0);
}
} // namespace UnitTest
