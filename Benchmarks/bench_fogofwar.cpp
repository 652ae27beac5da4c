// The fog of war's two hot paths. One computation on a 128 x 128 grid with 24 live-sight revealers
// of radius 12 cells and two blur passes, against a plain loop doing the same circle walks,
// line-of-sight walks and box blur over std::vector<uint8_t>. And 10,000 position queries, against
// indexing the same cells directly.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include <benchmark/benchmark.h>

#include "Benchmarks/BenchEngine.h"
#include "Game/Cameras/FogOfWar/FogOfWar.h"
#include "ScriptAPI/GameObject.h"

namespace
{
using Game::FogOfWar;
using QuellinEngine::GameObject;
using QuellinEngine::Vector3;
using scriptrt::Ref;

constexpr int32_t kRes = 128;
constexpr int32_t kRevealers = 24;
constexpr float kRadius = 12.0f;
constexpr int32_t kQueries = 10000;

// Rolling ground: a few ridges high enough to block some lines of sight.
int32_t HeightAt(int32_t x, int32_t z)
{
    return (x * 7 + z * 13) % 97 < 6 ? 40 : (x + z) % 5;
}

Vector3 EyeAt(int32_t i)
{
    return Vector3{float(8 + (i * 37) % 112), 3.0f, float(8 + (i * 53) % 112)};
}

struct Scene
{
    static inline Ref<FogOfWar> fog;
    static inline Ref<scriptrt::Array<Vector3>> queries;
};

void EnsureScene()
{
    static const bool started = [] {
        StartBenchEngine(EngineStartupOptions::ScriptingWithGameImages());
        Ref<GameObject> object = GameObject::New("Fog"_s);
        object->SetActive(false); // no set-up, no worker: the benchmark calls the computation
        Ref<FogOfWar> fog = object->AddComponent<FogOfWar>();
        fog->resolution = kRes;
        fog->worldSize = kRes;
        fog->heightRange = QuellinEngine::Vector2{0, 255};
        fog->volumeSize = Vector3{float(kRes), 255.0f, float(kRes)};
        fog->blurPasses = 2;
        fog->heights = scriptrt::Array2<int32_t>::New(kRes, kRes);
        for (int32_t x = 0; x < kRes; ++x)
            for (int32_t z = 0; z < kRes; ++z)
                fog->heights->at(x, z) = HeightAt(x, z);
        fog->previousCells = FogOfWar::CellArray::New(kRes * kRes);
        fog->currentCells = FogOfWar::CellArray::New(kRes * kRes);
        fog->scratchCells = FogOfWar::CellArray::New(kRes * kRes);
        for (int32_t i = 0; i < kRevealers; ++i)
        {
            Ref<FogOfWar::Revealer> eye = FogOfWar::CreateRevealer();
            eye->mode = FogOfWar::kLiveSight;
            eye->position = EyeAt(i);
            eye->innerRadius = 2;
            eye->outerRadius = kRadius;
            eye->active = true;
        }
        fog->Compute(); // takes the queued revealers in
        FogOfWar::S().Instance = fog;
        Scene::fog = fog;
        Scene::queries = scriptrt::Array<Vector3>::New(kQueries);
        for (int32_t i = 0; i < kQueries; ++i)
            (*Scene::queries)[i] = Vector3{float((i * 31) % kRes) + 0.3f, 0, float((i * 17) % kRes) + 0.6f};
        return true;
    }();
    benchmark::DoNotOptimize(started);
}

void BM_FogCompute(benchmark::State& state)
{
    EnsureScene();
    Ref<FogOfWar> fog = Scene::fog;
    for (auto _ : state)
        fog->Compute();
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FogCompute);

// The same work written plainly: red and explored bytes only, no fade, no records, no locks.
struct PlainGrid
{
    std::vector<int32_t> heights = std::vector<int32_t>(kRes * kRes);
    std::vector<uint8_t> red = std::vector<uint8_t>(kRes * kRes), scratch = std::vector<uint8_t>(kRes * kRes),
                         explored = std::vector<uint8_t>(kRes * kRes);

    bool Sight(int32_t x0, int32_t z0, int32_t x1, int32_t z1, int32_t eye, float dist) const
    {
        const int32_t dx = std::abs(x1 - x0), dz = std::abs(z1 - z0);
        const int32_t sx = x1 > x0 ? 1 : -1, sz = z1 > z0 ? 1 : -1;
        const float target = float(heights[x1 * kRes + z1]);
        int32_t err = dx - dz, x = x0, z = z0;
        while (x != x1 || z != z1)
        {
            const float rem = std::sqrt(float((x1 - x) * (x1 - x) + (z1 - z) * (z1 - z)));
            const float line = target + (float(eye) - target) * std::min(1.0f, rem / dist);
            if (float(heights[x * kRes + z]) > 1.0f + line)
                return false;
            const int32_t e2 = 2 * err;
            if (e2 > -dz)
            {
                err -= dz;
                x += sx;
            }
            if (e2 < dx)
            {
                err += dx;
                z += sz;
            }
        }
        return true;
    }

    void Compute()
    {
        std::fill(red.begin(), red.end(), 0);
        for (int32_t i = 0; i < kRevealers; ++i)
        {
            const Vector3 p = EyeAt(i);
            const int32_t cx = int32_t(std::nearbyint(p.x)), cz = int32_t(std::nearbyint(p.z));
            const int32_t outer = int32_t(kRadius * kRadius), inner = 4;
            const int32_t x0 = std::max(cx - int32_t(kRadius), 0), x1 = std::min(cx + int32_t(kRadius), kRes - 1);
            const int32_t z0 = std::max(cz - int32_t(kRadius), 0), z1 = std::min(cz + int32_t(kRadius), kRes - 1);
            for (int32_t z = z0; z < z1; ++z)
                for (int32_t x = x0; x < x1; ++x)
                {
                    const int32_t q = (x - cx) * (x - cx) + (z - cz) * (z - cz);
                    if (q >= outer)
                        continue;
                    bool seen = q < inner;
                    if (!seen)
                    {
                        const float len = std::sqrt(float(q));
                        const int32_t sx = cx + int32_t(std::nearbyint((x - cx) / len * 2.0f));
                        const int32_t sz = cz + int32_t(std::nearbyint((z - cz) / len * 2.0f));
                        seen = Sight(sx, sz, x, z, 3, len);
                    }
                    if (seen)
                        red[x + z * kRes] = 255;
                }
        }
        for (int32_t pass = 0; pass < 2; ++pass)
        {
            for (int32_t z = 0; z < kRes; ++z)
            {
                const int32_t zl = std::max(z - 1, 0), zh = std::min(z + 1, kRes - 1);
                for (int32_t x = 0; x < kRes; ++x)
                {
                    const int32_t xl = std::max(x - 1, 0), xh = std::min(x + 1, kRes - 1);
                    int32_t sum = 0;
                    for (const int32_t row : {zl, z, zh})
                        sum += red[xl + row * kRes] + red[x + row * kRes] + red[xh + row * kRes];
                    scratch[x + z * kRes] = uint8_t(sum / 9);
                }
            }
            red.swap(scratch);
        }
        for (int32_t i = 0; i < kRes * kRes; ++i)
            explored[i] = std::max(explored[i], red[i]);
    }
};

void BM_PlainCompute(benchmark::State& state)
{
    PlainGrid grid;
    for (int32_t x = 0; x < kRes; ++x)
        for (int32_t z = 0; z < kRes; ++z)
            grid.heights[x * kRes + z] = HeightAt(x, z);
    for (auto _ : state)
    {
        grid.Compute();
        benchmark::DoNotOptimize(grid.red.data());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PlainCompute);

void BM_IsPositionVisible(benchmark::State& state)
{
    EnsureScene();
    const Vector3* queries = Scene::queries->data();
    for (auto _ : state)
    {
        int32_t seen = 0;
        for (int32_t i = 0; i < kQueries; ++i)
            seen += FogOfWar::IsPositionVisible(queries[i]) ? 1 : 0;
        benchmark::DoNotOptimize(seen);
    }
    state.SetItemsProcessed(state.iterations() * kQueries);
}
BENCHMARK(BM_IsPositionVisible);

void BM_DirectCellIndex(benchmark::State& state)
{
    EnsureScene();
    const Vector3* queries = Scene::queries->data();
    const QuellinEngine::Color32* cells = Scene::fog->currentCells->data();
    for (auto _ : state)
    {
        int32_t seen = 0;
        for (int32_t i = 0; i < kQueries; ++i)
        {
            const int32_t x = std::clamp(int32_t(std::nearbyint(queries[i].x)), 0, kRes - 1);
            const int32_t z = std::clamp(int32_t(std::nearbyint(queries[i].z)), 0, kRes - 1);
            seen += cells[x + z * kRes].r != 0 ? 1 : 0;
        }
        benchmark::DoNotOptimize(seen);
    }
    state.SetItemsProcessed(state.iterations() * kQueries);
}
BENCHMARK(BM_DirectCellIndex);
} // namespace
