// Reflection-probe selection against a plain loop over the same boxes.
//
//   ProbeSelection1000x32   SelectReflectionProbes for 1,000 renderers among 32 cube probes
//                           (overlaps, importance-then-overlap-then-distance order, the blend
//                           weight and the two sample records)
//   PlainOverlaps1000x32    a loop of box-overlap tests keeping the two largest overlaps
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <vector>

#include "Runtime/Camera/Probes/ReflectionProbeManager.h"

namespace
{
struct Scene
{
    ReflectionProbeData data;
    std::vector<AABB> renderers;
};

const Scene& GetScene()
{
    static Scene scene = [] {
        Scene s;
        std::mt19937 random(111);
        std::uniform_real_distribution<float> position(-50.0f, 50.0f);
        std::uniform_real_distribution<float> size(5.0f, 25.0f);
        std::uniform_real_distribution<float> small(0.5f, 3.0f);
        for (int i = 0; i < 32; ++i)
        {
            const Vector3f center(position(random), position(random) * 0.2f, position(random));
            s.data.cubeBoxes.push_back(AABB(center, Vector3f(size(random), size(random), size(random))));
            s.data.cubeSamples.push_back({i + 1, Vector4f(1, 1, 0, 0), center, float(i & 1), i % 3});
        }
        for (int i = 0; i < 1000; ++i)
            s.renderers.push_back(AABB(Vector3f(position(random), position(random) * 0.2f, position(random)),
                                       Vector3f(small(random), small(random), small(random))));
        return s;
    }();
    return scene;
}

void ProbeSelection1000x32(benchmark::State& state)
{
    const Scene& scene = GetScene();
    for (auto _ : state)
    {
        float sum = 0.0f;
        for (const AABB& bounds : scene.renderers)
        {
            const ReflectionProbeBlend blend = SelectReflectionProbes(scene.data, bounds, -1, -1, 1);
            sum += blend.weight + float(blend.probes[0].textureID);
        }
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(ProbeSelection1000x32);

void PlainOverlaps1000x32(benchmark::State& state)
{
    const Scene& scene = GetScene();
    for (auto _ : state)
    {
        float sum = 0.0f;
        for (const AABB& bounds : scene.renderers)
        {
            const Vector3f lo = bounds.GetMin(), hi = bounds.GetMax();
            float best[2] = {0, 0};
            int index[2] = {-1, -1};
            for (size_t i = 0; i < scene.data.cubeBoxes.size(); ++i)
            {
                const Vector3f blo = scene.data.cubeBoxes[i].GetMin(), bhi = scene.data.cubeBoxes[i].GetMax();
                const float x = std::min(hi.x, bhi.x) - std::max(lo.x, blo.x);
                const float y = std::min(hi.y, bhi.y) - std::max(lo.y, blo.y);
                const float z = std::min(hi.z, bhi.z) - std::max(lo.z, blo.z);
                if (x <= 0 || y <= 0 || z <= 0)
                    continue;
                const float v = x * y * z;
                if (v > best[0])
                {
                    best[1] = best[0];
                    index[1] = index[0];
                    best[0] = v;
                    index[0] = int(i);
                }
                else if (v > best[1])
                {
                    best[1] = v;
                    index[1] = int(i);
                }
            }
            sum += best[0] + best[1] + float(index[0]);
        }
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(PlainOverlaps1000x32);
} // namespace
