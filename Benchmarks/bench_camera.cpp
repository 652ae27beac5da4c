// Camera culling and the render-node queue against plain loops over the same data.
//
//   Cull10k          the scene culling of one camera (mask, frustum, layer distance) over 10,000
//                    renderers, one core
//   PlainPlanes10k   a loop testing the same boxes against the same six planes
//   BuildNodes5k     the render-node queue for 5,000 visible renderers
//   CopyStructs5k    the same per-renderer data copied into a std::vector of structs
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "Benchmarks/BenchEngine.h"
#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Camera/RendererScene.h"
#include "Runtime/Core/Geometry/Intersection.h"
#include "Runtime/Core/Geometry/ProjectionPlanes.h"

namespace
{
class BenchRenderer : public BaseRenderer
{
public:
    explicit BenchRenderer(const AABB& bounds) : BaseRenderer(1)
    {
        m_Data.m_LocalAABB = bounds;
        m_Data.m_WorldAABB = bounds;
        m_TransformDirty = 0;
        m_BoundsDirty = 0;
    }
    uint32_t GetLayer() const override { return 0; }
    int32_t GetMaterialCount() const override { return 1; }
    int32_t GetMaterialInstanceID(int32_t) const override { return 0; }
    void UpdateTransformData() override {}
};

struct Scene
{
    explicit Scene(int count)
    {
        std::mt19937 random(7);
        std::uniform_real_distribution<float> spread(-200, 200);
        for (int i = 0; i < count; ++i)
        {
            const AABB box(Vector3f(spread(random), spread(random) * 0.1f, spread(random) + 200), Vector3f(1, 1, 1));
            renderers.push_back(std::make_unique<BenchRenderer>(box));
            bounds.push_back(box);
            records.push_back(SceneRendererRecord{renderers.back().get(), 0, -1, 0, 0});
        }
        Matrix4x4f projection, view, viewProjection;
        projection.SetPerspective(60, 16.0f / 9.0f, 0.3f, 1000);
        view.SetScale(Vector3f(1, 1, -1));
        MultiplyMatrices4x4(projection, view, viewProjection);
        std::memset(static_cast<void*>(&parameters), 0, sizeof(parameters));
        ExtractProjectionPlanes(viewProjection, parameters.cullingPlanes);
        parameters.cullingPlaneCount = 6;
        parameters.cullingMask = ~0u;
        parameters.layerCull = kLayerCullPlanar;
        parameters.layerCullPlaneNormal = parameters.cullingPlanes[kPlaneFrustumFar].normal;
        for (float& d : parameters.layerFarCullDistances)
            d = 1000;
        list = CullingList{records.data(), bounds.data(), uint32_t(count)};
    }
    std::vector<std::unique_ptr<BenchRenderer>> renderers;
    std::vector<AABB> bounds;
    std::vector<SceneRendererRecord> records;
    CullingParameters parameters;
    CullingList list;
};

void StartEngine()
{
    EngineStartupOptions options = EngineStartupOptions::ObjectModelOnly();
    StartBenchEngine(options);
}

void Cull10k(benchmark::State& state)
{
    StartEngine();
    Scene scene(10000);
    dynamic_array<int32_t> visible(kMemTempJobAlloc);
    for (auto _ : state)
    {
        CullSceneList(scene.parameters, scene.list, visible);
        benchmark::DoNotOptimize(visible.data());
    }
    state.SetItemsProcessed(state.iterations() * 10000);
    state.counters["visible"] = double(visible.size());
}
BENCHMARK(Cull10k);

void PlainPlanes10k(benchmark::State& state)
{
    StartEngine();
    Scene scene(10000);
    std::vector<int32_t> visible(10000);
    for (auto _ : state)
    {
        size_t count = 0;
        for (int32_t i = 0; i < 10000; ++i)
        {
            bool inside = true;
            for (int p = 0; p < 6 && inside; ++p)
                inside = !IsAABBOutsidePlane(scene.bounds[i], scene.parameters.cullingPlanes[p]);
            if (inside)
                visible[count++] = i;
        }
        benchmark::DoNotOptimize(visible.data());
        benchmark::DoNotOptimize(count);
    }
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(PlainPlanes10k);

void BuildNodes5k(benchmark::State& state)
{
    StartEngine();
    Scene scene(5000);
    CullResults results;
    results.lists[kCullListDynamic] = scene.list;
    for (int32_t i = 0; i < 5000; ++i)
        results.visible[kCullListDynamic].push_back(i);
    SetRenderNodeWorkerCountOverride(0);
    for (auto _ : state)
    {
        RenderNodeQueue queue(kMemRenderer);
        PrepareRenderNodes(results, 0, queue);
        benchmark::DoNotOptimize(queue.GetNodeCount());
    }
    SetRenderNodeWorkerCountOverride(-1);
    state.SetItemsProcessed(state.iterations() * 5000);
}
BENCHMARK(BuildNodes5k);

// What a node holds of its renderer, copied plainly.
struct PlainNode
{
    RendererData data;
    uint32_t layer;
    int32_t materialCount;
    const void* material;
    int32_t renderQueue;
    const BaseRenderer* renderer;
};

void CopyStructs5k(benchmark::State& state)
{
    StartEngine();
    Scene scene(5000);
    for (auto _ : state)
    {
        std::vector<PlainNode> nodes;
        nodes.reserve(5000);
        for (const auto& renderer : scene.renderers)
            nodes.push_back(PlainNode{renderer->GetRendererData(), renderer->GetLayer(), renderer->GetMaterialCount(),
                                      nullptr, -1, renderer.get()});
        benchmark::DoNotOptimize(nodes.data());
    }
    state.SetItemsProcessed(state.iterations() * 5000);
}
BENCHMARK(CopyStructs5k);
} // namespace
