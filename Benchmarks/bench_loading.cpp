// Background loading.
//   - Empty operations from AddToQueue to completion: the preload thread performs them one per
//     wake-up and the main thread completes them, calling UpdatePreloading until the last is
//     done (as a caller that needs a result at once does). Goal: at least 100,000 per second.
//   - ResourceManager::CollectDependencies on dependency graphs of 2,000 and 20,000 assets (three
//     dependencies each): the per-node time of the large graph (the inverse of its items per
//     second) should stay within 2x of the small one's. The walk keeps a side set of listed
//     identifiers; the same walk with a linear search of the list (the reference) grows with it.

#include <algorithm>
#include <cstdint>
#include <vector>

#include <benchmark/benchmark.h>

#include "Benchmarks/BenchEngine.h"
#include "Runtime/Assets/Loading/AsyncOperation.h"
#include "Runtime/Assets/Loading/PreloadManager.h"
#include "Runtime/Assets/Misc/ResourceManager.h"
#include "Runtime/BaseClasses/EditorExtension.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Core/Containers/dynamic_array.h"

namespace
{
void StartLoadingBenchEngine()
{
    StartBenchObjectModel({&RegisterClass_EditorExtension, &RegisterClass_GameManager, &RegisterClass_GlobalGameManager,
                           &RegisterClass_ResourceManager});
}

class EmptyOperation : public PreloadManagerOperation
{
public:
    void Perform() override {}
};

void BM_EmptyOperationsQueuedToCompletion(benchmark::State& state)
{
    StartLoadingBenchEngine();
    const int count = static_cast<int>(state.range(0));
    PreloadManager& manager = GetPreloadManager();
    std::vector<EmptyOperation*> operations(static_cast<size_t>(count));
    for (auto _ : state)
    {
        for (EmptyOperation*& operation : operations)
        {
            operation = new EmptyOperation();
            manager.AddToQueue(operation);
        }
        while (!operations.back()->IsDone())
            manager.UpdatePreloading();
        for (EmptyOperation* operation : operations)
            operation->Release();
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_EmptyOperationsQueuedToCompletion)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime();

// Asset i (identifier 2i + 2) depends on its successor, a scattered asset and its parent in a
// binary tree: every asset is reached from asset 0.
ResourceManager* MakeGraph(int nodes)
{
    ResourceManager* manager = static_cast<ResourceManager*>(
        Object::Produce(TypeOf<ResourceManager>(), 0, kMemBaseObject, kCreateObjectDefault));
    auto id = [](int64_t node) { return static_cast<int32_t>(2 * node + 2); };
    for (int i = 0; i < nodes; ++i)
        manager->SetDependencies(id(i), {id((i + 1) % nodes), id((int64_t(i) * 7919 + 13) % nodes), id(i / 2)});
    return manager;
}

void BM_CollectDependencies(benchmark::State& state)
{
    StartLoadingBenchEngine();
    const int nodes = static_cast<int>(state.range(0));
    ResourceManager* manager = MakeGraph(nodes);
    size_t listed = 0;
    for (auto _ : state)
    {
        dynamic_array<int32_t> list(kMemTempAlloc);
        manager->CollectDependencies(2, list);
        listed = list.size();
        benchmark::DoNotOptimize(list.data());
    }
    if (listed != static_cast<size_t>(nodes))
        state.SkipWithError("the walk did not reach every asset");
    state.SetItemsProcessed(state.iterations() * nodes);
    Object::Destroy(manager);
}
BENCHMARK(BM_CollectDependencies)->Arg(2000)->Arg(20000)->Unit(benchmark::kMicrosecond);

// The reference: the same pre-order walk, testing membership by searching the list.
void CollectWithLinearSearch(const ResourceManager& manager, int32_t id, dynamic_array<int32_t>& list)
{
    if (std::find(list.begin(), list.end(), id) != list.end())
        return;
    list.push_back(id);
    if (const ResourceManager_Dependency* entry = manager.FindDependencies(id))
        for (const PPtr<Object>& dependency : entry->m_Dependencies)
            CollectWithLinearSearch(manager, dependency.GetInstanceID(), list);
}

void BM_CollectDependenciesLinearSearchReference(benchmark::State& state)
{
    StartLoadingBenchEngine();
    const int nodes = static_cast<int>(state.range(0));
    ResourceManager* manager = MakeGraph(nodes);
    for (auto _ : state)
    {
        dynamic_array<int32_t> list(kMemTempAlloc);
        CollectWithLinearSearch(*manager, 2, list);
        benchmark::DoNotOptimize(list.data());
    }
    state.SetItemsProcessed(state.iterations() * nodes);
    Object::Destroy(manager);
}
BENCHMARK(BM_CollectDependenciesLinearSearchReference)->Arg(2000)->Arg(20000)->Unit(benchmark::kMicrosecond);
} // namespace
