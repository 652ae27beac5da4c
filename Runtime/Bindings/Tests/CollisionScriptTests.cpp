// The Collision and ContactPoint objects script handlers of "OnCollisionEnter/Stay/Exit" receive:
// made from the physics' record for the receiving side (the physics module's script-collision
// operation), and delivered by a real fixed step to script behaviours on both parties.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/BaseClasses/ComponentRules.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/BaseClasses/Transform/Transform.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Bindings/Tests/BindingsTestEnvironment.h"
#include "Runtime/Core/Interfaces/ModuleInterfaces.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Physics/PhysicsGlue.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/PrimitiveColliders.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "ScriptAPI/CodeBehaviour.h"
#include "ScriptAPI/Collision.h"
#include "ScriptAPI/GameObject.h"
#include "ScriptAPI/Transform.h"
#include "scriptrt/Reflect.h"

using QuellinEngine::Collision;
using QuellinEngine::ContactPoint;
using scriptrt::Ref;

namespace CollisionTest
{
// Keeps the last Collision it was handed and counts the deliveries.
class Probe : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(Probe, QuellinEngine::CodeBehaviour);

public:
    Ref<Collision> last;
    int32_t enters;
    void OnCollisionEnter(Ref<Collision> collision)
    {
        last = collision;
        ++enters;
    }
};
} // namespace CollisionTest

SCRIPT_REFLECT(CollisionTest::Probe, "CollisionTest", SCRIPT_FIELD(last), SCRIPT_FIELD(enters),
               SCRIPT_METHOD(OnCollisionEnter));

namespace
{
// These tests' engine leaves the modules and the physics manager out: each test puts the physics
// module (as the module start-up makes it) and a manager in their slots, and takes them out after.
class CollisionScript : public testing::Test
{
protected:
    void SetUp() override
    {
        savedModule = GetPhysicsModuleInterface();
        SetPhysicsModuleInterface(&module);
        manager = static_cast<PhysicsManager*>(
            Object::Produce(TypeOf<PhysicsManager>(), 0, kMemBaseObject, kCreateObjectDefault));
        SetManagerPtrInContext(ManagerContext::kPhysicsManager, manager);
        manager->AwakeAfterLoad(kAwakeFromLoadDefault);
    }
    void TearDown() override
    {
        SetManagerPtrInContext(ManagerContext::kPhysicsManager, nullptr);
        Object::Destroy(manager);
        SetPhysicsModuleInterface(savedModule);
    }
    PhysicsModule module;
    IPhysics* savedModule = nullptr;
    PhysicsManager* manager = nullptr;
};

Component& Add(GameObject& go, const char* className)
{
    return *AddComponentOfClass(go, TypeManager::Get().ClassNameToClassID(className));
}

GameObject& Place(const char* name, const Vector3f& position)
{
    GameObject& go = MakeGameObject(name);
    static_cast<::Transform*>(go.GetTransformComponent())->SetPosition(position);
    return go;
}

CollisionTest::Probe& AddProbe(GameObject& go)
{
    ScriptingClassPtr klass = FindScriptingClass("Assembly-CSharp.dll", "CollisionTest", "Probe");
    EXPECT_NE(klass, nullptr);
    ScriptingObjectPtr managed = AddComponentFromScript(go, ScriptingClassGetTypeObject(klass));
    return *reinterpret_cast<CollisionTest::Probe*>(managed);
}

Object* NativeOf(System::Object* managed)
{
    return managed != nullptr ? ScriptingObjectGetCachedPtr(Engine(managed)) : nullptr;
}

Ref<Collision> ToScript(const CollisionRecord& record)
{
    IPhysics* physics = GetPhysicsModuleInterface();
    if (physics == nullptr)
        return nullptr;
    return scriptrt::Cast<Collision>(
        Ref<System::Object>(static_cast<System::Object*>(physics->ToScriptCollision(record))));
}

// A hull (box and body) against a rock (box, no body): a two-contact record.
struct Pair
{
    Pair()
    {
        hull = &Place("Hull", Vector3f(0, 1, 0));
        hullBox = static_cast<BoxCollider*>(&Add(*hull, "BoxCollider"));
        hullBody = static_cast<::Rigidbody*>(&Add(*hull, "Rigidbody"));
        rock = &Place("Rock", Vector3f(0, 0, 0));
        rockBox = static_cast<BoxCollider*>(&Add(*rock, "BoxCollider"));
        record.bodyA = hullBody;
        record.colliderA = hullBox;
        record.colliderB = rockBox;
        record.impulse = Vector3f(0, 4, 0);
        record.relativeVelocity = Vector3f(1, -2, 3);
        record.contacts.push_back({hullBox, rockBox, Vector3f(0.5f, 0.5f, 0), Vector3f(0, 1, 0), -0.01f});
        record.contacts.push_back({hullBox, nullptr, Vector3f(-0.5f, 0.5f, 0), Vector3f(0, 0, 1), 0.02f});
    }
    ~Pair()
    {
        if (hull != nullptr)
            DestroyGameObject(*hull);
        DestroyGameObject(*rock);
    }
    GameObject* hull;
    GameObject* rock;
    BoxCollider* hullBox;
    BoxCollider* rockBox;
    ::Rigidbody* hullBody;
    CollisionRecord record;
};
} // namespace

TEST_F(CollisionScript, EachSideSeesTheOtherPartyWithMirroredVelocityAndNormals)
{
    Pair pair;
    struct Case
    {
        uint8_t swapped;
        Object* body;
        Object* collider;
        float velocitySign, normalSign;
        Object* thisCollider;
    };
    const Case cases[] = {
        // Side A (the hull) receives: the rock, no body, velocity negated, normals as stored.
        {0, nullptr, pair.rockBox, -1, 1, pair.hullBox},
        // Side B (the rock) receives: the hull with its body, velocity as stored, normals negated.
        {1, pair.hullBody, pair.hullBox, 1, -1, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(static_cast<int>(c.swapped));
        pair.record.swapped = c.swapped;
        Ref<Collision> collision = ToScript(pair.record);
        ASSERT_TRUE(collision);
        EXPECT_EQ(NativeOf(collision->get_rigidbody().get()), c.body);
        EXPECT_EQ(NativeOf(collision->get_collider().get()), c.collider);
        EXPECT_EQ(collision->get_relativeVelocity().x, c.velocitySign * 1);
        EXPECT_EQ(collision->get_relativeVelocity().y, c.velocitySign * -2);
        EXPECT_EQ(collision->get_impulse().y, 4); // never mirrored
        const QuellinEngine::Vector3 friction = collision->get_obsoleteFrictionForce();
        EXPECT_EQ(friction.x + friction.y + friction.z, 0);
        EXPECT_EQ(collision->get_obsoleteImpactForce().z, c.velocitySign * 3);
        Ref<scriptrt::Array<ContactPoint>> contacts = collision->get_contacts();
        ASSERT_EQ(contacts->get_Length(), 2);
        const ContactPoint first = (*contacts)[0];
        const ContactPoint second = (*contacts)[1];
        EXPECT_EQ(first.m_Point.x, 0.5f);
        EXPECT_EQ(first.m_Normal.y, c.normalSign);
        EXPECT_EQ(second.m_Normal.z, c.normalSign);
        EXPECT_EQ(first.m_Separation, -0.01f);
        EXPECT_EQ(second.m_Separation, 0.02f);
        const int32_t hullID = pair.hullBox->GetInstanceID(), rockID = pair.rockBox->GetInstanceID();
        EXPECT_EQ(first.m_ThisColliderID, c.swapped == 0 ? hullID : rockID);
        EXPECT_EQ(first.m_OtherColliderID, c.swapped == 0 ? rockID : hullID);
        // The second contact has no collider B: identifier 0 on that side.
        EXPECT_EQ(second.m_ThisColliderID, c.swapped == 0 ? hullID : 0);
        EXPECT_EQ(second.m_OtherColliderID, c.swapped == 0 ? 0 : hullID);
        // The reporter is the body when there is one, else the collider.
        EXPECT_EQ(NativeOf(collision->get_gameObject().get()), c.swapped == 0 ? pair.rock : pair.hull);
    }
}

TEST_F(CollisionScript, ADestroyedBodyReportsThroughTheColliderAndNeitherRaises)
{
    Pair pair;
    pair.record.swapped = 1;
    Ref<Collision> collision = ToScript(pair.record);
    ASSERT_TRUE(collision);
    DestroyObjectChecked(pair.hullBody, true);
    pair.record.bodyA = nullptr;
    EXPECT_EQ(NativeOf(collision->get_gameObject().get()), pair.hull);
    EXPECT_EQ(NativeOf(collision->get_transform().get()), pair.hull->GetTransformComponent());
    EXPECT_EQ(NativeOf(collision->get_obsoleteOther().get()), pair.hullBox);

    collision->m_Rigidbody = nullptr;
    collision->m_Collider = nullptr;
    EXPECT_EQ(RaisedBy([&] { collision->get_transform(); }).rfind("System.NullReferenceException", 0), 0u);
    EXPECT_EQ(RaisedBy([&] { collision->get_gameObject(); }).rfind("System.NullReferenceException", 0), 0u);
}

TEST_F(CollisionScript, AFixedStepHandsEachReceivingBehaviourItsOwnObject)
{
    GameObject& island = Place("Island", Vector3f(0, 0, 0));
    static_cast<BoxCollider&>(Add(island, "BoxCollider")).SetSize(Vector3f(20, 1, 20));
    CollisionTest::Probe& islandProbe = AddProbe(island);
    GameObject& crate = Place("Crate", Vector3f(0, 1.5f, 0));
    BoxCollider& crateBox = static_cast<BoxCollider&>(Add(crate, "BoxCollider"));
    Add(crate, "Rigidbody");
    CollisionTest::Probe& first = AddProbe(crate);
    CollisionTest::Probe& second = AddProbe(crate);
    for (int i = 0; i < 60 && first.enters == 0; ++i)
        manager->FixedStep(0.02f);

    EXPECT_EQ(first.enters, 1);
    EXPECT_EQ(second.enters, 1);
    EXPECT_EQ(islandProbe.enters, 1);
    ASSERT_TRUE(first.last && second.last && islandProbe.last);
    // One object per receiver, with the same content.
    EXPECT_NE(first.last.get(), second.last.get());
    EXPECT_EQ(NativeOf(first.last->get_gameObject().get()), &island);
    EXPECT_EQ(first.last->get_rigidbody().get(), nullptr);
    EXPECT_EQ(NativeOf(islandProbe.last->get_gameObject().get()), &crate);
    EXPECT_EQ(NativeOf(islandProbe.last->get_collider().get()), &crateBox);
    // The crate lands on the island's top face (y 0.5); its contact normals point up at it.
    Ref<scriptrt::Array<ContactPoint>> contacts = first.last->get_contacts();
    ASSERT_GT(contacts->get_Length(), 0);
    for (int32_t i = 0; i < contacts->get_Length(); ++i)
    {
        const ContactPoint contact = (*contacts)[i];
        EXPECT_NEAR(contact.m_Point.y, 0.5f, 0.05f);
        EXPECT_NEAR(contact.m_Normal.y, 1.0f, 1e-3f);
        EXPECT_EQ(contact.m_ThisColliderID, crateBox.GetInstanceID());
    }
    // The island's side sees the same points with the normals turned.
    const ContactPoint mirrored = (*islandProbe.last->get_contacts())[0];
    EXPECT_NEAR(mirrored.m_Normal.y, -1.0f, 1e-3f);
    EXPECT_EQ(mirrored.m_OtherColliderID, crateBox.GetInstanceID());
    DestroyGameObject(crate);
    DestroyGameObject(island);
}
