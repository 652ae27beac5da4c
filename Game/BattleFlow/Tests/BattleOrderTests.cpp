// The battle manager's selection model and orders: heading, power and elevation values, the
// selection kinds and their transitions, firing (refusals, the aim point, the salvo's spread),
// power-ups, the checks on indices that come from relays or the peer, and the damage relay.
#include <cmath>
#include <functional>

#include <gtest/gtest.h>

#include "Game/BattleFlow/Tests/BattleFixture.h"
#include "Game/Foundation/EventMessenger.h"
#include "ScriptAPI/Random.h"
#include "Tests/Support/LogRecorder.h"

namespace
{
using namespace BattleTest;
using Game::BattleManager;
using Game::OrderPackage;
using QuellinEngine::GameObject;
using QuellinEngine::Vector3;
using scriptrt::Ref;

using BattleOrders = BattleScene;

TEST_F(BattleOrders, HeadingStepsWrapToZeroAndTo359AndFastStepsDouble)
{
    struct Case
    {
        float start;
        bool fast;
        float step;
        float expected;
    };
    const Case cases[] = {
        {357, false, 5, 0}, {3, false, -5, 359}, {100, true, 5, 110}, {0, false, -1, 359}, {350, true, 5, 0}};
    for (const Case& c : cases)
    {
        manager->order.heading = c.start;
        manager->StepHeading(c.fast, c.step);
        EXPECT_FLOAT_EQ(manager->order.heading, c.expected) << c.start << " + " << c.step << (c.fast ? " fast" : "");
    }
}

TEST_F(BattleOrders, PowerIsASpeedForShipsAndARangeFractionForWeapons)
{
    Ref<FakeUnit> ship = AddUnit(0, 50, "Alpha");
    manager->SetSelectedObject(ship->get_gameObject());
    manager->selectedWeapon = (*ship->weapons)[0]->get_gameObject();
    struct Case
    {
        int32_t kind;
        float slider;
        float expected;
        const char* receiver;
    };
    const Case cases[] = {{1, 0.25f, 0, "Alpha"},       {1, 1, 1, "Alpha"},           {1, 0, -0.5f, "Alpha"},
                          {2, 0.5f, 1.0f / 3, "Alpha"}, {3, 0.1f, 0.1f, "AlphaGun0"}, {6, 0.7f, 0.7f, "AlphaGun0"}};
    for (const Case& c : cases)
    {
        manager->order.kind = c.kind;
        TakeTrace();
        manager->SetPower(c.slider);
        EXPECT_NEAR(manager->order.power, c.expected, 1e-6) << "kind " << c.kind << " slider " << c.slider;
        EXPECT_EQ(TakeTrace(), std::vector<std::string>{std::string(c.receiver) + ".OnPowerChanged"});
    }
    // Without a selected object nothing changes.
    manager->SetSelectedObject(nullptr);
    manager->SetPower(0.9f);
    EXPECT_FLOAT_EQ(manager->order.power, 0.7f);
}

TEST_F(BattleOrders, ElevationStepsAreNeitherWrappedNorClamped)
{
    manager->order.elevation = 89;
    manager->StepElevation(true, 2);
    EXPECT_FLOAT_EQ(manager->order.elevation, 95);
    manager->StepElevation(false, -200);
    EXPECT_FLOAT_EQ(manager->order.elevation, -105);
}

TEST_F(BattleOrders, SalvoSpreadFollowsTheCalibreClassAndTheWideSpreadWeapon)
{
    struct Case
    {
        int32_t calibre;
        int32_t kind;
        float distance;
        float expected;
    };
    const Case cases[] = {
        {2, 2, 0.5f * 3000, 30}, {2, 2, 0.5f * 800, 20}, {3, 2, 3000, 100}, {3, 2, 600, 40}, {1, 2, 1600, 20},
        {1, 2, 400, 10},         {0, 2, 5000, 0},        {-1, 2, 5000, 0},  {2, 9, 600, 50}, {0, 9, 2000, 100},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(BattleManager::SalvoSpread(c.calibre, c.kind, c.distance), c.expected)
            << "class " << c.calibre << " kind " << c.kind << " distance " << c.distance;
}

// Each row starts from one selection kind, does one thing and expects the kind after it.
TEST_F(BattleOrders, SelectionKindsMoveAsTheTransitionsSay)
{
    Ref<FakeUnit> alpha = AddUnit(0, 50, "Alpha");
    Ref<FakeUnit> bravo = AddUnit(1, 40, "Bravo");
    Ref<GameObject> gun = (*alpha->weapons)[0]->get_gameObject();
    Ref<GameObject> hangar = GameObject::New("Hangar"_s);
    hangar->get_transform()->SetParent(alpha->get_transform(), false);
    alpha->aircraftLaunchers = scriptrt::Array<Ref<Game::AircraftLauncher>>::New(1);
    (*alpha->aircraftLaunchers)[0] = hangar->AddComponent<Game::AircraftLauncher>();
    Ref<Game::PowerUp> crate = GameObject::New("Crate"_s)->AddComponent<Game::PowerUp>();
    manager->crates->Add(crate->get_gameObject());
    manager->activeUnit = alpha->get_gameObject();
    using Step = std::function<void()>;
    struct Case
    {
        const char* what;
        int32_t from;
        bool withWeapon;
        Step step;
        int32_t expected;
    };
    const Case cases[] = {
        {"deselect", 3, true, [&] { manager->OnObjectSelected(Game::ObjectSelectionPackage{}); }, 0},
        {"ship move", 0, false, [&] { manager->EnterShipMoveMode(); }, 2},
        {"turret mode", 1, false, [&] { manager->EnterTurretMode(); }, 3},
        {"turret choice", 0, false, [&] { manager->SelectTurret(0); }, 3},
        {"power-up object", 2, false, [&] { manager->SetSpecialObject(crate); }, 4},
        {"overview on", 1, false, [&] { manager->SetOverviewMode(true); }, 5},
        {"overview off", 5, false, [&] { manager->SetOverviewMode(false); }, 1},
        {"launcher", 3, false, [&] { manager->SelectLauncher(0); }, 6},
        {"cancel an aimed turret", 3, true, [&] { manager->ClearSelection(); }, 3},
        {"cancel a launcher", 6, true, [&] { manager->ClearSelection(); }, 3},
        {"cancel a power-up", 4, false, [&] { manager->ClearSelection(); }, 0},
        {"cancel a ship move", 2, false, [&] { manager->ClearSelection(); }, 1},
        {"cancel a turret choice", 3, false, [&] { manager->ClearSelection(); }, 1},
        {"power-up used up", 4, false, [&] { manager->RemovePowerUp(crate); }, 0},
        {"fire keeps the kind", 2, false,
         [&] {
             manager->order.power = 0.5f;
             manager->FireSelectedWeapon();
         },
         2},
    };
    for (const Case& c : cases)
    {
        manager->SetSelectedObject(alpha->get_gameObject());
        manager->order.kind = c.from;
        manager->selectedWeapon = c.withWeapon ? gun : nullptr;
        c.step();
        EXPECT_EQ(manager->order.kind, c.expected) << c.what;
    }
    EXPECT_EQ(manager->selectedWeapon, nullptr) << "cancelling an aimed turret clears the turret";
    (void)bravo;
    QuellinEngine::Object::DestroyImmediate(crate->get_gameObject());
}

TEST_F(BattleOrders, TappingUnitsHighlightsAimsOrDoesNothingByKind)
{
    Ref<FakeUnit> alpha = AddUnit(0, 50, "Alpha");
    Ref<FakeUnit> bravo = AddUnit(1, 40, "Bravo");
    bravo->get_transform()->set_position(Vector3{100, 0, 0});

    // A first tap: feedback for the player's own unit, then the highlight.
    manager->SelectUnit(alpha->get_gameObject());
    EXPECT_EQ(TakeTrace(), (std::vector<std::string>{"view.PlaySound(UnitSelectFaction1)", "Alpha.Select(1)"}));
    // The unit reports itself selected; tapping it again only takes the highlight off.
    Game::ObjectSelectionPackage selected{};
    selected.selectedObject = alpha->get_gameObject();
    selected.isSelected = true;
    manager->OnObjectSelected(selected);
    manager->SelectUnit(alpha->get_gameObject());
    EXPECT_EQ(TakeTrace(), std::vector<std::string>{"Alpha.Select(0)"});
    EXPECT_EQ(manager->selectedObject, alpha->get_gameObject());

    for (int32_t kind : {2, 5, 6})
    {
        manager->order.kind = kind;
        manager->SelectUnit(bravo->get_gameObject());
        EXPECT_TRUE(TakeTrace().empty()) << "kind " << kind;
    }
    // Aiming a turret: the tap turns it towards the tapped unit (due east of it: 90 degrees).
    manager->order.kind = 3;
    manager->selectedWeapon = (*alpha->weapons)[0]->get_gameObject();
    manager->SelectUnit(bravo->get_gameObject());
    EXPECT_NEAR(manager->order.heading, 90, 1e-3);
    EXPECT_EQ(TakeTrace(), std::vector<std::string>{"AlphaGun0.OnOrderChanged(90)"});

    // Not this device's turn, or a unit on another layer: nothing.
    manager->order.kind = 0;
    manager->interactive = false;
    manager->SelectUnit(bravo->get_gameObject());
    manager->interactive = true;
    bravo->get_gameObject()->set_layer(0);
    manager->SelectUnit(bravo->get_gameObject());
    EXPECT_TRUE(TakeTrace().empty());
}

TEST_F(BattleOrders, AConfirmedTurretOrderAimsAlongTheTurretAndDrawsTheSalvoSpread)
{
    Ref<FakeUnit> alpha = AddUnit(0, 50, "Alpha");
    manager->activeUnit = alpha->get_gameObject();
    manager->SetSelectedObject(alpha->get_gameObject());
    alpha->get_transform()->set_position(Vector3{10, 0, 20});
    view->hasRig = true;
    view->rig = Vector3{5, 40, 7};

    manager->SelectTurret(0);
    manager->SetPower(0.5f);
    TakeTrace();
    manager->FireSelectedWeapon();

    const OrderPackage& order = manager->order;
    EXPECT_EQ(order.kind, 3);
    EXPECT_NEAR(order.aimPoint.x, 10, 1e-3);
    EXPECT_NEAR(order.aimPoint.z, 20 + 1500, 1e-2) << "half of the 3000 range along the turret's forward axis";
    EXPECT_NEAR(order.targetPosition.x, 5, 1e-6);
    EXPECT_EQ(order.targetPosition.y, 0) << "the sea-level point under the rig";
    EXPECT_NEAR(order.viewPosition.y, 40, 1e-6);
    ASSERT_GE(order.shellOffsets->get_Length(), state->shellsPerSalvo);
    bool anyNonZero = false;
    for (int32_t i = 0; i < state->shellsPerSalvo; ++i)
    {
        const QuellinEngine::Vector2 offset = (*order.shellOffsets)[i];
        EXPECT_LE(std::fabs(offset.x), 30.0f);
        EXPECT_LE(std::fabs(offset.y), 30.0f);
        anyNonZero = anyNonZero || offset.x != 0 || offset.y != 0;
    }
    EXPECT_TRUE(anyNonZero);
    EXPECT_EQ(manager->lastTurretOrder.kind, 3);
    EXPECT_EQ(TakeTrace(), (std::vector<std::string>{"view.SetCameraMode(3)", "view.HideOrderControls",
                                                     "Alpha.ExecuteWeaponOrder(3)", "view.OrderIssued(3)"}));

    // Without a camera rig the aim marker's point serves.
    view->hasRig = false;
    manager->aimMarker->set_position(Vector3{-8, 3, 9});
    manager->FireSelectedWeapon();
    EXPECT_NEAR(manager->order.targetPosition.x, -8, 1e-6);
    EXPECT_EQ(manager->order.targetPosition.y, 0);
    EXPECT_NEAR(manager->order.viewPosition.z, 9, 1e-6);

    // The same seed draws the same salvo.
    const QuellinEngine::Vector2 first = (*order.shellOffsets)[0];
    QuellinEngine::Random::set_seed(99);
    manager->FireSelectedWeapon();
    const QuellinEngine::Vector2 again = (*manager->order.shellOffsets)[0];
    QuellinEngine::Random::set_seed(99);
    manager->FireSelectedWeapon();
    EXPECT_EQ((*manager->order.shellOffsets)[0].x, again.x);
    EXPECT_EQ((*manager->order.shellOffsets)[0].y, again.y);
    (void)first;
}

TEST_F(BattleOrders, OrdersWithoutATurretOrWithoutPowerAreRefused)
{
    Ref<FakeUnit> alpha = AddUnit(0, 50, "Alpha");
    manager->activeUnit = alpha->get_gameObject();
    manager->SetSelectedObject(alpha->get_gameObject());
    Ref<Game::PowerUp> crate = GameObject::New("Crate"_s)->AddComponent<Game::PowerUp>();
    manager->crates->Add(crate->get_gameObject());
    struct Case
    {
        const char* what;
        int32_t kind;
        bool interactive;
        float power;
        std::vector<std::string> trace;
        size_t warnings;
    };
    const Case cases[] = {
        {"turret order without a turret", 3, true, 0.5f, {"view.ShowChooseTurretMessage"}, 0},
        {"the same from the computer or the peer", 3, false, 0.5f, {}, 1},
        {"ship move without power", 2, true, 0, {"view.ShowSetPowerMessage"}, 0},
        {"the same, not this device's turn", 2, false, 0, {}, 0},
        {"launcher without power fires", 6, false, 0, {"Alpha.ExecuteWeaponOrder(6)", "view.OrderIssued(6)"}, 0},
        {"power-up without power fires (and is used up)",
         4,
         false,
         0,
         {"view.SetPowerUpButton(0)", "view.OrderIssued(4)"},
         0},
    };
    for (const Case& c : cases)
    {
        manager->order.kind = c.kind;
        manager->order.power = c.power;
        manager->interactive = c.interactive;
        manager->selectedWeapon = c.kind == 6 ? (*alpha->weapons)[0]->get_gameObject() : nullptr;
        manager->selectedPowerUp = crate;
        LogRecorder log;
        TakeTrace();
        manager->FireSelectedWeapon();
        EXPECT_EQ(TakeTrace(), c.trace) << c.what;
        EXPECT_EQ(log.Count(kLogTypeWarning, "FireSelectedWeapon"), c.warnings) << c.what;
    }
    EXPECT_EQ(crate->lastOrder.kind, 4) << "the power-up carried out its order";
    QuellinEngine::Object::DestroyImmediate(crate->get_gameObject());
}

TEST_F(BattleOrders, IndicesOutsideTheirListsWarnOnceAndChangeNothing)
{
    Ref<FakeUnit> alpha = AddUnit(0, 50, "Alpha", 2);
    manager->activeUnit = alpha->get_gameObject();
    manager->SetSelectedObject(alpha->get_gameObject());
    using Step = std::function<void()>;
    struct Case
    {
        const char* what;
        Step step;
    };
    const Case cases[] = {
        {"SelectTurret", [&] { manager->SelectTurret(2); }},     {"SelectTurret", [&] { manager->SelectTurret(-1); }},
        {"SelectLauncher", [&] { manager->SelectLauncher(0); }}, {"UsePowerUp", [&] { manager->UsePowerUp(0); }},
        {"PickUpCrate", [&] { manager->PickUpCrate(3); }},
    };
    for (const Case& c : cases)
    {
        manager->order.kind = 1;
        manager->order.heading = 12;
        LogRecorder log;
        TakeTrace();
        c.step();
        EXPECT_EQ(log.Count(kLogTypeWarning, c.what), 1u) << c.what;
        EXPECT_EQ(log.lines.size(), 1u) << c.what;
        EXPECT_EQ(manager->order.kind, 1) << c.what;
        EXPECT_EQ(manager->order.heading, 12) << c.what;
        EXPECT_EQ(manager->selectedWeapon, nullptr) << c.what;
        EXPECT_TRUE(TakeTrace().empty()) << c.what;
    }
    // The valid index works.
    manager->SelectTurret(1);
    EXPECT_EQ(manager->selectedWeapon, (*alpha->weapons)[1]->get_gameObject());
}

TEST_F(BattleOrders, PowerUpsAreCollectedUsedAndRemoved)
{
    Ref<FakeUnit> alpha = AddUnit(0, 50, "Alpha");
    manager->activeUnit = alpha->get_gameObject();
    Ref<Game::PowerUp> first = GameObject::New("CrateA"_s)->AddComponent<Game::PowerUp>();
    first->kind = 2;
    Ref<Game::PowerUp> second = GameObject::New("CrateB"_s)->AddComponent<Game::PowerUp>();
    second->kind = 5;
    manager->crates->Add(first->get_gameObject());
    manager->crates->Add(second->get_gameObject());
    EXPECT_EQ(first->collectedBy, -1);

    manager->CollectPowerUp(first);
    manager->PickUpCrate(1);
    EXPECT_EQ(first->collectedBy, 0);
    EXPECT_EQ(second->collectedBy, 0);
    EXPECT_FALSE(second->get_gameObject()->get_activeSelf()) << "the peer's crate leaves the scene";
    EXPECT_EQ(PlayerAt(0)->powerUps->get_Count(), 2);
    EXPECT_EQ(Starting(TakeTrace(), "view.ShowPickUpNotice"),
              (std::vector<std::string>{"view.ShowPickUpNotice(2)", "view.ShowPickUpNotice(5)"}));

    manager->UsePowerUp(1);
    EXPECT_EQ(manager->order.kind, 4);
    EXPECT_TRUE(second->active);
    manager->RemovePowerUp(second);
    manager->RemovePowerUp(first);
    EXPECT_EQ(manager->order.kind, 0);
    EXPECT_EQ(PlayerAt(0)->powerUps->get_Count(), 0);
    const std::vector<std::string> trace = TakeTrace();
    EXPECT_EQ(Starting(trace, "view.SetPowerUpButton"), std::vector<std::string>{"view.SetPowerUpButton(0)"})
        << "the button goes only when the last power-up is used";
    EXPECT_EQ(Starting(trace, "Alpha.Select"), (std::vector<std::string>{"Alpha.Select(1)", "Alpha.Select(1)"}))
        << "the active unit is selected again";
}

TEST_F(BattleOrders, DamageGoesToTheHitObjectExceptOnTheOnlineDeviceNotPlaying)
{
    Ref<FakeUnit> alpha = AddUnit(0, 50, "Alpha");
    Game::DamagePackage hit{};
    hit.damage = 7;
    hit.damageObject = alpha->get_gameObject();
    struct Case
    {
        int32_t mode;
        bool interactive;
        bool applied;
    };
    const Case cases[] = {{1, false, true}, {2, true, true}, {3, true, true}, {3, false, false}};
    for (const Case& c : cases)
    {
        state->gameMode = c.mode;
        manager->interactive = c.interactive;
        BattleManager::ApplyDamage(hit);
        const std::vector<std::string> expected =
            c.applied ? std::vector<std::string>{"Alpha.TakeDamage(7)", "view.DamageRelayed(Alpha,7)"}
                      : std::vector<std::string>{};
        EXPECT_EQ(TakeTrace(), expected) << "mode " << c.mode << (c.interactive ? " playing" : " watching");
    }
}

TEST_F(BattleOrders, SubmergedEnemiesAreHiddenAndObjectivesCompleteAtTheirCounts)
{
    Ref<FakeUnit> ownSub = AddUnit(0, 50, "OwnSub");
    Ref<FakeUnit> enemySub = AddUnit(1, 50, "EnemySub");
    AddUnit(1, 50, "EnemyShip");
    Ref<FakeUnit> sunkSub = AddUnit(1, 50, "SunkSub");
    for (const Ref<FakeUnit>& u : {ownSub, enemySub, sunkSub})
        u->data->canDive = true;
    sunkSub->state = Game::BattleUnit::kDestroyed;
    manager->currentSide = 0;
    manager->HideEnemyUnits();
    EXPECT_EQ(TakeTrace(), std::vector<std::string>{"EnemySub.SetVisible(0)"});

    Ref<Game::MatchObjective> sink = Game::MatchObjective::New();
    sink->key = "Sink"_s;
    sink->required = 2;
    Ref<Game::MatchObjective> reach = Game::MatchObjective::New();
    reach->key = "Reach"_s;
    reach->required = 1;
    auto saved = state->matchInfo->objectives;
    state->matchInfo->objectives = System::Collections::Generic::List<Ref<Game::MatchObjective>>::New();
    state->matchInfo->objectives->Add(sink);
    state->matchInfo->objectives->Add(reach);
    manager->objectiveCounters->set_Item("Sink"_s, 1);
    Game::EventMessenger::Broadcast("ObjectiveCountersChanged"_s, Game::ListenerRequirement::Optional);
    EXPECT_FALSE(sink->done);
    manager->objectiveCounters->set_Item("Sink"_s, 2);
    Game::EventMessenger::Broadcast("ObjectiveCountersChanged"_s, Game::ListenerRequirement::Optional);
    EXPECT_TRUE(sink->done);
    EXPECT_FALSE(reach->done);
    state->matchInfo->objectives = saved;
}
} // namespace
