// The tunneling guard: no ray for a short step, untagged colliders ignored, a unit or obstacle in
// the way puts the body back short of it and tells a trigger body.
#include <gtest/gtest.h>

#include "Game/BattleUnits/Tests/GunneryFixture.h"
#include "Game/BattleUnits/TunnelingGuard.h"
#include "ScriptAPI/Rigidbody.h"
#include "scriptrt/Reflect.h"

namespace UnitTest
{
using Game::TunnelingGuard;
using QuellinEngine::GameObject;
using QuellinEngine::Vector3;

// Records the trigger messages its object receives.
class TriggerLog : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(TriggerLog, QuellinEngine::CodeBehaviour);

public:
    void OnTriggerEnter(Ref<QuellinEngine::Collider> other)
    {
        Calls().push_back("OnTriggerEnter(" + UnitScene::NameOf(other == nullptr ? nullptr : other->get_gameObject()) +
                          ")");
    }
};

class TunnelingGuardTest : public GunneryScene
{
protected:
    // A kinematic ball of radius 1 at the origin with the guard, started.
    Ref<TunnelingGuard> Body(bool trigger)
    {
        Ref<GameObject> object = Make("Body");
        object->AddComponent<QuellinEngine::Rigidbody>()->set_isKinematic(true);
        Ref<QuellinEngine::CapsuleCollider> ball = object->AddComponent<QuellinEngine::CapsuleCollider>();
        ball->set_radius(1);
        ball->set_isTrigger(trigger);
        object->AddComponent<TriggerLog>();
        Ref<TunnelingGuard> guard = object->AddComponent<TunnelingGuard>();
        Frame(); // starts the guard and puts the colliders in the physics scene
        return guard;
    }
    Ref<GameObject> Wall(const char* tag, Vector3 at, float radius)
    {
        Ref<GameObject> wall = Island(at, radius);
        wall->set_tag(System::String::FromUTF8(tag));
        return wall;
    }
};

TEST_F(TunnelingGuardTest, StartMeasuresTheSmallestHalfSize)
{
    Ref<TunnelingGuard> guard = Body(true);
    EXPECT_FLOAT_EQ(guard->minimumExtent, 1.0f);
    EXPECT_FLOAT_EQ(guard->partialExtent, 0.9f);
    EXPECT_FLOAT_EQ(guard->sqrMinimumExtent, 1.0f);
    EXPECT_EQ(guard->layerMask, -1);
    EXPECT_EQ(guard->previousPosition, (Vector3{0, 0, 0}));
}

TEST_F(TunnelingGuardTest, AStepWithinTheSmallestHalfSizeCastsNothing)
{
    // An obstacle whose surface lies within the step: a ray would find it.
    Wall("Obstacle", Vector3{0, 0, 5.5f}, 5);
    Ref<TunnelingGuard> guard = Body(true);
    TakeCalls();
    guard->body->set_position(Vector3{0, 0, 0.9f});
    guard->FixedUpdate();
    EXPECT_EQ(guard->body->get_position(), (Vector3{0, 0, 0.9f}));
    EXPECT_EQ(guard->previousPosition, (Vector3{0, 0, 0.9f}));
    EXPECT_TRUE(TakeCalls().empty());
}

TEST_F(TunnelingGuardTest, AThinColliderInTheWayDecidesByItsTag)
{
    struct Case
    {
        const char* tag;
        bool trigger;
        float bodyZ, previousZ;
        const char* message;
    };
    // The wall's near side is at z 8; a tagged hit puts the body 0.9 short of it.
    const Case cases[] = {
        {"Untagged", true, 20, 20, nullptr},
        {"Obstacle", true, 7.1f, 0, "OnTriggerEnter(Island)"},
        {"Unit", true, 7.1f, 0, "OnTriggerEnter(Island)"},
        {"Obstacle", false, 7.1f, 0, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.tag << (c.trigger ? " trigger" : " solid"));
        Ref<GameObject> wall = Wall(c.tag, Vector3{0, 0, 10}, 2);
        Ref<TunnelingGuard> guard = Body(c.trigger);
        TakeCalls();
        guard->body->set_position(Vector3{0, 0, 20});
        guard->FixedUpdate();
        EXPECT_NEAR(guard->body->get_position().z, c.bodyZ, 1e-3f);
        EXPECT_NEAR(guard->previousPosition.z, c.previousZ, 1e-3f);
        const std::vector<std::string> calls = TakeCalls();
        EXPECT_EQ(calls.size(), c.message ? 1u : 0u);
        if (c.message && !calls.empty())
        {
            EXPECT_EQ(calls[0], c.message);
        }
        QuellinEngine::Object::DestroyImmediate(guard->get_gameObject());
        QuellinEngine::Object::DestroyImmediate(wall);
        Frame();
    }
}
} // namespace UnitTest

SCRIPT_REFLECT(UnitTest::TriggerLog, "UnitTest", SCRIPT_METHOD(OnTriggerEnter));
