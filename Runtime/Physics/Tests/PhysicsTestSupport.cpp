#include "Runtime/Physics/Tests/PhysicsTestSupport.h"

#include <cmath>

#include "Runtime/BaseClasses/ComponentRules.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/BaseClasses/Transform/Transform.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Physics/CharacterController.h"
#include "Runtime/Physics/Collider.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Tests/Support/EngineTestEnvironment.h"

IMPLEMENT_OBJECT_CLASS_FULL(PhysicsTracer, 990701, "", false, &PhysicsTracer::InitializeClass, nullptr, nullptr)

std::vector<std::string> PhysicsTracer::log;

namespace
{
// Named apart from the tests' own NameOf helpers: a batch of sources that holds one of them would
// otherwise call it here for a collider, with its own answer for none.
std::string TracedName(Object* object)
{
    if (object == nullptr)
        return "null";
    Component* component = static_cast<Component*>(object);
    return component->GetGameObjectPtr() != nullptr ? component->GetGameObject().GetName() : "?";
}

void Record(Component* receiver, int32_t messageID, MessageData& data)
{
    PhysicsTracer* tracer = static_cast<PhysicsTracer*>(receiver);
    const std::string name = GetMessageHandler().GetMessageName(messageID);
    std::string line = tracer->GetGameObject().GetName() + std::string(" ") + name;
    if (name.find("Collision") != std::string::npos)
    {
        CollisionRecord* record = data.GetObject<CollisionRecord>();
        Collider* other = record->swapped ? record->colliderA : record->colliderB;
        line += " " + TracedName(other) + " " + std::to_string(record->swapped);
    }
    else if (name.find("Trigger") != std::string::npos)
        line += " " + TracedName(data.GetObject<Collider>());
    else if (name == "OnControllerColliderHit")
        line += " " + TracedName(data.GetObject<ControllerHitRecord>()->collider);
    else if (name == "OnJointBreak")
        line += " " + std::to_string(static_cast<int>(std::lround(data.GetFloat())));
    PhysicsTracer::log.push_back(line);
    if (tracer->onMessage != nullptr)
    {
        void (*run)(PhysicsTracer&) = tracer->onMessage;
        tracer->onMessage = nullptr;
        run(*tracer);
    }
}

EngineStartupOptions Options()
{
    EngineStartupOptions options;
    options.scriptRuntime = false;
    options.playerPreferences = false;
    options.classRegistrations = {&RegisterPhysicsTestClasses};
    return options;
}

void MakeManager()
{
    PhysicsManager* manager = static_cast<PhysicsManager*>(
        Object::Produce(TypeOf<PhysicsManager>(), 0, kMemBaseObject, kCreateObjectDefault));
    SetManagerPtrInContext(ManagerContext::kPhysicsManager, manager);
    manager->AwakeAfterLoad(kAwakeFromLoadDefault);
}

void DropManager()
{
    Object* manager = GetGlobalManager(ManagerContext::kPhysicsManager);
    SetManagerPtrInContext(ManagerContext::kPhysicsManager, nullptr);
    if (manager != nullptr)
        Object::Destroy(manager);
}

const testing::Environment* const s_Engine = AddEngineTestEnvironment(Options(), &MakeManager, &DropManager);
} // namespace

PhysicsTracer::PhysicsTracer(MemLabelIdentifier label, ObjectCreationMode mode) : Component(label, mode)
{
}

void PhysicsTracer::SetMask(uint32_t newMask)
{
    mask = newMask;
    MessageHandler::NoteSupportChanged(); // the game object's kept mask is to be counted again
    GetGameObject().UpdateSupportedMessages();
}

void PhysicsTracer::InitializeClass()
{
    MessageHandler& handler = GetMessageHandler();
    for (MessageIdentifier* message :
         {&kOnTriggerEnter, &kOnTriggerStay, &kOnTriggerExit, &kOnCollisionEnter, &kOnCollisionStay, &kOnCollisionExit,
          &kOnDidVelocityChange, &kOnJointBreak, &kOnControllerColliderHit})
        handler.RegisterMessageCallback(TypeOf<PhysicsTracer>(), *message, &Record, nullptr);
}

void RegisterPhysicsTestClasses()
{
    RegisterClass_PhysicsTracer();
}

Component& AddPhysicsComponent(GameObject& go, const char* className)
{
    Component* component = AddComponentOfClass(go, TypeManager::Get().ClassNameToClassID(className));
    return *component;
}

PhysicsScene::PhysicsScene()
{
    PhysicsTracer::log.clear();
}

PhysicsScene::~PhysicsScene()
{
    for (auto it = instanceIDs.rbegin(); it != instanceIDs.rend(); ++it)
        if (Object* object = Object::IDToPointer(*it))
            DestroyObjectChecked(object, true);
    // Pending trigger pairs of the destroyed objects go with an empty step.
    if (PhysicsManager* manager = GetPhysicsManagerPtr())
        manager->FixedStep(0.02f);
    PhysicsTracer::log.clear();
}

GameObject& PhysicsScene::Make(const char* name, const Vector3f& position, GameObject* parent)
{
    GameObject* go = CreateGameObjectWithTransform(name);
    Transform* transform = static_cast<Transform*>(go->GetTransformComponent());
    if (parent != nullptr)
        transform->SetParent(static_cast<Transform*>(parent->GetTransformComponent()));
    transform->SetPosition(position);
    objects.push_back(go);
    instanceIDs.push_back(go->GetInstanceID());
    return *go;
}

void PhysicsScene::Step(int count, float dt)
{
    for (int i = 0; i < count; ++i)
        GetPhysicsManagerPtr()->FixedStep(dt);
}
