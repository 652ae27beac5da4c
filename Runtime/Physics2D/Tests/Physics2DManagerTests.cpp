// The 2D physics manager: module and world lifecycle, the contact filter, the write-back of poses
// parent-first, interpolation and extrapolation, sleepers, and the fresh world after unloading.
#include <gtest/gtest.h>

#include <cmath>

#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/BaseClasses/Transform/Transform.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Callbacks/PlayerLoopCallbacks.h"
#include "Runtime/Core/Interfaces/ModuleInterfaces.h"
#include "Runtime/Physics2D/Core/b2World.h"
#include "Runtime/Physics2D/EdgeCollider2D.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Physics2D/Physics2DSettings.h"
#include "Runtime/Physics2D/PolygonCollider2D.h"
#include "Runtime/Physics2D/Rigidbody2D.h"
#include "Runtime/Physics2D/Tests/Physics2DTestSupport.h"

TEST(Physics2DManager, TheModulePublishesTheManagerAndTheSettingsMakeTheWorld)
{
    Physics2DManager* manager = GetPhysics2DManager();
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(static_cast<IPhysics2D*>(manager), GetPhysics2DInterface());
    ASSERT_NE(GetPhysics2DWorld(), nullptr);
    b2RigidBody* ground = GetPhysics2DGroundBody();
    ASSERT_NE(ground, nullptr);
    EXPECT_EQ(ground->GetType(), b2_staticBody);
    EXPECT_FALSE(ground->IsAwake());
    EXPECT_NE(PlayerLoopCallbacks[39], nullptr);
    EXPECT_NE(PlayerLoopCallbacks[43], nullptr);
    // The collider classes whose transform messages the write-back silences.
    bool edge = false, polygon = false;
    for (const RTTI* type : manager->GetColliderClasses())
    {
        edge |= type == TypeOf<EdgeCollider2D>();
        polygon |= type == TypeOf<PolygonCollider2D>();
    }
    EXPECT_TRUE(edge && polygon);
    EXPECT_TRUE(manager->GetTransformHandling());
}

TEST(Physics2DManager, ContactFilterCases)
{
    struct Case
    {
        const char* what;
        int typeA, typeB; // Rigidbody2D body types; -1: no rigidbody (ground body)
        bool fullKinematicA;
        bool triggerB;
        bool ignoreLayers;
        bool ignorePair;
        bool allowed;
    };
    const Case cases[] = {
        {"dynamic and ground", 0, -1, false, false, false, false, true},
        {"dynamic and dynamic", 0, 0, false, false, false, false, true},
        {"two kinematic bodies", 1, 1, false, false, false, false, false},
        {"two kinematic, one with full contacts", 1, 1, true, false, false, false, true},
        {"kinematic and static", 1, 2, false, false, false, false, false},
        {"kinematic with full contacts and static", 1, 2, true, false, false, false, true},
        {"two kinematic with a trigger", 1, 1, false, true, false, false, true},
        {"layers that do not collide", 0, 0, false, false, true, false, false},
        {"an ignored pair", 0, 0, false, false, false, true, false},
    };
    Physics2DSettings* settings = GetPhysics2DSettings();
    Physics2DManager* manager = GetPhysics2DManager();
    for (const Case& c : cases)
    {
        Physics2DScene scene;
        GameObject& a = scene.Make("A", Vector3f(0, 0, 0));
        GameObject& b = scene.Make("B", Vector3f(10, 0, 0));
        PolygonCollider2D& colliderA = scene.AddBox(a, 0.5f, 0.5f);
        PolygonCollider2D& colliderB = scene.AddBox(b, 0.5f, 0.5f);
        Rigidbody2D& bodyA = scene.Add<Rigidbody2D>(a);
        bodyA.SetBodyType(c.typeA);
        bodyA.SetUseFullKinematicContacts(c.fullKinematicA);
        if (c.typeB >= 0)
            scene.Add<Rigidbody2D>(b).SetBodyType(c.typeB);
        if (c.triggerB)
        {
            colliderB.SetIsTrigger(true);
            colliderB.Recreate(false, nullptr);
        }
        if (c.ignoreLayers)
        {
            b.SetLayer(9);
            settings->SetLayerCollision(0, 9, false);
        }
        if (c.ignorePair)
            manager->IgnoreCollision(&colliderA, &colliderB, true);
        ASSERT_FALSE(colliderA.GetFixtures().empty());
        ASSERT_FALSE(colliderB.GetFixtures().empty());
        ContactFilter2D filter;
        const bool allowed = filter.AllowsCollision(colliderA.GetFixtures()[0], colliderB.GetFixtures()[0]);
        EXPECT_EQ(allowed, c.allowed) << c.what;
        settings->SetLayerCollision(0, 9, true);
        manager->IgnoreCollision(&colliderA, &colliderB, false);
    }
}

TEST(Physics2DManager, StaticChildKeepsItsWorldPoseAndAStaticRootIsNeverWritten)
{
    Physics2DScene scene;
    GameObject& parent = scene.Make("Parent", Vector3f(0, 10, 0));
    scene.AddBox(parent, 0.5f, 0.5f);
    scene.Add<Rigidbody2D>(parent);
    GameObject& child = scene.Make("Child", Vector3f(2, 10, 3), &parent);
    scene.AddBox(child, 0.25f, 0.25f);
    scene.Add<Rigidbody2D>(child).SetBodyType(Rigidbody2D::kStatic);
    GameObject& root = scene.Make("Root", Vector3f(-5, 1, 0));
    Rigidbody2D& rootBody = scene.Add<Rigidbody2D>(root);
    rootBody.SetBodyType(Rigidbody2D::kStatic);
    scene.Step(20);
    EXPECT_LT(TransformOf(parent).GetPosition().y, 9.5f);
    EXPECT_NEAR(TransformOf(child).GetPosition().x, 2, 1e-4f);
    EXPECT_NEAR(TransformOf(child).GetPosition().y, 10, 1e-4f);
    EXPECT_NEAR(TransformOf(child).GetPosition().z, 3, 1e-4f);
    // A static root's transform moved behind the body's back stays where it was put.
    TransformOf(root).SetPositionWithoutNotification(Vector3f(7, 7, 0));
    scene.Step();
    EXPECT_NEAR(TransformOf(root).GetPosition().x, 7, 1e-6f);
    EXPECT_NEAR(rootBody.GetBody()->GetPosition().x, -5, 1e-6f);
}

TEST(Physics2DManager, InterpolationAndExtrapolationBetweenSteps)
{
    Physics2DScene scene;
    GameObject& go = scene.Make("Interpolated", Vector3f(0, 10, 0));
    Rigidbody2D& body = scene.Add<Rigidbody2D>(go);
    body.SetInterpolation(1);
    body.SetVelocity(Vector2f(5, 0));
    Physics2DManager& manager = *GetPhysics2DManager();
    const float dt = GetPhysics2DFixedDeltaTime();
    scene.Step(2);
    const Vector3f previous = body.GetPreviousPose().position;
    const Vector3f current = body.GetCurrentPose().position;
    ASSERT_GT(current.x - previous.x, 0.05f);
    manager.InterpolatePoses(0, dt);
    EXPECT_NEAR(TransformOf(go).GetPosition().x, previous.x, 1e-5f);
    EXPECT_NEAR(TransformOf(go).GetPosition().y, previous.y, 1e-5f);
    manager.InterpolatePoses(dt * 0.5f, dt);
    EXPECT_NEAR(TransformOf(go).GetPosition().x, 0.5f * (previous.x + current.x), 1e-5f);
    manager.InterpolatePoses(dt * 3, dt);
    EXPECT_NEAR(TransformOf(go).GetPosition().x, current.x, 1e-5f);
    // The interpolated writes leave the body where the step put it.
    EXPECT_NEAR(body.GetBody()->GetPosition().x, current.x, 1e-5f);

    body.SetInterpolation(2);
    scene.Step();
    const Vector3f now = body.GetCurrentPose().position;
    const Vector2f v = body.GetVelocity();
    manager.InterpolatePoses(0.01f, dt);
    EXPECT_NEAR(TransformOf(go).GetPosition().x, now.x + v.x * 0.01f, 1e-5f);
    EXPECT_NEAR(TransformOf(go).GetPosition().y, now.y + v.y * 0.01f, 1e-5f);

    // A teleport shows the new pose at once: the next interpolation has no previous pose.
    body.SetInterpolation(1);
    scene.Step();
    TransformOf(go).SetPosition(Vector3f(-20, 3, 0));
    EXPECT_FALSE(body.HasPreviousPose());
    manager.InterpolatePoses(0, dt);
    EXPECT_NEAR(TransformOf(go).GetPosition().x, -20, 1e-5f);
}

TEST(Physics2DManager, SleepersAreNeitherWrittenNorInterpolated)
{
    Physics2DScene scene;
    GameObject& go = scene.Make("Sleeper", Vector3f(0, 4, 0));
    Rigidbody2D& body = scene.Add<Rigidbody2D>(go);
    body.SetInterpolation(1);
    scene.Step(2);
    body.SetAsleep(true);
    const float bodyY = body.GetBody()->GetPosition().y;
    TransformOf(go).SetPositionWithoutNotification(Vector3f(3, 3, 0));
    scene.Step();
    GetPhysics2DManager()->InterpolatePoses(0, GetPhysics2DFixedDeltaTime());
    EXPECT_NEAR(TransformOf(go).GetPosition().x, 3, 1e-6f);
    EXPECT_NEAR(TransformOf(go).GetPosition().y, 3, 1e-6f);
    EXPECT_NEAR(body.GetBody()->GetPosition().y, bodyY, 1e-6f);
}

TEST(Physics2DManager, WritingFiftyBodiesBackRebuildsNoCollider)
{
    Physics2DScene scene;
    std::vector<Collider2D*> colliders;
    for (int i = 0; i < 50; ++i)
    {
        GameObject& go = scene.Make("Body", Vector3f(static_cast<float>(i) * 3, 5, 0));
        colliders.push_back(&scene.AddBox(go, 0.5f, 0.5f));
        // Half of them carry a second collider on a child, which moves with the written parent.
        if (i % 2 == 0)
        {
            GameObject& child = scene.Make("Child", Vector3f(static_cast<float>(i) * 3, 6, 0), &go);
            colliders.push_back(&scene.AddBox(child, 0.25f, 0.25f));
        }
        scene.Add<Rigidbody2D>(go).SetAngularVelocity(45);
    }
    // A friction no build gives: it survives exactly as long as the fixture does.
    for (Collider2D* collider : colliders)
        collider->GetFixtures()[0]->m_friction = 123;
    scene.Step(5);
    for (size_t i = 0; i < colliders.size(); ++i)
    {
        ASSERT_EQ(colliders[i]->GetFixtures().size(), 1u);
        EXPECT_EQ(colliders[i]->GetFixtures()[0]->m_friction, 123) << i;
    }
    EXPECT_TRUE(GetPhysics2DManager()->GetTransformHandling());
}

TEST(Physics2DManager, AnEmptyWorldIsMadeAgainWithTheSettingsGravityAfterUnloading)
{
    Physics2DSettings* settings = GetPhysics2DSettings();
    const Vector2f saved = settings->GetGravity();
    settings->SetGravity(Vector2f(1, -2));
    {
        // A collider on the ground body keeps the world.
        Physics2DScene scene;
        GameObject& go = scene.Make("Ground", Vector3f(0, 0, 0));
        scene.AddBox(go, 1, 1);
        b2PhysicsWorld* before = GetPhysics2DWorld();
        GetGlobalCallbacks().didUnloadUnusedAssets.Invoke();
        EXPECT_EQ(GetPhysics2DWorld(), before);
    }
    GetGlobalCallbacks().didUnloadUnusedAssets.Invoke();
    ASSERT_NE(GetPhysics2DWorld(), nullptr);
    EXPECT_FLOAT_EQ(GetPhysics2DWorld()->GetGravity().x, 1);
    EXPECT_FLOAT_EQ(GetPhysics2DWorld()->GetGravity().y, -2);
    EXPECT_EQ(GetPhysics2DWorld()->GetBodyCount(), 1);
    settings->SetGravity(saved);
    settings->ApplyGravity();
    // The new world works: a body falls on it.
    Physics2DScene scene;
    GameObject& go = scene.Make("Faller", Vector3f(0, 5, 0));
    scene.Add<Rigidbody2D>(go);
    scene.Step(5);
    EXPECT_LT(TransformOf(go).GetPosition().y, 5.0f);
}

TEST(Physics2DManager, ComponentsOutlivingTheirWorldForgetItsBodiesAndFixtures)
{
    Physics2DScene scene;
    GameObject& go = scene.Make("Survivor", Vector3f(0, 2, 0));
    PolygonCollider2D& box = scene.AddBox(go, 0.5f, 0.5f);
    Rigidbody2D& body = scene.Add<Rigidbody2D>(go);
    body.SetConstraints(Rigidbody2D::kFreezePositionX);
    ASSERT_NE(body.GetBody(), nullptr);
    // As at shut-down: the world goes while the components still exist.
    Physics2DWorldState::Destroy();
    Physics2DWorldState::Create();
    GetPhysics2DSettings()->ApplyGravity();
    box.Recreate(false, nullptr);
    body.DestroyBody();
    EXPECT_EQ(body.GetBody(), nullptr);
    EXPECT_EQ(body.GetConstraintJointX(), nullptr);
    // The new world is whole: a fresh body falls in it.
    body.CreateBody();
    box.Recreate(false, nullptr);
    ASSERT_FALSE(box.GetFixtures().empty());
    EXPECT_EQ(box.GetFixtures()[0]->GetBody(), body.GetBody());
    scene.Step(3);
    EXPECT_LT(TransformOf(go).GetPosition().y, 2.0f);
}
