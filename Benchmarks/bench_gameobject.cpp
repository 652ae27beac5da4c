// Component queries by class range: GameObject::QueryComponentByType on game objects with 4
// and 16 components, asking for the class of the last component (a full scan) and of the
// second one; against a scan that tests each component with dynamic_cast, the usual C++ answer.

#include <cstdint>
#include <random>
#include <vector>

#include <benchmark/benchmark.h>

#include "Benchmarks/BenchEngine.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Core/Utilities/StaticInitCleanupRegistry.h"

class BenchComponentA : public Component
{
    QUELLIN_OBJECT_CLASS(BenchComponentA, Component)
public:
    BenchComponentA(MemLabelIdentifier label, ObjectCreationMode mode) : Component(label, mode) {}
};
class BenchComponentB : public Component
{
    QUELLIN_OBJECT_CLASS(BenchComponentB, Component)
public:
    BenchComponentB(MemLabelIdentifier label, ObjectCreationMode mode) : Component(label, mode) {}
};
class BenchComponentC : public Component
{
    QUELLIN_OBJECT_CLASS(BenchComponentC, Component)
public:
    BenchComponentC(MemLabelIdentifier label, ObjectCreationMode mode) : Component(label, mode) {}
};
class BenchComponentLast : public BenchComponentC
{
    QUELLIN_OBJECT_CLASS(BenchComponentLast, BenchComponentC)
public:
    BenchComponentLast(MemLabelIdentifier label, ObjectCreationMode mode) : BenchComponentC(label, mode) {}
};

IMPLEMENT_OBJECT_CLASS(BenchComponentA, 361, "")
IMPLEMENT_OBJECT_CLASS(BenchComponentB, 362, "")
IMPLEMENT_OBJECT_CLASS(BenchComponentC, 363, "")
IMPLEMENT_OBJECT_CLASS(BenchComponentLast, 364, "")

namespace
{
constexpr size_t kGameObjects = 1024;
constexpr size_t kQueries = 4096;

void StartObjectModel()
{
    StartBenchObjectModel({&RegisterClass_EditorExtension, &RegisterClass_GameObject, &RegisterClass_Component,
                           &RegisterClass_BenchComponentA, &RegisterClass_BenchComponentB,
                           &RegisterClass_BenchComponentC, &RegisterClass_BenchComponentLast});
}

// Game objects whose components alternate A, B, C and end with one BenchComponentLast;
// queries visit them in a random order.
struct World
{
    explicit World(size_t componentCount)
    {
        const RTTI* fillers[] = {TypeOf<BenchComponentA>(), TypeOf<BenchComponentB>(), TypeOf<BenchComponentC>()};
        for (size_t i = 0; i < kGameObjects; ++i)
        {
            GameObject* go = static_cast<GameObject*>(
                Object::Produce(TypeOf<GameObject>(), 0, kMemBaseObject, kCreateObjectDefault));
            for (size_t c = 0; c + 1 < componentCount; ++c)
                go->AppendComponent(
                    static_cast<Component*>(Object::Produce(fillers[c % 3], 0, kMemBaseObject, kCreateObjectDefault)));
            go->AppendComponent(static_cast<Component*>(
                Object::Produce(TypeOf<BenchComponentLast>(), 0, kMemBaseObject, kCreateObjectDefault)));
            gameObjects.push_back(go);
        }
        std::mt19937 random(static_cast<uint32_t>(componentCount));
        order.resize(kQueries);
        for (GameObject*& go : order)
            go = gameObjects[random() % kGameObjects];
    }

    ~World()
    {
        for (GameObject* go : gameObjects)
        {
            for (int32_t i = 0; i < go->GetComponentCount(); ++i)
            {
                go->GetComponentAtIndex(i).SetGameObjectInternal(nullptr);
                Object::Destroy(&go->GetComponentAtIndex(i));
            }
            Object::Destroy(go);
        }
    }

    std::vector<GameObject*> gameObjects;
    std::vector<GameObject*> order;
};

template<class T>
void BM_QueryComponentByType(benchmark::State& state)
{
    StartObjectModel();
    World world(static_cast<size_t>(state.range(0)));
    const RTTI* type = TypeOf<T>();
    for (auto _ : state)
    {
        uintptr_t sum = 0;
        for (GameObject* go : world.order)
            sum += reinterpret_cast<uintptr_t>(go->QueryComponentByType(type));
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kQueries);
}

template<class T>
void BM_DynamicCastScan(benchmark::State& state)
{
    StartObjectModel();
    World world(static_cast<size_t>(state.range(0)));
    for (auto _ : state)
    {
        uintptr_t sum = 0;
        for (GameObject* go : world.order)
        {
            T* found = nullptr;
            for (int32_t i = 0, n = go->GetComponentCount(); i < n && found == nullptr; ++i)
                found = dynamic_cast<T*>(&go->GetComponentAtIndex(i));
            sum += reinterpret_cast<uintptr_t>(found);
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kQueries);
}

// Last component: a full scan. Second component: the common early hit.
BENCHMARK(BM_QueryComponentByType<BenchComponentLast>)->Arg(4)->Arg(16);
BENCHMARK(BM_DynamicCastScan<BenchComponentLast>)->Arg(4)->Arg(16);
BENCHMARK(BM_QueryComponentByType<BenchComponentB>)->Arg(4)->Arg(16);
BENCHMARK(BM_DynamicCastScan<BenchComponentB>)->Arg(4)->Arg(16);
}

BENCHMARK_MAIN();
