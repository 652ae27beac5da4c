// Fixed joints over the kit's joints.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Transform/Transform.h"
#include "Runtime/Physics/Joint.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/PrimitiveColliders.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Physics/Tests/PhysicsTestSupport.h"
#include "Tests/Support/LogRecorder.h"

namespace
{
GameObject& Body(PhysicsScene& scene, const char* name, const Vector3f& at, bool kinematic = false)
{
    GameObject& go = scene.Make(name, at);
    Rigidbody& body = scene.Add<Rigidbody>(go);
    body.SetIsKinematic(kinematic);
    scene.Add<BoxCollider>(go);
    return go;
}

physkit::RigidActor* Actor1(FixedJoint& joint)
{
    physkit::RigidActor* a0 = nullptr;
    physkit::RigidActor* a1 = nullptr;
    joint.GetKitJoint()->getActors(a0, a1);
    return a1;
}

float Height(GameObject& go)
{
    return static_cast<Transform*>(go.GetTransformComponent())->GetPosition().y;
}
} // namespace

TEST(FixedJoints, WithoutConnectedBodyHoldsTheCreationPose)
{
    PhysicsScene scene;
    GameObject& go = Body(scene, "Hook", Vector3f(0, 5, 0));
    FixedJoint& joint = scene.Add<FixedJoint>(go);
    ASSERT_NE(joint.GetKitJoint(), nullptr);
    EXPECT_EQ(Actor1(joint), nullptr);
    scene.Step(50);
    EXPECT_NEAR(Height(go), 5, 0.02f);
    // Defaults reach the kit: infinite limits as the largest float, preprocessing on.
    float force = 0, torque = 0;
    joint.GetKitJoint()->getBreakForce(force, torque);
    EXPECT_EQ(force, 3.4028235e38f);
    EXPECT_EQ(torque, 3.4028235e38f);
    EXPECT_EQ(joint.GetKitJoint()->getConstraintFlags() & physkit::kConstraintDisablePreprocessing, 0u);
    joint.SetEnablePreprocessing(false);
    EXPECT_NE(joint.GetKitJoint()->getConstraintFlags() & physkit::kConstraintDisablePreprocessing, 0u);
    EXPECT_FLOAT_EQ(joint.GetKitJoint()->getMinResponseThreshold(), 1e-8f);
}

TEST(FixedJoints, ConnectionRules)
{
    PhysicsScene scene;
    GameObject& crane = Body(scene, "Crane", Vector3f(0, 5, 0), true);
    GameObject& load = Body(scene, "Load", Vector3f(0, 3, 0));
    FixedJoint& joint = scene.Add<FixedJoint>(load);
    Rigidbody* craneBody = crane.QueryComponent<Rigidbody>();
    Rigidbody* loadBody = load.QueryComponent<Rigidbody>();
    joint.SetConnectedBody(craneBody->GetInstanceID());
    EXPECT_EQ(Actor1(joint), craneBody->GetActor());
    {
        LogRecorder log;
        joint.SetConnectedBody(loadBody->GetInstanceID());
        EXPECT_EQ(log.Count(kLogTypeError, "A joint can't connect the body to itself."), 1u);
        EXPECT_EQ(joint.GetConnectedBody(), craneBody);
    }
    scene.Step(30);
    EXPECT_NEAR(Height(load), 3, 0.02f);

    // A connected body on an inactive object counts as none.
    GameObject& parked = Body(scene, "Parked", Vector3f(4, 0, 0), true);
    parked.Deactivate(0);
    joint.SetConnectedBody(parked.QueryComponent<Rigidbody>()->GetInstanceID());
    EXPECT_EQ(Actor1(joint), nullptr);

    // Null detaches.
    joint.SetConnectedBody(craneBody->GetInstanceID());
    EXPECT_EQ(Actor1(joint), craneBody->GetActor());
    joint.SetConnectedBody(0);
    EXPECT_EQ(joint.GetConnectedBody(), nullptr);
    EXPECT_EQ(Actor1(joint), nullptr);
}

TEST(FixedJoints, DeactivationReleasesAndReactivationUsesTheCurrentPose)
{
    PhysicsScene scene;
    GameObject& go = Body(scene, "Hook", Vector3f(0, 5, 0));
    FixedJoint& joint = scene.Add<FixedJoint>(go);
    ASSERT_NE(joint.GetKitJoint(), nullptr);
    go.Deactivate(0);
    EXPECT_EQ(joint.GetKitJoint(), nullptr);
    static_cast<Transform*>(go.GetTransformComponent())->SetPosition(Vector3f(0, 8, 0));
    go.Activate();
    ASSERT_NE(joint.GetKitJoint(), nullptr);
    scene.Step(30);
    EXPECT_NEAR(Height(go), 8, 0.02f);
}

TEST(FixedJoints, BreakSendsOneMessageWithTheForceAndDestroysTheJoint)
{
    PhysicsScene scene;
    GameObject& go = Body(scene, "Hook", Vector3f(0, 5, 0));
    scene.Add<PhysicsTracer>(go);
    FixedJoint& joint = scene.Add<FixedJoint>(go);
    const int32_t id = joint.GetInstanceID();
    joint.SetBreakForce(500);
    scene.Step(3);
    EXPECT_TRUE(PhysicsTracer::log.empty());
    go.QueryComponent<Rigidbody>()->AddForce(Vector3f(1000, 0, 0), 0);
    scene.Step(1);
    ASSERT_EQ(PhysicsTracer::log.size(), 1u);
    EXPECT_EQ(PhysicsTracer::log[0].rfind("Hook OnJointBreak ", 0), 0u);
    const int magnitude = std::stoi(PhysicsTracer::log[0].substr(18));
    EXPECT_GT(magnitude, 500);
    EXPECT_LT(magnitude, 1100);
    EXPECT_EQ(Object::IDToPointer(id), nullptr);
    scene.Step(5);
    EXPECT_EQ(PhysicsTracer::log.size(), 1u);
    EXPECT_LT(Height(go), 5);
}

TEST(FixedJoints, WithoutARigidbodyTheJointStaysInert)
{
    PhysicsScene scene;
    GameObject& go = scene.Make("Loose", Vector3f(0, 0, 0));
    FixedJoint& joint = scene.Add<FixedJoint>(go);
    EXPECT_EQ(joint.GetKitJoint(), nullptr);
    joint.SetConnectedBody(0);
    joint.SetAnchor(Vector3f(1, 0, 0));
    joint.SetAxis(Vector3f(0, 1, 0));
    joint.SetBreakForce(10);
    joint.SetEnableCollision(true);
    joint.SetEnablePreprocessing(false);
    Vector3f linear, angular;
    joint.GetConstraintForce(linear, angular);
    EXPECT_EQ(linear, Vector3f::zero());
    go.Deactivate(0);
    go.Activate();
    scene.Step();
    EXPECT_EQ(joint.GetKitJoint(), nullptr);
}
