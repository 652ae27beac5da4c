// Terrain craters. The worker's arithmetic: TerrainDeformer::ComputeCrater on a 64 x 64 height
// block with four splat layers, against a plain loop doing the same brush look-ups (inverse lerp,
// round half to even, kept inside the brush) and sums over std::vectors. And the main thread's
// share of one crater, AddCrater (the two blocks copied out and the job queued) plus ApplyCrater
// (both written back), against calling the same GetHeights, GetAlphamaps, SetAlphamaps and
// SetHeights directly. The deformer of the second pair is not started, so no worker takes its jobs
// and each iteration takes its own job back out of the queue.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include <benchmark/benchmark.h>

#include "Benchmarks/BenchEngine.h"
#include "Benchmarks/BenchPreferences.h"
#include "Game/BattleUnits/TerrainDeformer.h"
#include "ScriptAPI/GameObject.h"
#include "ScriptAPI/SplatPrototype.h"
#include "ScriptAPI/Terrain.h"
#include "Tests/Support/VirtualFrameWorld.h"

namespace
{
using Game::CraterJob;
using Game::TerrainDeformer;
using QuellinEngine::Color;
using QuellinEngine::GameObject;
using QuellinEngine::Vector3;
using scriptrt::Ref;

constexpr int kBlock = 64, kLayers = 4, kBrush = 32;

struct Scene
{
    static inline VirtualFrameWorld* world = nullptr;
    static inline Ref<TerrainDeformer> deformer;
    static inline Ref<CraterJob> job;
    static inline Ref<QuellinEngine::TerrainData> data;
};

Color BrushPixel(int x, int y)
{
    const float dx = (x - kBrush / 2) / float(kBrush / 2), dy = (y - kBrush / 2) / float(kBrush / 2);
    const float w = std::max(0.0f, 1.0f - (dx * dx + dy * dy));
    return Color{w, w * 0.5f, w * 0.25f, 1.0f};
}

void EnsureScene()
{
    static const bool started = [] {
        EngineStartupOptions options = EngineStartupOptions::ScriptingWithGameImages();
        options.engineModules = true; // terrains
        StartBenchEngine(options);
        UseBenchPreferencesFolder("quellin-bench-terraincraters");
        Scene::world = new VirtualFrameWorld();
        Scene::world->Start(false);

        // 257 heights and 256 splat texels of four layers over 256 units: a crater 64 wide reads
        // 64 x 64 of each.
        Ref<QuellinEngine::TerrainData> data = QuellinEngine::TerrainData::New();
        data->set_heightmapResolution(257);
        data->set_size(Vector3{256, 100, 256});
        data->set_alphamapResolution(256);
        auto layers = scriptrt::Array<Ref<QuellinEngine::SplatPrototype>>::New(kLayers);
        for (int i = 0; i < kLayers; ++i)
            (*layers)[i] = QuellinEngine::SplatPrototype::New();
        data->set_splatPrototypes(layers);
        Scene::data = data;
        Ref<GameObject> land = QuellinEngine::Terrain::CreateTerrainGameObject(data);
        Ref<TerrainDeformer> deformer = land->AddComponent<TerrainDeformer>();
        deformer->set_enabled(false); // never started: no worker takes the queued jobs
        deformer->brushWidth = deformer->brushHeight = kBrush;
        deformer->brushPixels = scriptrt::Array<Color>::New(kBrush * kBrush);
        for (int y = 0; y < kBrush; ++y)
            for (int x = 0; x < kBrush; ++x)
                (*deformer->brushPixels)[y * kBrush + x] = BrushPixel(x, y);
        deformer->terrain = land->GetComponent<QuellinEngine::Terrain>();
        deformer->terrainData = data;
        deformer->heightsBackup = scriptrt::Array2<float>::New(1, 1);
        deformer->splatBackup = scriptrt::Array3<float>::New(1, 1, kLayers);
        deformer->craterSize = 64;
        Scene::deformer = deformer;

        Ref<CraterJob> job = CraterJob::New();
        job->heightWidth = job->heightHeight = job->splatWidth = job->splatHeight = kBlock;
        job->heights = scriptrt::Array2<float>::New(kBlock, kBlock);
        job->splats = scriptrt::Array3<float>::New(kBlock, kBlock, kLayers);
        job->layerCount = kLayers;
        job->brushChannel = 1;
        job->depth = 0.0001f;
        Scene::job = job;
        return true;
    }();
    benchmark::DoNotOptimize(started);
}

void BM_TerrainDeformerComputeCrater64(benchmark::State& state)
{
    EnsureScene();
    for (auto _ : state)
    {
        Scene::deformer->ComputeCrater(Scene::job);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TerrainDeformerComputeCrater64);

void BM_PlainCraterLoop64(benchmark::State& state)
{
    EnsureScene();
    std::vector<float> heights(size_t(kBlock) * kBlock), splats(size_t(kBlock) * kBlock * kLayers);
    std::vector<Color> brush(size_t(kBrush) * kBrush);
    for (int y = 0; y < kBrush; ++y)
        for (int x = 0; x < kBrush; ++x)
            brush[size_t(y) * kBrush + x] = BrushPixel(x, y);
    const float depth = 0.0001f;
    const auto weight = [&](int a, int b) {
        int x = int(std::nearbyint(std::clamp(float(a) / kBlock, 0.0f, 1.0f) * kBrush));
        int y = int(std::nearbyint(std::clamp(float(b) / kBlock, 0.0f, 1.0f) * kBrush));
        x = std::clamp(x, 0, kBrush - 1);
        y = std::clamp(y, 0, kBrush - 1);
        return brush[size_t(y) * kBrush + x].g;
    };
    for (auto _ : state)
    {
        for (int a = 0; a < kBlock; ++a)
            for (int b = 0; b < kBlock; ++b)
                heights[size_t(a) * kBlock + b] -= weight(a, b) * depth;
        for (int a = 0; a < kBlock; ++a)
            for (int b = 0; b < kBlock; ++b)
            {
                const float w = weight(a, b);
                float* texel = &splats[(size_t(a) * kBlock + b) * kLayers];
                texel[0] += w;
                for (int l = 1; l < kLayers; ++l)
                    texel[l] -= w;
            }
        benchmark::DoNotOptimize(heights.data());
        benchmark::DoNotOptimize(splats.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PlainCraterLoop64);

void BM_TerrainDeformerAddAndApplyCrater(benchmark::State& state)
{
    EnsureScene();
    const Vector3 at{128, 0, 128};
    for (auto _ : state)
    {
        Scene::deformer->AddCrater(at, 0.01f);
        Ref<CraterJob> job = Scene::deformer->pendingJobs->get_Item(0);
        Scene::deformer->pendingJobs->RemoveAt(0);
        Scene::deformer->ApplyCrater(job);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TerrainDeformerAddAndApplyCrater);

void BM_PlainBlockCopies(benchmark::State& state)
{
    EnsureScene();
    Ref<QuellinEngine::TerrainData> data = Scene::data;
    // The blocks the deformer reads for a 64-wide crater at the centre.
    const int hx = 128 - kBlock / 2, sx = 128 - kBlock / 2;
    for (auto _ : state)
    {
        Ref<scriptrt::Array2<float>> heights = data->GetHeights(hx, hx, kBlock, kBlock);
        Ref<scriptrt::Array3<float>> splats = data->GetAlphamaps(sx, sx, kBlock, kBlock);
        data->SetAlphamaps(sx, sx, splats);
        data->SetHeights(hx, hx, heights);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PlainBlockCopies);
} // namespace
