// Component queries and a bound getter from script code. GetComponent<T>() from script for an
// engine class and for a script class, against the C++ component query on the same game object in
// the same run; Transform.position from script against its native function called directly.
// Results are per call ("per_item", seconds); "gc_bytes" is what the collector handed out per call.

#include <cstdint>

#include <benchmark/benchmark.h>

#include "Benchmarks/BenchEngine.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectQueries.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/BaseClasses/Transform/Transform.h"
#include "Runtime/Scripting/CodeBehaviour.h"
#include "Runtime/Scripting/ScriptComponentRules.h"
#include "Runtime/Scripting/ScriptingObjectBinding.h"
#include "ScriptAPI/CodeBehaviour.h"
#include "ScriptAPI/Transform.h"
#include "scriptrt/GC.h"
#include "scriptrt/ICall.h"
#include "scriptrt/Reflect.h"

namespace Bench
{
class Gunner : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(Gunner, QuellinEngine::CodeBehaviour);
};
class Hull : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(Hull, QuellinEngine::CodeBehaviour);
};
} // namespace Bench

SCRIPT_REFLECT(Bench::Gunner, "Bench");
SCRIPT_REFLECT(Bench::Hull, "Bench");

namespace
{
namespace QE = QuellinEngine;
using scriptrt::Ref;

// A ship: its transform, a Hull and a Gunner, so the searched script class is not the first match.
struct Ship
{
    Ship()
    {
        EngineStartupOptions options = EngineStartupOptions::ScriptingWithGameImages();
        StartBenchEngine(options);
        gameObject = CreateGameObjectWithTransform("Ship");
        AddComponentFromScript(*gameObject, ScriptingClassGetTypeObject(Bench::Hull::Class()));
        ScriptingObjectPtr managed =
            AddComponentFromScript(*gameObject, ScriptingClassGetTypeObject(Bench::Gunner::Class()));
        gunner = Ref<Bench::Gunner>(reinterpret_cast<Bench::Gunner*>(managed));
        transform = gunner->GetComponent<QE::Transform>();
    }
    ~Ship() { DestroyObjectChecked(gameObject, false); }
    GameObject* gameObject;
    Ref<Bench::Gunner> gunner;
    Ref<QE::Transform> transform;
};

void Report(benchmark::State& state, size_t gcBytesBefore)
{
    state.SetItemsProcessed(state.iterations());
    state.counters["per_item"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["gc_bytes"] =
        static_cast<double>(GC_get_total_bytes() - gcBytesBefore) / static_cast<double>(state.iterations());
}

// The query rows' functions start on a cache line, so that where the linker puts them does not
// move their loops across line boundaries from one build to the next (a tenth of the time).
[[gnu::aligned(64)]] void BM_ScriptGetComponentEngineClass(benchmark::State& state)
{
    Ship ship;
    const size_t before = GC_get_total_bytes();
    for (auto _ : state)
        benchmark::DoNotOptimize(ship.gunner->GetComponent<QE::Transform>().object());
    Report(state, before);
}
BENCHMARK(BM_ScriptGetComponentEngineClass);

[[gnu::aligned(64)]] void BM_NativeQueryComponentEngineClass(benchmark::State& state)
{
    Ship ship;
    const size_t before = GC_get_total_bytes();
    for (auto _ : state)
        benchmark::DoNotOptimize(ship.gameObject->QueryComponent<Transform>());
    Report(state, before);
}
BENCHMARK(BM_NativeQueryComponentEngineClass);

[[gnu::aligned(64)]] void BM_ScriptGetComponentScriptClass(benchmark::State& state)
{
    Ship ship;
    const size_t before = GC_get_total_bytes();
    for (auto _ : state)
        benchmark::DoNotOptimize(ship.gunner->GetComponent<Bench::Gunner>().object());
    Report(state, before);
}
BENCHMARK(BM_ScriptGetComponentScriptClass);

[[gnu::aligned(64)]] void BM_NativeQueryComponentScriptClass(benchmark::State& state)
{
    Ship ship;
    const size_t before = GC_get_total_bytes();
    for (auto _ : state)
        benchmark::DoNotOptimize(GetComponentOfClassID(*ship.gameObject, 114, Bench::Gunner::Class()));
    Report(state, before);
}
BENCHMARK(BM_NativeQueryComponentScriptClass);

void BM_ScriptTransformPosition(benchmark::State& state)
{
    Ship ship;
    const size_t before = GC_get_total_bytes();
    for (auto _ : state)
        benchmark::DoNotOptimize(ship.transform->get_position());
    Report(state, before);
}
BENCHMARK(BM_ScriptTransformPosition);

// The registered native function of the getter, called without the stub.
void BM_NativeTransformPositionFunction(benchmark::State& state)
{
    Ship ship;
    auto* function = scriptrt::ResolveInternalCall<void(QE::Transform*, QE::Vector3*)>(
        "QuellinEngine.Transform::INTERNAL_get_position(QuellinEngine.Vector3&)");
    QE::Transform* self = ship.transform.get();
    benchmark::DoNotOptimize(function);
    const size_t before = GC_get_total_bytes();
    for (auto _ : state)
    {
        QE::Vector3 value;
        function(self, &value);
        benchmark::DoNotOptimize(value);
    }
    Report(state, before);
}
BENCHMARK(BM_NativeTransformPositionFunction);

// The engine's own getter, for comparison.
void BM_NativeTransformGetPosition(benchmark::State& state)
{
    Ship ship;
    Transform* transform = ship.gameObject->QueryComponent<Transform>();
    const size_t before = GC_get_total_bytes();
    for (auto _ : state)
        benchmark::DoNotOptimize(transform->GetPosition());
    Report(state, before);
}
BENCHMARK(BM_NativeTransformGetPosition);
} // namespace
