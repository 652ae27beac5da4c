// The battle snapshot on the small battle scene: four units (two a side), three crates, battle
// objects, air units and drops made in code. Captures are checked against the scene, restores
// against what they must change and what they must leave alone; snapshot input from outside (bad
// indices, unknown identifiers, missing parts, broken text) gives one error line per bad record
// and leaves a battle that still takes its next turn.
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Game/BattleFlow/BattleSnapshot.h"
#include "Game/BattleFlow/Tests/BattleFixture.h"
#include "Game/BattleUnits/AirUnit.h"
#include "Game/BattleUnits/BattleObject.h"
#include "Game/BattleUnits/DropObject.h"
#include "Game/BattleUnits/PowerUp.h"
#include "Game/BattleUnits/ShipHull.h"
#include "ScriptAPI/JsonUtility.h"
#include "ScriptAPI/Quaternion.h"
#include "Tests/Support/LogRecorder.h"
#include "scriptrt/Exception.h"

namespace
{
using namespace BattleTest;
using Game::BattleManagerState;
using Game::BattleSnapshot;
using Game::BattleSnapshotParts;
using Game::PowerUp;
using QuellinEngine::GameObject;
using QuellinEngine::JsonUtility;
using QuellinEngine::Quaternion;
using QuellinEngine::Vector3;
using scriptrt::Ref;
using System::Collections::Generic::List;

std::string Json(const Ref<System::Object>& part)
{
    return JsonUtility::ToJson(part)->ToUTF8();
}

class BattleSnapshotScene : public BattleScene
{
protected:
    void SetUp() override
    {
        BattleScene::SetUp();
        extras = List<Ref<GameObject>>::New();
        const char* names[] = {"A1", "A2", "B1", "B2"};
        for (int32_t i = 0; i < 4; ++i)
        {
            units.push_back(AddUnit(i / 2, 70 - 10 * i, names[i]));
            units.back()->data->unitId = 100 + i; // identifiers unlike the indices
            units.back()->get_transform()->set_position(Vector3{100.0f * i, 0, 50.0f * i});
        }
        for (int32_t i = 0; i < 3; ++i)
        {
            Ref<GameObject> crate = GameObject::New(System::String::FromUTF8("Crate" + std::to_string(i)));
            Ref<PowerUp> powerUp = crate->AddComponent<PowerUp>();
            powerUp->kind = i + 1;
            crate->get_transform()->set_position(Vector3{-300.0f * (i + 1), 0, 20});
            manager->crates->Add(crate);
        }
    }

    void TearDown() override
    {
        for (int32_t i = 0; i < extras->get_Count(); ++i)
            if (extras->get_Item(i) != nullptr)
                QuellinEngine::Object::DestroyImmediate(extras->get_Item(i));
        for (Ref<Game::AirUnit> unit : *QuellinEngine::Object::FindObjectsOfType<Game::AirUnit>())
            QuellinEngine::Object::DestroyImmediate(unit->get_gameObject());
        for (Ref<Game::DropObject> drop : *QuellinEngine::Object::FindObjectsOfType<Game::DropObject>())
            QuellinEngine::Object::DestroyImmediate(drop->get_gameObject());
        extras = nullptr;
        units.clear();
        BattleScene::TearDown();
    }

    Ref<GameObject> Extra(const char* name)
    {
        Ref<GameObject> object = GameObject::New(System::String::FromUTF8(name));
        extras->Add(object);
        return object;
    }

    Ref<Game::BattleObject> AddBattleObject(const char* id, int32_t kind)
    {
        Ref<Game::BattleObject> object = Extra(id)->AddComponent<Game::BattleObject>();
        object->identifier = System::String::FromUTF8(id);
        object->kind = kind;
        manager->battleObjects->Add(Ref<System::Object>(object));
        return object;
    }

    // A prefab (inactive template) carrying `T`.
    template<class T>
    Ref<GameObject> Prefab(const char* name)
    {
        Ref<GameObject> prefab = Extra(name);
        prefab->AddComponent<T>();
        prefab->SetActive(false);
        return prefab;
    }

    Ref<PowerUp> Crate(int32_t i) { return manager->crates->get_Item(i)->GetComponent<PowerUp>(); }

    // The battle goes on: the next turn finds a unit that can act.
    void ExpectPlayable()
    {
        EXPECT_NO_THROW(manager->NextTurn());
        EXPECT_NE(manager->activeUnit, nullptr);
    }

    scriptrt::vector<Ref<FakeUnit>> units;
    static inline Ref<List<Ref<GameObject>>> extras;
};

// ---- Manager state ----

TEST_F(BattleSnapshotScene, ManagerStateKeepsTheTurnAndRestoresOnlyTheIndicesItHolds)
{
    struct Case
    {
        const char* name;
        int32_t active, selected; // indices in units, -1 none
    };
    const Case cases[] = {{"neither", -1, -1}, {"active only", 2, -1}, {"both", 1, 3}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        manager->roundNumber = 4;
        manager->currentPlayer = 1;
        manager->initiativeCeiling = 55;
        manager->activeUnit = c.active < 0 ? nullptr : manager->units->get_Item(c.active);
        manager->SetSelectedObject(c.selected < 0 ? nullptr : manager->units->get_Item(c.selected));
        Ref<BattleManagerState> s = BattleSnapshot::CaptureManagerState();
        EXPECT_EQ(s->activeUnitIndex, c.active);
        EXPECT_EQ(s->selectedIndex, c.selected);

        // Another turn in a freshly set-up scene: what the record does not name stays as it is.
        manager->roundNumber = 0;
        manager->currentPlayer = 0;
        manager->initiativeCeiling = 1000;
        manager->activeUnit = manager->units->get_Item(0);
        manager->SetSelectedObject(manager->units->get_Item(0));
        LogRecorder log;
        BattleSnapshot::RestoreManagerState(s);
        EXPECT_EQ(log.Count(kLogTypeError, ""), 0u);
        EXPECT_EQ(manager->roundNumber, 4);
        EXPECT_EQ(manager->currentPlayer, 1);
        EXPECT_EQ(manager->initiativeCeiling, 55);
        EXPECT_EQ(manager->currentFaction, 3);
        EXPECT_EQ(manager->currentSide, 1);
        EXPECT_EQ(manager->activeUnit, manager->units->get_Item(c.active < 0 ? 0 : c.active));
        EXPECT_EQ(manager->selectedObject, manager->units->get_Item(c.selected < 0 ? 0 : c.selected));
        EXPECT_EQ(manager->selectedUnit, manager->selectedObject->GetComponent<Game::BattleUnit>());
    }
}

// ---- Units ----

TEST_F(BattleSnapshotScene, UnitRecordsCarryTheUnitsValuesBack)
{
    Ref<FakeUnit> b1 = units[2];
    b1->data->health = 37;
    b1->data->maxSpeed = 12;
    b1->data->turningArc = 40;
    b1->get_transform()->set_rotation(Quaternion::Euler(0, 30, 0));
    b1->state = Game::BattleUnit::kOutOfAction;
    b1->depth = 1;
    b1->outOfActionTurns = 2;
    b1->hasMoved = true;
    b1->markFlag = true;
    b1->savedHeading = 270.5f;
    b1->savedSpeed = 0.75f;
    Ref<List<Ref<Game::UnitSaveState>>> records = BattleSnapshot::CaptureUnits();
    ASSERT_EQ(records->get_Count(), 4);
    EXPECT_EQ(records->get_Item(2)->unitId, 102);
    const std::string captured = Json(records->get_Item(2));

    b1->data->health = 100;
    b1->data->maxSpeed = 20;
    b1->get_transform()->set_position(Vector3{1, 2, 3});
    b1->get_transform()->set_rotation(Quaternion::get_identity());
    b1->state = Game::BattleUnit::kNormal;
    b1->depth = 0;
    b1->hasMoved = false;
    b1->markFlag = false;
    b1->savedHeading = 0;
    LogRecorder log;
    BattleSnapshot::RestoreUnits(records);
    EXPECT_EQ(log.Count(kLogTypeError, ""), 0u);
    EXPECT_EQ(Json(BattleSnapshot::CaptureUnits()->get_Item(2)), captured);
    EXPECT_TRUE(b1->get_gameObject()->get_activeSelf());
}

TEST_F(BattleSnapshotScene, OutOfPlayRecordsTakeTheUnitOffWhateverTheirHitPoints)
{
    // A sunk record with hit points left still sinks the unit; a unit that left keeps its record's.
    Ref<List<Ref<Game::UnitSaveState>>> records = BattleSnapshot::CaptureUnits();
    records->get_Item(1)->state = Game::BattleUnit::kDestroyed;
    records->get_Item(1)->health = 80;
    records->get_Item(3)->state = Game::BattleUnit::kLeftBattle;
    records->get_Item(3)->health = 45;
    BattleSnapshot::RestoreUnits(records);
    EXPECT_FALSE(units[1]->get_gameObject()->get_activeSelf());
    EXPECT_EQ(units[1]->state, Game::BattleUnit::kDestroyed);
    EXPECT_EQ(units[1]->data->health, 0);
    EXPECT_FALSE(units[3]->get_gameObject()->get_activeSelf());
    EXPECT_EQ(units[3]->state, Game::BattleUnit::kLeftBattle);
    EXPECT_EQ(units[3]->data->health, 45);
    EXPECT_TRUE(units[0]->get_gameObject()->get_activeSelf());
}

TEST_F(BattleSnapshotScene, LateUnitsDiveSubmersibleShipsAndSkipSunkOnes)
{
    // Two submersible ships: one recorded deep and selected, one recorded sunk at depth 2.
    auto submarine = [&](const char* name, int32_t id) {
        Ref<GameObject> object = Extra(name);
        Ref<GameObject> model = GameObject::New("Model"_s);
        model->get_transform()->SetParent(object->get_transform(), false);
        Ref<Game::ShipHull> hull = object->AddComponent<Game::ShipHull>();
        hull->data = Game::ShipData::New();
        hull->data->kind = Game::ShipData::kShip;
        hull->data->canDive = true;
        hull->data->unitId = id;
        hull->data->health = hull->data->maxHealth = 50;
        hull->modelTransform = model->get_transform();
        manager->units->Add(object);
        manager->unitComponents->Add(Ref<Game::BattleUnit>(hull));
        return hull;
    };
    Ref<Game::ShipHull> deep = submarine("Deep", 200);
    Ref<Game::ShipHull> sunk = submarine("Sunk", 201);
    Frame(); // their start-up
    deep->depth = 2;
    sunk->depth = 2;
    Ref<List<Ref<Game::UnitSaveState>>> records = BattleSnapshot::CaptureUnits();
    records->get_Item(5)->state = Game::BattleUnit::kDestroyed;
    deep->depth = 0;
    sunk->depth = 0;
    manager->SetSelectedObject(deep->get_gameObject());

    BattleSnapshot::RestoreUnits(records);
    EXPECT_EQ(deep->depth, 2); // written by the first stage, the model not yet moved
    BattleSnapshot::RestoreUnitsLate(records);
    Run(Game::ShipHull::kDiveSeconds + 0.2);
    EXPECT_EQ(deep->depth, 2);
    EXPECT_FLOAT_EQ(deep->modelTransform->get_localPosition().y, Game::ShipHull::DepthOffset(2));
    EXPECT_TRUE(deep->isSelected);
    EXPECT_FLOAT_EQ(sunk->modelTransform->get_localPosition().y, 0.0f);
    EXPECT_FALSE(sunk->get_gameObject()->get_activeSelf());
}

// ---- Battle objects ----

TEST_F(BattleSnapshotScene, BattleObjectsComeBackByTheirIdentifier)
{
    Ref<Game::BattleObject> beacon = AddBattleObject("Beacon", Game::BattleObject::kValued);
    Ref<Game::BattleObject> gate = AddBattleObject("Gate", Game::BattleObject::kPaired);
    Ref<Game::BattleObject> tower = AddBattleObject("Tower", Game::BattleObject::kValued);
    manager->battleObjects->Add(nullptr); // an entry gone from the scene
    beacon->counter = 3;
    gate->pairFirst = 7;
    gate->pairSecond = 9;
    tower->state = Game::BattleObject::kDestroyed;
    Ref<List<Ref<Game::BattleObjectRecord>>> records = BattleSnapshot::CaptureBattleObjects();
    ASSERT_EQ(records->get_Count(), 4);
    EXPECT_EQ(records->get_Item(3)->state, Game::BattleObject::kDestroyed);
    EXPECT_EQ(records->get_Item(3)->identifier, nullptr);

    beacon->counter = 0;
    beacon->firstValue = 5;
    gate->pairFirst = 0;
    tower->state = 0;
    LogRecorder log;
    BattleSnapshot::RestoreBattleObjects(records);
    EXPECT_EQ(log.Count(kLogTypeError, ""), 0u);
    EXPECT_EQ(beacon->counter, 3);
    EXPECT_EQ(beacon->firstValue, 0);
    EXPECT_TRUE(beacon->spent); // its value ran out and its data does not keep it
    EXPECT_EQ(gate->pairFirst, 7);
    EXPECT_EQ(gate->pairSecond, 9);
    EXPECT_FALSE(gate->spent);
    EXPECT_EQ(tower->state, Game::BattleObject::kDestroyed);
    EXPECT_FALSE(tower->get_gameObject()->get_activeSelf());
    EXPECT_TRUE(beacon->get_gameObject()->get_activeSelf());
}

// ---- Crates and held power-ups ----

TEST_F(BattleSnapshotScene, ACrateHeldByPlayerOneComesBackInactiveAndInItsList)
{
    // Player 1 picked up crate 2; crate 0 still lies in the sea.
    manager->currentPlayer = 1;
    manager->PickUpCrate(2);
    Ref<BattleSnapshotParts> parts = BattleSnapshot::CaptureAll();
    EXPECT_EQ(parts->crateStates->get_Item(2)->collectedBy, 1);
    EXPECT_EQ(parts->crateStates->get_Item(2)->kind, 3);
    EXPECT_EQ(parts->crateOwners->get_Item(2)->owner, 1);
    ASSERT_EQ(parts->heldPowerUps->get_Count(), 2);
    ASSERT_EQ(parts->heldPowerUps->get_Item(1)->unitIndexes->get_Length(), 1);
    EXPECT_EQ((*parts->heldPowerUps->get_Item(1)->unitIndexes)[0], 2);

    // The same scene set up afresh; the set-up had listed a carried power-up (crate 1) already.
    Crate(2)->collectedBy = -1;
    manager->crates->get_Item(2)->SetActive(true);
    PlayerAt(1)->powerUps->Clear();
    PlayerAt(1)->powerUps->Add(Ref<QuellinEngine::CodeBehaviour>(Crate(1)));
    Crate(1)->collectedBy = 1;
    parts->heldPowerUps->get_Item(1)->unitIndexes = scriptrt::Array<int32_t>::New(2);
    (*parts->heldPowerUps->get_Item(1)->unitIndexes)[0] = 1;
    (*parts->heldPowerUps->get_Item(1)->unitIndexes)[1] = 2;
    parts->crateOwners->get_Item(1)->owner = 1;
    LogRecorder log;
    BattleSnapshot::RestoreBattleState(parts);
    EXPECT_EQ(log.Count(kLogTypeError, ""), 0u);
    EXPECT_EQ(Crate(2)->collectedBy, 1);
    EXPECT_FALSE(manager->crates->get_Item(2)->get_activeSelf());
    EXPECT_TRUE(manager->crates->get_Item(0)->get_activeSelf());
    EXPECT_EQ(Crate(0)->collectedBy, -1);
    // Each held power-up listed once, in the record's order.
    ASSERT_EQ(PlayerAt(1)->powerUps->get_Count(), 2);
    EXPECT_EQ(PlayerAt(1)->powerUps->get_Item(0), Ref<QuellinEngine::CodeBehaviour>(Crate(1)));
    EXPECT_EQ(PlayerAt(1)->powerUps->get_Item(1), Ref<QuellinEngine::CodeBehaviour>(Crate(2)));
    EXPECT_EQ(PlayerAt(0)->powerUps->get_Count(), 0);
}

TEST(PowerUpSnapshot, FromObjectReadsThePickupAndRefusesWhatIsNone)
{
    Ref<GameObject> crate = GameObject::New("Crate"_s);
    Ref<PowerUp> powerUp = crate->AddComponent<PowerUp>();
    powerUp->kind = 5;
    crate->get_transform()->set_position(Vector3{4, 5, 6});
    Ref<Game::PowerUpSnapshot> fresh = Game::PowerUpSnapshot::FromObject(crate);
    EXPECT_EQ(fresh->kind, 5);
    EXPECT_EQ(fresh->collectedBy, -1); // a new pickup is not collected
    EXPECT_EQ(fresh->position, (Vector3{4, 5, 6}));
    powerUp->collectedBy = 1;
    EXPECT_EQ(Game::PowerUpSnapshot::FromObject(crate)->collectedBy, 1);

    Ref<GameObject> bare = GameObject::New("Driftwood"_s);
    struct Case
    {
        const char* name;
        Ref<GameObject> object;
        const char* named;
    };
    const Case cases[] = {{"null", nullptr, "null"}, {"no pickup", bare, "Driftwood"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::string message, param;
        try
        {
            Game::PowerUpSnapshot::FromObject(c.object);
        }
        catch (scriptrt::Catch<System::ArgumentException> e)
        {
            message = e->get_Message()->ToUTF8();
            param = e->get_ParamName()->ToUTF8();
        }
        EXPECT_NE(message.find(c.named), std::string::npos) << message;
        EXPECT_EQ(param, "pickup");
    }
    QuellinEngine::Object::DestroyImmediate(crate);
    QuellinEngine::Object::DestroyImmediate(bare);
}

// ---- Scores ----

TEST_F(BattleSnapshotScene, ScoresAreACopyBothWays)
{
    (*manager->scores)[0] = 30;
    (*manager->scores)[1] = 12;
    Ref<scriptrt::Array<int32_t>> captured = BattleSnapshot::CaptureScores();
    (*manager->scores)[0] = 99;
    EXPECT_EQ((*captured)[0], 30);
    BattleSnapshot::RestoreScores(captured);
    (*captured)[1] = 0;
    EXPECT_EQ((*manager->scores)[0], 30);
    EXPECT_EQ((*manager->scores)[1], 12);
}

// ---- Air units ----

TEST_F(BattleSnapshotScene, AirUnitsNeedALauncherOnlyWhenThereAreAny)
{
    {
        LogRecorder log;
        BattleSnapshot::RestoreAirUnits(List<Ref<Game::AirUnitRecord>>::New());
        EXPECT_EQ(log.lines.size(), 0u);
    }
    Ref<List<Ref<Game::AirUnitRecord>>> records = List<Ref<Game::AirUnitRecord>>::New();
    for (int32_t i = 0; i < 2; ++i)
    {
        Ref<Game::AirUnitRecord> r = Game::AirUnitRecord::New();
        r->position = Vector3{10.0f * i, 40, -5};
        r->side = i;
        r->roundsLeft = 2 + i;
        records->Add(r);
    }
    {
        LogRecorder log;
        BattleSnapshot::RestoreAirUnits(records);
        EXPECT_EQ(log.Count(kLogTypeError, "no air-unit launcher; 2 air units"), 1u);
        EXPECT_EQ(QuellinEngine::Object::FindObjectsOfType<Game::AirUnit>()->get_Length(), 0);
    }
    Ref<Game::AirUnitLauncher> launcher = Extra("Launcher")->AddComponent<Game::AirUnitLauncher>();
    launcher->airUnitPrefab = Prefab<Game::AirUnit>("AirUnitPrefab");
    manager->currentSide = 1;
    LogRecorder log;
    BattleSnapshot::RestoreAirUnits(records);
    EXPECT_EQ(log.Count(kLogTypeError, ""), 0u);
    Ref<List<Ref<Game::AirUnitRecord>>> again = BattleSnapshot::CaptureAirUnits();
    ASSERT_EQ(again->get_Count(), 2);
    std::vector<std::string> want = {Json(records->get_Item(0)), Json(records->get_Item(1))};
    std::vector<std::string> got = {Json(again->get_Item(0)), Json(again->get_Item(1))};
    std::sort(want.begin(), want.end());
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, want);
}

// ---- Drop positions ----

TEST_F(BattleSnapshotScene, DropsArePlacedWithTheFirstCratesPrefab)
{
    Ref<List<Vector3>> positions = List<Vector3>::New();
    positions->Add(Vector3{5, 0, 5});
    positions->Add(Vector3{-7, 0, 9});
    {
        LogRecorder log;
        BattleSnapshot::RestoreDropPositions(positions);
        EXPECT_EQ(log.Count(kLogTypeError, "2 drop positions are not restored"), 1u);
        EXPECT_EQ(BattleSnapshot::CaptureDropPositions()->get_Count(), 0);
    }
    Crate(0)->dropPrefab = Prefab<Game::DropObject>("MinePrefab");
    BattleSnapshot::RestoreDropPositions(positions);
    Ref<List<Vector3>> placed = BattleSnapshot::CaptureDropPositions();
    ASSERT_EQ(placed->get_Count(), 2);
    const bool inOrder = placed->get_Item(0) == positions->get_Item(0);
    EXPECT_EQ(placed->get_Item(inOrder ? 0 : 1), positions->get_Item(0));
    EXPECT_EQ(placed->get_Item(inOrder ? 1 : 0), positions->get_Item(1));
}

// ---- All nine through JSON ----

TEST_F(BattleSnapshotScene, EveryPartSurvivesJsonAndARestoreOfTheChangedScene)
{
    AddBattleObject("Beacon", Game::BattleObject::kValued)->counter = 2;
    manager->currentPlayer = 1;
    manager->roundNumber = 3;
    manager->activeUnit = manager->units->get_Item(2);
    manager->PickUpCrate(1);
    (*manager->scores)[1] = 25;
    units[0]->data->health = 10;
    units[3]->get_transform()->set_position(Vector3{-42.5f, 0, 13.25f});
    const std::string before = Json(BattleSnapshot::CaptureAll());

    manager->currentPlayer = 0;
    manager->roundNumber = 0;
    manager->activeUnit = nullptr;
    Crate(1)->collectedBy = -1;
    manager->crates->get_Item(1)->SetActive(true);
    PlayerAt(1)->powerUps->Clear();
    (*manager->scores)[1] = 0;
    units[0]->data->health = 100;
    units[3]->get_transform()->set_position(Vector3{});
    Ref<BattleSnapshotParts> parts = BattleSnapshot::PartsFromJson(System::String::FromUTF8(before));
    ASSERT_NE(parts, nullptr);
    LogRecorder log;
    BattleSnapshot::RestoreBattleState(parts);
    BattleSnapshot::RestoreBattleStateLate(parts);
    EXPECT_EQ(log.Count(kLogTypeError, ""), 0u);
    EXPECT_EQ(Json(BattleSnapshot::CaptureAll()), before);
}

// ---- Snapshot input from outside ----

TEST_F(BattleSnapshotScene, EachBadRecordGivesOneErrorLineAndIsSkipped)
{
    using Parts = Ref<BattleSnapshotParts>;
    struct Case
    {
        const char* name;
        std::function<void(Parts&)> spoil;
        const char* error;
    };
    const Case cases[] = {
        {"active unit outside the units", [](Parts& p) { p->managerState->activeUnitIndex = 99; }, "active unit 99"},
        {"selection below -1", [](Parts& p) { p->managerState->selectedIndex = -5; }, "selection -5"},
        {"current player outside the players", [](Parts& p) { p->managerState->currentPlayer = 7; }, "names player 7"},
        {"crate-owner index outside the crates", [](Parts& p) { p->crateOwners->get_Item(0)->index = 42; },
         "names crate 42"},
        {"crate owner outside the players", [](Parts& p) { p->crateOwners->get_Item(1)->owner = 9; }, "owner 9"},
        {"held power-ups of a player the battle lacks",
         [](Parts& p) { p->heldPowerUps->Add(Game::PlayerUnitIndexes::New()); }, "for player 2"},
        {"held crate index outside the crates",
         [](Parts& p) {
             p->heldPowerUps->get_Item(0)->unitIndexes = scriptrt::Array<int32_t>::New(1);
             (*p->heldPowerUps->get_Item(0)->unitIndexes)[0] = -3;
         },
         "holds crate -3"},
        {"unknown unit identifier", [](Parts& p) { p->units->get_Item(1)->unitId = 77; }, "identifier 77"},
        {"depth outside its levels", [](Parts& p) { p->units->get_Item(1)->depth = 9; }, "depth 9"},
        {"a zero rotation", [](Parts& p) { p->units->get_Item(1)->rotation = Quaternion(0, 0, 0, 0); },
         "rotation no unit can take"},
        {"unknown battle-object text", [](Parts& p) { p->battleObjects->get_Item(0)->identifier = "Ghost"_s; },
         "named 'Ghost'"},
        {"missing unit part", [](Parts& p) { p->units = nullptr; }, "lacks the unit records"},
        {"missing scores", [](Parts& p) { p->scores = nullptr; }, "lacks the scores"},
        {"missing manager state", [](Parts& p) { p->managerState = nullptr; }, "lacks the manager state"},
    };
    AddBattleObject("Beacon", Game::BattleObject::kValued);
    manager->activeUnit = manager->units->get_Item(0);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Parts parts = BattleSnapshot::CaptureAll();
        c.spoil(parts);
        LogRecorder log;
        BattleSnapshot::RestoreBattleState(parts);
        BattleSnapshot::RestoreBattleStateLate(parts);
        // Both stages read the units, so a bad identifier or a missing part is named once per stage.
        const size_t stages =
            std::string(c.name) == "unknown unit identifier" || std::string(c.name) == "missing unit part" ? 2u : 1u;
        EXPECT_EQ(log.Count(kLogTypeError, ""), stages) << (log.lines.empty() ? "" : log.lines[0].message);
        EXPECT_EQ(log.Count(kLogTypeError, c.error), stages);
    }
    // The other records of a part were restored; the battle goes on.
    EXPECT_TRUE(units[0]->get_gameObject()->get_activeSelf());
    ExpectPlayable();
}

TEST_F(BattleSnapshotScene, UnreadableTextIsRefusedWithOneErrorLine)
{
    const std::string good = Json(BattleSnapshot::CaptureAll());
    const std::string texts[] = {"", "not json at all", good.substr(0, good.size() / 2), "[1,2,3]",
                                 "{\"units\":[{\"unitId\":\"x\"}"};
    for (const std::string& text : texts)
    {
        SCOPED_TRACE(text);
        LogRecorder log;
        Ref<BattleSnapshotParts> parts = BattleSnapshot::PartsFromJson(System::String::FromUTF8(text));
        EXPECT_EQ(parts, nullptr);
        EXPECT_EQ(log.Count(kLogTypeError, "BattleSnapshot: "), 1u);
        BattleSnapshot::RestoreBattleState(parts); // a caller that goes on anyway: one more line
        EXPECT_EQ(log.Count(kLogTypeError, "lacks its parts"), 1u);
    }
    ExpectPlayable();
}
} // namespace
