// The unit base in a battle scene with the real manager: the per-round flags, repairs and
// disabling, the tap radius that follows the camera, links between units, the depth rules of a
// hit, destruction (scores, statistics, the sinking call by name) and the hand-over of the turn
// when a unit is removed.
#include <algorithm>

#include <gtest/gtest.h>

#include "Game/BattleUnits/Tests/UnitFixture.h"
#include "Game/Online/AchievementManager.h"
#include "scriptrt/Reflect.h"

namespace UnitTest
{
using Game::BattleUnit;
using Game::DamagePackage;
using QuellinEngine::GameObject;
using QuellinEngine::Vector3;

namespace
{
DamagePackage Hit(const Ref<BattleUnit>& unit, int32_t damage, int32_t kind = 0)
{
    DamagePackage hit{};
    hit.damage = damage;
    hit.damageObject = unit->get_gameObject();
    hit.showDamageText = true;
    hit.damageKind = kind;
    return hit;
}
} // namespace

// A unit whose own Sink only records that it ran (and keeps the unit in the scene).
class StayingUnit : public BattleUnit
{
    SCRIPT_CLASS(StayingUnit, BattleUnit);

public:
    int32_t sinks;
    void Sink() { ++sinks; }
};

using BattleUnits = UnitScene;

TEST_F(BattleUnits, AUnitWithoutWeaponsIsBlockedInEveryRound)
{
    Ref<BattleUnit> unarmed = AddBattleUnit(0, "Tender", 0);
    Ref<BattleUnit> armed = AddBattleUnit(0, "Gunboat", 2);
    EXPECT_TRUE(unarmed->weaponsBlocked);
    EXPECT_FALSE(armed->weaponsBlocked);
    EXPECT_EQ(armed->WeaponCount(), 2);

    for (const Ref<BattleUnit>& unit : {unarmed, armed})
    {
        unit->weaponsBlocked = !unit->weaponsBlocked;
        unit->hasMoved = true;
        unit->aircraftLaunches = 2;
        unit->awaitingTurn = false;
        unit->ResetTurn(true);
        EXPECT_FALSE(unit->hasMoved);
        EXPECT_EQ(unit->aircraftLaunches, 0);
        EXPECT_TRUE(unit->awaitingTurn);
    }
    EXPECT_TRUE(unarmed->weaponsBlocked);
    EXPECT_FALSE(armed->weaponsBlocked);
}

TEST_F(BattleUnits, RepairsStopAtTheMaximumAndNeverReachADestroyedUnit)
{
    struct Case
    {
        int32_t health;
        int32_t state;
        int32_t amount;
        int32_t expected;
    };
    const Case cases[] = {
        {90, BattleUnit::kNormal, 50, 100},
        {40, BattleUnit::kNormal, 50, 90},
        {40, BattleUnit::kOutOfAction, 10, 50},
        {0, BattleUnit::kDestroyed, 50, 0},
    };
    for (const Case& c : cases)
    {
        Ref<BattleUnit> unit = AddBattleUnit(0, "Repaired");
        unit->data->health = c.health;
        unit->state = c.state;
        unit->Repair(c.amount);
        EXPECT_EQ(unit->data->health, c.expected) << c.health << " + " << c.amount;
    }
}

TEST_F(BattleUnits, TwoDisablesKeepTheUnitOutForTwoOfItsTurns)
{
    Ref<BattleUnit> unit = AddBattleUnit(0, "Stunned");
    unit->TurnTick(); // nothing to count down
    EXPECT_EQ(unit->state, BattleUnit::kNormal);
    EXPECT_EQ(unit->outOfActionTurns, 0);

    unit->Disable();
    unit->Disable();
    EXPECT_EQ(unit->state, BattleUnit::kOutOfAction);
    EXPECT_EQ(unit->outOfActionTurns, 2);
    unit->TurnTick();
    EXPECT_EQ(unit->state, BattleUnit::kOutOfAction);
    unit->TurnTick();
    EXPECT_EQ(unit->state, BattleUnit::kNormal);
    EXPECT_EQ(unit->outOfActionTurns, 0);

    unit->state = BattleUnit::kDestroyed;
    unit->Disable();
    EXPECT_EQ(unit->state, BattleUnit::kDestroyed);
    EXPECT_EQ(unit->outOfActionTurns, 0);
}

TEST_F(BattleUnits, TheTapRadiusGrowsWithTheZoomAndFarCamerasShowTheFrame)
{
    struct Case
    {
        float zoom, distance, radius;
        bool frame;
    };
    const Case cases[] = {
        {0.5f, 100, 10, false},  // never below the radius it started with
        {4.0f, 100, 20, false},  // zoom x half x base
        {1.0f, -1500, 10, true}, // a distance counts either way
        {1.0f, 1499.9f, 10, false},
    };
    Ref<BattleUnit> unit = AddBattleUnit(0, "Tapped");
    ASSERT_FLOAT_EQ(unit->baseTapRadius, 10);
    for (const Case& c : cases)
    {
        unit->OnCameraChanged(c.zoom, c.distance);
        EXPECT_FLOAT_EQ(unit->tapCollider->get_radius(), c.radius) << c.zoom;
        EXPECT_EQ(unit->frameShown, c.frame) << c.distance;
    }
}

TEST_F(BattleUnits, LinksLookUpEveryIdAndTheLastMatchWins)
{
    Ref<BattleUnit> first = AddBattleUnit(1, "First");
    Ref<BattleUnit> second = AddBattleUnit(1, "Second");
    Ref<BattleUnit> linker = AddBattleUnit(0, "Linker");
    first->data->linkId = 5;
    second->data->linkId = 5;
    linker->data->linkId = 0;

    linker->SetupLinks();
    ASSERT_NE(linker->linkedObjects, nullptr);
    EXPECT_EQ(linker->linkedObjects->get_Length(), 0);

    linker->data->linkedObjectIds = scriptrt::Array<int32_t>::New(3);
    (*linker->data->linkedObjectIds)[0] = 5;
    (*linker->data->linkedObjectIds)[1] = 5;
    (*linker->data->linkedObjectIds)[2] = 9;
    linker->SetupLinks();
    ASSERT_EQ(linker->linkedObjects->get_Length(), 3);
    EXPECT_EQ((*linker->linkedObjects)[0], second);
    EXPECT_EQ((*linker->linkedObjects)[1], second);
    EXPECT_EQ((*linker->linkedObjects)[2], nullptr);

    // The set-up's units-ready message runs the same set-up, and shows the unit where the player
    // can select it.
    linker->linkedObjects = nullptr;
    linker->get_gameObject()->set_layer(state->layer1);
    linker->SendMessage("OnUnitsReady"_s);
    ASSERT_NE(linker->linkedObjects, nullptr);
    EXPECT_EQ(linker->linkedObjects->get_Length(), 3);
    EXPECT_EQ(linker->get_gameObject()->get_layer(), state->layer2);
}

TEST_F(BattleUnits, DepthDecidesWhatAHitDoes)
{
    struct Case
    {
        int32_t depth, kind, damage;
        int32_t healthAfter;
        std::vector<std::string> calls;
    };
    const std::vector<Case> cases = {
        {2, 1, 40, 100, {}}, // deep: out of reach
        {0, 3, 40, 100, {}}, // depth-only blow at the surface
        {1, 1, 5, 98, {"ShowDamageText(Diver,2)", "SetUnitHealth(0,0.98)"}},
        {1, 1, 1, 100, {"ShowDamageText(Diver,0)"}}, // halved to nothing, still shown
        {0, 1, 5, 95, {"ShowDamageText(Diver,5)", "SetUnitHealth(0,0.95)"}},
        {2, 3, 7, 93, {"ShowDamageText(Diver,7)", "SetUnitHealth(0,0.93)"}},
        {0, 0, 0, 100, {"ShowDamageText(Diver,0)"}},   // a miss shows its text only
        {0, 0, -4, 100, {"ShowDamageText(Diver,-4)"}}, // and never heals
    };
    for (const Case& c : cases)
    {
        Ref<BattleUnit> unit = AddBattleUnit(0, "Diver");
        unit->data->unitId = 0;
        unit->depth = c.depth;
        TakeCalls();
        Game::BattleManager::ApplyDamage(Hit(unit, c.damage, c.kind));
        EXPECT_EQ(unit->data->health, c.healthAfter) << c.depth << "/" << c.kind << "/" << c.damage;
        EXPECT_EQ(TakeCalls(), c.calls) << c.depth << "/" << c.kind << "/" << c.damage;
        unit->get_gameObject()->SetActive(false);
    }
    EXPECT_EQ((*manager->damageTaken)[0], 2 + 5 + 7);
}

TEST_F(BattleUnits, ExactlyZeroHealthDestroysAndLaterHitsAreIgnored)
{
    Ref<BattleUnit> unit = AddBattleUnit(1, "Target");
    manager->currentPlayer = 0;
    manager->interactive = true;
    Game::BattleManager::ApplyDamage(Hit(unit, 99));
    EXPECT_EQ(unit->state, BattleUnit::kNormal);
    EXPECT_EQ(unit->data->health, 1);
    TakeCalls();

    Game::BattleManager::ApplyDamage(Hit(unit, 1));
    EXPECT_EQ(unit->state, BattleUnit::kDestroyed);
    EXPECT_EQ(unit->data->health, 0);
    EXPECT_TRUE(manager->cameraDelayPending);
    EXPECT_EQ((*manager->scores)[0], 100);
    std::vector<std::string> calls = TakeCalls();
    EXPECT_NE(std::find(calls.begin(), calls.end(), "ShowCurrentScore(0,100)"), calls.end());
    EXPECT_NE(std::find(calls.begin(), calls.end(), "ShowUnitText(Target,UnitDestroyed)"), calls.end());

    Game::BattleManager::ApplyDamage(Hit(unit, 50));
    EXPECT_EQ(unit->data->health, 0);
    EXPECT_TRUE(TakeCalls().empty());
    EXPECT_EQ((*manager->scores)[0], 100);
    EXPECT_EQ((*manager->damageTaken)[1], 100);
}

TEST_F(BattleUnits, KillsCountForTheStatisticsOnlyOnTheLocalTurn)
{
    struct Case
    {
        bool localTurn;
        int32_t expectedStats;
    };
    for (const Case& c : {Case{true, 1}, Case{false, 0}})
    {
        Ref<Game::PlayerRecord> scorer = PlayerAt(1);
        scorer->shipTypeStats = Game::PlayerRecord::NewShipTypeStats();
        state->gameMode = 0;
        Ref<Game::AchievementManager> achievements = Game::AchievementManager::get_Instance();
        Ref<scriptrt::Array<int32_t>> sunk = achievements->get_SunkCounts();
        const int32_t sunkBefore = sunk == nullptr || sunk->get_Length() < 2 ? 0 : (*sunk)[1];

        Ref<BattleUnit> unit = AddBattleUnit(0, "Victim");
        manager->currentPlayer = 1;
        manager->interactive = c.localTurn;
        Game::BattleManager::ApplyDamage(Hit(unit, 200));
        EXPECT_EQ(unit->state, BattleUnit::kDestroyed);
        EXPECT_EQ((*scorer->shipTypeStats)[1], c.expectedStats) << c.localTurn;
        sunk = achievements->get_SunkCounts();
        if (sunk != nullptr && sunk->get_Length() >= 2)
        {
            EXPECT_EQ((*sunk)[1], sunkBefore + c.expectedStats) << c.localTurn;
        }
        unit->get_gameObject()->SetActive(false);
    }
}

TEST_F(BattleUnits, ADestroyedShipIsRemovedBySinkAfterItsDelay)
{
    Ref<BattleUnit> unit = AddBattleUnit(1, "Sinker");
    Game::BattleManager::ApplyDamage(Hit(unit, 100));
    Run(2.9);
    EXPECT_TRUE(unit->get_gameObject()->get_activeSelf());
    Run(0.2);
    EXPECT_FALSE(unit->get_gameObject()->get_activeSelf());
}

TEST_F(BattleUnits, SinkByNameFindsTheDerivedOne)
{
    Ref<StayingUnit> unit = AddBattleUnit<StayingUnit>(1, "Stayer");
    unit->data->kind = 3; // not a ship: one second
    Game::BattleManager::ApplyDamage(Hit(unit, 100));
    Run(1.1);
    EXPECT_EQ(unit->sinks, 1);
    EXPECT_TRUE(unit->get_gameObject()->get_activeSelf());
}

TEST_F(BattleUnits, ARemovedUnitHoldingTheTurnHandsItOnUnlessTheBattleIsOver)
{
    Ref<BattleUnit> first = AddBattleUnit(0, "Holder", 1, 5);
    Ref<BattleUnit> second = AddBattleUnit(1, "Next", 1, 3);
    AddBattleUnit(0, "Third", 1, 1);
    manager->NextTurn();
    ASSERT_EQ(ActiveName(), "Holder");
    first->Remove();
    EXPECT_FALSE(first->get_gameObject()->get_activeSelf());
    EXPECT_EQ(ActiveName(), "Next");

    manager->gameOver = true;
    second->Remove();
    EXPECT_EQ(ActiveName(), "Next");
}

TEST_F(BattleUnits, WeaponChoiceFollowsDepthAndKind)
{
    Ref<BattleUnit> unit = AddBattleUnit(0, "Chooser", 3);
    (*unit->weapons)[1]->data->kind = 4;
    (*unit->weapons)[2]->data->kind = 5;
    (*unit->weapons)[0]->data->firingArc = 120;
    (*unit->weapons)[0]->data->mountAngle = 90;
    struct Case
    {
        int32_t depth, index;
        bool chosen;
        std::vector<std::string> calls;
    };
    const std::vector<Case> cases = {
        {0, 0, true, {}},  {1, 0, false, {"ShowUnitMessage(WeaponNotAtDepth)"}},
        {1, 1, true, {}},  {0, 2, false, {"ShowUnitMessage(WeaponRefused)"}},
        {0, 7, false, {}},
    };
    for (const Case& c : cases)
    {
        unit->depth = c.depth;
        TakeCalls();
        Ref<GameObject> weapon = unit->SelectWeapon(c.index);
        EXPECT_EQ(weapon != nullptr, c.chosen) << c.depth << "/" << c.index;
        EXPECT_EQ(TakeCalls(), c.calls) << c.depth << "/" << c.index;
    }
    unit->depth = 0;
    unit->SelectWeapon(0);
    EXPECT_FLOAT_EQ(manager->arcWidth, 120);
    EXPECT_FLOAT_EQ(manager->arcCentre, 90);
}

TEST_F(BattleUnits, TheEndOfAWeaponOrderUnblocksOnlyForAReadyWeapon)
{
    Ref<BattleUnit> unit = AddBattleUnit(1, "Shooter", 2);
    (*unit->weapons)[0]->outOfAmmunition = true;
    (*unit->weapons)[1]->data->condition = Game::WeaponData::kDestroyed;
    manager->SetInputLocked(true);
    manager->interactive = false; // the computer's turn
    unit->OnWeaponDone();
    EXPECT_TRUE(unit->weaponsBlocked);
    EXPECT_FALSE(manager->inputLocked);
    EXPECT_EQ(TakeCalls(), std::vector<std::string>{"opponent.ResumeFiring"});

    (*unit->weapons)[0]->outOfAmmunition = false;
    unit->OnWeaponDone();
    EXPECT_FALSE(unit->weaponsBlocked);

    // On the local turn a unit with nothing left to do is selected again for its other orders.
    Ref<BattleUnit> own = AddBattleUnit(0, "Own", 0);
    manager->interactive = true;
    TakeCalls();
    own->OnWeaponDone();
    EXPECT_EQ(TakeCalls(), std::vector<std::string>{"ShowSelection(Own)"});
}

TEST_F(BattleUnits, AComputerUnitSelectedStartsTheOpponentsTurn)
{
    Ref<BattleUnit> computer = AddBattleUnit(1, "Enemy");
    Ref<BattleUnit> human = AddBattleUnit(0, "Friend");
    human->Select(true);
    EXPECT_EQ((*manager->lastSelectedUnitIds)[0], human->data->unitId);
    std::vector<std::string> calls = TakeCalls();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "opponent.BeginUnitTurn(Friend)"), 0);
    computer->Select(true);
    calls = TakeCalls();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "opponent.BeginUnitTurn(Enemy)"), 1);
    EXPECT_EQ(manager->selectedObject, computer->get_gameObject());

    Game::BattleUnit::S().opponent = nullptr; // none registered: the step is skipped
    computer->Select(true);
    EXPECT_TRUE(computer->isSelected);
}
TEST_F(BattleUnits, DetectionRadiiAndModelHeightsPerDepthComeFromTheCentralState)
{
    struct Case
    {
        int32_t depth;
        float radius;
        float height;
    };
    const Case cases[] = {{0, 0, 0}, {1, 1500, -4}, {2, 750, -11}, {3, 0, 0}, {-1, 0, 0}};
    for (const Case& c : cases)
    {
        EXPECT_EQ(BattleUnit::DetectionRadius(c.depth), c.radius) << c.depth;
        EXPECT_EQ(Game::ShipHull::DepthOffset(c.depth), c.height) << c.depth;
    }
    // A state that holds no triple gives 0 rather than reading past it.
    Ref<scriptrt::Array<float>> radii = state->battleFactors2;
    state->battleFactors2 = nullptr;
    EXPECT_EQ(BattleUnit::DetectionRadius(1), 0.0f);
    state->battleFactors2 = radii;
}

TEST_F(BattleUnits, DeepUnitsAreSeenOnlyByEnemiesThatDetectDeep)
{
    // The central state's radii, narrowed so that the cases fit a small scene.
    Ref<scriptrt::Array<float>> savedRadii = state->battleFactors2;
    state->battleFactors2 = scriptrt::Array<float>::New(3);
    (*state->battleFactors2)[1] = 60;
    (*state->battleFactors2)[2] = 60;
    Ref<BattleUnit> diver = AddBattleUnit(0, "Diver", 0);
    Ref<BattleUnit> hunter = AddBattleUnit(1, "Hunter", 0);
    Ref<BattleUnit> friendly = AddBattleUnit(0, "Friendly", 0);
    for (const Ref<BattleUnit>& unit : {diver, hunter, friendly})
    {
        unit->get_gameObject()->set_tag("Unit"_s);
        unit->get_gameObject()->set_layer(state->layer1);
    }
    hunter->get_transform()->set_position(Vector3{40, 0, 0});
    friendly->get_transform()->set_position(Vector3{-10, 0, 0});
    Run(0.05); // the colliders join the physics scene
    struct Case
    {
        int32_t depth;
        bool detectsDeep;
        float hunterX;
        bool seen;
    };
    const Case cases[] = {
        {2, false, 40, false}, // deep: only deep detection finds it
        {1, false, 40, true},  // shallow: any enemy within the radius
        {2, true, 40, true},
        {1, false, 200, false}, // out of range; the friendly unit next to it does not count
    };
    for (const Case& c : cases)
    {
        diver->depth = c.depth;
        hunter->data->detectsDeep = c.detectsDeep;
        hunter->get_transform()->set_position(Vector3{c.hunterX, 0, 0});
        Run(0.05);
        EXPECT_EQ(diver->IsDetected(), c.seen) << c.depth << " " << c.detectsDeep << " " << c.hunterX;
    }
    state->battleFactors2 = savedRadii;
}
} // namespace UnitTest

SCRIPT_REFLECT(UnitTest::StayingUnit, "UnitTest", SCRIPT_FIELD(sinks), SCRIPT_METHOD(Sink));
