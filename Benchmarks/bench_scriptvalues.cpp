// Script value math against the engine's own math on the same data, in the same run:
//
//   BM_ScriptVector3Chain     (a + b) * s, Dot, Cross and normalized with QuellinEngine::Vector3
//                             over 1,000,000 elements
//   BM_NativeVector3Chain     the same chain with the engine's Vector3f
//   BM_ScriptEulerRotate      Quaternion.Euler (one internal call, found once by its signature
//                             text) and then rotation * point, from script
//   BM_NativeEulerRotate      EulerToQuaternion and RotateVectorByQuat called directly
//
// Items are elements or rotations. Goals: the script chain within 1.2x of the native one, the
// script Euler-and-rotate within 1.5x.

#include <vector>

#include <benchmark/benchmark.h>

#include "Benchmarks/BenchEngine.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Math/Rand.h"
#include "Runtime/Core/Math/Vector3.h"
#include "ScriptAPI/Quaternion.h"
#include "ScriptAPI/Vector3.h"

namespace
{
constexpr int kElements = 1000000;
constexpr int kRotations = 1024;

void EnsureEngine()
{
    EngineStartupOptions options = EngineStartupOptions::ScriptingWithoutData();
    options.memoryManager = true;
    StartBenchEngine(options);
}

template<class V>
std::vector<V> MakeVectors(uint32_t seed, int count)
{
    Rand rand(seed);
    std::vector<V> out;
    out.reserve(count);
    for (int i = 0; i < count; ++i)
        out.push_back(
            V(rand.GetFloat() * 20.0f - 10.0f, rand.GetFloat() * 20.0f - 10.0f, rand.GetFloat() * 20.0f - 10.0f));
    return out;
}

void BM_ScriptVector3Chain(benchmark::State& state)
{
    using QuellinEngine::Vector3;
    const std::vector<Vector3> a = MakeVectors<Vector3>(1, kElements), b = MakeVectors<Vector3>(2, kElements);
    std::vector<Vector3> out(kElements);
    for (auto _ : state)
    {
        for (int i = 0; i < kElements; ++i)
        {
            const Vector3 sum = (a[i] + b[i]) * 0.5f;
            const float d = Vector3::Dot(sum, b[i]);
            out[i] = Vector3::Cross(sum, a[i]).get_normalized() * d;
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kElements);
}
BENCHMARK(BM_ScriptVector3Chain)->Unit(benchmark::kMillisecond);

void BM_NativeVector3Chain(benchmark::State& state)
{
    const std::vector<Vector3f> a = MakeVectors<Vector3f>(1, kElements), b = MakeVectors<Vector3f>(2, kElements);
    std::vector<Vector3f> out(kElements);
    for (auto _ : state)
    {
        for (int i = 0; i < kElements; ++i)
        {
            const Vector3f sum = (a[i] + b[i]) * 0.5f;
            const float d = Dot(sum, b[i]);
            out[i] = NormalizeSafe(Cross(sum, a[i])) * d;
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kElements);
}
BENCHMARK(BM_NativeVector3Chain)->Unit(benchmark::kMillisecond);

void BM_ScriptEulerRotate(benchmark::State& state)
{
    EnsureEngine();
    using QuellinEngine::Quaternion;
    using QuellinEngine::Vector3;
    const std::vector<Vector3> angles = MakeVectors<Vector3>(3, kRotations);
    const Vector3 point(1.0f, 2.0f, 3.0f);
    Vector3 sum(0, 0, 0);
    for (auto _ : state)
    {
        for (const Vector3& e : angles)
            sum = sum + Quaternion::Euler(e.x * 18.0f, e.y * 18.0f, e.z * 18.0f) * point;
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kRotations);
}
BENCHMARK(BM_ScriptEulerRotate);

void BM_NativeEulerRotate(benchmark::State& state)
{
    const std::vector<Vector3f> angles = MakeVectors<Vector3f>(3, kRotations);
    const Vector3f point(1.0f, 2.0f, 3.0f);
    Vector3f sum(0, 0, 0);
    for (auto _ : state)
    {
        for (const Vector3f& e : angles)
            sum = sum + RotateVectorByQuat(EulerToQuaternion(e * 18.0f * 0.0174532924f, kOrderZXY), point);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kRotations);
}
BENCHMARK(BM_NativeEulerRotate);
} // namespace
