// Shells: the arithmetic tables (damage, marker, apex, speed), the planned path, how an explosion
// settles its one hit (direct, blast, obstacle, own ship, evasion, too close, the computer's
// factors), one explosion and one callback per launch, and bad launch values.
#include <cmath>

#include <gtest/gtest.h>

#include "Game/BattleUnits/PooledEffect.h"
#include "Game/BattleUnits/ShipHull.h"
#include "Game/BattleUnits/Tests/GunneryFixture.h"
#include "Game/BattleUnits/TunnelingGuard.h"
#include "Game/Toolkit/HashTween.h"
#include "Kits/Packages/Pooling/Pooling.h"
#include "ScriptAPI/Physics.h"
#include "scriptrt/Box.h"
#include "scriptrt/Reflect.h"

namespace UnitTest
{
using Game::Shell;
using Game::ShellLaunchInfo;
using QuellinEngine::GameObject;
using QuellinEngine::Quaternion;
using QuellinEngine::Vector3;

// Counts a shell's landing callbacks.
class LandingCounter : public System::Object
{
    SCRIPT_CLASS(LandingCounter, System::Object);

public:
    int32_t count;
    void Landed() { ++count; }
};

// Records the damage messages an obstacle receives.
class DamageSink : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(DamageSink, QuellinEngine::CodeBehaviour);

public:
    void TakeDamage(Game::DamagePackage hit)
    {
        Calls().push_back(UnitScene::NameOf(get_gameObject()) + ".TakeDamage(" + std::to_string(hit.damage) + "," +
                          (hit.showHitEffect ? "1" : "0") + (hit.showDamageText ? "1" : "0") + "," +
                          std::to_string(hit.damageKind) + ")");
    }
};

class ShellTest : public GunneryScene
{
protected:
    void SetUp() override
    {
        GunneryScene::SetUp();
        counter = LandingCounter::New();
    }
    void TearDown() override
    {
        counter = nullptr;
        GunneryScene::TearDown();
    }

    ShellLaunchInfo Info(float power = 0.5f, float range = 2000)
    {
        ShellLaunchInfo info{};
        info.power = power;
        info.range = range;
        info.salvoSize = 1;
        info.damage = 30;
        info.blastRadius = 20;
        info.onLanded = scriptrt::Bind<&LandingCounter::Landed>(counter);
        info.useSpeedFactor = true;
        return info;
    }
    // A pooled shell at `at` facing `yaw`, sent `info`.
    Ref<Shell> Launch(Vector3 at, float yaw, ShellLaunchInfo info)
    {
        Ref<GameObject> shell = Pooling::Pools::Spawn(ShellPrefab(), at, Quaternion::Euler(0, yaw, 0));
        shell->SendMessage("Launch"_s, scriptrt::Box(info), QuellinEngine::SendMessageOptions::RequireReceiver);
        return shell->GetComponent<Shell>();
    }
    // A shell that comes down at `at` on the next frame, having flown 500 from the south.
    Ref<Shell> Burst(Vector3 at, ShellLaunchInfo info)
    {
        info.power = 0;
        Ref<Shell> shell = Launch(at, 0, info);
        shell->launchPosition = at - Vector3{0, 0, 500};
        return shell;
    }
    // The route of the shell's flight tween.
    Ref<scriptrt::Array<Vector3>> Route(const Ref<Shell>& shell)
    {
        auto registry = Game::HashTween::get_Registry();
        for (int32_t i = 0; registry != nullptr && i < registry->get_Count(); ++i)
        {
            auto table = registry->get_Item(i);
            if (scriptrt::As<GameObject>(table->get_Item("host"_s)) == shell->get_gameObject())
                return scriptrt::Cast<scriptrt::Array<Vector3>>(table->get_Item("route"_s));
        }
        return nullptr;
    }
    int32_t Health(const Ref<Game::BattleUnit>& unit) { return unit->data->health; }
    int32_t FreeShells() { return Pooling::Pools::FreeCount(ShellPrefab()); }
    static int32_t Active(const Ref<GameObject>& effectPrefab)
    {
        // Spawned copies of an effect are active objects named after it.
        auto all = QuellinEngine::Object::FindObjectsOfType<Game::PooledEffect>();
        int32_t n = 0;
        for (int32_t i = 0; all != nullptr && i < all->get_Length(); ++i)
            if ((*all)[i]->get_gameObject()->get_name()->ToUTF8().rfind(effectPrefab->get_name()->ToUTF8(), 0) == 0)
                ++n;
        return n;
    }
    Ref<Shell> Prefab() { return ShellPrefab()->GetComponent<Shell>(); }

    static inline Ref<LandingCounter> counter;
};

TEST_F(ShellTest, DamageMarkerApexAndSpeedTables)
{
    struct Damage
    {
        int32_t base;
        float roll;
        bool direct;
        int32_t kind, barrel, expected;
    };
    for (const Damage& d :
         {Damage{30, 1.0f, true, 0, 0, 30}, Damage{30, 1.0f, false, 0, 0, 15}, Damage{30, 1.0f, false, 0, 12, 10},
          Damage{10, 1.0f, true, 3, 0, 20}, Damage{30, 1.4f, true, 0, 1, 20}, Damage{30, 1.4f, false, 0, 0, 10}})
        EXPECT_EQ(Shell::HitDamage(d.base, d.roll, d.direct, d.kind, d.barrel), d.expected)
            << d.base << " roll " << d.roll << (d.direct ? " direct" : " blast") << " kind " << d.kind;

    struct Marker
    {
        float salvo;
        int32_t kind;
        float distance, radius;
    };
    for (const Marker& m : {Marker{3, 0, 900, 40}, Marker{3, 0, 1500, 50}, Marker{1, 0, 400, 10},
                            Marker{2, 0, 2000, 40}, Marker{0, 0, 3000, 0}, Marker{1, 3, 400, 50}})
        EXPECT_FLOAT_EQ(Shell::MarkerRadius(m.salvo, m.kind, m.distance), m.radius) << m.salvo << " " << m.distance;

    for (auto [distance, rise] : {std::pair{1000.0f, 60.0f}, {100.0f, 30.0f}, {5000.0f, 200.0f}})
        EXPECT_FLOAT_EQ(Shell::ApexRise(distance), rise) << distance;

    EXPECT_FLOAT_EQ(Shell::FlightSpeed(1000, 0, 1, false, 2), 500);
    EXPECT_FLOAT_EQ(Shell::FlightSpeed(100, 0, 1, false, 2), 400);
    EXPECT_FLOAT_EQ(Shell::FlightSpeed(6000, 0, 1, true, 2), 3000);
    EXPECT_FLOAT_EQ(Shell::FlightSpeed(6000, 250, 2, true, 1.5f), 750);
}

TEST_F(ShellTest, ThePathRisesOverTheMiddleAndLandsAtSeaLevelOrRunsAtWaterLevel)
{
    // An order's offsets move the landing point by half their value (world x, z); shells beside
    // the aimed one count one barrel further.
    manager->order.shellOffsets = scriptrt::Array<QuellinEngine::Vector2>::New(3);
    (*manager->order.shellOffsets)[0] = QuellinEngine::Vector2{20, 40};
    (*manager->order.shellOffsets)[1] = QuellinEngine::Vector2{-10, 0};
    ShellLaunchInfo aimed = Info(0.5f, 2000); // 1000 ahead
    aimed.playerShot = true;
    Ref<Shell> first = Launch(Vector3{0, 5, 0}, 0, aimed);
    auto route = Route(first);
    ASSERT_NE(route, nullptr);
    ASSERT_EQ(route->get_Length(), 3);
    EXPECT_EQ((*route)[0], (Vector3{0, 5, 0}));
    EXPECT_NEAR((*route)[1].y, 5 + 60, 1e-3f); // the midpoint at launch height, raised
    EXPECT_NEAR((*route)[2].x, 10, 1e-3f);
    EXPECT_NEAR((*route)[2].y, 0, 1e-3f);
    EXPECT_NEAR((*route)[2].z, 1020, 1e-3f);
    EXPECT_EQ(first->barrelIndex, 0);

    ShellLaunchInfo beside = Info(0.05f, 2000); // 100 ahead, facing east
    beside.barrelIndex = 1;
    Ref<Shell> second = Launch(Vector3{0, 5, 0}, 90, beside);
    route = Route(second);
    ASSERT_NE(route, nullptr);
    EXPECT_NEAR((*route)[1].y, 5 + 30, 1e-3f);
    EXPECT_NEAR((*route)[2].x, 95, 1e-3f);
    EXPECT_EQ(second->barrelIndex, 2);

    ShellLaunchInfo torpedo = Info(0.5f, 2000);
    torpedo.shellKind = 2;
    torpedo.barrelIndex = 5; // beyond the offsets: none
    Ref<Shell> third = Launch(Vector3{0, 5, 0}, 0, torpedo);
    route = Route(third);
    ASSERT_NE(route, nullptr);
    for (int32_t i = 0; i < 3; ++i)
        EXPECT_FLOAT_EQ((*route)[i].y, -1.5f) << i;
    EXPECT_FLOAT_EQ(third->get_transform()->get_position().y, -1.5f);
    EXPECT_EQ(third->barrelIndex, 5);
    // The whole run stays at water level.
    for (int32_t f = 0; f < 20; ++f)
    {
        Frame();
        if (third->exploded)
            break;
        EXPECT_NEAR(third->get_transform()->get_position().y, -1.5f, 1e-3f);
    }
}

TEST_F(ShellTest, AnAimedShellIsFollowedAndItsImpactMarked)
{
    ShellLaunchInfo info = Info(0.1f, 2000); // 200 ahead, a salvo of one: marker max(10, 200/80)
    info.playerShot = true;
    TakeCalls();
    Ref<Shell> shell = Launch(Vector3{0, 5, 0}, 0, info);
    ASSERT_TRUE(RunUntil([&] { return counter->count > 0; }, 5));
    const std::vector<std::string> calls = TakeCalls();
    EXPECT_EQ(Only(calls, "FollowShell").size(), 1u);
    EXPECT_EQ(Only(calls, "ShowImpactMarker"), std::vector<std::string>{"ShowImpactMarker(10,200)"});
    EXPECT_GT(gunView->lookCount, 5);
    EXPECT_NEAR(shell->get_transform()->get_position().get_magnitude(), 0, 1e-4f); // parked at the origin
    EXPECT_EQ(FreeShells(), 1);
    EXPECT_EQ(Active(Prefab()->splashEffect), 1);
}

TEST_F(ShellTest, ABlastHitsOnlyTheLastShipInTheSphere)
{
    const Vector3 at{0, 0, 1000};
    Ref<Game::BattleUnit> a = Ship(1, "Bravo", at + Vector3{25, 0, 0}, 0, {});
    Ref<Game::BattleUnit> b = Ship(1, "Charlie", at + Vector3{-28, 0, 0}, 0, {});
    Frame();
    // Difficulty 0 widens the blast: 20 x 1.5.
    const int32_t mask = 1 << state->layer1;
    auto inBlast = QuellinEngine::Physics::OverlapSphere(at, 30, mask);
    ASSERT_EQ(QuellinEngine::Physics::OverlapSphere(at, 10, mask)->get_Length(), 0);
    Ref<GameObject> last;
    for (int32_t i = 0; i < inBlast->get_Length(); ++i)
        if ((*inBlast)[i]->get_gameObject()->CompareTag("Unit"_s))
            last = (*inBlast)[i]->get_gameObject();
    ASSERT_NE(last, nullptr);
    Ref<Shell> shell = Burst(at, Info());
    Frame();
    ASSERT_EQ(counter->count, 1);
    const int32_t expected = Shell::HitDamage(30, shell->damageRoll, false, 0, shell->barrelIndex);
    const Ref<Game::BattleUnit> hit = last == a->get_gameObject() ? a : b;
    const Ref<Game::BattleUnit> spared = last == a->get_gameObject() ? b : a;
    EXPECT_EQ(Health(hit), 100 - expected);
    EXPECT_EQ(Health(spared), 100);
    EXPECT_EQ(Active(Prefab()->nearMissEffect), 1);
    EXPECT_EQ(Active(Prefab()->splashEffect), 1);
    EXPECT_EQ(Active(Prefab()->directHitEffect), 0);
}

TEST_F(ShellTest, AShipInTheDirectSphereWinsOverAnObstacleTrigger)
{
    const Vector3 at{0, 0, 1000};
    Ref<Game::BattleUnit> target = Ship(1, "Bravo", at + Vector3{0, 0, 15}, 0, {});
    Ref<GameObject> island = Island(at + Vector3{0, 0, -40}, 5);
    island->AddComponent<DamageSink>();
    Frame();
    Ref<Shell> shell = Burst(at, Info());
    TakeCalls();
    shell->OnTriggerEnter(island->GetComponent<QuellinEngine::Collider>());
    EXPECT_TRUE(shell->exploded);
    EXPECT_EQ(counter->count, 1);
    EXPECT_EQ(Health(target), 100 - Shell::HitDamage(30, shell->damageRoll, true, 0, shell->barrelIndex));
    EXPECT_TRUE(Only(TakeCalls(), "Island").empty());
    EXPECT_EQ(Active(Prefab()->directHitEffect), 1);
    Frame(); // the invoked explosion finds the shell done
    EXPECT_EQ(counter->count, 1);
}

TEST_F(ShellTest, AnObstacleTakesTheUnrolledDamageWithoutTextOrEffect)
{
    const Vector3 at{0, 0, 1000};
    Ref<GameObject> island = Island(at + Vector3{0, 0, 12}, 5);
    island->AddComponent<DamageSink>();
    Frame();
    ShellLaunchInfo info = Info();
    info.shellKind = 3;
    Burst(at, info);
    TakeCalls();
    Frame();
    EXPECT_EQ(Only(TakeCalls(), "Island"), std::vector<std::string>{"Island.TakeDamage(30,00,3)"});
    EXPECT_EQ(Active(Prefab()->obstacleHitEffect), 1);
    EXPECT_EQ(counter->count, 1);
}

TEST_F(ShellTest, TheFiringShipGetsASplashOnly)
{
    const Vector3 at{0, 0, 1000};
    Ref<Game::BattleUnit> own = Ship(0, "Alpha", at, 0, {});
    Frame();
    manager->selectedObject = own->get_gameObject();
    Burst(at, Info());
    Frame();
    EXPECT_EQ(Health(own), 100);
    EXPECT_EQ(Active(Prefab()->splashEffect), 1);
    EXPECT_EQ(counter->count, 1);
}

TEST_F(ShellTest, EvadedAndTooCloseShotsOnlyShowTheirText)
{
    const Vector3 at{0, 0, 1000};
    Ref<Game::BattleUnit> target = Ship(1, "Bravo", at, 0, {});
    Frame();
    ShellLaunchInfo evaded = Info();
    evaded.evadeChance = 100;
    Burst(at, evaded);
    TakeCalls();
    Frame();
    EXPECT_EQ(Only(TakeCalls(), "Show"), std::vector<std::string>{"ShowUnitText(Bravo,ShotEvaded)"});
    ShellLaunchInfo close = Info();
    close.minDistance = 500; // the burst came from 500 away
    Burst(at, close);
    Frame();
    EXPECT_EQ(Only(TakeCalls(), "Show"), std::vector<std::string>{"ShowUnitText(Bravo,ShotTooClose)"});
    EXPECT_EQ(Health(target), 100);
    EXPECT_EQ(counter->count, 2);
}

TEST_F(ShellTest, TheComputersShotsAreScaledByDifficultyAndNoted)
{
    const Vector3 at{0, 0, 1000};
    Ref<Game::BattleUnit> shooter = Ship(1, "Charlie", Vector3{0, 0, 0}, 0, {});
    Ref<Game::BattleUnit> target = Ship(0, "Alpha", at, 0, {});
    Frame();
    manager->currentPlayer = 1; // the computer
    manager->activeUnit = shooter->get_gameObject();
    for (auto [difficulty, factor] : {std::pair{0, 0.7f}, {1, 0.85f}, {2, 1.3f}})
    {
        SCOPED_TRACE(difficulty);
        state->difficulty = difficulty;
        target->data->health = 100;
        gunOpponent->lastShotHit = false;
        gunOpponent->shotCount = 5;
        shooter->lastTarget = nullptr;
        Ref<Shell> shell = Burst(at, Info());
        Frame();
        const int32_t expected =
            int32_t(float(Shell::HitDamage(30, shell->damageRoll, true, 0, shell->barrelIndex)) * factor);
        EXPECT_EQ(Health(target), 100 - expected);
        EXPECT_TRUE(gunOpponent->lastShotHit);
        EXPECT_EQ(gunOpponent->shotCount, 0);
        EXPECT_EQ(shooter->lastTarget, target->get_gameObject());
    }
}

TEST_F(ShellTest, OneExplosionAndOneCallbackPerLaunchWhateverComesFirst)
{
    const Vector3 at{0, 0, 300};
    Ref<Game::BattleUnit> target = Ship(1, "Bravo", at, 0, {});
    Frame();
    Ref<Shell> shell = Launch(Vector3{0, 0, 0}, 0, Info(0.15f, 2000)); // lands at 300
    shell->OnTriggerEnter(target->GetComponent<QuellinEngine::Collider>());
    shell->Explode();
    Run(2);
    EXPECT_EQ(counter->count, 1);
    EXPECT_EQ(FreeShells(), 1);
    // Relaunched from the pool, the same shell explodes again, once.
    Ref<Shell> again = Launch(Vector3{0, 0, 0}, 0, Info(0.05f, 2000));
    EXPECT_EQ(again, shell);
    EXPECT_FALSE(again->exploded);
    ASSERT_TRUE(RunUntil([&] { return counter->count == 2; }, 5));
    Run(1);
    EXPECT_EQ(counter->count, 2);

    // A shell with nowhere to fly comes down on the next frame; a trigger before that explodes it
    // at once and takes the pending explosion back, and a flight's explosion leaves none behind.
    Ref<Shell> burst = Burst(at, Info());
    EXPECT_TRUE(burst->IsInvoking("Explode"_s));
    burst->OnTriggerEnter(target->GetComponent<QuellinEngine::Collider>());
    EXPECT_EQ(counter->count, 3);
    EXPECT_FALSE(burst->IsInvoking("Explode"_s));
    Run(2);
    EXPECT_EQ(counter->count, 3);
    Ref<Shell> flying = Launch(Vector3{0, 0, 0}, 0, Info(0.15f, 2000));
    EXPECT_FALSE(flying->IsInvoking("Explode"_s));
    ASSERT_TRUE(RunUntil([&] { return counter->count == 4; }, 5));
    EXPECT_FALSE(flying->IsInvoking("Explode"_s));
    EXPECT_EQ(FreeShells(), 1);
    // Sent a flight before its pending explosion came, a shell takes that explosion back and
    // comes down once, at the end of the flight.
    Ref<Shell> relaunched = Burst(at, Info());
    relaunched->get_gameObject()->SendMessage("Launch"_s, scriptrt::Box(Info(0.15f, 2000)),
                                              QuellinEngine::SendMessageOptions::RequireReceiver);
    EXPECT_FALSE(relaunched->IsInvoking("Explode"_s));
    Run(1);
    EXPECT_EQ(counter->count, 4);
    EXPECT_FALSE(relaunched->exploded);
    ASSERT_TRUE(RunUntil([&] { return counter->count == 5; }, 5));
    Run(1);
    EXPECT_EQ(counter->count, 5);
}

// A landing shell leaves play before it is parked: whatever order that takes, it ends inactive at
// the origin with its guard reset, and no query finds it at the burst point or at the origin. A
// shell no pool handed out is refused by Despawn and stays active, so it is parked all the same,
// collider and all.
TEST_F(ShellTest, ALandedShellIsParkedAtTheOriginAndOutOfThePhysicsScene)
{
    const Vector3 at{0, 0, 700};
    const auto found = [](Vector3 p, const Ref<GameObject>& shell) {
        auto hits = QuellinEngine::Physics::OverlapSphere(p, 5, -1, QuellinEngine::QueryTriggerInteraction::Collide);
        for (int32_t i = 0; i < hits->get_Length(); ++i)
            if ((*hits)[i]->get_gameObject() == shell)
                return true;
        return false;
    };

    Ref<Shell> pooled = Burst(at, Info());
    Ref<GameObject> object = pooled->get_gameObject();
    pooled->GetComponent<Game::TunnelingGuard>()->previousPosition = at;
    EXPECT_TRUE(found(at, object));
    ASSERT_TRUE(RunUntil([&] { return counter->count == 1; }, 2));
    EXPECT_FALSE(object->get_activeSelf());
    EXPECT_EQ(pooled->get_transform()->get_position(), Vector3{});
    EXPECT_EQ(pooled->GetComponent<Game::TunnelingGuard>()->previousPosition, Vector3{});
    EXPECT_EQ(FreeShells(), 1);
    EXPECT_FALSE(found(at, object));
    EXPECT_FALSE(found(Vector3{}, object));
    // Handed out again, it is found where it was spawned, not where it was parked.
    const Vector3 next{300, 0, 0};
    ASSERT_EQ(Pooling::Pools::Spawn(ShellPrefab(), next, Quaternion::get_identity()), object);
    EXPECT_TRUE(found(next, object));
    EXPECT_FALSE(found(Vector3{}, object));
    Pooling::Pools::Despawn(object);

    Ref<GameObject> loose =
        QuellinEngine::Object::Instantiate<GameObject>(ShellPrefab(), at, Quaternion::get_identity());
    loose->SetActive(true);
    ShellLaunchInfo info = Info();
    info.power = 0;
    loose->SendMessage("Launch"_s, scriptrt::Box(info), QuellinEngine::SendMessageOptions::RequireReceiver);
    ASSERT_TRUE(RunUntil([&] { return counter->count == 2; }, 2));
    EXPECT_TRUE(loose->get_activeSelf());
    EXPECT_EQ(loose->get_transform()->get_position(), Vector3{});
    EXPECT_FALSE(found(at, loose));
    EXPECT_TRUE(found(Vector3{}, loose));
    EXPECT_EQ(FreeShells(), 1);
    QuellinEngine::Object::DestroyImmediate(loose);
}

// A pooled shell goes back to its pool on every landing, however often it is handed out again;
// once its pool marker is gone it is no pooled copy any more and lands where it is, active.
TEST_F(ShellTest, EveryLandingReturnsAPooledShellUntilItsPoolMarkerIsGone)
{
    const Vector3 at{0, 0, 700};
    Ref<Shell> first = Burst(at, Info());
    Ref<GameObject> object = first->get_gameObject();
    ASSERT_TRUE(RunUntil([&] { return counter->count == 1; }, 2));
    EXPECT_FALSE(object->get_activeSelf());
    EXPECT_EQ(FreeShells(), 1);

    Ref<Shell> second = Burst(at, Info());
    ASSERT_EQ(second->get_gameObject(), object);
    ASSERT_TRUE(RunUntil([&] { return counter->count == 2; }, 2));
    EXPECT_FALSE(object->get_activeSelf());
    EXPECT_EQ(FreeShells(), 1);

    // A copy made of it while it is out lands through its own marker, not the original's.
    ASSERT_EQ(Pooling::Pools::Spawn(ShellPrefab(), at, Quaternion::get_identity()), object);
    Ref<GameObject> copy = QuellinEngine::Object::Instantiate<GameObject>(object, at, Quaternion::get_identity());
    ShellLaunchInfo info = Info();
    info.power = 0;
    copy->SendMessage("Launch"_s, scriptrt::Box(info), QuellinEngine::SendMessageOptions::RequireReceiver);
    ASSERT_TRUE(RunUntil([&] { return counter->count == 3; }, 2));
    EXPECT_TRUE(object->get_activeSelf());
    EXPECT_FALSE(copy->get_activeSelf());
    EXPECT_EQ(FreeShells(), 1);

    Pooling::Pools::Despawn(object); // the last one back is the next one out
    Ref<Shell> third = Burst(at, Info());
    ASSERT_EQ(third->get_gameObject(), object);
    QuellinEngine::Object::DestroyImmediate(object->GetComponent<Pooling::PooledInstance>());
    ASSERT_TRUE(RunUntil([&] { return counter->count == 4; }, 2));
    EXPECT_TRUE(object->get_activeSelf());
    EXPECT_EQ(object->get_transform()->get_position(), Vector3{});
    EXPECT_EQ(FreeShells(), 1); // the copy
    QuellinEngine::Object::DestroyImmediate(object);
}

TEST_F(ShellTest, BadLaunchValuesStillGiveOneExplosionOneCallbackAndAReturnToThePool)
{
    struct Case
    {
        const char* what;
        float power, range, speed, salvo;
        int32_t barrel, offsets;
        bool withCallback;
    };
    const float nan = std::nanf("");
    const Case cases[] = {
        {"a NaN power", nan, 2000, 0, 1, 0, 3, true},
        {"a zero power", 0, 2000, 0, 1, 0, 3, true},
        {"a negative power", -1, 2000, 0, 1, 0, 3, true},
        {"a zero range", 0.5f, 0, 0, 1, 0, 3, true},
        {"a NaN range", 0.5f, nan, 0, 1, 0, 3, true},
        {"a NaN speed", 0.1f, 2000, nan, 1, 0, 3, true},
        {"a negative speed", 0.1f, 2000, -100, 1, 0, 3, true},
        {"a salvo of 0", 0.1f, 2000, 0, 0, 0, 3, true},
        {"no offsets", 0.1f, 2000, 0, 1, 0, -1, true},
        {"an empty offset list", 0.1f, 2000, 0, 1, 0, 0, true},
        {"a short offset list", 0.1f, 2000, 0, 3, 2, 1, true},
        {"a negative barrel index", 0.1f, 2000, 0, 3, -1, 3, true},
        {"no callback", 0.1f, 2000, 0, 1, 0, 3, false},
    };
    int32_t expectedCalls = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        manager->order.shellOffsets = c.offsets < 0 ? nullptr : scriptrt::Array<QuellinEngine::Vector2>::New(c.offsets);
        ShellLaunchInfo info = Info(c.power, c.range);
        info.shellSpeed = c.speed;
        info.salvoSize = c.salvo;
        info.barrelIndex = c.barrel;
        if (!c.withCallback)
            info.onLanded = nullptr;
        else
            ++expectedCalls;
        Ref<Shell> shell = Launch(Vector3{0, 0, 0}, 0, info);
        EXPECT_EQ(FreeShells(), 0);
        ASSERT_TRUE(RunUntil([&] { return shell->exploded; }, 5));
        Frame();
        EXPECT_EQ(counter->count, expectedCalls);
        EXPECT_EQ(FreeShells(), 1); // back, and the next case takes it again
        EXPECT_TRUE(std::isfinite(shell->distance));
    }
}

TEST_F(ShellTest, ATargetOrHitColliderDestroyedInFlightCrashesNothing)
{
    const Vector3 at{0, 0, 600};
    Ref<Game::BattleUnit> target = Ship(1, "Bravo", at, 0, {});
    Ref<GameObject> island = Island(Vector3{200, 0, 200}, 5);
    Frame();
    Ref<Shell> shell = Launch(Vector3{0, 0, 0}, 0, Info(0.3f, 2000));
    shell->hitCollider = island->GetComponent<QuellinEngine::Collider>();
    Run(0.2);
    made->Remove(target->get_gameObject());
    QuellinEngine::Object::DestroyImmediate(target->get_gameObject());
    QuellinEngine::Object::DestroyImmediate(island);
    ASSERT_TRUE(RunUntil([&] { return counter->count > 0; }, 5));
    EXPECT_EQ(counter->count, 1);
    EXPECT_EQ(Active(Prefab()->splashEffect), 1);
    EXPECT_EQ(FreeShells(), 1);
}
} // namespace UnitTest

SCRIPT_REFLECT(UnitTest::LandingCounter, "UnitTest", SCRIPT_FIELD(count), SCRIPT_METHOD(Landed));
SCRIPT_REFLECT(UnitTest::DamageSink, "UnitTest", SCRIPT_METHOD(TakeDamage));
