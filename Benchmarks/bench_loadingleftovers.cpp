// Loading support around a scene load.
//   - AssetBundleManager::CollectRequestObjects over 1,000 finished requests of 10 identifiers
//     each, half of them shared between requests: the roots the unused-asset collection keeps,
//     ascending and once each. Reference: the same identifiers inserted into a std::set and
//     copied out. Goal: at most 1.5 times the reference's time per identifier.
//   - ResetPlayerForSceneLoad in a scene of 1,000 live game objects, against ScriptingGCCollect
//     alone (the reset's main work). Goal: at most 1.3 times the collection's time.

#include <cstdint>
#include <set>
#include <vector>

#include <benchmark/benchmark.h>

#include "Benchmarks/BenchEngine.h"
#include "Runtime/Assets/AssetBundles/AssetBundleManager.h"
#include "Runtime/Assets/AssetBundles/AssetBundleRequest.h"
#include "Runtime/BaseClasses/ComponentRules.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Player/PlayerStartup.h"
#include "Runtime/Scripting/ScriptingApi.h"

namespace
{
const int kRequests = 1000;
const int kIdsPerRequest = 10;
const int kSharedPool = 200;

void StartScriptingBenchEngine()
{
    StartBenchEngine(EngineStartupOptions::ScriptingWithoutData());
}

// Request r holds five identifiers of its own and five of a pool every request draws from.
std::vector<std::vector<int32_t>> RequestIds()
{
    std::vector<std::vector<int32_t>> ids(kRequests);
    uint32_t state = 12345;
    for (int r = 0; r < kRequests; ++r)
        for (int k = 0; k < kIdsPerRequest; ++k)
        {
            state = state * 1664525u + 1013904223u;
            ids[r].push_back(k % 2 == 0 ? int32_t(100000 + r * 16 + k) : int32_t(2 + (state >> 8) % kSharedPool) * 2);
        }
    return ids;
}

void BM_CollectRequestObjects(benchmark::State& state)
{
    StartScriptingBenchEngine();
    std::vector<AssetBundleRequest*> requests;
    for (const std::vector<int32_t>& list : RequestIds())
    {
        AssetBundleRequest* request = new AssetBundleRequest(0, nullptr);
        for (size_t i = 0; i < list.size(); ++i)
            (i < 6 ? request->AddObject(list[i]) : request->AddHeldObject(list[i]));
        request->SetStatus(PreloadManagerOperation::kStatusDone);
        requests.push_back(request);
    }
    AssetBundleManager& bundles = GetAssetBundleManager();
    size_t found = 0;
    for (auto _ : state)
    {
        dynamic_array<int32_t> ids(kMemTempAlloc);
        bundles.CollectRequestObjects(ids);
        found = ids.size();
        benchmark::DoNotOptimize(ids.data());
    }
    for (AssetBundleRequest* request : requests)
        request->Release();
    state.counters["roots"] = double(found);
    state.SetItemsProcessed(state.iterations() * kRequests * kIdsPerRequest);
}
BENCHMARK(BM_CollectRequestObjects)->Unit(benchmark::kMicrosecond);

void BM_StdSetOfTheSameIds(benchmark::State& state)
{
    const std::vector<std::vector<int32_t>> lists = RequestIds();
    size_t found = 0;
    for (auto _ : state)
    {
        std::set<int32_t> unique;
        for (const std::vector<int32_t>& list : lists)
            unique.insert(list.begin(), list.end());
        dynamic_array<int32_t> ids(kMemTempAlloc);
        for (int32_t id : unique)
            ids.push_back(id);
        found = ids.size();
        benchmark::DoNotOptimize(ids.data());
    }
    state.counters["roots"] = double(found);
    state.SetItemsProcessed(state.iterations() * kRequests * kIdsPerRequest);
}
BENCHMARK(BM_StdSetOfTheSameIds)->Unit(benchmark::kMicrosecond);

// 1,000 live game objects, made once.
void MakeScene()
{
    static bool made = false;
    if (made)
        return;
    made = true;
    for (int i = 0; i < 1000; ++i)
        CreateGameObjectWithComponentList("Buoy", true, 0, "Transform", nullptr);
}

void BM_ResetPlayerForSceneLoad(benchmark::State& state)
{
    StartScriptingBenchEngine();
    MakeScene();
    for (auto _ : state)
        ResetPlayerForSceneLoad();
}
BENCHMARK(BM_ResetPlayerForSceneLoad)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ScriptingGCCollectAlone(benchmark::State& state)
{
    StartScriptingBenchEngine();
    MakeScene();
    for (auto _ : state)
        ScriptingGCCollect();
}
BENCHMARK(BM_ScriptingGCCollectAlone)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace
