// QuellinEngine.Physics, Rigidbody, Collider and CapsuleCollider as script code uses them, over
// the engine's physics scene.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "Runtime/BaseClasses/ComponentRules.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/BaseClasses/Transform/Transform.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Bindings/Tests/BindingsTestEnvironment.h"
#include "Runtime/Physics/PrimitiveColliders.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "ScriptAPI/Collider.h"
#include "ScriptAPI/Physics.h"
#include "ScriptAPI/RaycastHit.h"
#include "ScriptAPI/Rigidbody.h"

using QuellinEngine::Physics;
using QuellinEngine::QueryTriggerInteraction;
using QuellinEngine::RaycastHit;
using QuellinEngine::Vector3;
using scriptrt::Ref;

namespace
{
const float kInf = std::numeric_limits<float>::infinity();
const float kNaN = std::numeric_limits<float>::quiet_NaN();

Component& Add(GameObject& go, const char* className)
{
    return *AddComponentOfClass(go, TypeManager::Get().ClassNameToClassID(className));
}

template<class T>
Ref<T> ScriptOf(Object* native)
{
    return scriptrt::Cast<T>(Ref<System::Object>(WrapperOf(native)));
}

// A box "Rock" at (0, 0, 10), a box "Reef" on layer 2 at (0, 0, 5) and a capsule "Buoy" at (10, 0, 0).
struct ScriptWorld
{
    ScriptWorld()
    {
        rock = &Place("Rock", Vector3f(0, 0, 10));
        rockBox = static_cast<BoxCollider*>(&Add(*rock, "BoxCollider"));
        reef = &Place("Reef", Vector3f(0, 0, 5));
        reef->SetLayer(2);
        Add(*reef, "BoxCollider");
        buoy = &Place("Buoy", Vector3f(10, 0, 0));
        capsule = static_cast<CapsuleCollider*>(&Add(*buoy, "CapsuleCollider"));
    }
    ~ScriptWorld()
    {
        for (GameObject* go : {rock, reef, buoy})
            if (go != nullptr)
                DestroyGameObject(*go);
    }
    GameObject& Place(const char* name, const Vector3f& position)
    {
        GameObject& go = MakeGameObject(name);
        static_cast<::Transform*>(go.GetTransformComponent())->SetPosition(position);
        return go;
    }
    GameObject* rock = nullptr;
    GameObject* reef = nullptr;
    GameObject* buoy = nullptr;
    BoxCollider* rockBox = nullptr;
    CapsuleCollider* capsule = nullptr;
};

std::string NameOfHit(const RaycastHit& hit)
{
    if (!hit.m_Collider)
        return "none";
    Object* native = ScriptingObjectGetCachedPtr(Engine(hit.m_Collider.get()));
    return native != nullptr ? static_cast<Component*>(native)->GetGameObject().GetName() : "?";
}
} // namespace

TEST(PhysicsScript, RaycastDefaultsAndNormalisation)
{
    ScriptWorld world;
    RaycastHit hit{};
    // Mask -5 skips layer 2 (the reef), so the rock is the nearest hit.
    ASSERT_TRUE(Physics::Raycast(Vector3{0, 0, 0}, Vector3{0, 0, 1}, hit));
    EXPECT_EQ(NameOfHit(hit), "Rock");
    EXPECT_NEAR(hit.m_Distance, 9.5f, 1e-4f);
    EXPECT_EQ(hit.m_FaceID, -1);
    EXPECT_EQ(hit.m_Collider.get(), WrapperOf(world.rockBox));
    ASSERT_TRUE(Physics::Raycast(Vector3{0, 0, 0}, Vector3{0, 0, 1}, hit, kInf, -1));
    EXPECT_EQ(NameOfHit(hit), "Reef");
    // Length 10 behaves as length 1.
    RaycastHit longer{};
    ASSERT_TRUE(Physics::Raycast(Vector3{0, 0, 0}, Vector3{0, 0, 10}, longer, 20, -1));
    EXPECT_EQ(longer.m_Distance, hit.m_Distance);
    EXPECT_EQ(longer.m_Point.z, hit.m_Point.z);
    // Degenerate and non-finite rays find nothing and leave the collider null.
    struct Bad
    {
        const char* what;
        Vector3 origin, direction;
        float distance;
    };
    const Bad bad[] = {
        {"zero direction", Vector3{0, 0, 0}, Vector3{0, 0, 0}, kInf},
        {"length 1e-5", Vector3{0, 0, 0}, Vector3{0, 0, 1e-5f}, kInf},
        {"NaN direction", Vector3{0, 0, 0}, Vector3{0, kNaN, 1}, kInf},
        {"infinite direction", Vector3{0, 0, 0}, Vector3{0, 0, kInf}, kInf},
        {"NaN origin", Vector3{kNaN, 0, 0}, Vector3{0, 0, 1}, kInf},
        {"infinite origin", Vector3{0, 0, -kInf}, Vector3{0, 0, 1}, kInf},
        {"NaN distance", Vector3{0, 0, 0}, Vector3{0, 0, 1}, kNaN},
        {"negative distance", Vector3{0, 0, 0}, Vector3{0, 0, 1}, -1},
    };
    for (const Bad& b : bad)
    {
        SCOPED_TRACE(b.what);
        RaycastHit miss{};
        miss.m_Collider = hit.m_Collider;
        EXPECT_FALSE(Physics::Raycast(b.origin, b.direction, miss, b.distance, -1));
        EXPECT_FALSE(miss.m_Collider);
        EXPECT_FALSE(Physics::Raycast(b.origin, b.direction, b.distance, -1));
        EXPECT_EQ(Physics::RaycastAll(b.origin, b.direction, b.distance, -1)->get_Length(), 0);
        EXPECT_FALSE(Physics::SphereCast(b.origin, 0.5f, b.direction, miss, b.distance, -1));
    }
}

TEST(PhysicsScript, RaycastAllLinecastSphereCastAndOverlap)
{
    ScriptWorld world;
    Ref<scriptrt::Array<RaycastHit>> all = Physics::RaycastAll(Vector3{0, 0, -5}, Vector3{0, 0, 1}, kInf, -1);
    ASSERT_EQ(all->get_Length(), 2);
    EXPECT_EQ(Physics::RaycastAll(QuellinEngine::Ray(Vector3{0, 0, -5}, Vector3{0, 0, 1}))->get_Length(), 1);

    RaycastHit hit{};
    EXPECT_FALSE(Physics::Linecast(Vector3{0, 0, 0}, Vector3{0, 0, 0}, hit));
    EXPECT_FALSE(Physics::Linecast(Vector3{0, 0, 0}, Vector3{0, 0, 9}, hit)); // stops short of the rock
    ASSERT_TRUE(Physics::Linecast(Vector3{0, 0, 0}, Vector3{0, 0, 9.6f}, hit));
    EXPECT_EQ(NameOfHit(hit), "Rock");

    // A sphere cast is a capsule cast with coinciding points.
    ASSERT_TRUE(Physics::SphereCast(Vector3{0, 0, 0}, 0.5f, Vector3{0, 0, 2}, hit, kInf));
    EXPECT_EQ(NameOfHit(hit), "Rock");
    EXPECT_NEAR(hit.m_Distance, 9.0f, 2e-3f);

    // Two-argument overlap uses every layer; mask -5 leaves the reef out.
    EXPECT_EQ(Physics::OverlapSphere(Vector3{0, 0, 7.5f}, 3)->get_Length(), 2);
    Ref<scriptrt::Array<Ref<QuellinEngine::Collider>>> some = Physics::OverlapSphere(Vector3{0, 0, 7.5f}, 3, -5);
    ASSERT_EQ(some->get_Length(), 1);
    EXPECT_EQ((*some)[0].get(), WrapperOf(world.rockBox));
}

// The result array is filled from the query's shared list while the colliders' wrappers are made
// (none exists yet at the first query): it holds the same colliders in the same order as a query
// made once every wrapper exists, and a later query, which refills the shared list, leaves an
// earlier array as it was.
TEST(PhysicsScript, OverlapSphereArraysHoldTheQuerysCollidersAndStandApart)
{
    ScriptWorld world;
    Ref<scriptrt::Array<Ref<QuellinEngine::Collider>>> both = Physics::OverlapSphere(Vector3{0, 0, 7.5f}, 3);
    Ref<scriptrt::Array<Ref<QuellinEngine::Collider>>> buoy = Physics::OverlapSphere(Vector3{10, 0, 0}, 1);
    Ref<scriptrt::Array<Ref<QuellinEngine::Collider>>> none = Physics::OverlapSphere(Vector3{0, 50, 0}, 1);
    ASSERT_EQ(both->get_Length(), 2);
    EXPECT_NE((*both)[0].get(), (*both)[1].get());
    for (int32_t i = 0; i < 2; ++i)
        EXPECT_TRUE((*both)[i].get() == WrapperOf(world.rockBox) ||
                    (*both)[i].get() == WrapperOf(world.reef->QueryComponentByType(TypeOf<BoxCollider>())))
            << i;
    Ref<scriptrt::Array<Ref<QuellinEngine::Collider>>> again = Physics::OverlapSphere(Vector3{0, 0, 7.5f}, 3);
    ASSERT_EQ(again->get_Length(), 2);
    for (int32_t i = 0; i < 2; ++i)
        EXPECT_EQ((*again)[i].get(), (*both)[i].get()) << i;
    ASSERT_EQ(buoy->get_Length(), 1);
    EXPECT_EQ((*buoy)[0].get(), WrapperOf(world.capsule));
    EXPECT_EQ(none->get_Length(), 0);
}

TEST(PhysicsScript, ColliderMembers)
{
    ScriptWorld world;
    Ref<QuellinEngine::Collider> rock = ScriptOf<QuellinEngine::Collider>(world.rockBox);
    QuellinEngine::Bounds bounds = rock->get_bounds();
    EXPECT_NEAR(bounds.m_Center.z, 10, 1e-4f);
    EXPECT_NEAR(bounds.m_Extents.x, 0.5f, 1e-3f);
    Vector3 nearest = rock->ClosestPointOnBounds(Vector3{3, 0, 0});
    EXPECT_NEAR(nearest.x, 0.5f, 1e-3f);
    EXPECT_NEAR(nearest.z, 9.5f, 1e-3f);
    RaycastHit hit{};
    // Only this collider: the reef in front is not seen.
    ASSERT_TRUE(rock->Raycast(QuellinEngine::Ray(Vector3{0, 0, 0}, Vector3{0, 0, 1}), hit, 100));
    EXPECT_EQ(NameOfHit(hit), "Rock");
    EXPECT_FALSE(rock->Raycast(QuellinEngine::Ray(Vector3{0, 0, 0}, Vector3{0, 0, 1}), hit, 5));
    EXPECT_FALSE(rock->get_attachedRigidbody());
    rock->set_isTrigger(true);
    EXPECT_TRUE(rock->get_isTrigger());
    EXPECT_FALSE(Physics::Raycast(Vector3{0, 0, 0}, Vector3{0, 0, 1}, hit, kInf, -5, QueryTriggerInteraction::Ignore));
    EXPECT_TRUE(Physics::Raycast(Vector3{0, 0, 0}, Vector3{0, 0, 1}, hit, kInf, -5, QueryTriggerInteraction::Collide));

    Ref<QuellinEngine::CapsuleCollider> buoy = ScriptOf<QuellinEngine::CapsuleCollider>(world.capsule);
    const float height = buoy->get_height();
    buoy->set_radius(0.25f);
    EXPECT_EQ(buoy->get_radius(), 0.25f);
    EXPECT_EQ(buoy->get_height(), height);

    // A destroyed collider raises the null-reference error.
    DestroyObjectChecked(world.capsule, true);
    EXPECT_EQ(RaisedBy([&] { buoy->get_radius(); }), "System.NullReferenceException: ");
}

TEST(PhysicsScript, RigidbodyMembers)
{
    ScriptWorld world;
    GameObject& boat = world.Place("Boat", Vector3f(0, 5, 0));
    Add(boat, "BoxCollider");
    ::Rigidbody& native = static_cast<::Rigidbody&>(Add(boat, "Rigidbody"));
    Ref<QuellinEngine::Rigidbody> body = ScriptOf<QuellinEngine::Rigidbody>(&native);
    EXPECT_TRUE(body->get_useGravity());
    body->set_velocity(Vector3{1, 2, 3});
    EXPECT_EQ(body->get_velocity().y, 2);
    body->set_isKinematic(true);
    EXPECT_TRUE(body->get_isKinematic());
    EXPECT_TRUE(native.GetIsKinematic());
    body->set_centerOfMass(Vector3{0, -0.25f, 0});
    EXPECT_NEAR(body->get_centerOfMass().y, -0.25f, 1e-6f);
    body->set_position(Vector3{4, 5, 6});
    EXPECT_EQ(body->get_position().x, 4);
    QuellinEngine::Quaternion rotation = body->get_rotation();
    EXPECT_EQ(rotation.w, 1);
    EXPECT_EQ(rotation.x, 0);
    // AddForce(f) is AddForce(f, Force).
    body->set_isKinematic(false);
    body->set_velocity(Vector3{0, 0, 0});
    body->AddForce(Vector3{0, 0, 10}, QuellinEngine::ForceMode::VelocityChange);
    Ref<QuellinEngine::Collider> collider =
        ScriptOf<QuellinEngine::Collider>(boat.QueryComponentByType(TypeOf<BoxCollider>()));
    EXPECT_EQ(collider->get_attachedRigidbody().get(), body.get());
    DestroyObjectChecked(&native, true);
    EXPECT_EQ(RaisedBy([&] { body->get_velocity(); }), "System.NullReferenceException: ");
    EXPECT_EQ(RaisedBy([&] { body->AddForce(Vector3{0, 0, 1}); }), "System.NullReferenceException: ");
    EXPECT_FALSE(collider->get_attachedRigidbody());
    DestroyGameObject(boat);
}
