// Cloning a hierarchy of 1,000 objects: 400 game objects, each with a Transform, and a part
// component with references and values on every second one (200). Branching trees of mixed
// depth under one root.
//   BM_CloneHierarchy     CloneObject of the root game object (copies produced, data copied,
//                         references remapped, all awoken). Reported as clones per second and
//                         objects per second; the copies are destroyed outside the timing.
//   BM_BuildHierarchy     the reference: producing the same 1,000 objects one by one and
//                         linking them with SetParent, as code that builds it by hand does.

#include <cstdint>
#include <vector>

#include <benchmark/benchmark.h>

#include "Benchmarks/BenchEngine.h"

#include "Runtime/BaseClasses/CloneObject.h"
#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/BaseClasses/Transform/Transform.h"
#include "Runtime/Serialize/SerializeTransfer.h"

class BenchShipPart : public Component
{
    QUELLIN_OBJECT_CLASS(BenchShipPart, Component)
    DECLARE_OBJECT_SERIALIZE()
public:
    BenchShipPart(MemLabelIdentifier label, ObjectCreationMode mode) : Component(label, mode) {}

    PPtr<Object> m_Target;
    PPtr<Object> m_Owner;
    float m_Armour = 0.0f;
    float m_Speed = 0.0f;
    int32_t m_Crew = 0;
    std::vector<float> m_Angles;
};

IMPLEMENT_OBJECT_CLASS(BenchShipPart, 380, "")

template<class TransferFunction>
void BenchShipPart::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Target, "m_Target");
    transfer.Transfer(m_Owner, "m_Owner", kStrongPPtrMask);
    transfer.Transfer(m_Armour, "m_Armour");
    transfer.Transfer(m_Speed, "m_Speed");
    transfer.Transfer(m_Crew, "m_Crew");
    transfer.Transfer(m_Angles, "m_Angles");
}

IMPLEMENT_OBJECT_SERIALIZE(BenchShipPart)

namespace
{
constexpr int kGameObjects = 400;
constexpr int kObjects = kGameObjects * 2 + kGameObjects / 2;

void StartObjectModel()
{
    StartBenchObjectModel({&RegisterClass_EditorExtension, &RegisterClass_GameObject, &RegisterClass_Component,
                           &RegisterClass_Transform, &RegisterClass_BenchShipPart});
    static bool handlers = false;
    if (!handlers)
    {
        handlers = true;
        MessageHandler& handler = GetMessageHandler();
        handler.Initialize(TypeManager::GetPtr(), TypeOf<Object>());
        handler.ResolveCallbacks();
    }
}

template<class T>
T* Produce()
{
    T* object = static_cast<T*>(Object::Produce(TypeOf<T>(), 0, kMemBaseObject, kCreateObjectDefault));
    object->ResetToDefaults();
    return object;
}

// Builds the hierarchy by hand; returns the root game object.
GameObject* BuildHierarchy()
{
    std::vector<Transform*> transforms;
    std::vector<BenchShipPart*> parts;
    for (int i = 0; i < kGameObjects; ++i)
    {
        GameObject* gameObject = Produce<GameObject>();
        gameObject->SetName("Part");
        Transform* transform = Produce<Transform>();
        gameObject->AddComponentInternal(transform);
        if (i % 2 == 0)
        {
            BenchShipPart* part = Produce<BenchShipPart>();
            part->m_Armour = static_cast<float>(i);
            part->m_Crew = i;
            part->m_Angles = {1.0f, 2.0f, 3.0f};
            gameObject->AddComponentInternal(part);
            parts.push_back(part);
        }
        gameObject->AwakeAfterLoad(kAwakeFromLoadCreatedOrCloned);
        transform->AwakeAfterLoad(kAwakeFromLoadCreatedOrCloned);
        if (i > 0)
        {
            // Chains of up to eight under branching points.
            Transform* parent = transforms[(i % 8 == 0) ? i / 3 : i - 1];
            transform->SetParent(parent, Transform::kLocalPositionStays);
        }
        transform->SetLocalPosition(Vector3f(static_cast<float>(i % 7), 1.0f, 0.5f));
        transforms.push_back(transform);
    }
    // References inside the tree: each part names the next part and owns its own game object.
    for (size_t i = 0; i < parts.size(); ++i)
    {
        parts[i]->m_Target = parts[(i + 1) % parts.size()];
        parts[i]->m_Owner = parts[i]->GetGameObjectPtr();
    }
    return transforms[0]->GetGameObjectPtr();
}

// What destroying the root game object does to its tree.
void DestroyHierarchy(GameObject* root)
{
    std::vector<GameObject*> gameObjects;
    std::vector<Transform*> stack{root->QueryComponent<Transform>()};
    while (!stack.empty())
    {
        Transform* t = stack.back();
        stack.pop_back();
        gameObjects.push_back(t->GetGameObjectPtr());
        for (int32_t i = 0; i < t->GetChildrenCount(); ++i)
            stack.push_back(&t->GetChild(i));
    }
    for (GameObject* gameObject : gameObjects)
        gameObject->MarkBeingDestroyed();
    for (GameObject* gameObject : gameObjects)
    {
        while (gameObject->GetComponentCount() > 0)
        {
            const int32_t last = gameObject->GetComponentCount() - 1;
            Component& component = gameObject->GetComponentAtIndex(last);
            gameObject->RemoveComponentAtIndex(last);
            Object::Destroy(&component);
        }
        Object::Destroy(gameObject);
    }
}

void BM_CloneHierarchy(benchmark::State& state)
{
    StartObjectModel();
    static GameObject* source = BuildHierarchy();
    for (auto _ : state)
    {
        Object* copy = CloneObject(*source);
        benchmark::DoNotOptimize(copy);
        state.PauseTiming();
        DestroyHierarchy(static_cast<GameObject*>(copy));
        state.ResumeTiming();
    }
    state.counters["ClonesPerSec"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.SetItemsProcessed(state.iterations() * kObjects);
}
BENCHMARK(BM_CloneHierarchy)->Unit(benchmark::kMicrosecond);

void BM_BuildHierarchy(benchmark::State& state)
{
    StartObjectModel();
    for (auto _ : state)
    {
        GameObject* root = BuildHierarchy();
        benchmark::DoNotOptimize(root);
        state.PauseTiming();
        DestroyHierarchy(root);
        state.ResumeTiming();
    }
    state.counters["BuildsPerSec"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.SetItemsProcessed(state.iterations() * kObjects);
}
BENCHMARK(BM_BuildHierarchy)->Unit(benchmark::kMicrosecond);
}

BENCHMARK_MAIN();
