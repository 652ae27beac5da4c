// The battle data's two hot paths: ShipFactory.CreateShipData of a cruiser (table reads, the lock
// checks and the name draw), against filling a plain C++ struct with the same twenty values from an
// array; and Catmull-Rom evaluations of camera paths through CurveMath, against the same formula in
// a plain loop over float arrays.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "Benchmarks/BenchEngine.h"
#include "Benchmarks/BenchPreferences.h"
#include "Game/BattleUnits/CurveMath.h"
#include "Game/BattleUnits/ShipFactory.h"
#include "ScriptAPI/Random.h"

namespace
{
using Game::CurveMath;
using Game::ShipFactory;
using QuellinEngine::Vector3;
using scriptrt::Ref;

void EnsureEngine()
{
    static const bool started = [] {
        StartBenchEngine(EngineStartupOptions::ScriptingWithGameImages());
        UseBenchPreferencesFolder("quellin-bench-battledata");
        return true;
    }();
    benchmark::DoNotOptimize(started);
}

void BM_CreateCruiser(benchmark::State& state)
{
    EnsureEngine();
    Ref<ShipFactory> factory = ShipFactory::get_Instance();
    QuellinEngine::Random::set_seed(3);
    int64_t made = 0;
    for (auto _ : state)
    {
        Ref<Game::ShipData> ship = factory->CreateShipData(2, false, 1);
        benchmark::DoNotOptimize(ship.object());
        // Keep the used-name list from growing across the whole run.
        if (++made % 256 == 0)
            factory->usedNames->Clear();
    }
}
BENCHMARK(BM_CreateCruiser);

struct PlainShip
{
    int32_t values[20];
    std::vector<int32_t> mounts;
};

void BM_PlainShipStruct(benchmark::State& state)
{
    static const int32_t source[20] = {2, 1, 0, 0, 0, 1600, 28, 45, 160, 2200, 1, 5, 5, 5, 5, 2, 2, 5, 1, 2};
    for (auto _ : state)
    {
        PlainShip ship;
        for (int i = 0; i < 20; ++i)
            ship.values[i] = source[i];
        ship.mounts.assign(source + 11, source + 16);
        benchmark::DoNotOptimize(ship.values);
        benchmark::DoNotOptimize(ship.mounts.data());
    }
}
BENCHMARK(BM_PlainShipStruct);

constexpr int kEvaluations = 1000000;

void BM_CurveMathCatmullRom(benchmark::State& state)
{
    const Vector3 p0(0, 0, 0), p1(1, 2, 3), p2(4, -1, 2), p3(6, 5, -3);
    for (auto _ : state)
    {
        Vector3 sum(0, 0, 0);
        for (int i = 0; i < kEvaluations; ++i)
            sum = sum + CurveMath::CatmullRom(p0, p1, p2, p3, float(i) * (1.0f / kEvaluations));
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_CurveMathCatmullRom)->Unit(benchmark::kMillisecond);

void BM_PlainCatmullRom(benchmark::State& state)
{
    const float p0[3] = {0, 0, 0}, p1[3] = {1, 2, 3}, p2[3] = {4, -1, 2}, p3[3] = {6, 5, -3};
    for (auto _ : state)
    {
        float sum[3] = {0, 0, 0};
        for (int i = 0; i < kEvaluations; ++i)
        {
            const float t = float(i) * (1.0f / kEvaluations);
            for (int k = 0; k < 3; ++k)
            {
                const float a = -0.5f * p0[k] + 1.5f * p1[k] - 1.5f * p2[k] + 0.5f * p3[k];
                const float b = p0[k] - 2.5f * p1[k] + 2.0f * p2[k] - 0.5f * p3[k];
                const float c = -0.5f * p0[k] + 0.5f * p2[k];
                sum[k] += a * t * t * t + b * t * t + c * t + p1[k];
            }
        }
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_PlainCatmullRom)->Unit(benchmark::kMillisecond);
} // namespace
