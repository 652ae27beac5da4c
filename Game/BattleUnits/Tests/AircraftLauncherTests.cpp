// Aircraft launchers: the model builder puts one with a fresh aircraft record and flyover record
// on every aircraft mount (and swaps it); the manager's three launcher commands choose the launch,
// the fire message flies it through the strike controller and the carrier counts it; the end of a
// round lands a patrol and clears the reload counter; a destroyed launcher launches nothing. A
// launcher from a prefab holds the loader's blank records (kind 0) until it is given its own.
#include <gtest/gtest.h>

#include "Game/BattleFlow/BattleManager.h"
#include "Game/BattleUnits/ShipFactory.h"
#include "Game/BattleUnits/ShipModelBuilder.h"
#include "Game/BattleUnits/Tests/AirStrikeFixture.h"
#include "Tests/Support/LogRecorder.h"

namespace UnitTest
{
using Game::AircraftLauncher;
using QuellinEngine::GameObject;
using QuellinEngine::Transform;
using QuellinEngine::Vector3;

class AircraftLauncher_ : public AirStrikeScene
{
};

TEST_F(AircraftLauncher_, EveryAircraftMountGetsALauncherWithItsOwnRecord)
{
    Ref<Game::ShipModelBuilder> builder = Make("Builder")->AddComponent<Game::ShipModelBuilder>();
    Ref<GameObject> model = Make("CarrierModel");
    Ref<Game::BattleUnit> unit = model->AddComponent<Game::BattleUnit>();
    unit->aircraftMounts = scriptrt::Array<Ref<Transform>>::New(2);
    for (int32_t k = 0; k < 2; ++k)
    {
        Ref<GameObject> mount = GameObject::New("Hangar"_s);
        mount->get_transform()->SetParent(model->get_transform(), false);
        (*unit->aircraftMounts)[k] = mount->get_transform();
    }
    GameObject::New(Game::ShipModelBuilder::DecorationChildName())
        ->get_transform()
        ->SetParent(model->get_transform(), false);
    builder->shipPrefabs = scriptrt::Array<Ref<GameObject>>::New(6);
    (*builder->shipPrefabs)[5] = model;
    builder->aircraftPrefabs = scriptrt::Array<Ref<GameObject>>::New(5);
    for (int32_t t = 1; t < 5; ++t)
    {
        Ref<GameObject> prefab = Make("LauncherModel");
        // What the loader gives a prefab's unset record fields: blank records of kind 0.
        prefab->AddComponent<AircraftLauncher>()->flyoverData = Game::AircraftData::New();
        (*builder->aircraftPrefabs)[t] = prefab;
    }
    Ref<Game::ShipData> data = Game::ShipData::New();
    data->kind = Game::ShipData::kShip;
    data->typeId = 5;
    data->aircraftTypes = scriptrt::Array<int32_t>::New(2);
    (*data->aircraftTypes)[0] = 1;
    (*data->aircraftTypes)[1] = 3;
    data->aircraftIconPositions = scriptrt::Array<QuellinEngine::Vector2>::New(2);
    (*data->aircraftIconPositions)[1] = QuellinEngine::Vector2{4, 7};

    LogRecorder log;
    Ref<GameObject> built = builder->BuildUnit(2, data, Make("Spawn")->get_transform(), 3);
    ASSERT_NE(built, nullptr);
    made->Add(built);
    EXPECT_EQ(log.Count(kLogTypeError, ""), 0u);
    Ref<Game::BattleUnit> carrier = built->GetComponent<Game::BattleUnit>();
    Ref<AircraftLauncher> second = (*carrier->aircraftMounts)[1]->GetComponentInChildren<AircraftLauncher>();
    ASSERT_NE(second, nullptr);
    Ref<Game::AircraftData> record = second->Aircraft();
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->health, Game::ShipFactory::CreateAircraftData(3)->health);
    EXPECT_EQ(record->mountIndex, 1);
    EXPECT_EQ(record->slotPosition.x, 4);
    Ref<AircraftLauncher> first = (*carrier->aircraftMounts)[0]->GetComponentInChildren<AircraftLauncher>();
    ASSERT_NE(first, nullptr);
    EXPECT_NE(first->data, second->data);
    for (const Ref<AircraftLauncher>& launcher : {first, second})
    {
        ASSERT_NE(launcher->flyoverData, nullptr);
        EXPECT_EQ(launcher->flyoverData->kind, AircraftLauncher::kFlyoverKind);
        EXPECT_EQ(launcher->flyoverData->cruiseAltitude,
                  Game::ShipFactory::CreateAircraftData(AircraftLauncher::kFlyoverKind)->cruiseAltitude);
    }
    EXPECT_NE(first->flyoverData, second->flyoverData);

    builder->ReplaceAircraft((*carrier->aircraftMounts)[0], data, 0);
    Run(0.05); // the old model goes at the end of the frame
    Ref<AircraftLauncher> swapped = (*carrier->aircraftMounts)[0]->GetComponentInChildren<AircraftLauncher>();
    ASSERT_NE(swapped, nullptr);
    EXPECT_NE(swapped->data, first->data);
}

TEST_F(AircraftLauncher_, CommandsChooseTheLaunchAndTheRoundsEndLandsAPatrol)
{
    Ref<Game::BattleUnit> carrier = FlakShip(0, "Carrier", Vector3{0, 0, -2000}, 0);
    Ref<AircraftLauncher> hangar = Launcher(carrier, 1, 0);
    manager->selectedUnit = carrier;
    manager->activeUnit = carrier->get_gameObject();
    Target(Vector3{0, 0, 0});

    hangar->Fire(manager->order);
    EXPECT_FALSE(strikes->inFlight) << "nothing chosen, nothing flies";
    EXPECT_EQ(carrier->aircraftLaunches, 0);

    hangar->LauncherCommand3();
    hangar->Fire(manager->order);
    EXPECT_TRUE(strikes->inFlight);
    EXPECT_EQ(strikes->aircraftData, hangar->flyoverData) << "a flyover flies the second record";
    ASSERT_TRUE(RunFlight());

    hangar->LauncherCommand1();
    hangar->Fire(manager->order);
    EXPECT_EQ(strikes->aircraftData, hangar->Aircraft());
    ASSERT_TRUE(RunFlight());
    EXPECT_EQ(carrier->aircraftLaunches, 2);

    hangar->LauncherCommand2();
    hangar->reloadTurns = 2;
    hangar->Fire(manager->order);
    EXPECT_FALSE(strikes->inFlight) << "a patrol stays over its carrier";
    EXPECT_EQ(hangar->launchMode, AircraftLauncher::kPatrol);
    hangar->OnNewCycle(true);
    EXPECT_EQ(hangar->launchMode, AircraftLauncher::kNoLaunch);
    EXPECT_EQ(hangar->reloadTurns, 0);

    Game::DamagePackage hit{};
    hit.damage = 1000;
    hangar->TakeDamage(hit);
    EXPECT_EQ(hangar->get_condition(), Game::WeaponData::kDestroyed);
    hangar->LauncherCommand1();
    const int32_t launches = carrier->aircraftLaunches;
    hangar->Fire(manager->order);
    EXPECT_FALSE(strikes->inFlight);
    EXPECT_EQ(carrier->aircraftLaunches, launches);
}
// A flyover from a launcher that still holds the loader's blank flyover record (kind 0, which no
// plane flies) flies the table's flyover aircraft instead of being abandoned.
TEST_F(AircraftLauncher_, AFlyoverFromABlankRecordFliesTheFlyoverAircraft)
{
    Ref<Game::BattleUnit> cruiser = FlakShip(0, "Cruiser", Vector3{0, 0, -2000}, 0);
    Ref<AircraftLauncher> hangar = Launcher(cruiser, 2, 0);
    hangar->flyoverData = Game::AircraftData::New();
    manager->selectedUnit = cruiser;
    manager->activeUnit = cruiser->get_gameObject();
    Target(Vector3{0, 0, 0});

    LogRecorder log;
    hangar->LauncherCommand3();
    hangar->Fire(manager->order);
    EXPECT_EQ(log.Count(kLogTypeError, ""), 0u);
    EXPECT_TRUE(strikes->inFlight);
    ASSERT_NE(strikes->aircraftData, nullptr);
    EXPECT_EQ(strikes->aircraftData->kind, AircraftLauncher::kFlyoverKind);
    EXPECT_GT(ActivePlanes(AircraftLauncher::kFlyoverKind), 0);
    ASSERT_TRUE(RunFlight());
    EXPECT_EQ(cruiser->aircraftLaunches, 1);
}
} // namespace UnitTest
