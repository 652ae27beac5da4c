// The small scene behaviours on the virtual clock, keys pressed through the input manager: a
// projectile's range, the fly controller's acceleration, friction, brake and rounding, its km/h
// readout, and a particle effect removed once it stops.
#include <cmath>

#include "Game/TerrainGenerator/KeyRunTrigger.h"
#include "Game/TerrainGenerator/SceneBehaviours.h"
#include "Game/TerrainGenerator/Tests/StreamerFixture.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "ScriptAPI/KeyCode.h"
#include "ScriptAPI/ParticleSystem.h"

namespace TerrainGeneratorTests
{
// The engine's own particle header brings its native classes into the global namespace.
using QuellinEngine::GameObject;
using QuellinEngine::Vector3;

class SceneBehaviourTest : public StreamerFixture
{
public:
    void Press(QuellinEngine::KeyCode key, bool down) { GetInputManager()->SetKeyState(int32_t(key), down); }
    static constexpr double kFrame = 1.0 / 60.0;
};

using ProjectileMoverTest = SceneBehaviourTest;
using KeyboardFlyControllerTest = SceneBehaviourTest;
using ParticleAutoDestroyTest = SceneBehaviourTest;

TEST_F(ProjectileMoverTest, EndsInTheFrameItReachesItsRangeAndSpawnsItsEffectOnce)
{
    Ref<GameObject> effect = GameObject::New("Spark"_s);
    effect->AddComponent<MarkerBehaviourA>();
    Ref<GameObject> shell = GameObject::New("Shell"_s);
    Ref<ProjectileMover> mover = shell->AddComponent<ProjectileMover>();
    mover->effectPrefab = effect;
    EXPECT_FLOAT_EQ(mover->speed, 200);
    EXPECT_FLOAT_EQ(mover->range, 400);
    int32_t frames = 0;
    float before = 0;
    while (QuellinEngine::Object::op_Implicit(shell) && frames < 500)
    {
        before = mover->travelled;
        world.Frame(0.02);
        ++frames;
    }
    ASSERT_FALSE(QuellinEngine::Object::op_Implicit(shell));
    EXPECT_LT(before, 400.0f) << "it flew on while short of its range";
    EXPECT_GE(mover->travelled, 400.0f);
    EXPECT_NEAR(frames, 100, 1) << "about two seconds at 200 units/s";
    world.Frame();
    Ref<Array<Ref<MarkerBehaviourA>>> marked = QuellinEngine::Object::FindObjectsOfType<MarkerBehaviourA>();
    ASSERT_EQ(marked->get_Length(), 2) << "the effect and one copy of it";
    for (int32_t i = 0; i < 2; ++i)
        if ((*marked)[i]->get_gameObject() != effect)
        {
            EXPECT_NEAR((*marked)[i]->get_transform()->get_position().z, mover->travelled, 0.01f)
                << "spawned where the shell ended";
        }
}

TEST_F(KeyboardFlyControllerTest, TheForwardKeyAcceleratesToNinetySixUnitsASecond)
{
    Ref<GameObject> o = GameObject::New("Flyer"_s);
    Ref<KeyboardFlyController> fly = o->AddComponent<KeyboardFlyController>();
    world.Frame(kFrame);
    EXPECT_EQ(fly->forwardSpeed, 0);
    EXPECT_EQ(fly->sideSpeed, 0) << "reset at start";
    Press(QuellinEngine::KeyCode::W, true);
    float last = 0;
    for (int32_t frame = 0; frame < 10; ++frame)
    {
        world.Frame(kFrame);
        EXPECT_NEAR(fly->forwardSpeed - last, 25.0f / 60.0f, 1e-3f) << frame;
        last = fly->forwardSpeed;
    }
    world.Run(2.0, kFrame);
    // 96 steps of 25/60 reach 40 but for the float sums' last bits: no further step is added.
    EXPECT_NEAR(fly->forwardSpeed, 40.0f, 1e-3f);
    const float z0 = o->get_transform()->get_position().z;
    world.Run(1.0, kFrame);
    EXPECT_NEAR(o->get_transform()->get_position().z - z0, 96.0f, 0.5f);
    EXPECT_EQ(o->get_transform()->get_position().x, 0.0f);

    // Released, the speed falls by half a step a frame to exactly 0, never below.
    Press(QuellinEngine::KeyCode::W, false);
    world.Frame(kFrame);
    EXPECT_NEAR(fly->forwardSpeed, 40.0f - 25.0f / 120.0f, 0.02f);
    float previous = fly->forwardSpeed;
    for (int32_t frame = 0; frame < 300 && fly->forwardSpeed > 0; ++frame)
    {
        world.Frame(kFrame);
        EXPECT_LE(fly->forwardSpeed, previous);
        EXPECT_GE(fly->forwardSpeed, 0.0f);
        previous = fly->forwardSpeed;
    }
    EXPECT_EQ(fly->forwardSpeed, 0.0f);
    const float z1 = o->get_transform()->get_position().z;
    world.Run(0.5, kFrame);
    EXPECT_EQ(o->get_transform()->get_position().z, z1);
}

TEST_F(KeyboardFlyControllerTest, BrakeModeTwoHoldsTheForwardSpeedAtZero)
{
    Ref<GameObject> o = GameObject::New("Flyer"_s);
    Ref<KeyboardFlyController> fly = o->AddComponent<KeyboardFlyController>();
    fly->brakeMode = 2;
    world.Frame(kFrame);
    Press(QuellinEngine::KeyCode::W, true);
    for (int32_t frame = 0; frame < 30; ++frame)
    {
        world.Frame(kFrame);
        EXPECT_EQ(fly->forwardSpeed, 0.0f) << frame;
    }
    EXPECT_EQ(o->get_transform()->get_position().z, 0.0f);
    Press(QuellinEngine::KeyCode::W, false);
}

TEST_F(KeyboardFlyControllerTest, SpeedsThatRoundToZeroHundredthsDoNotMove)
{
    struct Case
    {
        float speed;
        bool moves;
    };
    // 0.005 * 25 = 0.125: below it the speed rounds to 0 hundredths of a unit.
    for (const Case& c : {Case{0.1f, false}, Case{0.12f, false}, Case{0.13f, true}, Case{-0.13f, true}})
    {
        SCOPED_TRACE(c.speed);
        Ref<GameObject> o = GameObject::New("Flyer"_s);
        Ref<KeyboardFlyController> fly = o->AddComponent<KeyboardFlyController>();
        world.Frame(kFrame);
        fly->sideSpeed = c.speed;
        fly->sideKeyTime = 1e9f; // no friction
        world.Frame(kFrame);
        EXPECT_EQ(o->get_transform()->get_position().x != 0.0f, c.moves);
        QuellinEngine::Object::DestroyImmediate(o);
    }
}

TEST_F(KeyboardFlyControllerTest, TheReadoutRoundsTheDistanceOfATenthOfASecondToKilometresAnHour)
{
    Ref<GameObject> o = GameObject::New("Flyer"_s);
    Ref<KeyboardFlyController> fly = o->AddComponent<KeyboardFlyController>();
    world.Frame(kFrame);
    struct Case
    {
        float distance;
        float kmh;
    };
    for (const Case& c : {Case{2.4f, 72}, Case{2.6f, 108}, Case{2.5f, 72}, Case{3.5f, 144}, Case{0, 0}})
    {
        fly->lastPosition = o->get_transform()->get_position();
        o->get_transform()->set_position(fly->lastPosition + Vector3(0, 0, c.distance));
        fly->MeasureSpeed();
        EXPECT_FLOAT_EQ(fly->speedKmh, c.kmh) << c.distance;
    }
}

TEST_F(KeyboardFlyControllerTest, AStoppedClockStepsNothing)
{
    Ref<GameObject> o = GameObject::New("Flyer"_s);
    Ref<KeyboardFlyController> fly = o->AddComponent<KeyboardFlyController>();
    world.Frame(kFrame);
    QuellinEngine::Time::set_timeScale(0);
    Press(QuellinEngine::KeyCode::W, true);
    world.Frame(kFrame);
    EXPECT_EQ(fly->forwardStep, 0.0f);
    EXPECT_EQ(fly->forwardSpeed, 0.0f);
    EXPECT_FALSE(std::isnan(o->get_transform()->get_position().z));
    Press(QuellinEngine::KeyCode::W, false);
}

TEST_F(ParticleAutoDestroyTest, DestroysItsObjectOnceTheSystemStops)
{
    Ref<GameObject> o = GameObject::New("Effect"_s);
    Ref<QuellinEngine::ParticleSystem> particles = o->AddComponent<QuellinEngine::ParticleSystem>();
    auto* native = static_cast<::ParticleSystem*>(particles->GetCachedPtr());
    native->Play(false);
    Ref<ParticleAutoDestroy> remover = o->AddComponent<ParticleAutoDestroy>();
    world.Frame();
    world.Frame();
    ASSERT_EQ(remover->particles, particles);
    EXPECT_TRUE(QuellinEngine::Object::op_Implicit(o)) << "still playing";
    native->Stop(false);
    world.Frame();
    world.Frame();
    EXPECT_FALSE(QuellinEngine::Object::op_Implicit(o));
}
} // namespace TerrainGeneratorTests
