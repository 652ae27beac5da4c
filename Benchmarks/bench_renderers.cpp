// Renderers of meshes: the level-of-detail selection of 1,000 groups for one camera, against a
// plain loop computing each group's relative distance and walking its thresholds.
#include <cmath>
#include <cstdint>
#include <vector>

#include <benchmark/benchmark.h>

#include "Runtime/Meshes/Renderers/LODGroupManager.h"

namespace
{
constexpr int kGroups = 1000;

Vector3f GroupPosition(int i)
{
    return Vector3f(float(i % 40) * 3.0f - 60.0f, 0.0f, float(i / 40) * 4.0f);
}

void LODGroupUpdate1k(benchmark::State& state)
{
    LODGroupManager lods;
    LODGroupDescription group;
    group.levels = {{0.6f, 0}, {0.3f, 0}, {0.1f, 0}, {0.02f, 0}};
    for (int i = 0; i < kGroups; ++i)
        lods.AddLODGroup(group, GroupPosition(i), 2.0f);
    const LODCameraParameters camera = {false, Vector3f(0, 5, -10), 60.0f, 5.0f};
    double now = 0;
    for (auto _ : state)
    {
        now += 0.02;
        benchmark::DoNotOptimize(lods.GetCameraLODData(camera, 1, 0.02f, now).masks.data());
    }
    state.SetItemsProcessed(state.iterations() * kGroups);
}

void PlainLODLoop1k(benchmark::State& state)
{
    struct Group
    {
        Vector3f point;
        float thresholds[4];
        uint32_t count;
    };
    std::vector<Group> groups(kGroups);
    const float heights[4] = {0.6f, 0.3f, 0.1f, 0.02f};
    for (int i = 0; i < kGroups; ++i)
    {
        groups[i].point = GroupPosition(i);
        groups[i].count = 4;
        for (int l = 0; l < 4; ++l)
            groups[i].thresholds[l] = 2.0f / heights[l];
    }
    std::vector<uint8_t> masks(kGroups);
    const Vector3f eye(0, 5, -10);
    const float scale = 2.0f * std::tan(60.0f * 3.14159265358979f / 360.0f);
    for (auto _ : state)
    {
        for (int i = 0; i < kGroups; ++i)
        {
            const Vector3f d = eye - groups[i].point;
            const float distance = scale * std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
            uint8_t mask = 0;
            for (uint32_t l = 0; l < groups[i].count; ++l)
                if (groups[i].thresholds[l] > distance)
                {
                    mask = uint8_t(1u << l);
                    break;
                }
            masks[i] = mask;
        }
        benchmark::DoNotOptimize(masks.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kGroups);
}
} // namespace

BENCHMARK(LODGroupUpdate1k);
BENCHMARK(PlainLODLoop1k);
