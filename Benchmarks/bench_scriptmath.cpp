// Script math against the engine's own calls on the same data, in the same run:
//
//   BM_ScriptTestPlanesAABB   GeometryUtility.TestPlanesAABB from script over 10,000 boxes
//                             (six frustum planes, the box copied to the stub, the native found
//                             once by its signature text)
//   BM_NativeTestPlanesAABB   TestPlanesAABB called directly on the same planes and boxes
//   BM_ScriptRandomValue      Random.value from script
//   BM_NativeRandomValue      GetScriptingRand() stepped directly, as the native does
//   BM_NativeRandomValueFunction  the registered native function of Random.value called through
//                             its pointer: the generator's state makes the round trip through
//                             memory on every draw, as it must for any caller outside the loop
//   BM_NativeConstantFunction  a function returning a constant float, called through its pointer
//                             and summed as the draws are: the call alone, no draw. The sum lives
//                             in memory across every call (no vector register survives one), so
//                             this is the least any native draw costs a caller that sums
//
// Items are boxes tested and values drawn. Goals: the script box test within 1.5x of the native
// one, the script random value within 2x.

#include <bit>
#include <cstring>
#include <vector>

#include <benchmark/benchmark.h>

#include "Benchmarks/BenchEngine.h"
#include "Runtime/Core/Geometry/Intersection.h"
#include "Runtime/Core/Math/Rand.h"
#include "ScriptAPI/Bounds.h"
#include "ScriptAPI/GeometryUtility.h"
#include "ScriptAPI/Random.h"
#include "scriptrt/Array.h"
#include "scriptrt/ICall.h"

namespace
{
constexpr int kBoxes = 10000;

void EnsureEngine()
{
    EngineStartupOptions options = EngineStartupOptions::ScriptingWithoutData();
    options.memoryManager = true;
    StartBenchEngine(options);
}

QuellinEngine::Matrix4x4 CameraMatrix()
{
    // 60° vertical field, 16:9, near 0.3, far 500, camera at the origin looking along -z.
    QuellinEngine::Matrix4x4 m{};
    m.m00 = 1.7320508f / (16.0f / 9.0f);
    m.m11 = 1.7320508f;
    m.m22 = -(500.0f + 0.3f) / (500.0f - 0.3f);
    m.m32 = -1.0f;
    m.m23 = -2.0f * 500.0f * 0.3f / (500.0f - 0.3f);
    return m;
}

// Boxes scattered around the camera, about a third of them in view, the same for both sides.
std::vector<QuellinEngine::Bounds> MakeBoxes()
{
    Rand rand(7);
    std::vector<QuellinEngine::Bounds> boxes;
    boxes.reserve(kBoxes);
    for (int i = 0; i < kBoxes; ++i)
    {
        const QuellinEngine::Vector3 centre{rand.GetFloat() * 600.0f - 300.0f, rand.GetFloat() * 40.0f - 20.0f,
                                            rand.GetFloat() * 600.0f - 300.0f};
        const float size = 0.5f + rand.GetFloat() * 4.0f;
        QuellinEngine::Bounds box{};
        box.ctor(centre, QuellinEngine::Vector3{size, size, size});
        boxes.push_back(box);
    }
    return boxes;
}

void BM_ScriptTestPlanesAABB(benchmark::State& state)
{
    EnsureEngine();
    const std::vector<QuellinEngine::Bounds> boxes = MakeBoxes();
    auto planes = QuellinEngine::GeometryUtility::CalculateFrustumPlanes(CameraMatrix());
    int visible = 0;
    for (auto _ : state)
    {
        visible = 0;
        for (const QuellinEngine::Bounds& box : boxes)
            visible += QuellinEngine::GeometryUtility::TestPlanesAABB(planes, box);
        benchmark::DoNotOptimize(visible);
    }
    state.counters["visible"] = visible;
    state.SetItemsProcessed(state.iterations() * kBoxes);
}
BENCHMARK(BM_ScriptTestPlanesAABB);

void BM_NativeTestPlanesAABB(benchmark::State& state)
{
    EnsureEngine();
    const std::vector<QuellinEngine::Bounds> boxes = MakeBoxes();
    auto scriptPlanes = QuellinEngine::GeometryUtility::CalculateFrustumPlanes(CameraMatrix());
    Plane planes[6];
    std::memcpy(planes, scriptPlanes->data(), sizeof planes);
    std::vector<AABB> native(boxes.size());
    std::memcpy(native.data(), boxes.data(), boxes.size() * sizeof(AABB));
    int visible = 0;
    for (auto _ : state)
    {
        visible = 0;
        for (const AABB& box : native)
            visible += TestPlanesAABB(planes, 6, box);
        benchmark::DoNotOptimize(visible);
    }
    state.counters["visible"] = visible;
    state.SetItemsProcessed(state.iterations() * kBoxes);
}
BENCHMARK(BM_NativeTestPlanesAABB);

void BM_ScriptRandomValue(benchmark::State& state)
{
    EnsureEngine();
    QuellinEngine::Random::set_seed(42);
    float sum = 0.0f;
    for (auto _ : state)
        sum += QuellinEngine::Random::get_value();
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ScriptRandomValue);

void BM_NativeRandomValue(benchmark::State& state)
{
    EnsureEngine();
    Rand& rand = GetScriptingRand();
    rand.SetSeed(42);
    const float scale = std::bit_cast<float>(0x34000001u);
    float sum = 0.0f;
    for (auto _ : state)
        sum += static_cast<float>(rand.Get() & 0x7FFFFFu) * scale;
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_NativeRandomValue);

void BM_NativeRandomValueFunction(benchmark::State& state)
{
    EnsureEngine();
    auto* function = scriptrt::ResolveInternalCall<float()>("QuellinEngine.Random::get_value()");
    benchmark::DoNotOptimize(function);
    GetScriptingRand().SetSeed(42);
    float sum = 0.0f;
    for (auto _ : state)
        sum += function();
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_NativeRandomValueFunction);

__attribute__((noinline)) float ConstantValue()
{
    return 0.5f;
}

void BM_NativeConstantFunction(benchmark::State& state)
{
    float (*function)() = &ConstantValue;
    benchmark::DoNotOptimize(function);
    float sum = 0.0f;
    for (auto _ : state)
        sum += function();
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_NativeConstantFunction);
} // namespace
