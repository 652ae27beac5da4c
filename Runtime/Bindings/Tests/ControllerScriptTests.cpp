// Character controllers and joints as scripts see them: Move and isGrounded through the internal
// calls, the ControllerColliderHit objects "OnControllerColliderHit" handlers receive, and
// "OnJointBreak" with the breaking force; joint.connectedBody from a script.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/ComponentRules.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/BaseClasses/Transform/Transform.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Bindings/Tests/BindingsTestEnvironment.h"
#include "Runtime/Core/Interfaces/ModuleInterfaces.h"
#include "Runtime/Physics/CharacterController.h"
#include "Runtime/Physics/Joint.h"
#include "Runtime/Physics/PhysicsGlue.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/PrimitiveColliders.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Scripting/ScriptingObjectBinding.h"
#include "ScriptAPI/CharacterController.h"
#include "ScriptAPI/CodeBehaviour.h"
#include "ScriptAPI/GameObject.h"
#include "ScriptAPI/Joint.h"
#include "scriptrt/Reflect.h"

using QuellinEngine::ControllerColliderHit;
using scriptrt::Ref;

namespace ControllerTest
{
// Walks its controller and writes what it hears into a trace.
class Walker : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(Walker, QuellinEngine::CodeBehaviour);

public:
    Ref<ControllerColliderHit> last;
    int32_t hits;
    int32_t breaks;
    float breakForce;
    void OnControllerColliderHit(Ref<ControllerColliderHit> hit)
    {
        last = hit;
        ++hits;
        Trace().push_back("hit " + std::string(hit->get_gameObject()->get_name()->ToUTF8()));
    }
    void OnJointBreak(float force)
    {
        ++breaks;
        breakForce = force;
        Trace().push_back("break");
    }
    static std::vector<std::string>& Trace()
    {
        static std::vector<std::string> trace;
        return trace;
    }
};
} // namespace ControllerTest

SCRIPT_REFLECT(ControllerTest::Walker, "ControllerTest", SCRIPT_FIELD(last), SCRIPT_FIELD(hits), SCRIPT_FIELD(breaks),
               SCRIPT_FIELD(breakForce), SCRIPT_METHOD(OnControllerColliderHit), SCRIPT_METHOD(OnJointBreak));

namespace
{
class ControllerScript : public testing::Test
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
        ControllerTest::Walker::Trace().clear();
    }
    void TearDown() override
    {
        for (auto it = objects.rbegin(); it != objects.rend(); ++it)
            if (Object::IDToPointer((*it)->GetInstanceID()) == *it)
                DestroyGameObject(**it);
        manager->FixedStep(0.02f);
        SetManagerPtrInContext(ManagerContext::kPhysicsManager, nullptr);
        Object::Destroy(manager);
        SetPhysicsModuleInterface(savedModule);
    }
    GameObject& Place(const char* name, const Vector3f& position)
    {
        GameObject& go = MakeGameObject(name);
        static_cast<::Transform*>(go.GetTransformComponent())->SetPosition(position);
        objects.push_back(&go);
        return go;
    }
    template<class T>
    T& Add(GameObject& go)
    {
        return static_cast<T&>(
            *AddComponentOfClass(go, TypeManager::Get().ClassNameToClassID(T::s_TypeRecord.className)));
    }
    ControllerTest::Walker& AddWalker(GameObject& go)
    {
        ScriptingClassPtr klass = FindScriptingClass("Assembly-CSharp.dll", "ControllerTest", "Walker");
        EXPECT_NE(klass, nullptr);
        ScriptingObjectPtr managed = AddComponentFromScript(go, ScriptingClassGetTypeObject(klass));
        return *reinterpret_cast<ControllerTest::Walker*>(managed);
    }
    template<class T>
    static Ref<T> Wrap(Object* native)
    {
        return scriptrt::Cast<T>(
            Ref<System::Object>(reinterpret_cast<System::Object*>(GetOrCreateScriptingWrapper(native))));
    }

    PhysicsModule module;
    IPhysics* savedModule = nullptr;
    PhysicsManager* manager = nullptr;
    std::vector<GameObject*> objects;
};

TEST_F(ControllerScript, WalkUpAStepAndHoldACraneUntilItBreaks)
{
    GameObject& floor = Place("Floor", Vector3f(0, -0.5f, 0));
    Add<BoxCollider>(floor).SetSize(Vector3f(40, 1, 40));
    GameObject& step = Place("Step", Vector3f(3, 0.15f, 0));
    Add<BoxCollider>(step).SetSize(Vector3f(2, 0.3f, 4));
    GameObject& walkerObject = Place("Walker", Vector3f(0, 1.08f, 0));
    ::CharacterController& controller = Add<::CharacterController>(walkerObject);
    controller.SetRadius(0.3f); // added without a renderer it takes 0.5; the walk is measured for 0.3
    ControllerTest::Walker& walker = AddWalker(walkerObject);
    Ref<QuellinEngine::CharacterController> script = Wrap<QuellinEngine::CharacterController>(&controller);
    ASSERT_TRUE(script != nullptr);

    // The script walks towards the step with gravity until it stands on it.
    std::vector<std::string>& trace = ControllerTest::Walker::Trace();
    bool grounded = false;
    int moves = 0;
    for (; moves < 60; ++moves)
    {
        const int32_t flags = script->Move(QuellinEngine::Vector3{0.1f, -0.2f, 0});
        if (script->get_isGrounded() != grounded)
        {
            grounded = script->get_isGrounded();
            trace.push_back(grounded ? "grounded" : "airborne");
        }
        EXPECT_EQ((flags & 4) != 0, grounded);
        if (static_cast<::Transform*>(walkerObject.GetTransformComponent())->GetPosition().x > 3.2f)
            break;
    }
    EXPECT_NEAR(static_cast<::Transform*>(walkerObject.GetTransformComponent())->GetPosition().y, 1.38f, 0.02f);
    ASSERT_TRUE(walker.last != nullptr);
    EXPECT_TRUE(walker.last->get_controller() == script);
    EXPECT_NEAR(walker.last->get_normal().y, 1, 1e-3f);
    EXPECT_FALSE(walker.last->get_push());

    // The crane: a kinematic jib holding a hook by a fixed joint; a heavy block lands on the hook.
    GameObject& jib = Place("Jib", Vector3f(13, 3, 0));
    Add<BoxCollider>(jib);
    Add<::Rigidbody>(jib).SetIsKinematic(true);
    GameObject& hook = Place("Hook", Vector3f(10, 3, 0));
    Add<BoxCollider>(hook);
    Add<::Rigidbody>(hook);
    ::FixedJoint& joint = Add<::FixedJoint>(hook);
    Wrap<QuellinEngine::Joint>(&joint)->set_connectedBody(
        Wrap<QuellinEngine::Rigidbody>(jib.QueryComponent<::Rigidbody>()));
    EXPECT_EQ(joint.GetConnectedBody(), jib.QueryComponent<::Rigidbody>());
    joint.SetBreakForce(400);
    ControllerTest::Walker& hookProbe = AddWalker(hook);
    GameObject& block = Place("Block", Vector3f(10, 6, 0));
    Add<BoxCollider>(block);
    Add<::Rigidbody>(block).SetMass(100);
    const int32_t jointID = joint.GetInstanceID();
    for (int i = 0; i < 100 && hookProbe.breaks == 0; ++i)
        manager->FixedStep(0.02f);
    EXPECT_EQ(hookProbe.breaks, 1);
    EXPECT_GT(hookProbe.breakForce, 400);
    EXPECT_EQ(Object::IDToPointer(jointID), nullptr);

    // The golden trace: the floor under each move until the walker reaches the step, the step's
    // top under each move on it (the lifted capsule clears its edge), then the break.
    std::string joined;
    for (const std::string& line : trace)
        joined += line + "\n";
    std::string golden = "hit Floor\ngrounded\n";
    for (int i = 0; i < 15; ++i)
        golden += "hit Floor\n";
    for (int i = 0; i < 17; ++i)
        golden += "hit Step\n";
    golden += "break\n";
    EXPECT_EQ(joined, golden);
}
} // namespace
