// The air strikes in the units' scene: the anti-aircraft battle settled at launch (losses, smoke,
// planes lost, interceptors, which path set flies), the flight and its end, the bombing run and
// flak, the flyover, launches the scene cannot fly and bad input.
#include <functional>

#include <gtest/gtest.h>

#include "Game/BattleFlow/BattleManager.h"
#include "Game/BattleUnits/Aircraft.h"
#include "Game/BattleUnits/ShipFactory.h"
#include "Game/BattleUnits/Tests/AirStrikeFixture.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "ScriptAPI/Random.h"
#include "Tests/Support/LogRecorder.h"

namespace UnitTest
{
using Game::AirStrikeController;
using QuellinEngine::Vector3;

class AirStrikeController_ : public AirStrikeScene
{
};

TEST_F(AirStrikeController_, WithNothingAroundTheTargetTheSquadronKeepsFullStrengthAndHits)
{
    Target(Vector3{0, 0, 3000}, 90);
    strikes->LaunchStrike(nullptr, Aircraft(1), manager->order);
    EXPECT_EQ(strikes->strength, 100);
    EXPECT_TRUE(strikes->attackHits);
    EXPECT_EQ(strikes->aaGunCount, 0);
    EXPECT_EQ(PathNames(), (std::vector<std::string>{"StrikePath(Clone)", "StrikePath(Clone)", "StrikePath(Clone)"}));
    EXPECT_EQ(strikes->activeSmoke->get_Count(), 0);
    EXPECT_EQ(ActivePlanes(1), 3);
    // The root starts 400 before the target on the heading (east), at the cruising altitude.
    const Vector3 start = strikes->cachedTransform->get_position();
    EXPECT_NEAR(start.x, -400, 0.01);
    EXPECT_NEAR(start.y, 100, 0.01);
    EXPECT_NEAR(start.z, 3000, 0.01);
    EXPECT_TRUE(manager->inputLocked);
    Run(0.2);
    EXPECT_NEAR(strikes->cachedTransform->get_position().x, -400, 1.0) << "the flight waits 0.2 s";
    Run(4.0);
    EXPECT_NEAR(strikes->cachedTransform->get_position().x, -400 + 400, 10.0) << "100 per second";
    ASSERT_TRUE(RunFlight());
    EXPECT_NEAR(strikes->cachedTransform->get_position().x, 400, 0.5) << "an 800 flight";
    EXPECT_EQ(ActivePlanes(1), 0);
    EXPECT_EQ(strikes->activePaths->get_Count(), 0);
    EXPECT_FALSE(manager->inputLocked);
    // Nothing ended on the way: no plane exploded.
    for (const std::string& c : TakeCalls())
        EXPECT_EQ(c.rfind("PlaneExplosion", 0), std::string::npos) << c;
}

// Torpedo bombers (kind 3) fly the launcher's own heading; the others the order's.
TEST_F(AirStrikeController_, TheApproachFollowsTheOrdersHeadingOrTheLaunchersForKindThree)
{
    Ref<Game::BattleUnit> carrier = FlakShip(0, "Carrier", Vector3{0, 0, -3000}, 0);
    Ref<Game::AircraftLauncher> hangar = Launcher(carrier, 3, 1);
    hangar->get_transform()->set_rotation(QuellinEngine::Quaternion::Euler(0, 90, 0));
    struct Case
    {
        int32_t kind;
        float heading;
        Vector3 start;
    } cases[] = {{1, 0, {0, 100, -400}}, {1, 180, {0, 100, 400}}, {3, 0, {-400, 100, 0}}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.kind * 1000 + int(c.heading));
        Target(Vector3{0, 0, 0}, c.heading);
        strikes->LaunchStrike(hangar->get_gameObject(), Aircraft(c.kind), manager->order);
        const Vector3 start = strikes->cachedTransform->get_position();
        EXPECT_NEAR(start.x, c.start.x, 0.01);
        EXPECT_NEAR(start.y, c.start.y, 0.01);
        EXPECT_NEAR(start.z, c.start.z, 0.01);
        ASSERT_TRUE(RunFlight());
    }
}

// Flak emitters are certain losses of 1 each, so a table of emitter counts gives exact strengths.
TEST_F(AirStrikeController_, SmokeAndPlanesLostFollowTheRemainingStrength)
{
    struct Case
    {
        int32_t flak;
        int32_t strength;
        int32_t smokes;
        int32_t lost;
    } cases[] = {
        {1, 9, 0, 0}, // above 80 %
        {3, 7, 1, 0}, // between half and 80 %
        {5, 5, 2, 1}, // at half
        {9, 1, 2, 1}, // just alive
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.flak);
        Ref<Game::BattleUnit> ship = FlakShip(1, "Gunboat", Vector3{0, 0, 100}, c.flak);
        Target(Vector3{0, 0, 100});
        strikes->LaunchStrike(nullptr, Aircraft(1, 10), manager->order);
        EXPECT_EQ(strikes->strength, c.strength);
        EXPECT_EQ(strikes->activeSmoke->get_Count(), c.smokes);
        ASSERT_TRUE(RunFlight());
        int32_t crashes = 0;
        for (const std::string& call : TakeCalls())
            crashes += call.rfind("PlaneExplosion", 0) == 0 ? 1 : 0;
        EXPECT_EQ(crashes, c.lost);
        EXPECT_EQ(strikes->activeSmoke->get_Count(), 0);
        ship->get_gameObject()->SetActive(false);
    }
}

// Planes lost on the way hide their models; the pool flies them again on the next strike, whole.
// A plane whose Aircraft flies the model is stopped as destroyed (not flying, the fall effect stays
// idle) and launched again by its next formation; a plane without one has its model shown again.
TEST_F(AirStrikeController_, APlaneLostOnTheWayStopsItsAircraftAndItsNextFlightShowsItAgain)
{
    for (bool withAircraft : {true, false})
    {
        SCOPED_TRACE(withAircraft ? "with an aircraft" : "without an aircraft");
        Ref<System::Collections::Generic::List<Ref<QuellinEngine::GameObject>>> pool = (*strikes->planePools)[1];
        for (int32_t i = 0; i < pool->get_Count(); ++i)
        {
            Ref<QuellinEngine::GameObject> plane = pool->get_Item(i);
            if (Ref<Game::Aircraft> old = plane->GetComponent<Game::Aircraft>())
                QuellinEngine::Object::DestroyImmediate(old);
            if (!withAircraft)
                continue;
            plane->AddComponent<Game::Aircraft>()->model = plane->get_transform()->Find("Model"_s);
        }
        // Each plane's aircraft flies or not, as `flying` says (planes without one pass).
        auto fliers = [&](bool flying) {
            for (int32_t i = 0; i < pool->get_Count(); ++i)
                if (Ref<Game::Aircraft> flier = pool->get_Item(i)->GetComponent<Game::Aircraft>())
                {
                    EXPECT_EQ(flier->get_IsFlying(), flying) << "plane " << i;
                }
        };
        auto models = [&](bool shown) {
            for (int32_t i = 0; i < pool->get_Count(); ++i)
                EXPECT_EQ(pool->get_Item(i)->get_transform()->Find("Model"_s)->get_gameObject()->get_activeSelf(),
                          shown)
                    << "plane " << i;
        };

        Ref<Game::BattleUnit> gunboat = FlakShip(1, "Gunboat", Vector3{0, 0, 100}, 3);
        gunboat->data->health = gunboat->data->maxHealth = 1000000;
        Target(Vector3{0, 0, 100});
        strikes->LaunchStrike(nullptr, Aircraft(1, 3), manager->order);
        ASSERT_EQ(strikes->strength, 0);
        fliers(true);
        Run(5.2);
        EXPECT_EQ(Only(TakeCalls(), "PlaneExplosion").size(), 3u);
        models(false);
        fliers(false);
        ASSERT_TRUE(RunFlight());
        gunboat->get_gameObject()->SetActive(false);

        strikes->LaunchStrike(nullptr, Aircraft(1, 100), manager->order);
        EXPECT_EQ(strikes->strength, 100);
        EXPECT_EQ(ActivePlanes(1), 3);
        models(true);
        fliers(true);
        ASSERT_TRUE(RunFlight());
        TakeCalls();
        for (int32_t i = 0; i < pool->get_Count(); ++i)
            if (Ref<Game::Aircraft> flier = pool->get_Item(i)->GetComponent<Game::Aircraft>())
                QuellinEngine::Object::DestroyImmediate(flier);
    }
}

// The flak the strike meets: the first system under each effect root, started with a delay of
// 2-4 s and turned towards the lead plane while the strike is in range, stopped at the flight's end.
TEST_F(AirStrikeController_, FlakEmitsOnlyWhileTheStrikeIsInRangeAndStopsAtTheEnd)
{
    Ref<Game::BattleUnit> near = FlakShip(1, "Gunboat", Vector3{0, 0, 100}, 2);
    Ref<Game::BattleUnit> far = FlakShip(1, "Picket", Vector3{0, 0, 5000}, 1);
    ASSERT_EQ(near->effectSystems->get_Length(), 2);
    auto emitting = [](const Ref<QuellinEngine::ParticleSystem>& s) {
        return static_cast<::ParticleSystem*>(s->GetCachedPtr())->GetEmissionModule().GetEnabled();
    };
    for (const Ref<QuellinEngine::ParticleSystem>& s : *near->effectSystems)
    {
        ASSERT_NE(s, nullptr);
        EXPECT_FALSE(emitting(s));
    }
    Target(Vector3{0, 0, 100});
    strikes->LaunchStrike(nullptr, Aircraft(1, 10), manager->order);
    ASSERT_EQ(strikes->activeFlak->get_Count(), 2);
    for (const Ref<QuellinEngine::ParticleSystem>& s : *near->effectSystems)
    {
        EXPECT_TRUE(emitting(s));
        const float delay = static_cast<::ParticleSystem*>(s->GetCachedPtr())->GetStartDelay();
        EXPECT_GE(delay, 2.0f);
        EXPECT_LE(delay, 4.0f);
    }
    EXPECT_FALSE(emitting((*far->effectSystems)[0])) << "out of range";
    if (strikes->cameraTarget != nullptr)
    {
        const Vector3 toLead =
            strikes->cameraTarget->get_position() - (*near->effectSystems)[0]->get_transform()->get_position();
        EXPECT_GT(Vector3::Dot((*near->effectSystems)[0]->get_transform()->get_forward(), toLead.get_normalized()),
                  0.99f);
    }
    ASSERT_TRUE(RunFlight());
    for (const Ref<QuellinEngine::ParticleSystem>& s : *near->effectSystems)
        EXPECT_FALSE(emitting(s));
    EXPECT_EQ(strikes->activeFlak->get_Count(), 0);
}

// A squadron brought to exactly 0: the lost text, every plane explodes within 2.5-5 s, and the
// strike hits only when the hit draw is at least 0.6 (replayed from the same seed).
TEST_F(AirStrikeController_, ASquadronAtZeroIsLostAndHitsOnlyOnAHighDraw)
{
    Ref<Game::BattleUnit> gunboat = FlakShip(1, "Gunboat", Vector3{0, 0, 100}, 3);
    gunboat->data->health = gunboat->data->maxHealth = 1000000; // the hits' bombs must not sink it
    Target(Vector3{0, 0, 100});
    bool sawHit = false, sawMiss = false;
    for (int32_t seed = 1; seed <= 16; ++seed)
    {
        SCOPED_TRACE(seed);
        QuellinEngine::Random::set_seed(seed);
        QuellinEngine::Random::Range(10, 20);
        for (int i = 0; i < 3; ++i)
            QuellinEngine::Random::Range(2.0f, 4.0f);
        const float r = QuellinEngine::Random::Range(0.0f, 1.0f);
        QuellinEngine::Random::set_seed(seed);
        strikes->LaunchStrike(nullptr, Aircraft(1, 3), manager->order);
        EXPECT_EQ(strikes->strength, 0);
        EXPECT_EQ(strikes->attackHits, r >= 0.6f);
        (r >= 0.6f ? sawHit : sawMiss) = true;
        EXPECT_EQ(PathNames()[0], r >= 0.6f ? "DamagedPath(Clone)" : "DownedPath(Clone)");
        std::vector<std::string> calls = TakeCalls();
        ASSERT_FALSE(calls.empty());
        EXPECT_NE(std::find(calls.begin(), calls.end(), "ShowUnitMessage(AirSquadronLost | )"), calls.end());
        Run(2.4);
        EXPECT_EQ(Only(TakeCalls(), "PlaneExplosion").size(), 0u);
        Run(2.7);
        EXPECT_EQ(Only(TakeCalls(), "PlaneExplosion").size(), 3u);
        ASSERT_TRUE(RunFlight());
        EXPECT_NEAR(strikes->cachedTransform->get_position().z, 100 - 400 + 600, 0.5) << "a 600 flight";
        TakeCalls();
    }
    EXPECT_TRUE(sawHit && sawMiss);
}

TEST_F(AirStrikeController_, AntiAircraftGunsCountWithinReachAndLongGunsUseTheStandardRange)
{
    const float standard = Game::ShipFactory::CreateWeaponData(5)->range;
    ASSERT_GT(standard, 50.0f);
    GunSpec shortGun;
    shortGun.kind = 5;
    shortGun.range = 10;
    GunSpec longGun;
    longGun.kind = 15;
    longGun.range = 1; // its own range is not what counts
    GunSpec surface;   // not an anti-aircraft gun
    FlakShip(1, "Escort", Vector3{0, 0, std::min(standard * 0.5f, 300.0f)}, 0, {shortGun, longGun, surface});
    Target(Vector3{0, 0, 0});
    strikes->LaunchStrike(nullptr, Aircraft(1), manager->order);
    EXPECT_EQ(strikes->aaGunCount, 1);
}

TEST_F(AirStrikeController_, FriendlyAndDestroyedUnitsAreSkipped)
{
    FlakShip(0, "Friend", Vector3{0, 0, 50}, 4);
    Ref<Game::BattleUnit> wreck = FlakShip(1, "Wreck", Vector3{0, 0, -50}, 4);
    wreck->state = Game::BattleUnit::kDestroyed;
    Target(Vector3{0, 0, 0});
    strikes->LaunchStrike(nullptr, Aircraft(1), manager->order);
    EXPECT_EQ(strikes->strength, 100);
    EXPECT_EQ(strikes->activeFlak->get_Count(), 0);
}

TEST_F(AirStrikeController_, OnlyTheFirstInterceptorIsDamagedAndTheLauncherTakesTheLosses)
{
    Ref<Game::AircraftLauncher> first = Launcher(FlakShip(1, "CarrierA", Vector3{0, 0, 50}, 0), 1, 2);
    Ref<Game::AircraftLauncher> second = Launcher(FlakShip(1, "CarrierB", Vector3{0, 0, -50}, 0), 1, 2);
    Ref<Game::BattleUnit> own = FlakShip(0, "Home", Vector3{0, 0, -3000}, 0);
    Ref<Game::AircraftLauncher> hangar = Launcher(own, 1, 1);
    Target(Vector3{0, 0, 0});
    strikes->LaunchStrike(hangar->get_gameObject(), hangar->Aircraft(), manager->order);
    const int32_t damagedA = first->data->health < 100 ? 1 : 0;
    const int32_t damagedB = second->data->health < 100 ? 1 : 0;
    EXPECT_EQ(damagedA + damagedB, 1);
    const int32_t losses = 100 - strikes->strength;
    EXPECT_GE(losses, 40) << "two interceptors, each 20 or more";
    EXPECT_EQ(hangar->data->health, std::max(0, 100 - losses));
}

TEST_F(AirStrikeController_, ALaunchTheSceneCannotFlyLogsOnceChangesNothingAndHandsTheTurnBack)
{
    Ref<Game::BattleUnit> own = FlakShip(0, "Home", Vector3{0, 0, -3000}, 0);
    manager->selectedUnit = own;
    manager->cameraDelayPending = true;
    Target(Vector3{0, 0, 0});
    struct Case
    {
        const char* what;
        int32_t kind;
        std::function<void()> spoil;
    } cases[] = {
        {"kind outside the entries", 7, [] {}},
        {"entry without a model", 0, [] {}},
        {"no path set", 1,
         [&] { strikes->abortPathPrefabs = scriptrt::Array<Ref<QuellinEngine::GameObject>>::New(0); }},
        {"no look for the player", 1,
         [&] {
             strikes->abortPathPrefabs = scriptrt::Array<Ref<QuellinEngine::GameObject>>::New(1);
             (*strikes->abortPathPrefabs)[0] = PathPrefab("AbortPath", 800);
             state->players->get_Item(0)->faction = 9;
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        c.spoil();
        manager->cameraDelayPending = true;
        LogRecorder log;
        strikes->LaunchStrike(nullptr, Aircraft(c.kind), manager->order);
        EXPECT_EQ(log.Count(kLogTypeError, "Air strike abandoned"), 1u);
        EXPECT_EQ(log.lines.size(), 1u);
        EXPECT_FALSE(strikes->inFlight);
        EXPECT_EQ(ActivePlanes(1), 0);
        EXPECT_FALSE(manager->inputLocked);
        EXPECT_FALSE(manager->cameraDelayPending);
        EXPECT_EQ(Only(TakeCalls(), "Home.OnAircraftOrderDone").size(), 1u);
    }
}

TEST_F(AirStrikeController_, BadInputStillEndsEachFlightOnce)
{
    Ref<Game::BattleUnit> own = FlakShip(0, "Home", Vector3{0, 0, -3000}, 0);
    Ref<Game::BattleUnit> enemy = FlakShip(1, "Target", Vector3{0, 0, 0}, 2);
    manager->selectedUnit = own;
    Target(Vector3{0, 0, 0}, std::nanf(""));
    (*strikes->aircraftObjects)[1].planeCount = 12; // more than the pool holds
    strikes->LaunchStrike(nullptr, Aircraft(1), manager->order);
    EXPECT_EQ(ActivePlanes(1), 3);
    enemy->state = Game::BattleUnit::kDestroyed;
    enemy->get_gameObject()->SetActive(false);
    ASSERT_TRUE(RunFlight());
    EXPECT_EQ(Only(TakeCalls(), "Home.OnAircraftOrderDone").size(), 1u);
    strikes->OnFlightComplete(); // a late second end changes nothing
    EXPECT_TRUE(Only(TakeCalls(), "Home.OnAircraftOrderDone").empty());

    Target(Vector3{std::nanf(""), 0, 0});
    strikes->LaunchStrike(nullptr, Aircraft(1), manager->order);
    EXPECT_FALSE(strikes->inFlight);
    EXPECT_EQ(Only(TakeCalls(), "Home.OnAircraftOrderDone").size(), 1u);
}

TEST_F(AirStrikeController_, AFlyoverFlies700At150LeavesItsMarkerAndDropsNothing)
{
    Target(Vector3{0, 0, 500}, 0);
    strikes->LaunchFlyover(nullptr, Aircraft(2), manager->order);
    EXPECT_NEAR(strikes->cachedTransform->get_position().z, 100, 0.01);
    std::vector<std::string> calls = TakeCalls();
    EXPECT_EQ(Only(calls, "Marker").size(), 1u);
    Run(2.0);
    EXPECT_NEAR(strikes->cachedTransform->get_position().z, 400, 5.0) << "150 per second, no wait";
    ASSERT_TRUE(RunFlight());
    EXPECT_NEAR(strikes->cachedTransform->get_position().z, 800, 0.5);
    calls = TakeCalls();
    EXPECT_TRUE(Only(calls, "Explosion").empty());
    EXPECT_TRUE(Only(calls, "Splash").empty());
    EXPECT_EQ(strikes->dropsDone, 0);
}

// ---- The bombing run ----

class BombingRun : public AirStrikeScene
{
protected:
    // A run over `target` with the formation root placed at `root`, as a launch leaves it.
    void Prepare(int32_t kind, Vector3 target, Vector3 root, int32_t strength = 100)
    {
        strikes->aircraftData = Aircraft(kind);
        strikes->strength = strength;
        strikes->attackHits = true;
        strikes->dropsDone = 0;
        strikes->bombTimer = 0;
        strikes->inFlight = true;
        strikes->targetPoint = target;
        strikes->startAltitude = 100;
        strikes->cachedTransform->set_position(root);
        TakeCalls();
    }
    void Advance(double seconds)
    {
        for (double t = 0; t < seconds - 1e-6; t += 0.1)
            strikes->AdvanceRun(0.1f);
    }
};

TEST_F(BombingRun, AMissedStrikeDropsNothingAndOutsideTheRadiusTheTimerRestarts)
{
    Prepare(1, Vector3{0, 0, 0}, Vector3{0, 100, 0});
    strikes->attackHits = false;
    Advance(3);
    EXPECT_EQ(strikes->dropsDone, 0);
    Prepare(1, Vector3{0, 0, 0}, Vector3{0, 100, 150});
    Advance(0.6);
    EXPECT_EQ(strikes->dropsDone, 0);
    EXPECT_LT(strikes->bombTimer, 0.5f) << "restarted at the interval";
    EXPECT_TRUE(Only(TakeCalls(), "Splash").empty());
}

TEST_F(BombingRun, BombsDamageEachShipColliderAndSplashInOpenWater)
{
    Ref<Game::BattleUnit> ship = FlakShip(1, "Target", Vector3{0, 0, 0}, 0);
    Ref<QuellinEngine::GameObject> deck = QuellinEngine::GameObject::New("Deck"_s);
    deck->set_tag("Unit"_s);
    deck->set_layer(state->layer1);
    deck->get_transform()->SetParent(ship->get_transform(), false);
    deck->AddComponent<QuellinEngine::CapsuleCollider>()->set_radius(8);
    ship->data->health = ship->data->maxHealth = 1000;
    strikes->aircraftData = Aircraft(1);
    strikes->aircraftData->blastRadius = 5;
    TakeCalls();
    strikes->BombImpact(30, Vector3{0, 0, 0});
    EXPECT_EQ(ship->data->health, 1000 - 2 * 30) << "one package per collider";
    EXPECT_EQ(Only(TakeCalls(), "Explosion"), (std::vector<std::string>{"Explosion(0,25,0)"}));
    strikes->BombImpact(30, Vector3{500, 0, 500});
    EXPECT_EQ(Only(TakeCalls(), "Splash"), (std::vector<std::string>{"Splash(500,0,500)"}));

    // Through the run: three drops, each within bombDamage -5 .. +4.
    ship->data->health = 1000;
    Prepare(1, Vector3{0, 0, 0}, Vector3{0, 100, 0});
    strikes->aircraftData->blastRadius = 200;
    Advance(2);
    EXPECT_EQ(strikes->dropsDone, 3);
    const int32_t lost = 1000 - ship->data->health;
    EXPECT_GE(lost, 3 * 2 * 25);
    EXPECT_LE(lost, 3 * 2 * 34);
}

TEST_F(BombingRun, TheIntervalDoublesForAWeakSquadronOfKindsOneAndThree)
{
    struct Case
    {
        int32_t kind;
        int32_t strength;
        int32_t dropsAfterOneSecond;
    } cases[] = {{1, 100, 2}, {1, 50, 1}, {3, 50, 1}, {2, 50, 2}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.kind * 1000 + c.strength);
        Prepare(c.kind, Vector3{0, 0, 0}, Vector3{0, 100, 0}, c.strength);
        Advance(1.05);
        EXPECT_EQ(strikes->dropsDone, c.dropsAfterOneSecond);
    }
}

TEST_F(BombingRun, ATorpedoDropLaunchesAShellWithTheAircraftsValues)
{
    Prepare(3, Vector3{0, 0, 0}, Vector3{0, 100, 0});
    Advance(0.55);
    std::vector<std::string> calls = TakeCalls();
    ASSERT_EQ(Only(calls, "Torpedo.Launch").size(), 1u);
    const std::string launch = Only(calls, "Torpedo.Launch")[0];
    EXPECT_NE(launch.find("range 900,"), std::string::npos) << launch;
    EXPECT_NE(launch.find("speed 60,kind 2"), std::string::npos) << launch;
    EXPECT_EQ(Only(calls, "Explosion").size(), 0u);
}

TEST_F(BombingRun, ThreeGunsGiveAFlakBurstEveryHalfSecond)
{
    Prepare(1, Vector3{0, 0, 0}, Vector3{0, 100, 0});
    strikes->attackHits = false;
    strikes->aaGunCount = 3;
    strikes->flakTimer = 0;
    Advance(1.55);
    EXPECT_EQ(Only(TakeCalls(), "Flak").size(), 3u);
    EXPECT_FLOAT_EQ(strikes->flakInterval, 0.5f);
}
} // namespace UnitTest
