// 3D physics messages: 1,000 "OnCollisionEnter" deliveries to a script behaviour, each building its
// Collision and ContactPoint objects from the physics scripting classes record, against the same
// deliveries with the two class pointers handed to the conversion directly.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>

#include "Benchmarks/BenchEngine.h"
#include "Runtime/BaseClasses/ComponentRules.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/BaseClasses/Transform/Transform.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Bindings/PhysicsBindings.h"
#include "Runtime/Core/Interfaces/ModuleInterfaces.h"
#include "Runtime/Physics/PhysicsGlue.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/PrimitiveColliders.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "ScriptAPI/CodeBehaviour.h"
#include "ScriptAPI/Collision.h"
#include "scriptrt/Reflect.h"

namespace BenchPhysicsMessages
{
// Reads what a handler of a real game would: the other party and the first contact.
class Receiver : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(Receiver, QuellinEngine::CodeBehaviour);

public:
    int32_t enters;
    float depth;
    void OnCollisionEnter(scriptrt::Ref<QuellinEngine::Collision> collision)
    {
        ++enters;
        depth += collision->get_contacts()->get_Length() > 0 ? (*collision->get_contacts())[0].m_Separation : 0.0f;
    }
};
} // namespace BenchPhysicsMessages

SCRIPT_REFLECT(BenchPhysicsMessages::Receiver, "BenchPhysicsMessages", SCRIPT_FIELD(enters), SCRIPT_FIELD(depth),
               SCRIPT_METHOD(OnCollisionEnter));

namespace
{
const int kDeliveries = 1000;

struct World
{
    GameObject* hull = nullptr;
    CollisionRecord record;
    ScriptingClassPtr collisionClass = nullptr;
    ScriptingClassPtr contactClass = nullptr;
    BenchPhysicsMessages::Receiver* receiver = nullptr;
};

Component* Add(GameObject& go, const char* className)
{
    return AddComponentOfClass(go, TypeManager::Get().ClassNameToClassID(className));
}

void Deliver(World& world);

World& TheWorld()
{
    static World* world = nullptr;
    if (world != nullptr)
        return *world;
    EngineStartupOptions options = EngineStartupOptions::ScriptingWithoutData();
    options.scriptAssemblies = {"QuellinEngine.dll", "Assembly-CSharp.dll"};
    StartBenchEngine(options);
    // This start-up leaves the modules out: the module object and a manager as the module start-up
    // makes them.
    static PhysicsModule module;
    if (GetPhysicsModuleInterface() == nullptr)
        SetPhysicsModuleInterface(&module);
    if (GetPhysicsManagerPtr() == nullptr)
    {
        PhysicsManager* manager = static_cast<PhysicsManager*>(
            Object::Produce(TypeOf<PhysicsManager>(), 0, kMemBaseObject, kCreateObjectDefault));
        SetManagerPtrInContext(ManagerContext::kPhysicsManager, manager);
        manager->AwakeAfterLoad(kAwakeFromLoadDefault);
    }
    world = new World();
    world->hull = CreateGameObjectWithTransform("Hull");
    auto* hullBox = static_cast<BoxCollider*>(Add(*world->hull, "BoxCollider"));
    auto* hullBody = static_cast<Rigidbody*>(Add(*world->hull, "Rigidbody"));
    ScriptingClassPtr receiverClass = FindScriptingClass("Assembly-CSharp.dll", "BenchPhysicsMessages", "Receiver");
    ScriptingObjectPtr receiver = receiverClass != nullptr
                                      ? AddComponentFromScript(*world->hull, ScriptingClassGetTypeObject(receiverClass))
                                      : nullptr;
    world->receiver = reinterpret_cast<BenchPhysicsMessages::Receiver*>(receiver);
    if (receiver == nullptr)
    {
        std::fprintf(stderr, "The receiving script could not be added; nothing can be measured.\n");
        std::abort();
    }
    GameObject* rock = CreateGameObjectWithTransform("Rock");
    auto* rockBox = static_cast<BoxCollider*>(Add(*rock, "BoxCollider"));
    CollisionRecord& record = world->record;
    record.bodyA = hullBody;
    record.colliderA = hullBox;
    record.colliderB = rockBox;
    record.impulse = Vector3f(0, 4, 0);
    record.relativeVelocity = Vector3f(1, -2, 3);
    record.contacts.push_back({hullBox, rockBox, Vector3f(0.5f, 0.5f, 0), Vector3f(0, 1, 0), -0.01f});
    record.contacts.push_back({hullBox, rockBox, Vector3f(-0.5f, 0.5f, 0), Vector3f(0, 1, 0), -0.02f});
    world->collisionClass = FindScriptingClassByPath("QuellinEngine.dll", "QuellinEngine", "Collision");
    world->contactClass = FindScriptingClassByPath("QuellinEngine.dll", "QuellinEngine", "ContactPoint");
    // The collector's heap grows to its working size before either side is measured: the first
    // benchmark would pay for that alone.
    for (int i = 0; i < 50; ++i)
        Deliver(*world);
    return *world;
}

void* CollisionOfHandedInClasses(const CollisionRecord& record)
{
    World& world = TheWorld();
    return CollisionToScriptObjectOfClasses(record, world.collisionClass, world.contactClass);
}

// The manager's delivery: the record as the message's data, side A receiving.
void Deliver(World& world)
{
    world.record.swapped = 0;
    MessageData data;
    data.data = reinterpret_cast<intptr_t>(&world.record);
    data.type = kOnCollisionEnter.parameterType;
    for (int i = 0; i < kDeliveries; ++i)
        world.hull->SendMessageAny(kOnCollisionEnter, data);
}

// Deliveries with the given conversion installed as the physics module's script-collision
// operation (the engine start-up's one is put back after).
void RunDeliveries(benchmark::State& state, ScriptCollisionFunction* conversion)
{
    World& world = TheWorld();
    SetScriptCollisionFunction(conversion);
    const int32_t before = world.receiver->enters;
    for (auto _ : state)
        Deliver(world);
    state.SetItemsProcessed(state.iterations() * kDeliveries);
    SetScriptCollisionFunction(&CollisionToScriptObject);
    // Every delivery reached the script with its object.
    if (world.receiver->enters - before != static_cast<int32_t>(state.iterations()) * kDeliveries)
        state.SkipWithError("a delivery did not reach the script");
}

void BM_DeliveriesThroughTheRecord(benchmark::State& state)
{
    RunDeliveries(state, &CollisionToScriptObject);
}
BENCHMARK(BM_DeliveriesThroughTheRecord)->Unit(benchmark::kMicrosecond);

void BM_DeliveriesWithHandedInClasses(benchmark::State& state)
{
    RunDeliveries(state, &CollisionOfHandedInClasses);
}
BENCHMARK(BM_DeliveriesWithHandedInClasses)->Unit(benchmark::kMicrosecond);
} // namespace
