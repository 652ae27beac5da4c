// Shadow-caster culling against a plain loop over the same data.
//
//   CullShadowCasters10k   the cull planes of one directional light for a camera, then the casters
//                          among 10,000 render nodes (casting mode, layer masks, box against the
//                          planes), one core
//   PlainPlaneLoop10k      a loop testing the same 10,000 boxes against the same planes
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "Benchmarks/BenchEngine.h"
#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Camera/Lights/Light.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Camera/Shadows/ShadowMaps.h"
#include "Runtime/Core/Geometry/Intersection.h"
#include "Runtime/Core/Geometry/ProjectionPlanes.h"
#include "Runtime/RenderLoops/ForwardShadows.h"

namespace
{
constexpr int kNodes = 10000;

// 10,000 unit boxes spread over a 400 x 400 field around a camera at the origin looking along +z
// under a low sun, as the ships and islands of a battle lie around the view.
struct CasterField
{
    CasterField() : queue(kMemTempAlloc)
    {
        EngineStartupOptions options = EngineStartupOptions::ObjectModelOnly();
        StartBenchEngine(options);
        std::mt19937 random(7);
        std::uniform_real_distribution<float> spread(-200.0f, 200.0f);
        queue.GetNodeStorage().resize_initialized(kNodes, RenderNode());
        bounds.reserve(kNodes);
        for (int i = 0; i < kNodes; ++i)
        {
            RenderNode& node = queue.GetNode(uint32_t(i));
            const Vector3f center(spread(random), spread(random) * 0.05f, spread(random));
            node.rendererData.m_WorldAABB = AABB(center, Vector3f(0.5f, 0.5f, 0.5f));
            node.rendererData.m_Flags = 1u << BaseRenderer::kShadowCastingShift;
            node.materialCount = 1;
            node.layer = 0;
            bounds.push_back(node.rendererData.m_WorldAABB);
        }
        queue.SetNodeCount(kNodes);

        light = new SharedLightData(kMemTempAlloc);
        light->m_Type = kLightDirectional;
        light->m_CullingMask = 0xFFFFFFFFu;
        lightDirection = Normalize(Vector3f(0.4f, -0.6f, 0.7f));

        Matrix4x4f projection, worldToCamera;
        projection.SetPerspective(60.0f, 16.0f / 9.0f, 0.3f, 150.0f);
        worldToCamera.SetIdentity();
        worldToCamera.Get(2, 2) = -1.0f; // looking along +z
        MultiplyMatrices4x4(projection, worldToCamera, worldToClip);
        Matrix4x4f::Invert_Full(worldToClip, clipToWorld);
        ExtractProjectionPlanes(worldToClip, frustum);
    }
    ~CasterField()
    {
        queue.SetNodeCount(0);
        light->Release(kMemTempAlloc);
    }

    RenderNodeQueue queue;
    std::vector<AABB> bounds;
    SharedLightData* light = nullptr;
    Vector3f lightDirection;
    Matrix4x4f worldToClip, clipToWorld;
    Plane frustum[6];
};

CasterField& Field()
{
    static CasterField field;
    return field;
}

void CullShadowCasters10k(benchmark::State& state)
{
    CasterField& field = Field();
    dynamic_array<uint32_t> casters(kMemTempAlloc);
    casters.reserve(kNodes);
    for (auto _ : state)
    {
        casters.clear();
        ShadowCullPlanes planes;
        CalculateShadowCullPlanes(false, field.frustum, field.clipToWorld, Vector3f(0, 0, 0), kLightDirectional,
                                  field.lightDirection, 0, 1.0f, 1.0f, planes);
        CollectShadowCasters(field.queue, *field.light, 0xFFFFFFFFu, planes, casters);
        benchmark::DoNotOptimize(casters.data());
    }
    state.counters["casters"] = double(casters.size());
}
BENCHMARK(CullShadowCasters10k);

void PlainPlaneLoop10k(benchmark::State& state)
{
    CasterField& field = Field();
    ShadowCullPlanes planes;
    CalculateShadowCullPlanes(false, field.frustum, field.clipToWorld, Vector3f(0, 0, 0), kLightDirectional,
                              field.lightDirection, 0, 1.0f, 1.0f, planes);
    std::vector<uint32_t> casters;
    casters.reserve(kNodes);
    for (auto _ : state)
    {
        casters.clear();
        for (uint32_t i = 0; i < uint32_t(field.bounds.size()); ++i)
            if (IntersectAABBPlaneBounds(field.bounds[i], planes.planes, planes.count))
                casters.push_back(i);
        benchmark::DoNotOptimize(casters.data());
    }
    state.counters["casters"] = double(casters.size());
}
BENCHMARK(PlainPlaneLoop10k);
} // namespace
