// The toolkit's small behaviours on the virtual clock: the demonstration ship's move sounds (and
// the custom events its receiver logs) once per change, the debris spawner's pace, the
// reactivator's second of game time, debris made at a zero frame time, and projectiles that only
// take prefixed targets.
#include <gtest/gtest.h>

#include "Game/Toolkit/SmallBehaviours.h"
#include "Kits/Packages/SoundGroups/CustomEvents.h"
#include "ScriptAPI/Object.h"
#include "ScriptAPI/Random.h"
#include "ScriptAPI/Time.h"
#include "ScriptAPI/Transform.h"
#include "Tests/Support/LogRecorder.h"
#include "Tests/Support/VirtualFrameWorld.h"

namespace
{
using namespace Game::Toolkit;
using QuellinEngine::GameObject;
using QuellinEngine::Vector3;
using scriptrt::Ref;

class SmallBehaviours : public testing::Test
{
protected:
    void SetUp() override
    {
        world.Start(true);
        SoundGroups::CustomEvents::Clear();
        QuellinEngine::Random::set_seed(177);
    }
    void TearDown() override
    {
        QuellinEngine::Time::set_timeScale(1.0f);
        ReplaceSceneAsSingleLoad();
        SoundGroups::CustomEvents::Clear();
        world.Stop();
    }
    static int32_t Marked() { return QuellinEngine::Object::FindObjectsOfType<EmptyBehaviour>()->get_Length(); }

    VirtualFrameWorld world;
};

using DemoPlayerShipTest = SmallBehaviours;
using DebrisSpawnerTest = SmallBehaviours;
using DelayedReactivatorTest = SmallBehaviours;
using FallingDebrisTest = SmallBehaviours;
using PlayerProjectileTest = SmallBehaviours;

TEST_F(DemoPlayerShipTest, MoveSoundsAndTheirEventsComeOncePerChangeNotEveryFrame)
{
    Ref<DemoEventReceiver> receiver = GameObject::New("Listener"_s)->AddComponent<DemoEventReceiver>();
    EXPECT_EQ(SoundGroups::CustomEvents::ReceiverCount(), 1);
    EXPECT_TRUE(SoundGroups::CustomEvents::Exists(DemoPlayerShip::MoveStartSound())) << "defined by its event list";
    Ref<DemoPlayerShip> ship = GameObject::New("Ship"_s)->AddComponent<DemoPlayerShip>();
    LogRecorder log;
    for (float axis : {1.0f, 1.0f, 0.5f, 0.0f, 0.0f, -1.0f, 0.0f})
        ship->Step(axis, false, 0.02f);
    EXPECT_EQ(log.Count("heard the ship start moving"), 2u);
    EXPECT_EQ(log.Count("heard the ship stop"), 2u);
    EXPECT_NEAR(ship->get_transform()->get_position().x, (1.0f + 1.0f + 0.5f - 1.0f) * 10.0f * 0.02f, 1e-5f);
    EXPECT_TRUE(receiver->SubscribesToEvent(DemoPlayerShip::MoveStopSound()));
    EXPECT_FALSE(receiver->SubscribesToEvent(""_s));
    EXPECT_FALSE(receiver->SubscribesToEvent(nullptr));
    EXPECT_EQ(receiver->GetAllEvents()->get_Count(), 2);
    receiver->set_enabled(false);
    EXPECT_EQ(SoundGroups::CustomEvents::ReceiverCount(), 0);
}

TEST_F(DebrisSpawnerTest, OffItNeverSpawnsOnItSpawnsOneOrTwoEveryThirdToSevententhsOfASecond)
{
    Ref<GameObject> prefab = GameObject::New("Debris"_s);
    prefab->AddComponent<EmptyBehaviour>();
    Ref<GameObject> spawnerObject = GameObject::New("Spawner"_s);
    spawnerObject->SetActive(false);
    Ref<DebrisSpawner> spawner = spawnerObject->AddComponent<DebrisSpawner>();
    spawner->prefab = prefab;
    spawnerObject->SetActive(true);
    world.Run(3.0);
    EXPECT_EQ(Marked(), 1) << "only the prefab";

    spawner->spawningEnabled = true;
    int32_t before = Marked();
    float lastSpawn = QuellinEngine::Time::get_time();
    int32_t spawns = 0;
    for (int frame = 0; frame < 500; ++frame)
    {
        world.Frame(0.01);
        const int32_t now = Marked();
        if (now == before)
            continue;
        EXPECT_GE(now - before, 1);
        EXPECT_LE(now - before, 2);
        const float t = QuellinEngine::Time::get_time();
        if (spawns > 0)
        {
            EXPECT_GE(t - lastSpawn, 0.3f - 0.011f);
            EXPECT_LE(t - lastSpawn, 0.7f + 0.011f);
        }
        lastSpawn = t;
        before = now;
        ++spawns;
    }
    EXPECT_GE(spawns, 6);
}

TEST_F(DelayedReactivatorTest, AWatchedObjectComesBackAfterASecondOfGameTimeAndWaitsWhileTimeIsFrozen)
{
    Ref<DemoPlayerShip> ship = GameObject::New("Ship"_s)->AddComponent<DemoPlayerShip>();
    Ref<DelayedReactivator> reactivator = GameObject::New("Reactivator"_s)->AddComponent<DelayedReactivator>();
    reactivator->watched = ship->get_gameObject();
    world.Frame();
    ship->Hit(GameObject::New("Debris 4"_s));
    EXPECT_FALSE(ship->get_gameObject()->get_activeSelf()) << "a prefixed object deactivates the ship";
    world.Run(0.9);
    EXPECT_FALSE(ship->get_gameObject()->get_activeSelf());
    world.Run(0.2);
    EXPECT_TRUE(ship->get_gameObject()->get_activeSelf());

    ship->get_gameObject()->SetActive(false);
    world.Frame();
    QuellinEngine::Time::set_timeScale(0.0f);
    world.Run(3.0);
    EXPECT_FALSE(ship->get_gameObject()->get_activeSelf()) << "frozen time: it waits";
    QuellinEngine::Time::set_timeScale(1.0f);
    world.Run(1.1);
    EXPECT_TRUE(ship->get_gameObject()->get_activeSelf());
}

TEST_F(FallingDebrisTest, DebrisMadeAtAZeroFrameTimeStaysPut)
{
    world.Frame(0.0);
    Ref<FallingDebris> still = GameObject::New("Debris"_s)->AddComponent<FallingDebris>();
    EXPECT_EQ(still->fallStep, 0.0f);
    EXPECT_EQ(still->driftStep, 0.0f);
    world.Frame(0.02);
    Ref<FallingDebris> falling = GameObject::New("Debris"_s)->AddComponent<FallingDebris>();
    EXPECT_LT(falling->fallStep, 0.0f);
    world.Run(0.5);
    const Vector3 p = still->get_transform()->get_position();
    EXPECT_EQ(p.x, 0.0f);
    EXPECT_EQ(p.y, 0.0f);
    EXPECT_LT(falling->get_transform()->get_position().y, 0.0f);
}

TEST_F(PlayerProjectileTest, AProjectileTakesOnlyPrefixedTargets)
{
    struct Case
    {
        const char* target;
        bool bothGo;
    };
    for (const Case& c : {Case{"Rock", false}, Case{"Debris(Clone)", true}})
    {
        SCOPED_TRACE(c.target);
        Ref<PlayerProjectile> shot = GameObject::New("Shot"_s)->AddComponent<PlayerProjectile>();
        Ref<GameObject> target = GameObject::New(System::String::FromUTF8(c.target));
        shot->Hit(target);
        world.Frame();
        EXPECT_EQ(!bool(target), c.bothGo);
        EXPECT_EQ(!bool(shot), c.bothGo);
    }
}
} // namespace
