// The battle set-up over small test scenes: which fleet group each player gets, how fleets and
// scenario units are placed, carried power-ups, the initiative registry and the first acting unit,
// the camera's first flight, the first turn one second later, pickups, and the scenes the set-up
// refuses. Random draws are seeded, so every placement is exact.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Game/BattleFlow/BattleSnapshot.h"
#include "Game/BattleFlow/GameSetupModel.h"
#include "Game/BattleFlow/Tests/SetupFixture.h"
#include "Game/BattleUnits/PowerUp.h"
#include "Game/Cameras/FogOfWar/FogOfWar.h"
#include "Game/Foundation/Tests/PlatformFlagsTestAccess.h"
#include "Game/Records/LevelRecord.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Shaders/Material.h"
#include "ScriptAPI/Camera.h"
#include "ScriptAPI/Material.h"
#include "ScriptAPI/Random.h"
#include "Tests/Support/LogRecorder.h"

namespace SetupTest
{
using BattleTest::Starting;
using BattleTest::TakeTrace;
using Game::BattleSetupRoutine;
using QuellinEngine::GameObject;
using QuellinEngine::Vector3;
using System::Collections::Generic::List;

using BattleSetupScenes = SetupScene;

// The group index of each row.
std::vector<int32_t> Groups(const Ref<BattleSetupRoutine>& r) // scriptrt-lint: allow (ints)
{
    std::vector<int32_t> out;
    for (int32_t row = 0; row < r->takingPartCount; ++row)
        out.push_back(r->assignmentTable->at(row, 1));
    return out;
}

TEST_F(BattleSetupScenes, GroupsAreUsedInNameOrderAndOnlineRowsTakeTheirOwnUnshuffled)
{
    SetPlayers(3);
    state->gameMode = 3;
    for (const char* name : {"B", "A", "C"})
    {
        Ref<GameObject> group = Group(name, 3);
        auto slots = scriptrt::Array<Ref<QuellinEngine::Transform>>::New(3);
        for (int32_t i = 0; i < 3; ++i)
            (*slots)[i] = group->get_transform()->GetChild(i);
        group->GetComponent<Game::FleetGroupMarker>()->onlineSlots = slots;
        group->get_transform()->set_position(Vector3{float(name[0] - 'A') * 1000.0f, 0, 0});
    }
    for (int32_t p = 0; p < 3; ++p)
    {
        PlayerAt(p)->battleShips = List<Ref<Game::ShipData>>::New();
        Ship(p, 1, 20 + p)->startSlot = 2;
    }
    RunSetup();
    Ref<BattleSetupRoutine> routine = setup->routine;
    ASSERT_TRUE(routine->started);
    std::vector<std::string> names;
    for (const Ref<GameObject>& g : *routine->fleetGroups)
        names.push_back(g->get_name()->ToUTF8());
    EXPECT_EQ(names, (std::vector<std::string>{"A", "B", "C"}));
    EXPECT_EQ(Groups(routine), (std::vector<int32_t>{0, 1, 2}));
    ASSERT_EQ(manager->units->get_Count(), 3);
    EXPECT_EQ(SpotOf(0), "A/2");
    EXPECT_EQ(SpotOf(1), "B/2");
    EXPECT_EQ(SpotOf(2), "C/2");
    // Without a connected match no pickups are placed.
    EXPECT_EQ(manager->crates->get_Count(), 0);
}

TEST_F(BattleSetupScenes, GroupChoiceByModeMarkAndPrefabRows)
{
    struct Case
    {
        const char* what;
        int32_t mode;
        bool secondPreferred;
        int32_t special;
        const char* prefabRow0; // a fleet prefab name for row 0 (a scenario row), or null
        std::vector<int32_t> groups;
    };
    const Case cases[] = {
        {"preferred group for the special player", 0, true, 1, nullptr, {0, 1}},
        {"special player 0 takes it instead", 0, true, 0, nullptr, {1, 0}},
        {"no preferred group: the draw applies", 0, false, 1, nullptr, {1, 0}},
        {"a prefab row gets 1000 and blocks no group", 1, false, 0, "missing", {1000, 1}},
    };
    for (const Case& c : cases)
    {
        if (&c != cases)
        {
            TearDown();
            SetUp();
        }
        state->gameMode = c.mode;
        Ref<Game::LevelRecord> level = Game::LevelRecord::New();
        level->specialPlayerIndex = c.special;
        state->set_SelectedLevel(level);
        Group("A", 2);
        Group("B", 2, c.secondPreferred);
        if (c.prefabRow0 != nullptr)
        {
            (*state->matchInfo->sidesEnabled)[0] = true;
            (*state->matchInfo->sideTexts)[0] = System::String::FromUTF8(c.prefabRow0);
        }
        QuellinEngine::Random::set_seed(5);
        LogRecorder log;
        RunSetup();
        EXPECT_EQ(Groups(setup->routine), c.groups) << c.what;
        if (c.prefabRow0 != nullptr)
        {
            EXPECT_EQ(log.Count(kLogTypeError, "fleets/missing"), 1u) << c.what;
        }
        state->set_SelectedLevel(nullptr);
    }
}

TEST_F(BattleSetupScenes, MoreDrawingRowsThanGroupsLeaveOneFleetOutWithOneError)
{
    Group("A", 4);
    Ship(0, 1, 30);
    Ship(1, 2, 40);
    LogRecorder log;
    RunSetup();
    ASSERT_TRUE(setup->routine->started) << "the battle starts without that fleet";
    const std::vector<int32_t> groups = Groups(setup->routine);
    EXPECT_EQ(std::count(groups.begin(), groups.end(), -1), 1);
    EXPECT_EQ(log.Count(kLogTypeError, "no fleet group is left for player"), 1u);
    EXPECT_EQ(manager->units->get_Count(), 1);
}

TEST_F(BattleSetupScenes, PriorityShipsComeFirstOnPreferredSlotsUpToTheShipLimit)
{
    state->maxShipsPerTerritory = 3;
    state->players->get_Item(1)->inBattle = false;
    Group("A", 6, false, 1);
    Ship(0, 1, 30);       // destroyer
    Ship(0, 2, 30);       // cruiser
    Ship(0, 3, 30, true); // battleship, priority
    Ship(0, 4, 30);       // torpedo boat
    Ship(0, 5, 30, true); // carrier, priority
    LogRecorder log;
    RunSetup();
    EXPECT_EQ(Placed(), (std::vector<std::string>{"Battleship@0", "Carrier@0", "Destroyer@0"}));
    // Pass 1 found one preferred slot for two priority ships: the second fell back after a warning.
    EXPECT_EQ(log.Count(kLogTypeWarning, "no preferred unit position is left"), 1u);
    EXPECT_EQ(log.Count(kLogTypeWarning, "brings more than 3 ships"), 1u);
    EXPECT_TRUE(Placeholder(GameObject::Find("A"_s), 0)->preferredSlot);
    EXPECT_EQ(SpotOf(0), "A/0") << "the priority ship takes the preferred slot";
    EXPECT_NE(SpotOf(1), "A/0");
    // The fleet list is sorted by unit id afterwards (a stable sort; unplaced ships keep id 0).
    Ref<List<Ref<Game::ShipData>>> fleet = PlayerAt(0)->battleShips;
    std::vector<int32_t> types;
    for (int32_t i = 0; i < fleet->get_Count(); ++i)
        types.push_back(fleet->get_Item(i)->typeId);
    EXPECT_EQ(types, (std::vector<int32_t>{2, 3, 4, 5, 1}));
}

TEST_F(BattleSetupScenes, ScenarioPlaceholdersMakeTheirUnitsAndExtraMarkersTheRest)
{
    (*state->matchInfo->sidesEnabled)[0] = true;
    (*state->matchInfo->sidesEnabled)[1] = true;
    Ref<GameObject> a = Group("A", 3);
    Ref<GameObject> b = Group("B", 2, false, 0, Vector3{0, 0, 3000});
    // A: a cruiser of its own type, a blank kind-3 placeholder, a disabled one.
    Placeholder(a, 0)->typeId = 2;
    Placeholder(a, 0)->ownerIndex = 0;
    Placeholder(a, 1)->kind = 3;
    Placeholder(a, 1)->ownerIndex = 0;
    Placeholder(a, 2)->enabled = false;
    // B: given data.
    Ref<Game::ShipData> given = Game::ShipData::New();
    given->kind = 2;
    given->typeId = 3;
    given->owner = 1;
    given->extra = Game::ShipExtraData::New();
    given->extra->cost = 77;
    Placeholder(b, 0)->useGivenData = true;
    Placeholder(b, 0)->data = given;
    Placeholder(b, 0)->ownerIndex = 1;
    Placeholder(b, 1)->enabled = false;
    Marker(5, 1, true, Vector3{500, 0, 500});
    Marker(3, 0, true, Vector3{-500, 0, 500});
    Marker(3, 1, false, Vector3{-900, 0, 500});
    RunSetup();
    std::vector<std::string> placed = Placed();
    std::sort(placed.begin(), placed.end());
    // The blank kind-3 data is no non-ship unit, so the markers still make theirs.
    EXPECT_EQ(placed, (std::vector<std::string>{"Battleship@1", "Cruiser@0", "Kind3@0", "Kind3@0", "Kind5@1"}));
    for (int32_t i = 0; i < manager->units->get_Count(); ++i)
    {
        Ref<Game::ShipData> d = UnitAt(i)->data;
        if (d == given)
            EXPECT_EQ(int32_t(d->extra->cost), 77);
        else if (d->kind == 2 || d->kind == 0)
        {
            EXPECT_TRUE(d->hasExtraData);
            EXPECT_GE(int32_t(d->extra->cost), 10);
            EXPECT_LE(int32_t(d->extra->cost), 99);
        }
    }
    EXPECT_EQ(PlayerAt(0)->battleShips->get_Count(), 2) << "the marker's unit joins no fleet";
    EXPECT_EQ(PlayerAt(1)->battleShips->get_Count(), 1);
}

TEST_F(BattleSetupScenes, EveryBattleMarkersMakeGroundUnitsForTheOwnersInTheBattleOutsideScenarios)
{
    // No scenario side: a plain marker makes nothing, an every-battle one makes its unit (kind 4 a
    // ground unit) for an owner in the battle, none for an owner out of it or a disabled marker.
    state->players->get_Item(1)->inBattle = true;
    Group("A", 2);
    Group("B", 2, false, 0, Vector3{0, 0, 3000});
    Ship(0, 1, 30);
    Ship(1, 1, 40);
    Marker(4, 0, true, Vector3{900, 0, 0})->everyBattle = true;
    Marker(4, 1, true, Vector3{900, 0, 300})->everyBattle = true;
    Marker(4, 1, false, Vector3{900, 0, 600})->everyBattle = true;
    Marker(4, 2, true, Vector3{900, 0, 900})->everyBattle = true; // no such player
    Marker(5, 1, true, Vector3{-900, 0, 0});
    RunSetup();
    std::vector<std::string> placed = Placed();
    std::sort(placed.begin(), placed.end());
    EXPECT_EQ(placed, (std::vector<std::string>{"Destroyer@0", "Destroyer@1", "Kind4@0", "Kind4@1"}));
    for (int32_t i = 0; i < manager->units->get_Count(); ++i)
        if (UnitAt(i)->data->kind == 4)
        {
            EXPECT_EQ(UnitAt(i)->get_transform()->get_position().x, 900.0f) << "on its marker";
        }
}

TEST_F(BattleSetupScenes, CarriedPowerUpsBecomeInactiveOnesOfTheirPlayer)
{
    Group("A", 2);
    Group("B", 2);
    Ship(1, 1, 30, false, {0, 3, 0, 5});
    RunSetup();
    Ref<List<Ref<QuellinEngine::CodeBehaviour>>> held = PlayerAt(1)->powerUps;
    ASSERT_EQ(held->get_Count(), 2);
    EXPECT_EQ(PlayerAt(0)->powerUps->get_Count(), 0);
    const int32_t kinds[] = {3, 5};
    for (int32_t i = 0; i < 2; ++i)
    {
        Ref<Game::PowerUp> p = scriptrt::As<Game::PowerUp>(held->get_Item(i));
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->kind, kinds[i]);
        EXPECT_EQ(p->collectedBy, 1);
        EXPECT_FALSE(p->randomKind);
        EXPECT_FALSE(p->get_gameObject()->get_activeSelf());
        EXPECT_TRUE(manager->crates->Contains(p->get_gameObject()));
    }
}

TEST_F(BattleSetupScenes, InitiativesRegisterDistinctValuesAndTheFirstHighestActs)
{
    SetPlayers(3);
    for (int32_t p = 0; p < 3; ++p)
        PlayerAt(p)->battleShips = List<Ref<Game::ShipData>>::New();
    Group("A", 2);
    Group("B", 2);
    Group("C", 2);
    Ship(0, 1, 50);
    Ship(1, 2, 50);
    Ship(2, 3, 49);
    QuellinEngine::Random::set_seed(11);
    RunSetup();
    ASSERT_EQ(manager->units->get_Count(), 3);
    std::vector<int32_t> registered;
    for (int32_t i = 0; i < manager->initiatives->get_Count(); ++i)
        registered.push_back(manager->initiatives->get_Item(i));
    EXPECT_EQ(registered, (std::vector<int32_t>{50, 49, 48}));
    EXPECT_EQ(manager->activeUnit, manager->units->get_Item(0));
    EXPECT_EQ(manager->currentPlayer, 0);
    EXPECT_EQ(manager->initiativeCeiling, 50);
    EXPECT_EQ(UnitAt(1)->Initiative(), 50) << "the unit's own initiative is kept";
    // Each player's units, in creation order; the camera flies to the acting unit.
    for (int32_t p = 0; p < 3; ++p)
    {
        Ref<List<Ref<GameObject>>> own;
        ASSERT_TRUE(manager->unitsByPlayer->TryGetValue(p, own));
        EXPECT_EQ(own->get_Count(), 1);
    }
    Run(1.2);
    const Vector3 acting = manager->activeUnit->get_transform()->get_position();
    EXPECT_NEAR(camera->rigRoot->get_position().x, acting.x, 0.01f);
    EXPECT_NEAR(camera->rigRoot->get_position().z, acting.z, 0.01f);
}

TEST_F(BattleSetupScenes, WithoutTurnsByUnitTheLastTakingPartPlayerIsCurrent)
{
    state->turnsByUnit = false;
    SetPlayers(3);
    for (int32_t p = 0; p < 3; ++p)
        PlayerAt(p)->battleShips = List<Ref<Game::ShipData>>::New();
    PlayerAt(2)->inBattle = false;
    Group("A", 2);
    Group("B", 2);
    Ship(0, 1, 90);
    Ship(1, 2, 10);
    RunSetup();
    EXPECT_EQ(manager->currentPlayer, 1) << "even though player 0's unit has the highest initiative";
    Run(1.2);
    Ref<List<Ref<GameObject>>> own;
    ASSERT_TRUE(manager->unitsByPlayer->TryGetValue(1, own));
    EXPECT_NEAR(camera->rigRoot->get_position().x, own->get_Item(0)->get_transform()->get_position().x, 0.01f);
}

TEST_F(BattleSetupScenes, TheFirstTurnBeginsOneSecondLaterAndTheUnitsHearTheyAreReady)
{
    Group("A", 2);
    Group("B", 2);
    Ship(0, 1, 20);
    Ship(1, 2, 60);
    RunSetup();
    EXPECT_TRUE(Starting(TakeTrace(), "view.ShowTurnBanner").empty());
    Run(0.9);
    EXPECT_TRUE(Starting(TakeTrace(), "view.ShowTurnBanner").empty());
    Run(0.2);
    const std::vector<std::string> trace = TakeTrace();
    EXPECT_EQ(Starting(trace, "view.ShowTurnBanner"),
              (std::vector<std::string>{"view.ShowTurnBanner(2,Ship1-0,1,20,3)"}));
    EXPECT_EQ(Starting(trace, "Cruiser(Clone)."),
              (std::vector<std::string>{"Cruiser(Clone).Select(1)", "Cruiser(Clone).ShowActiveMarker(1)",
                                        "Cruiser(Clone).OnUnitsReady"}));
    EXPECT_EQ(Starting(trace, "Destroyer(Clone).OnUnitsReady").size(), 1u);
    EXPECT_EQ(manager->activeUnit->get_name()->ToUTF8(), "Cruiser(Clone)");
}

TEST_F(BattleSetupScenes, SpawnedUnitsAreRegisteredByKindAndTheirPlayersLastUnitId)
{
    StartSetup();
    Frame();
    Ref<GameObject> spot = GameObject::New("Spot"_s);
    spot->get_transform()->set_position(Vector3{10, 0, 20});
    struct Case
    {
        int32_t kind, owner, unitId;
        bool inKind2Or4List;
    };
    const Case cases[] = {{2, 0, 0, true}, {3, 1, 1, false}, {4, 1, 2, true}, {5, 0, 3, false}, {2, 1, 4, true}};
    for (const Case& c : cases)
    {
        Ref<Game::ShipData> data = Game::ShipData::New();
        data->kind = c.kind;
        data->typeId = 2;
        data->owner = c.owner;
        const int32_t before = manager->unitList2->get_Count();
        Ref<GameObject> unit = Game::BattleSetup::SpawnUnit(c.kind, data, spot->get_transform(), c.unitId);
        ASSERT_NE(unit, nullptr) << c.kind;
        EXPECT_EQ(manager->units->get_Item(manager->units->get_Count() - 1), unit);
        EXPECT_EQ(manager->unitComponents->get_Item(manager->unitComponents->get_Count() - 1)->data, data);
        EXPECT_EQ(manager->unitList2->get_Count() - before, c.inKind2Or4List ? 1 : 0) << c.kind;
        EXPECT_EQ((*manager->focusUnitIndex)[c.owner], c.unitId);
        EXPECT_EQ(data->unitId, c.unitId);
        EXPECT_EQ(unit->get_transform()->get_position().z, 20.0f);
    }
    // A kind without a model builds nothing and registers nothing.
    const int32_t count = manager->units->get_Count();
    Ref<Game::ShipData> blank = Game::ShipData::New();
    EXPECT_EQ(Game::BattleSetup::SpawnUnit(7, blank, spot->get_transform(), 9), nullptr);
    EXPECT_EQ(manager->units->get_Count(), count);
    QuellinEngine::Object::DestroyImmediate(spot);
}

TEST_F(BattleSetupScenes, UnitsReadyReachesEveryUnitAndEndsAResumedBattlesRestore)
{
    Group("A", 2);
    Group("B", 2);
    Ship(0, 1, 20);
    Ship(1, 2, 60, false, {3});
    RunSetup();
    TakeTrace();
    state->resumeFromSetup = true;
    setup->OnUnitsReady();
    const std::vector<std::string> trace = TakeTrace();
    EXPECT_EQ(Starting(trace, "Destroyer(Clone).OnUnitsReady").size(), 1u);
    EXPECT_EQ(Starting(trace, "Cruiser(Clone).OnUnitsReady").size(), 1u);
    // The current player (1, whose cruiser acts) holds a power-up: the button shows.
    EXPECT_EQ(Starting(trace, "view.SetPowerUpButton"), (std::vector<std::string>{"view.SetPowerUpButton(1)"}));
    EXPECT_FALSE(state->resumeFromSetup);
}

TEST_F(BattleSetupScenes, AwakeMakesTheAlwaysSpawnedObjectAndTheFallbackOnlyWithoutItsSuppressor)
{
    for (bool suppressed : {false, true})
    {
        if (suppressed)
        {
            TearDown();
            SetUp();
        }
        Ref<GameObject> always = GameObject::New("Always"_s);
        Ref<GameObject> fallback = GameObject::New("Fallback"_s);
        Ref<GameObject> keep;
        if (suppressed)
            keep = GameObject::New("KeepFleet"_s);
        Ref<GameObject> object = GameObject::New("BattleSetup"_s);
        object->SetActive(false);
        setup = object->AddComponent<Game::BattleSetup>();
        setup->alwaysSpawnedPrefab = always;
        setup->fallbackScenePrefab = fallback;
        state->gameMode = 3;
        const float speed = state->speedFactor;
        object->SetActive(true);
        EXPECT_NE(GameObject::Find("Always(Clone)"_s), nullptr);
        EXPECT_EQ(GameObject::Find("Fallback(Clone)"_s) != nullptr, !suppressed);
        EXPECT_EQ(state->speedFactor, (*state->speedPresets)[1]) << "an online match takes the second speed";
        state->speedFactor = speed;
        for (const char* name : {"Always", "Fallback", "Always(Clone)", "Fallback(Clone)", "KeepFleet"})
            if (Ref<GameObject> o = GameObject::Find(System::String::FromUTF8(name)))
                QuellinEngine::Object::DestroyImmediate(o);
    }
}

// The VR form's objects come only in a VR build: the sky, the flat camera switched off (the tagged
// main camera, else the one the scene names), the VR objects made in order before the HUD, whose
// wake-up takes its copies from them, and the rig from the routine. A flat build makes none of it.
TEST_F(BattleSetupScenes, OnlyAVrBuildMakesTheVrObjectsBeforeTheHudAndSwitchesTheFlatCameraOff)
{
    Group("A", 1);
    Group("B", 1);
    Ship(0, 1, 20);
    Ship(1, 2, 60);
    for (const bool vr : {false, true})
        for (const bool tagged : {false, true})
        {
            SCOPED_TRACE(std::string(vr ? "VR" : "flat") + (tagged ? ", tagged camera" : ", named camera"));
            Game::ScopedVrForm form(vr);
            Ref<QuellinEngine::Material> sky = QuellinEngine::Material::New(System::String::Empty());
            // The sky is checked where the engine keeps render settings (a scene's, not this fixture's).
            ::RenderSettings* settings = GetRenderSettings();
            ::Material* before = settings != nullptr ? settings->GetSkyboxMaterial() : nullptr;
            Ref<GameObject> flatCamera = GameObject::New("FlatCamera"_s);
            flatCamera->AddComponent<QuellinEngine::Camera>();
            if (tagged)
                flatCamera->set_tag("MainCamera"_s);
            Ref<GameObject> hud = GameObject::New("Hud"_s);
            Ref<GameObject> rig = GameObject::New("Rig"_s);
            Ref<GameObject> first = GameObject::New("VrFirst"_s);
            Ref<GameObject> second = GameObject::New("VrSecond"_s);
            Ref<GameObject> object = GameObject::New("BattleSetup"_s);
            object->SetActive(false);
            setup = object->AddComponent<Game::BattleSetup>();
            setup->powerUpPrefab = crate;
            setup->alwaysSpawnedPrefab = hud;
            setup->vrRigPrefab = rig;
            setup->vrSkybox = sky;
            if (!tagged)
                setup->mainCameraObject = flatCamera;
            setup->vrPrefabs = scriptrt::Array<Ref<GameObject>>::New(3);
            (*setup->vrPrefabs)[0] = first;
            (*setup->vrPrefabs)[2] = second; // an empty slot is passed over
            object->SetActive(true);
            Ref<GameObject> hudClone = GameObject::Find("Hud(Clone)"_s);
            ASSERT_NE(hudClone, nullptr);
            Ref<GameObject> firstClone = GameObject::Find("VrFirst(Clone)"_s);
            Ref<GameObject> secondClone = GameObject::Find("VrSecond(Clone)"_s);
            EXPECT_EQ(firstClone != nullptr, vr);
            EXPECT_EQ(secondClone != nullptr, vr);
            if (vr && firstClone != nullptr && secondClone != nullptr)
            {
                // Made in order, and before the HUD (each new object takes a lower instance id).
                EXPECT_GT(firstClone->GetInstanceID(), secondClone->GetInstanceID());
                EXPECT_GT(secondClone->GetInstanceID(), hudClone->GetInstanceID());
            }
            EXPECT_EQ(flatCamera->get_activeSelf(), !vr);
            if (settings != nullptr)
            {
                const ::Material* now = settings->GetSkyboxMaterial();
                EXPECT_EQ(now != nullptr && now->GetInstanceID() == sky->GetInstanceID(), vr);
            }
            EXPECT_EQ(GameObject::Find("Rig(Clone)"_s), nullptr) << "the rig comes with the routine";
            Frame();
            EXPECT_EQ(GameObject::Find("Rig(Clone)"_s) != nullptr, vr);
            if (settings != nullptr)
                settings->SetSkyboxMaterial(before);
            for (const char* name :
                 {"Hud", "Rig", "VrFirst", "VrSecond", "Hud(Clone)", "Rig(Clone)", "VrFirst(Clone)", "VrSecond(Clone)"})
                if (Ref<GameObject> o = GameObject::Find(System::String::FromUTF8(name)))
                    QuellinEngine::Object::DestroyImmediate(o);
            flatCamera->SetActive(true);
            QuellinEngine::Object::DestroyImmediate(flatCamera);
            TearDown();
            SetUp();
            Group("A", 1);
            Group("B", 1);
            Ship(0, 1, 20);
            Ship(1, 2, 60);
        }
}

TEST_F(BattleSetupScenes, ACameraPathLeavesTheCameraAndOnlyReportsTheUnitsReady)
{
    Group("A", 2);
    Group("B", 2);
    Ship(0, 1, 20);
    Ref<GameObject> path = GameObject::New("Path"_s);
    path->set_tag("CameraPath"_s);
    RunSetup();
    EXPECT_EQ(setup->routine->cameraPathObject, path);
    Run(2);
    EXPECT_TRUE(Starting(TakeTrace(), "view.ShowTurnBanner").empty());
    EXPECT_EQ(camera->rigRoot->get_position().x, 0.0f);
    QuellinEngine::Object::DestroyImmediate(path);
}

TEST_F(BattleSetupScenes, ScenesWithoutWhatTheSetUpNeedsAreRefusedByName)
{
    QuellinEngine::Object::DestroyImmediate(GameObject::Find("Shot"_s));
    QuellinEngine::Object::DestroyImmediate(camera->get_gameObject());
    Group("A", 2);
    Ship(0, 1, 20);
    LogRecorder log;
    RunSetup();
    EXPECT_FALSE(setup->routine->started);
    EXPECT_EQ(
        log.Count(kLogTypeError, "the scene lacks the \"Shot\" object, the camera rig; the battle does not start"), 1u);
    EXPECT_EQ(manager->units->get_Count(), 0);
    Run(2);
    EXPECT_TRUE(Starting(TakeTrace(), "view.").empty());
}

// ---- Pickups ----

// A seed whose first draw of Random.Range(3, 7) is `draw`.
int32_t SeedDrawing(int32_t draw)
{
    for (int32_t seed = 1;; ++seed)
    {
        QuellinEngine::Random::set_seed(seed);
        if (QuellinEngine::Random::Range(3, 7) == draw)
            return seed;
    }
}

TEST_F(BattleSetupScenes, PickupCountIsTheDrawPlusOneAndTaggedCratesAreAlwaysRegistered)
{
    struct Case
    {
        bool enabled;
        int32_t draw, pickups;
    };
    const Case cases[] = {{true, 3, 4}, {true, 6, 7}, {false, 5, 0}};
    for (const Case& c : cases)
    {
        if (&c != cases)
        {
            TearDown();
            SetUp();
        }
        // A crate the level holds itself.
        Ref<GameObject> own = GameObject::New("LevelCrate"_s);
        own->set_tag("PowerUp"_s);
        state->matchInfo->flagA = c.enabled;
        StartSetup();
        manager->crates->Clear();
        QuellinEngine::Random::set_seed(SeedDrawing(c.draw));
        LogRecorder log;
        setup->PlacePowerUpPickups();
        EXPECT_EQ(manager->crates->get_Count(), c.pickups + 1) << c.draw;
        EXPECT_TRUE(manager->crates->Contains(own));
        // Without a navigation mesh no candidate is taken: each pickup ends at its 100th, warned.
        EXPECT_EQ(log.Count(kLogTypeWarning, "no free place in 100 tries"), size_t(c.pickups));
        for (int32_t i = 0; i < manager->crates->get_Count(); ++i)
        {
            const Vector3 at = manager->crates->get_Item(i)->get_transform()->get_position();
            EXPECT_EQ(at.y, 0.0f);
            EXPECT_LE(std::fabs(at.x), 4000.0f);
            EXPECT_LE(std::fabs(at.z), 4000.0f);
        }
        QuellinEngine::Object::DestroyImmediate(own);
    }
}

// A resumed battle's crates come back under the indices they were saved with: the owner records
// and held power-ups name crates by index, so a reversed list would hide a free crate and leave a
// picked-up one floating.
TEST_F(BattleSetupScenes, ResumedCratesKeepTheirSavedOrderAndOwnersRestoreOntoTheRightOnes)
{
    StartSetup();
    // Only this test's crates carry the power-up tag (an earlier test's may still stand).
    for (const Ref<GameObject>& tagged : *GameObject::FindGameObjectsWithTag("PowerUp"_s))
        QuellinEngine::Object::DestroyImmediate(tagged);
    manager->crates->Clear();
    Ref<Game::GameSetupModel> saved = Game::GameSetupModel::New();
    saved->BattleState4 = List<Ref<Game::PowerUpSnapshot>>::New();
    const int32_t owners[] = {-1, 1, -1, 0};
    for (int32_t i = 0; i < 4; ++i)
    {
        Ref<Game::PowerUpSnapshot> crate = Game::PowerUpSnapshot::New();
        crate->kind = 2 + i;
        crate->position = Vector3{100.0f * i, 0, -50.0f * i};
        crate->collectedBy = owners[i];
        saved->BattleState4->Add(crate);
    }
    state->gameSetup = saved;
    state->resumeFromSetup = true;
    setup->PlacePowerUpPickups();
    state->resumeFromSetup = false;
    state->gameSetup = nullptr;

    ASSERT_EQ(manager->crates->get_Count(), 4);
    Ref<List<Ref<Game::PowerUpSnapshot>>> again = Game::BattleSnapshot::CaptureCrateStates();
    for (int32_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ(again->get_Item(i)->kind, 2 + i) << i;
        EXPECT_EQ(again->get_Item(i)->position.x, 100.0f * i) << i;
        EXPECT_EQ(again->get_Item(i)->collectedBy, owners[i]) << i;
    }
    Game::BattleSnapshot::RestoreCrateOwners(Game::BattleSnapshot::CaptureCrateOwners());
    for (int32_t i = 0; i < 4; ++i)
        EXPECT_EQ(manager->crates->get_Item(i)->get_activeSelf(), owners[i] == -1) << i;
}

TEST_F(BattleSetupScenes, APickupKeepsItsDistanceFromEveryUnitAndPickup)
{
    const std::vector<Vector3> units = {Vector3{0, 0, 0}};
    const std::vector<Vector3> pickups = {Vector3{3000, 0, 0}};
    struct Case
    {
        Vector3 at;
        bool free;
    };
    const Case cases[] = {
        {{1499, 0, 0}, false}, {{1500, 0, 0}, true}, {{0, 0, -1500}, true},
        {{1501, 0, 0}, false}, {{4500, 0, 0}, true}, {{1500, 0, 1}, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Game::BattleSetup::PickupPlaceIsFree(c.at, units, pickups), c.free) << c.at.x << "," << c.at.z;
}
} // namespace SetupTest

namespace SetupTest
{
// The fog of war smooths twice above quality level 3, once at or below it; the whole set-up sets
// it, and a scene without a fog sets nothing.
TEST_F(BattleSetupScenes, TheFogsBlurPassesFollowTheQualityLevel)
{
    const int32_t saved = state->qualityLevel;
    Ref<BattleSetupRoutine> routine = BattleSetupRoutine::New();
    routine->SetFogQuality(); // no fog: nothing happens
    Ref<Game::FogOfWar> fog = GameObject::New("Fog"_s)->AddComponent<Game::FogOfWar>();
    const struct
    {
        int32_t quality, passes;
    } cases[] = {{0, 1}, {3, 1}, {4, 2}, {5, 2}};
    for (const auto& c : cases)
    {
        state->qualityLevel = c.quality;
        fog->blurPasses = 7;
        routine->SetFogQuality();
        EXPECT_EQ(fog->blurPasses, c.passes) << "quality " << c.quality;
    }
    state->qualityLevel = 1;
    fog->blurPasses = 7;
    RunSetup();
    EXPECT_EQ(fog->blurPasses, 1);
    state->qualityLevel = saved;
    QuellinEngine::Object::DestroyImmediate(fog->get_gameObject());
    Game::FogOfWar::S().Instance = nullptr;
    Game::IBattleFog::S().fog = nullptr;
}
} // namespace SetupTest
