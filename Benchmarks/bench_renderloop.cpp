// The render loops: the one sort of every loop over 10,000 opaque pass entries with the forward
// opaque order, against std::sort with the same comparator.
#include <algorithm>
#include <cstdint>
#include <vector>

#include <benchmark/benchmark.h>

#include "Benchmarks/BenchEngine.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/RenderLoops/ForwardShaderRenderLoop.h"
#include "Runtime/RenderLoops/SortRenderObjects.h"

namespace
{
constexpr uint32_t kRecords = 10000;

// 10,000 objects over 2,500 nodes in four sorting layers, eight materials, two queues, spread in
// depth; one base pass entry each, shuffled.
struct SortScene
{
    SortScene()
    {
        StartBenchObjectModel({});
        queue.GetNodeStorage().resize_initialized(kRecords / 4, RenderNode());
        uint32_t seed = 7;
        auto next = [&seed] {
            seed = seed * 1664525u + 1013904223u;
            return seed >> 8;
        };
        for (uint32_t n = 0; n < kRecords / 4; ++n)
        {
            RenderNode& node = queue.GetNode(n);
            node.rendererData.m_SortingKey = ComputeSortingKey(int16_t(next() % 4), 0);
            node.rendererData.m_LightmapIndex = 0xFFFF;
            node.rendererData.m_LightmapIndexDynamic = 0xFFFF;
            node.meshBatchingID = next() % 16;
        }
        queue.SetNodeCount(kRecords / 4);
        objects.resize(kRecords);
        entries.resize(kRecords);
        for (uint32_t i = 0; i < kRecords; ++i)
        {
            RenderObjectData& object = objects[i];
            object = RenderObjectData();
            object.nodeIndex = next() % (kRecords / 4);
            object.queue = int16_t(next() % 2 == 0 ? 2000 : 2450);
            object.materialID = int32_t(next() % 8) * 2 + 100;
            object.distanceKey = -float(next() % 100000) * 0.01f;
            object.meshKey = next() % 64;
            entries[i] = {nullptr, i, kForwardEntryFirstPass | (4u << 8)};
        }
    }
    ~SortScene() { queue.SetNodeCount(0); }
    RenderNodeQueue queue{kMemTempAlloc};
    std::vector<RenderObjectData> objects;
    std::vector<ForwardPassEntry> entries;
};

SortScene& Scene()
{
    static SortScene scene;
    return scene;
}

void SortRenderObjects10k(benchmark::State& state)
{
    SortScene& scene = Scene();
    const ForwardSortData data = {scene.objects.data(), &scene.queue, true};
    std::vector<ForwardPassEntry> work;
    for (auto _ : state)
    {
        state.PauseTiming();
        work = scene.entries;
        state.ResumeTiming();
        SortRenderObjects(work.data(), work.data() + work.size(), int64_t(work.size()),
                          [&](const ForwardPassEntry& a, const ForwardPassEntry& b) {
                              return ForwardOpaqueLess(data, a, b);
                          });
        benchmark::DoNotOptimize(work.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kRecords);
}
BENCHMARK(SortRenderObjects10k);

void StdSort10k(benchmark::State& state)
{
    SortScene& scene = Scene();
    const ForwardSortData data = {scene.objects.data(), &scene.queue, true};
    std::vector<ForwardPassEntry> work;
    for (auto _ : state)
    {
        state.PauseTiming();
        work = scene.entries;
        state.ResumeTiming();
        std::sort(work.begin(), work.end(), [&](const ForwardPassEntry& a, const ForwardPassEntry& b) {
            return ForwardOpaqueLess(data, a, b);
        });
        benchmark::DoNotOptimize(work.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kRecords);
}
BENCHMARK(StdSort10k);
} // namespace
