// Terrain level-of-detail selection: TerrainRenderer::SelectLOD and EnforceNeighbourLevels over a
// 4 x 4 grid of linked 513-sample terrains with the camera inside the grid, against a plain
// recursive walk over flat arrays of the same node bounds and errors that applies the same
// distance-and-error test, maximum level and one-level rule.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "Benchmarks/BenchEngine.h"
#include "Runtime/Core/Geometry/Intersection.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Terrain/TerrainNoise.h"
#include "Runtime/Terrain/TerrainRenderer.h"

namespace
{
constexpr int32_t kGrid = 4;
constexpr float kTile = 512;
const Vector3f kCamera(2.3f * kTile, 90, 1.7f * kTile);

struct BenchGrid
{
    std::vector<TerrainData*> data;
    std::vector<TerrainRenderer*> renderers;
    float lodScale = 0;
};

BenchGrid& Setup()
{
    static BenchGrid grid;
    if (!grid.renderers.empty())
        return grid;
    EngineStartupOptions options;
    options.scriptRuntime = false;
    options.playerPreferences = false;
    StartBenchEngine(options);
    for (int32_t gz = 0; gz < kGrid; ++gz)
        for (int32_t gx = 0; gx < kGrid; ++gx)
        {
            TerrainData* data = TerrainData::CreateForScript();
            data->GetHeightmap().SetResolution(513);
            data->GetHeightmap().SetSize(Vector3f(kTile, 150, kTile));
            TerrainNoise noise;
            noise.seed = 4;
            noise.octaves = 5;
            noise.frequency = 0.004f;
            const Vector3f at(float(gx) * kTile, 0, float(gz) * kTile);
            FillHeightsFromNoise(data->GetHeightmap(), noise, at);
            grid.data.push_back(data);
            grid.renderers.push_back(new TerrainRenderer(data->GetInstanceID(), at));
        }
    for (int32_t gz = 0; gz < kGrid; ++gz)
        for (int32_t gx = 0; gx < kGrid; ++gx)
        {
            TerrainRenderer* r = grid.renderers[size_t(gz * kGrid + gx)];
            r->m_Left = gx > 0 ? grid.renderers[size_t(gz * kGrid + gx - 1)] : nullptr;
            r->m_Right = gx + 1 < kGrid ? grid.renderers[size_t(gz * kGrid + gx + 1)] : nullptr;
            r->m_Bottom = gz > 0 ? grid.renderers[size_t((gz - 1) * kGrid + gx)] : nullptr;
            r->m_Top = gz + 1 < kGrid ? grid.renderers[size_t((gz + 1) * kGrid + gx)] : nullptr;
        }
    grid.lodScale = TerrainRenderer::ComputeLODScale(0.3f, 60, 240, 5);
    return grid;
}

void BM_TerrainSelectLOD(benchmark::State& state)
{
    BenchGrid& grid = Setup();
    int64_t drawn = 0;
    for (auto _ : state)
    {
        for (TerrainRenderer* r : grid.renderers)
            r->SelectLOD(kCamera, grid.lodScale, 0, 1000);
        for (TerrainRenderer* r : grid.renderers)
            r->EnforceNeighbourLevels();
        benchmark::DoNotOptimize(grid.renderers[0]->GetNodes().back().state);
    }
    for (TerrainRenderer* r : grid.renderers)
        for (const QuadTreeNode& node : r->GetNodes())
            drawn += node.state == QuadTreeNode::kDrawn ? 1 : 0;
    state.counters["drawn"] = double(drawn);
}
BENCHMARK(BM_TerrainSelectLOD);

// The same selection over plain arrays: per tile, per level (finest first), bounds, errors and
// states of every node, tiles side by side in one grid of nodes per level.
struct PlainGrid
{
    int32_t levels = 0;
    std::vector<AABB> bounds[kGrid * kGrid];
    std::vector<float> errors[kGrid * kGrid];
    std::vector<int32_t> states[kGrid * kGrid];
    float k = 0;
    Vector3f camera;

    int32_t Index(int32_t x, int32_t z, int32_t l) const
    {
        int32_t offset = 0;
        for (int32_t i = 0; i < l; ++i)
            offset += 1 << (2 * (levels - i));
        return offset + x + z * (1 << (levels - l));
    }
    // Node (x, z, l) of the whole grid: the tile and the node inside it; -1 outside.
    int32_t Tile(int32_t& x, int32_t& z, int32_t l) const
    {
        const int32_t n = 1 << (levels - l);
        if (x < 0 || z < 0 || x >= n * kGrid || z >= n * kGrid)
            return -1;
        const int32_t tile = (z / n) * kGrid + x / n;
        x %= n;
        z %= n;
        return tile;
    }
    void Hide(int32_t t, int32_t x, int32_t z, int32_t l)
    {
        int32_t& s = states[t][size_t(Index(x, z, l))];
        if (s == 0)
            return;
        s = 0;
        if (l > 0)
            for (int32_t i = 0; i < 4; ++i)
                Hide(t, 2 * x + (i & 1), 2 * z + (i >> 1), l - 1);
    }
    void Mark(int32_t t, int32_t x, int32_t z, int32_t l)
    {
        const size_t i = size_t(Index(x, z, l));
        const float d2 = CalculateSqrDistancePointAABB(camera, bounds[t][i]);
        const float reach = k * errors[t][i];
        if (d2 > reach * reach || l == 0)
        {
            states[t][i] = 2;
            if (l > 0)
                for (int32_t c = 0; c < 4; ++c)
                    Hide(t, 2 * x + (c & 1), 2 * z + (c >> 1), l - 1);
            return;
        }
        states[t][i] = 1;
        for (int32_t c = 0; c < 4; ++c)
            Mark(t, 2 * x + (c & 1), 2 * z + (c >> 1), l - 1);
    }
    void ForceSplit(int32_t t, int32_t x, int32_t z, int32_t l)
    {
        if (l >= levels)
            return;
        int32_t& parent = states[t][size_t(Index(x / 2, z / 2, l + 1))];
        if (parent == 0)
            ForceSplit(t, x / 2, z / 2, l + 1);
        if (parent != 2)
            return;
        for (int32_t c = 0; c < 4; ++c)
        {
            const int32_t cx = 2 * (x / 2) + (c & 1), cz = 2 * (z / 2) + (c >> 1);
            states[t][size_t(Index(cx, cz, l))] = 2;
            if (l > 0)
                for (int32_t g = 0; g < 4; ++g)
                    Hide(t, 2 * cx + (g & 1), 2 * cz + (g >> 1), l - 1);
        }
        for (int32_t c = 0; c < 4; ++c)
            Rule(t, 2 * (x / 2) + (c & 1), 2 * (z / 2) + (c >> 1), l);
        parent = 1;
    }
    void Rule(int32_t t, int32_t x, int32_t z, int32_t l)
    {
        const int32_t s = states[t][size_t(Index(x, z, l))];
        if (s == 0)
            return;
        if (s == 1)
        {
            for (int32_t c = 0; c < 4; ++c)
                Rule(t, 2 * x + (c & 1), 2 * z + (c >> 1), l - 1);
            return;
        }
        const int32_t n = 1 << (levels - l);
        const int32_t gx = (t % kGrid) * n + x, gz = (t / kGrid) * n + z;
        static const int32_t kSteps[4][2] = {{-1, 0}, {1, 0}, {0, 1}, {0, -1}};
        for (const auto& step : kSteps)
        {
            int32_t nx = gx + step[0], nz = gz + step[1];
            const int32_t nt = Tile(nx, nz, l);
            if (nt < 0 || l == levels || states[nt][size_t(Index(nx, nz, l))] != 0)
                continue;
            if (states[nt][size_t(Index(nx / 2, nz / 2, l + 1))] == 0)
                ForceSplit(nt, nx / 2, nz / 2, l + 1);
        }
    }
};

void BM_PlainLODWalk(benchmark::State& state)
{
    BenchGrid& grid = Setup();
    PlainGrid plain;
    plain.levels = grid.renderers[0]->GetLevels();
    plain.k = grid.lodScale;
    plain.camera = kCamera;
    for (size_t t = 0; t < grid.renderers.size(); ++t)
        for (const QuadTreeNode& node : grid.renderers[t]->GetNodes())
        {
            plain.bounds[t].push_back(node.bounds);
            plain.errors[t].push_back(node.error);
            plain.states[t].push_back(0);
        }
    int64_t drawn = 0;
    for (auto _ : state)
    {
        for (int32_t t = 0; t < kGrid * kGrid; ++t)
            plain.Mark(t, 0, 0, plain.levels);
        for (int32_t t = 0; t < kGrid * kGrid; ++t)
            plain.Rule(t, 0, 0, plain.levels);
        benchmark::DoNotOptimize(plain.states[0].back());
    }
    for (const std::vector<int32_t>& states : plain.states)
        drawn += std::count(states.begin(), states.end(), 2);
    state.counters["drawn"] = double(drawn);
}
BENCHMARK(BM_PlainLODWalk);
} // namespace
