// The aircraft component and what rides on it: the fall effect (gravity with drag, the spin's
// clamp, the state event, a fall ended by flying again, a missing aircraft, a zero velocity), the
// roll and key drivers, and the delayed particle pause.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Game/BattleFlow/Tests/BattleFixture.h"
#include "Game/BattleUnits/Aircraft.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/Player/InputManager.h"
#include "ScriptAPI/GameObject.h"
#include "ScriptAPI/KeyCode.h"
#include "ScriptAPI/ParticleSystem.h"
#include "ScriptAPI/Quaternion.h"
#include "ScriptAPI/Renderer.h"
#include "ScriptAPI/Transform.h"
#include "Tests/Support/LogRecorder.h"

namespace
{
using Game::Aircraft;
using Game::AircraftFallEffect;
using QuellinEngine::GameObject;
using QuellinEngine::Quaternion;
using QuellinEngine::Vector3;
using scriptrt::Ref;

class AircraftScene : public BattleTest::BattleScene
{
protected:
    void SetUp() override
    {
        BattleScene::SetUp();
        made = System::Collections::Generic::List<Ref<GameObject>>::New();
        if (GetInputManager() == nullptr)
        {
            input = static_cast<InputManager*>(
                ::Object::Produce(TypeOf<InputManager>(), 0, kMemBaseObject, kCreateObjectDefault));
            input->ResetToDefaults();
            SetManagerPtrInContext(ManagerContext::kInputManager, input);
        }
    }
    void TearDown() override
    {
        for (int32_t i = 0; i < made->get_Count(); ++i)
            if (made->get_Item(i) != nullptr)
                QuellinEngine::Object::DestroyImmediate(made->get_Item(i));
        made = nullptr;
        if (input != nullptr)
        {
            SetManagerPtrInContext(ManagerContext::kInputManager, nullptr);
            ::Object::Destroy(input);
        }
        BattleScene::TearDown();
    }

    // A plane at `position` with a "Model" child the aircraft flies; inactive until Activate, so
    // a test's settings are in place before the start-up messages.
    Ref<Aircraft> Plane(Vector3 position = Vector3{0, 100, 0}, bool withFall = true)
    {
        Ref<GameObject> root = GameObject::New("Plane"_s);
        made->Add(root);
        root->SetActive(false);
        Ref<GameObject> model = GameObject::New("Model"_s);
        model->get_transform()->SetParent(root->get_transform(), false);
        model->get_transform()->set_position(position);
        Ref<Aircraft> plane = root->AddComponent<Aircraft>();
        plane->model = model->get_transform();
        if (withFall)
            root->AddComponent<AircraftFallEffect>();
        return plane;
    }
    static void Activate(const Ref<QuellinEngine::Component>& c) { c->get_gameObject()->SetActive(true); }
    static Ref<AircraftFallEffect> Fall(const Ref<Aircraft>& plane)
    {
        return plane->GetComponent<AircraftFallEffect>();
    }

    // One frame with `key` going down in it.
    void PressAndFrame(int32_t key)
    {
        GetInputManager()->SetKeyState(key, true);
        Frame();
        GetInputManager()->EndFrame();
        GetInputManager()->SetKeyState(key, false);
    }

    InputManager* input = nullptr;
    static inline Ref<System::Collections::Generic::List<Ref<GameObject>>> made;
};

using AircraftTest = AircraftScene;
using AircraftFallEffectTest = AircraftScene;
using AircraftRollTestDriver = AircraftScene;
using AircraftKeyTestDriver = AircraftScene;
using PauseParticlesAfterDelayTest = AircraftScene;

// ---- The aircraft ----

TEST_F(AircraftTest, AStopReportsTheMeasuredVelocityAndRollAndADestroyedPlaneHidesItsModel)
{
    for (bool destroyed : {false, true})
    {
        SCOPED_TRACE(destroyed);
        Ref<Aircraft> plane = Plane(Vector3{0, 100, 0}, false);
        Activate(plane);
        ASSERT_TRUE(plane->get_IsFlying()) << "a plane made active is airborne";
        for (int i = 1; i <= 3; ++i)
        {
            plane->model->set_position(Vector3{float(i) * 2.0f, 100, 0}); // 2 units a 0.02 s frame
            Frame(0.02);
        }
        plane->set_RollAngle(30.0f);
        static Ref<Game::AircraftStateEventArgs> seen;
        seen = nullptr;
        plane->add_StateChanged(
            scriptrt::Lambda([](Ref<System::Object>, Ref<Game::AircraftStateEventArgs> a) { seen = a; }));
        plane->Stop(destroyed);
        ASSERT_NE(seen, nullptr);
        EXPECT_NEAR(seen->velocity.x, 100.0f, 1e-2f);
        EXPECT_NEAR(seen->velocity.y, 0.0f, 1e-4f);
        EXPECT_FLOAT_EQ(seen->angle, 30.0f);
        EXPECT_EQ(seen->get_Destroyed(), destroyed);
        EXPECT_FALSE(plane->get_IsFlying());
        EXPECT_EQ(plane->model->get_gameObject()->get_activeSelf(), !destroyed);
        plane->Launch();
        EXPECT_TRUE(plane->model->get_gameObject()->get_activeSelf()) << "a relaunch shows the model it hid";
        seen = nullptr;
    }
}

// ---- The fall ----

TEST_F(AircraftFallEffectTest, TheFallStepFollowsGravityAndDragAndPointsTheNoseAlongTheVelocity)
{
    Ref<Aircraft> plane = Plane(Vector3{0, 100, 0});
    Activate(plane);
    Ref<AircraftFallEffect> fall = Fall(plane);
    fall->velocity = Vector3{50, 0, 0};
    fall->FallStep(0.1f);
    // v = v - (up * 10 + v * 0.05) * 0.1
    EXPECT_NEAR(fall->velocity.x, 50.0f - 50.0f * 0.05f * 0.1f, 1e-4f);
    EXPECT_NEAR(fall->velocity.y, -1.0f, 1e-5f);
    const Vector3 at = plane->model->get_position();
    EXPECT_NEAR(at.x, fall->velocity.x * 0.1f, 1e-4f);
    EXPECT_NEAR(at.y, 100.0f - 0.1f, 1e-4f);
    EXPECT_NEAR(fall->spin, 10.0f, 1e-5f);
    EXPECT_NEAR(fall->roll, 1.0f, 1e-5f);
    const Quaternion expected =
        Quaternion::LookRotation(fall->velocity, Vector3::get_up()) * Quaternion::Euler(0, 0, fall->roll);
    const Vector3 forward = plane->model->get_rotation() * Vector3{0, 0, 1};
    const Vector3 wanted = expected * Vector3{0, 0, 1};
    EXPECT_NEAR(forward.x, wanted.x, 1e-4f);
    EXPECT_NEAR(forward.y, wanted.y, 1e-4f);
    EXPECT_NEAR(forward.z, wanted.z, 1e-4f);
}

TEST_F(AircraftFallEffectTest, TheSpinReachesAFullTurnASecondAfterThreePointSixSecondsAndStopsThere)
{
    Ref<Aircraft> plane = Plane();
    Activate(plane);
    Ref<AircraftFallEffect> fall = Fall(plane);
    struct Case
    {
        int steps; // of 0.1 s
        float spin;
    };
    int done = 0;
    for (const Case& c : {Case{10, 100.0f}, Case{35, 350.0f}, Case{36, 360.0f}, Case{60, 360.0f}})
    {
        for (; done < c.steps; ++done)
            fall->FallStep(0.1f);
        EXPECT_NEAR(fall->spin, c.spin, 1e-2f) << c.steps;
    }
    fall->spinAcceleration = -100.0f;
    for (int i = 0; i < 100; ++i)
        fall->FallStep(0.1f);
    EXPECT_FLOAT_EQ(fall->spin, -360.0f) << "the clamp holds either way";
}

TEST_F(AircraftFallEffectTest, OnlyAStopWithoutDestructionStartsAFallAndFlyingAgainEndsIt)
{
    for (bool destroyed : {true, false})
    {
        SCOPED_TRACE(destroyed);
        Ref<Aircraft> plane = Plane();
        Activate(plane);
        Frame();
        Ref<AircraftFallEffect> fall = Fall(plane);
        fall->spin = 99.0f;
        plane->set_RollAngle(12.0f);
        plane->Stop(destroyed);
        EXPECT_EQ(fall->falling, !destroyed);
        if (destroyed)
        {
            const float height = plane->model->get_position().y;
            Run(0.5);
            EXPECT_FALSE(fall->falling);
            EXPECT_FLOAT_EQ(plane->model->get_position().y, height) << "a destroyed plane stays where it was";
            continue;
        }
        EXPECT_FLOAT_EQ(fall->roll, 12.0f);
        EXPECT_FLOAT_EQ(fall->spin, 0.0f);
        Run(1.0);
        EXPECT_LT(plane->model->get_position().y, 100.0f - 4.0f) << "falling under gravity";
        plane->Launch();
        Frame();
        EXPECT_FALSE(fall->falling);
        const Vector3 stopped = plane->model->get_position();
        Run(0.5);
        EXPECT_FLOAT_EQ(plane->model->get_position().y, stopped.y) << "the fall has ended";
    }
}

TEST_F(AircraftFallEffectTest, AFallWithoutAnAircraftLogsOneErrorAndStaysIdle)
{
    LogRecorder log;
    Ref<GameObject> object = GameObject::New("Loose"_s);
    made->Add(object);
    Ref<AircraftFallEffect> fall = object->AddComponent<AircraftFallEffect>();
    Run(0.2);
    EXPECT_EQ(log.Count("needs an aircraft"), 1);
    EXPECT_FALSE(fall->falling);
}

TEST_F(AircraftFallEffectTest, AFallAtRestWithoutGravityKeepsTheModelsRotation)
{
    Ref<Aircraft> plane = Plane();
    Activate(plane);
    Ref<AircraftFallEffect> fall = Fall(plane);
    fall->gravity = 0.0f;
    const Quaternion turned = Quaternion::Euler(10, 20, 30);
    plane->model->set_rotation(turned);
    for (int i = 0; i < 5; ++i)
        fall->FallStep(0.1f);
    const Quaternion now = plane->model->get_rotation();
    EXPECT_NEAR(std::fabs(now.x * turned.x + now.y * turned.y + now.z * turned.z + now.w * turned.w), 1.0f, 1e-5f);
    EXPECT_FALSE(std::isnan(now.x));
}

// ---- The keyboard drivers ----

TEST_F(AircraftRollTestDriver, BRollsAFlyingAircraftOnceInTwoSecondsAndEndsAtZero)
{
    Ref<Aircraft> plane = Plane(Vector3{0, 100, 0}, false);
    Ref<Game::AircraftRollTest> roll = plane->get_gameObject()->AddComponent<Game::AircraftRollTest>();
    Activate(plane);
    Frame();
    PressAndFrame(int32_t(QuellinEngine::KeyCode::B));
    ASSERT_TRUE(roll->rolling);
    Run(1.0);
    EXPECT_NEAR(plane->get_RollAngle(), 180.0f, 4.0f);
    EXPECT_TRUE(roll->rolling);
    Run(1.02);
    EXPECT_FALSE(roll->rolling);
    EXPECT_FLOAT_EQ(plane->get_RollAngle(), 0.0f);
    plane->Stop(false);
    PressAndFrame(int32_t(QuellinEngine::KeyCode::B));
    EXPECT_FALSE(roll->rolling) << "a parked aircraft does not roll";
}

TEST_F(AircraftKeyTestDriver, SpaceStopsAFlyingAircraftOnlyWithAFallEffectAndLaunchesAParkedOne)
{
    for (bool withFall : {true, false})
    {
        SCOPED_TRACE(withFall);
        Ref<Aircraft> plane = Plane(Vector3{0, 100, 0}, withFall);
        Ref<Game::AircraftKeyTest> keys = plane->get_gameObject()->AddComponent<Game::AircraftKeyTest>();
        Activate(plane);
        Frame();
        EXPECT_EQ(keys->canStop, withFall);
        PressAndFrame(int32_t(QuellinEngine::KeyCode::Space));
        EXPECT_EQ(plane->get_IsFlying(), !withFall);
        if (withFall)
        {
            EXPECT_TRUE(Fall(plane)->falling);
            PressAndFrame(int32_t(QuellinEngine::KeyCode::Space));
            EXPECT_TRUE(plane->get_IsFlying()) << "launched again";
        }
    }
}

// ---- The delayed pause ----

TEST_F(PauseParticlesAfterDelayTest, TheParticlePauseLandsAfterItsDelayAndTakesTheChildren)
{
    Ref<GameObject> effect = GameObject::New("Smoke"_s);
    made->Add(effect);
    effect->SetActive(false);
    Ref<QuellinEngine::ParticleSystem> system = effect->AddComponent<QuellinEngine::ParticleSystem>();
    Ref<GameObject> child = GameObject::New("Sparks"_s);
    child->get_transform()->SetParent(effect->get_transform(), false);
    Ref<QuellinEngine::ParticleSystem> inner = child->AddComponent<QuellinEngine::ParticleSystem>();
    Ref<Game::PauseParticlesAfterDelay> pause = effect->AddComponent<Game::PauseParticlesAfterDelay>();
    pause->delay = 0.5f;
    effect->SetActive(true);
    auto* outer = static_cast<::ParticleSystem*>(system->GetCachedPtr());
    auto* below = static_cast<::ParticleSystem*>(inner->GetCachedPtr());
    outer->Play(false);
    below->Play(false);
    Run(0.4);
    EXPECT_FALSE(outer->IsPaused());
    Run(0.2);
    EXPECT_TRUE(outer->IsPaused());
    EXPECT_TRUE(below->IsPaused());
}
} // namespace
