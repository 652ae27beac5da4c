// The computer's launches: state 5 picks a ready launcher and flies it through the manager's
// launcher operations (a strike at the best target, a patrol against an enemy carrier, a flight
// over a hidden target), waits for the strike's callback, and sits a launcher out when there is
// nothing to fly at.
#include <cmath>
#include <set>

#include "Game/BattleUnits/AirStrikeController.h"
#include "Game/BattleUnits/AirplanePath.h"
#include "Game/ComputerOpponent/Tests/OpponentFixture.h"
#include "ScriptAPI/Random.h"
#include "Tests/Support/LogRecorder.h"

namespace OpponentTest
{
using Game::AircraftLauncher;
using Game::BattleAiController;
using Game::BattleUnit;
using QuellinEngine::GameObject;
using QuellinEngine::Vector3;

class LaunchScene : public OpponentScene
{
protected:
    // A computer carrier (no guns) with one launcher per kind in `kinds`, `limit` launches a turn.
    Ref<Game::ShipHull> Carrier(const char* name, Vector3 at, std::initializer_list<int32_t> kinds, int32_t limit = 1)
    {
        Ref<Game::ShipHull> ship = Hull(1, name, at, 0, {});
        ship->weaponsBlocked = true;
        ship->data->maxAircraftLaunches = limit;
        ship->aircraftLaunchers = scriptrt::Array<Ref<AircraftLauncher>>::New(int32_t(kinds.size()));
        int32_t i = 0;
        for (int32_t kind : kinds)
        {
            Ref<GameObject> hangar = GameObject::New("Hangar"_s);
            hangar->get_transform()->SetParent(ship->get_transform(), false);
            Ref<AircraftLauncher> launcher = hangar->AddComponent<AircraftLauncher>();
            Ref<Game::AircraftData> record = Game::AircraftData::New();
            record->kind = kind;
            record->condition = Game::WeaponData::kIntact;
            record->health = record->maxHealth = 100;
            record->bombDamage = 30;
            record->blastRadius = 30;
            record->attackRadius = 100;
            record->approachOffset = -400;
            record->dropInterval = 0.5f;
            record->dropCount = 2;
            record->payloadKind = 1;
            record->cruiseAltitude = 100;
            record->cameraHeight = 50;
            launcher->data = record;
            (*ship->aircraftLaunchers)[i++] = launcher;
        }
        return ship;
    }
    Ref<Game::ShipHull> Enemy(const char* name, Vector3 at, int32_t score, float heading = 0)
    {
        Ref<Game::ShipHull> ship = Hull(0, name, at, heading, {});
        ship->data->scoreValue = score;
        return ship;
    }
    Ref<AircraftLauncher> LauncherOf(const Ref<BattleUnit>& unit, int32_t i) { return (*unit->aircraftLaunchers)[i]; }
    // One launch from state 5, then the carrier is ready for the next one.
    void LaunchOnce(const Ref<BattleUnit>& carrier)
    {
        carrier->aircraftLaunches = 0;
        for (int32_t l = 0; l < carrier->AircraftLauncherCount(); ++l)
            LauncherOf(carrier, l)->reloadTurns = 0;
        ai->state = BattleAiController::kLaunch;
        ai->Update();
    }
    int32_t ModeCount(const Ref<BattleUnit>& unit, int32_t mode)
    {
        int32_t n = 0;
        for (int32_t l = 0; l < unit->AircraftLauncherCount(); ++l)
            n += LauncherOf(unit, l)->launchMode == mode ? 1 : 0;
        return n;
    }
    Ref<AircraftLauncher> Chosen()
    {
        return manager->selectedWeapon == nullptr ? nullptr : manager->selectedWeapon->GetComponent<AircraftLauncher>();
    }
    // A strike controller as the battle scene has one: bombers (kind 1) of two planes on a
    // straight 800-unit path.
    void FlyableStrikes()
    {
        auto path = [&](const char* name) {
            Ref<GameObject> object = Make(name);
            Ref<Game::AirplanePath> p = object->AddComponent<Game::AirplanePath>();
            p->loopMode = Game::AirplanePath::kOpen;
            p->playOnStart = false;
            p->AddNode();
            p->AddNode();
            (*p->nodes)[1]->get_transform()->set_localPosition(Vector3{0, 0, 800});
            auto set = scriptrt::Array<Ref<GameObject>>::New(1);
            (*set)[0] = object;
            return set;
        };
        Ref<GameObject> plane = Make("Plane");
        Ref<GameObject> model = GameObject::New("Model"_s);
        model->get_transform()->SetParent(plane->get_transform(), false);
        Ref<Game::AircraftVariants> looks = model->AddComponent<Game::AircraftVariants>();
        looks->variants = scriptrt::Array<Ref<GameObject>>::New(5);
        for (int32_t i = 0; i < 5; ++i)
        {
            Ref<GameObject> look = GameObject::New("Look"_s);
            look->get_transform()->SetParent(model->get_transform(), false);
            (*looks->variants)[i] = look;
        }
        plane->SetActive(false);
        Ref<GameObject> object = Make("AirStrikeController");
        object->SetActive(false);
        Ref<Game::AirStrikeController> strikes = object->AddComponent<Game::AirStrikeController>();
        strikes->abortPathPrefabs = path("AbortPath");
        strikes->damagedPathPrefabs = path("DamagedPath");
        strikes->downedPathPrefabs = path("DownedPath");
        strikes->aircraftObjects = scriptrt::Array<Game::AircraftObject>::New(2);
        Game::AircraftObject& entry = (*strikes->aircraftObjects)[1];
        entry.aircraftModel = plane;
        entry.planeCount = 2;
        entry.pathPrefabs = path("StrikePath");
        entry.formationOffsets = scriptrt::Array<Vector3>::New(2);
        (*entry.formationOffsets)[1] = Vector3{-20, 0, -20};
        object->SetActive(true);
        for (int32_t k = 0; k < strikes->planePools->get_Length(); ++k)
            for (int32_t i = 0; i < (*strikes->planePools)[k]->get_Count(); ++i)
                made->Add((*strikes->planePools)[k]->get_Item(i));
        flights = strikes;
    }
    Ref<Game::AirStrikeController> flights;

    void SetUp() override
    {
        OpponentScene::SetUp();
        savedThreshold = state->battleValue2;
    }
    void TearDown() override
    {
        state->battleValue2 = savedThreshold;
        flights = nullptr;
        OpponentScene::TearDown();
    }
    float savedThreshold = 0;
};

TEST_F(LaunchScene, AStrikeFliesAtTheBestTargetAndTheTurnWaitsForItsEnd)
{
    FlyableStrikes();
    Ref<Game::ShipHull> carrier = Carrier("Carrier", Vector3{0, 0, -2000}, {1});
    Enemy("Weak", Vector3{-500, 0, 0}, 40);
    Ref<Game::ShipHull> best = Enemy("Best", Vector3{400, 0, 300}, 300, 70);
    Hand(carrier, false, false);
    ASSERT_EQ(ai->state, BattleAiController::kLaunch) << "a ship that may neither move nor fire goes to launch";

    ai->Update();
    EXPECT_EQ(ai->state, BattleAiController::kWaiting);
    EXPECT_EQ(Chosen(), LauncherOf(carrier, 0)) << "chosen through the manager's launcher selection";
    EXPECT_EQ(LauncherOf(carrier, 0)->launchMode, AircraftLauncher::kStrike);
    EXPECT_EQ(manager->order.kind, Game::OrderPackage::kLauncher);
    EXPECT_FLOAT_EQ(manager->order.targetPosition.x, 400);
    EXPECT_FLOAT_EQ(manager->order.targetPosition.z, 300);
    EXPECT_FLOAT_EQ(manager->order.targetPosition.y, 0);
    EXPECT_FLOAT_EQ(manager->order.viewPosition.x, 400);
    EXPECT_NEAR(manager->order.heading, best->get_transform()->get_localEulerAngles().y, 1e-3);
    EXPECT_FALSE(manager->order.extraFlag);
    EXPECT_TRUE(flights->inFlight);
    EXPECT_EQ(carrier->aircraftLaunches, 1);

    LogRecorder log;
    ASSERT_TRUE(RunUntil([&] { return ai->state != BattleAiController::kWaiting; }, 15));
    EXPECT_FALSE(flights->inFlight) << "the turn goes on only once the strike is over";
    EXPECT_EQ(ai->state, BattleAiController::kPowerUps);
    Step(3);
    EXPECT_EQ(log.Count(kLogTypeWarning, "made no progress"), 0u);
    EXPECT_EQ(manager->currentPlayer, 0) << "power-ups, the concede check and the end of the turn follow";
}

TEST_F(LaunchScene, AnEscortShowsFlakOnlyWithinFourHundredAndAnUnengagedStrikeReleases)
{
    FlyableStrikes();
    // A fresh controller: no burst interval until a launch counts an anti-aircraft weapon, the
    // attack goes ahead, the visible flak reaches 400.
    EXPECT_FLOAT_EQ(flights->flakInterval, 0);
    EXPECT_TRUE(flights->attackHits);
    EXPECT_FLOAT_EQ(flights->flakRange, 400);
    EXPECT_EQ(flights->dropsDone, 0);
    EXPECT_EQ(flights->fightersDowned, 0);

    struct Case
    {
        float escortOffset;
        int32_t flak;
    } cases[] = {{400.0f, 0}, {399.5f, 1}};
    int32_t n = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.escortOffset);
        const float z = float(n++) * 20000;
        Ref<Game::ShipHull> carrier = Carrier("Carrier", Vector3{0, 0, z - 2000}, {1});
        Ref<Game::ShipHull> target = Enemy("Target", Vector3{0, 0, z}, 300);
        Ref<Game::ShipHull> escort = Enemy("Escort", Vector3{c.escortOffset, 0, z}, 1);
        Ref<GameObject> emitter = GameObject::New("EscortFlak"_s);
        emitter->get_transform()->SetParent(escort->get_transform(), false);
        escort->effectSystems = scriptrt::Array<Ref<QuellinEngine::ParticleSystem>>::New(1);
        (*escort->effectSystems)[0] = emitter->AddComponent<QuellinEngine::ParticleSystem>();
        Hand(carrier, false, false);
        ai->Update();
        ASSERT_TRUE(flights->inFlight);
        ASSERT_FLOAT_EQ(manager->order.targetPosition.x, 0) << "the strike goes at the target, not the escort";
        EXPECT_EQ(flights->activeFlak->get_Count(), c.flak);
        EXPECT_EQ(flights->aaGunCount, 0);
        EXPECT_FLOAT_EQ(flights->flakInterval, 0) << "no anti-aircraft weapon counted";
        if (c.flak == 0)
        {
            EXPECT_TRUE(flights->attackHits) << "nobody engaged the planes";
        }
        LogRecorder log;
        ASSERT_TRUE(RunUntil([&] { return ai->state != BattleAiController::kWaiting; }, 15));
        if (c.flak == 0)
        {
            EXPECT_GT(flights->dropsDone, 0) << "an unengaged strike releases";
        }
        for (const Ref<Game::ShipHull>& unit : {carrier, target, escort})
            unit->state = BattleUnit::kDestroyed;
    }
}

TEST_F(LaunchScene, NothingToFlyAtOrNothingReadyGoesOnToThePowerUps)
{
    struct Case
    {
        const char* name;
        int32_t launcherKind;
        int32_t enemyKind; // unit kind of the one enemy; 0 no enemy
        int32_t launchesMade, limit;
        bool launcherDestroyed, deckDestroyed, reloading;
        bool refused; // the launcher is marked and the launch counted
    } cases[] = {
        {"no enemy at all", 1, 0, 0, 1, false, false, false, true},
        {"kind 4 ignores kind 3 units", 4, 3, 0, 1, false, false, false, true},
        {"kind 4 ignores kind 5 units", 4, 5, 0, 1, false, false, false, true},
        {"attack limit reached", 1, 2, 1, 1, false, false, false, false},
        {"launcher shot away", 1, 2, 0, 1, true, false, false, false},
        {"launch deck shot away", 1, 2, 0, 1, false, true, false, false},
        {"launcher reloading", 1, 2, 0, 1, false, false, true, false},
    };
    int32_t n = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const float x = float(n++) * 20000;
        Ref<Game::ShipHull> carrier = Carrier("Carrier", Vector3{x, 0, 0}, {c.launcherKind}, 2);
        Ref<Game::ShipHull> enemy;
        if (c.enemyKind != 0)
        {
            enemy = Enemy("Enemy", Vector3{x, 0, 1000}, 100);
            enemy->data->kind = c.enemyKind;
        }
        Ref<AircraftLauncher> launcher = LauncherOf(carrier, 0);
        carrier->data->maxAircraftLaunches = c.limit;
        if (c.launcherDestroyed)
            launcher->data->condition = Game::WeaponData::kDestroyed;
        if (c.deckDestroyed)
        {
            Ref<GameObject> deck = GameObject::New("Deck"_s);
            deck->get_transform()->SetParent(carrier->get_transform(), false);
            carrier->launchPart = deck->AddComponent<Game::WeaponBase>();
            carrier->launchPart->data = Game::WeaponData::New();
            carrier->launchPart->data->condition = Game::WeaponData::kDestroyed;
        }
        launcher->reloadTurns = c.reloading ? 1 : 0;
        Hand(carrier, false, false);
        carrier->aircraftLaunches = c.launchesMade;
        manager->selectedWeapon = nullptr;

        ai->Update();
        if (c.refused)
        {
            EXPECT_EQ(ai->state, BattleAiController::kLaunch) << "back to state 5";
            EXPECT_EQ(launcher->reloadTurns, 1);
            EXPECT_EQ(carrier->aircraftLaunches, c.launchesMade + 1);
            EXPECT_EQ(launcher->launchMode, AircraftLauncher::kNoLaunch) << "nothing was launched";
            ai->Update();
        }
        else
        {
            EXPECT_EQ(manager->selectedWeapon, nullptr) << "no launcher selected";
            EXPECT_EQ(carrier->aircraftLaunches, c.launchesMade);
        }
        EXPECT_EQ(ai->state, BattleAiController::kPowerUps);
        carrier->state = BattleUnit::kDestroyed;
        if (enemy != nullptr)
            enemy->state = BattleUnit::kDestroyed;
    }
}

TEST_F(LaunchScene, TorpedoPlanesComeInAcrossTheTargetsCourseFromEitherSide)
{
    Ref<Game::ShipHull> carrier = Carrier("Carrier", Vector3{0, 0, -2000}, {4});
    Ref<Game::ShipHull> special = Enemy("Special", Vector3{0, 0, 500}, 900);
    special->data->kind = 3;
    Enemy("Ship", Vector3{800, 0, 500}, 50, 120);
    Hand(carrier, false, false);
    LogRecorder log; // no strike controller here: each launch logs it and hands the turn back
    QuellinEngine::Random::set_seed(11);
    std::set<int32_t> sides;
    for (int32_t i = 0; i < 24; ++i)
    {
        LaunchOnce(carrier);
        EXPECT_FLOAT_EQ(manager->order.targetPosition.x, 800) << "never the kind 3 unit, whatever its score";
        float off = manager->order.heading - 120;
        ASSERT_GE(std::fabs(off), 85.0f) << i;
        ASSERT_LE(std::fabs(off), 95.0f) << i;
        sides.insert(off > 0 ? 1 : -1);
        EXPECT_EQ(ai->state, BattleAiController::kPowerUps) << "the handed-back launch ends the waiting";
    }
    EXPECT_EQ(sides.size(), 2u);
}

TEST_F(LaunchScene, AHiddenOrSubmergedTargetGetsAFlightToAPointNearIt)
{
    fog = FakeFog::New();
    fog->hiddenBeyondX = 1e9f;
    Game::IBattleFog::S().fog = Ref<Game::IBattleFog>(fog);
    Ref<Game::ShipHull> carrier = Carrier("Carrier", Vector3{0, 0, -2000}, {1});
    Ref<Game::ShipHull> sub = Enemy("Sub", Vector3{300, 0, 900}, 100);
    sub->data->typeId = Game::ShipHull::kSubmarineType;
    sub->depth = 1;
    fog->hidden->Add(sub);
    Hand(carrier, false, false);
    LogRecorder log;
    QuellinEngine::Random::set_seed(5);
    for (int32_t i = 0; i < 12; ++i)
    {
        LaunchOnce(carrier);
        EXPECT_EQ(LauncherOf(carrier, 0)->launchMode, AircraftLauncher::kFlyover);
        const Vector3 p = manager->order.targetPosition;
        EXPECT_LE(std::fabs(p.x - 300), 1000.0f);
        EXPECT_LE(std::fabs(p.z - 900), 1000.0f);
        EXPECT_FLOAT_EQ(p.y, 0);
        EXPECT_EQ(manager->order.viewPosition, p);
    }
    // Once it surfaces in a spot the side cannot see, it still draws a flight to a point.
    sub->depth = 0;
    fog->hidden->Clear();
    fog->hiddenBeyondX = 0;
    LauncherOf(carrier, 0)->launchMode = AircraftLauncher::kNoLaunch;
    LaunchOnce(carrier);
    EXPECT_EQ(LauncherOf(carrier, 0)->launchMode, AircraftLauncher::kFlyover);
    // Seen and surfaced but not spotted: nothing to fly at.
    fog->hiddenBeyondX = 1e9f;
    sub->data->isVisible = false;
    LaunchOnce(carrier);
    EXPECT_EQ(LauncherOf(carrier, 0)->reloadTurns, 1);
    EXPECT_EQ(ai->state, BattleAiController::kLaunch);
}

TEST_F(LaunchScene, AnEnemyCarrierDrawsAPatrolUnlessOneIsAlreadyUp)
{
    Ref<Game::ShipHull> carrier = Carrier("Carrier", Vector3{0, 0, -2000}, {1, 1});
    Ref<Game::ShipHull> threat = Enemy("Threat", Vector3{0, 0, 1000}, 10);
    threat->data->maxAircraftLaunches = 1;
    threat->data->aircraftTypes = scriptrt::Array<int32_t>::New(1);
    (*threat->data->aircraftTypes)[0] = 3;
    Enemy("Near", Vector3{0, 0, 1200}, 500);
    Enemy("Far", Vector3{3000, 0, 1000}, 1);
    state->battleValue2 = 1000;
    Hand(carrier, false, false);
    LogRecorder log;
    QuellinEngine::Random::set_seed(3);
    int32_t patrols = 0;
    for (int32_t i = 0; i < 40; ++i)
    {
        LauncherOf(carrier, 0)->launchMode = AircraftLauncher::kNoLaunch;
        LauncherOf(carrier, 1)->launchMode = AircraftLauncher::kNoLaunch;
        LaunchOnce(carrier);
        EXPECT_EQ(ai->state, BattleAiController::kPowerUps) << "a patrol hands the turn back too";
        if (ModeCount(carrier, AircraftLauncher::kPatrol) == 1)
            ++patrols;
        else
            EXPECT_FLOAT_EQ(manager->order.targetPosition.x, 3000) << "the unit farthest from the threat";
    }
    EXPECT_GT(patrols, 4);
    EXPECT_LT(patrols, 30);

    // With a patrol already up, only strikes; within the threshold the best target is taken.
    state->battleValue2 = 5000;
    for (int32_t i = 0; i < 20; ++i)
    {
        LauncherOf(carrier, 0)->launchMode = AircraftLauncher::kPatrol;
        LauncherOf(carrier, 1)->launchMode = AircraftLauncher::kPatrol;
        LaunchOnce(carrier);
        EXPECT_EQ(ModeCount(carrier, AircraftLauncher::kStrike), 1);
        EXPECT_FLOAT_EQ(manager->order.targetPosition.z, 1200) << "the best score when the far one is near";
    }
}
} // namespace OpponentTest
