// Character controllers over the kit's capsule controllers.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "Runtime/BaseClasses/GameClock.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/BaseClasses/Transform/Transform.h"
#include "Runtime/Physics/CharacterController.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/PrimitiveColliders.h"
#include "Runtime/Physics/Tests/PhysicsTestSupport.h"
#include "Tests/Support/LogRecorder.h"

namespace
{
Transform& TransformOf(GameObject& go)
{
    return *static_cast<Transform*>(go.GetTransformComponent());
}

struct FixedClock : GameClock
{
    double now = 0;
    double GetFixedTime() const override { return now; }
    double GetFrameTime() const override { return now; }
    double GetCurTime() const override { return now; }
    int32_t GetFrameCount() const override { return 0; }
    float GetDeltaTime() const override { return 0.02f; }
};

// A floor whose top is y = 0.
void Floor(PhysicsScene& scene)
{
    GameObject& floor = scene.Make("Floor", Vector3f(0, -0.5f, 0));
    scene.Add<BoxCollider>(floor).SetSize(Vector3f(40, 1, 40));
}

void Box(PhysicsScene& scene, const char* name, const Vector3f& centre, const Vector3f& size)
{
    GameObject& go = scene.Make(name, centre);
    scene.Add<BoxCollider>(go).SetSize(size);
}

// A walker whose feet stand at the given point (height 2, radius 0.3, skin 0.08).
CharacterController& Walker(PhysicsScene& scene, const Vector3f& feet, const char* name = "Walker")
{
    GameObject& go = scene.Make(name, feet + Vector3f(0, 1.08f, 0));
    // Added without a renderer the controller takes radius 0.5; the walks below are measured
    // for the stored default's slimmer capsule.
    CharacterController& controller = scene.Add<CharacterController>(go);
    controller.SetRadius(0.3f);
    return controller;
}

float FeetY(CharacterController& c)
{
    return TransformOf(c.GetGameObject()).GetPosition().y - 1.08f;
}
} // namespace

TEST(CharacterControllers, SizeAndValidationCases)
{
    PhysicsScene scene;
    struct Case
    {
        const char* name;
        float height, radius, step;
        Vector3f scale;
        bool created;
        float kitRadius, kitHeight;
        const char* error;
    };
    const Case cases[] = {
        {"default", 2, 0.3f, 0.3f, Vector3f(1, 1, 1), true, 0.3f, 1.4f, ""},
        {"tall scale", 2, 0.5f, 0.3f, Vector3f(1, 2, 1), true, 0.5f, 3, ""},
        {"step above the capsule", 2, 0.3f, 2.5f, Vector3f(1, 1, 1), false, 0, 0,
         "Step Offset must be less or equal to 1.4 + 0.3 * 2"},
    };
    for (const Case& c : cases)
    {
        GameObject& go = scene.Make(c.name, Vector3f(0, 5, 0));
        go.Deactivate(0);
        TransformOf(go).SetLocalScale(c.scale);
        CharacterController& controller = scene.Add<CharacterController>(go);
        controller.SetHeight(c.height);
        controller.SetRadius(c.radius);
        controller.SetStepOffset(c.step);
        EXPECT_EQ(controller.Move(Vector3f(1, 0, 0)), 0u) << c.name; // no controller while inactive
        LogRecorder log;
        go.Activate();
        EXPECT_EQ(controller.GetKitController() != nullptr, c.created) << c.name;
        if (c.created)
        {
            EXPECT_FLOAT_EQ(controller.GetKitController()->getRadius(), c.kitRadius) << c.name;
            EXPECT_FLOAT_EQ(controller.GetKitController()->getHeight(), c.kitHeight) << c.name;
            EXPECT_EQ(log.Count(kLogTypeError, ""), 0u) << c.name;
        }
        else
            EXPECT_EQ(log.Count(kLogTypeError, c.error), 1u) << c.name;
    }
    LogRecorder log;
    GameObject& go = scene.Make("Trigger", Vector3f(10, 5, 0));
    CharacterController& controller = scene.Add<CharacterController>(go);
    controller.SetIsTrigger(true);
    EXPECT_FALSE(controller.GetIsTrigger());
    EXPECT_EQ(log.Count(kLogTypeError, "A Character Controller cannot be a trigger."), 1u);
}

TEST(CharacterControllers, GroundedFallTimingAndTeleport)
{
    PhysicsScene scene;
    Floor(scene);
    FixedClock clock;
    SetGameClock(&clock);
    clock.now = 3;
    CharacterController& c = Walker(scene, Vector3f(0, 1, 0));
    c.SetVerticalSpeed(-5);
    uint32_t flags = c.Move(Vector3f(0, -0.5f, 0));
    EXPECT_EQ(c.GetLastMoveTime(), 3); // elapsed 0 passed for the first move
    EXPECT_FALSE(flags & 4);
    EXPECT_EQ(c.GetVerticalSpeed(), -5);
    for (int i = 0; i < 5; ++i)
        flags = c.Move(Vector3f(0, -0.5f, 0));
    EXPECT_TRUE(flags & 4);
    EXPECT_TRUE(c.IsGrounded());
    EXPECT_EQ(c.GetVerticalSpeed(), 0);
    EXPECT_NEAR(FeetY(c), 0, 0.01f);

    c.SetVerticalSpeed(-3);
    TransformOf(c.GetGameObject()).SetPosition(Vector3f(5, 4, 0));
    EXPECT_EQ(c.GetVerticalSpeed(), 0);
    EXPECT_NEAR(c.GetKitController()->getPosition().x, 5, 1e-4);
    SetGameClock(nullptr);
}

TEST(CharacterControllers, StepsAndOwnColliders)
{
    PhysicsScene scene;
    Floor(scene);
    Box(scene, "LowStep", Vector3f(3, 0.15f, 0), Vector3f(2, 0.3f, 2));
    Box(scene, "HighStep", Vector3f(3, 0.25f, 6), Vector3f(2, 0.5f, 2));
    CharacterController& low = Walker(scene, Vector3f(0, 0, 0), "Low");
    CharacterController& high = Walker(scene, Vector3f(0, 0, 6), "High");
    // A collider of the walker's own child never blocks it.
    GameObject& shield = scene.Make("Shield", Vector3f(0.5f, 1.08f, 0), &low.GetGameObject());
    scene.Add<BoxCollider>(shield).SetSize(Vector3f(0.2f, 2, 2));
    for (int i = 0; i < 40; ++i)
    {
        low.Move(Vector3f(0.1f, -0.2f, 0));
        high.Move(Vector3f(0.1f, -0.2f, 0));
    }
    EXPECT_NEAR(FeetY(low), 0.3f, 0.02f);
    EXPECT_GT(TransformOf(low.GetGameObject()).GetPosition().x, 3.5f);
    EXPECT_NEAR(FeetY(high), 0, 0.02f);
    EXPECT_LT(TransformOf(high.GetGameObject()).GetPosition().x, 2);
    EXPECT_TRUE(high.GetCollisionFlags() & 1);
}

TEST(CharacterControllers, ExcludedLayersPassThrough)
{
    PhysicsScene scene;
    Floor(scene);
    CharacterController& a = Walker(scene, Vector3f(0, 0, 0), "A");
    CharacterController& b = Walker(scene, Vector3f(2, 0, 0), "B");
    a.GetGameObject().SetLayer(8);
    b.GetGameObject().SetLayer(9);
    a.Move(Vector3f(3, 0, 0));
    EXPECT_LT(TransformOf(a.GetGameObject()).GetPosition().x, 1.5f);
    GetPhysicsManagerPtr()->IgnoreLayerCollision(8, 9, true);
    a.Move(Vector3f(3, 0, 0));
    EXPECT_GT(TransformOf(a.GetGameObject()).GetPosition().x, 3.5f);
    GetPhysicsManagerPtr()->IgnoreLayerCollision(8, 9, false);
}

TEST(CharacterControllers, HitMessagesInOrderAndNoneAfterTheControllerWent)
{
    PhysicsScene scene;
    Floor(scene);
    Box(scene, "Wall", Vector3f(2, 1, 0), Vector3f(0.5f, 2, 4));
    CharacterController& c = Walker(scene, Vector3f(0, 0, 0));
    PhysicsTracer& tracer = scene.Add<PhysicsTracer>(c.GetGameObject());
    c.Move(Vector3f(3, -0.1f, 0));
    ASSERT_EQ(PhysicsTracer::log.size(), 2u);
    EXPECT_EQ(PhysicsTracer::log[0], "Walker OnControllerColliderHit Wall");
    EXPECT_EQ(PhysicsTracer::log[1], "Walker OnControllerColliderHit Floor");

    PhysicsTracer::log.clear();
    c.Move(Vector3f(-1, 0, 0)); // back off first
    PhysicsTracer::log.clear();
    tracer.onMessage = [](PhysicsTracer& self) { self.GetGameObject().Deactivate(0); };
    EXPECT_NE(c.Move(Vector3f(3, -0.1f, 0)), 0u);
    EXPECT_EQ(PhysicsTracer::log.size(), 1u);
    EXPECT_EQ(c.GetKitController(), nullptr);
}
