// The Transform script API against the engine's own transform calls doing the same work, in the
// same run: Translate plus Rotate(eulers) on the deepest of a three-deep hierarchy, and
// Transform.Find("a/b/c") against the native path search. Results are per step ("per_item",
// seconds); "gc_bytes" is what the collector handed out per step.

#include <cstdint>

#include <benchmark/benchmark.h>

#include "Benchmarks/BenchEngine.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/BaseClasses/Transform/Transform.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Scripting/ScriptingObjectBinding.h"
#include "ScriptAPI/Transform.h"
#include "scriptrt/GC.h"
#include "scriptrt/String.h"

namespace
{
namespace QE = QuellinEngine;
using scriptrt::Ref;

// root/a/b/c, each turned and moved a little so no step is trivial.
struct Hierarchy
{
    Hierarchy()
    {
        EngineStartupOptions options = EngineStartupOptions::ScriptingWithoutData();
        options.scriptAssemblies = {"QuellinEngine.dll"};
        StartBenchEngine(options);
        root = CreateGameObjectWithTransform("root");
        ::Transform* parent = root->QueryComponent<::Transform>();
        for (const char* name : {"a", "b", "c"})
        {
            GameObject* child = CreateGameObjectWithTransform(name);
            ::Transform* t = child->QueryComponent<::Transform>();
            t->SetParent(parent, ::Transform::kLocalPositionStays);
            t->SetLocalPosition(Vector3f(1.0f, 0.5f, 0.0f));
            t->SetLocalRotation(EulerToQuaternion(Vector3f(0.1f, 0.3f, 0.0f)));
            parent = t;
        }
        leaf = parent;
        rootScript = Ref<QE::Transform>(
            reinterpret_cast<QE::Transform*>(GetOrCreateScriptingWrapper(root->QueryComponent<::Transform>())));
        leafScript = Ref<QE::Transform>(reinterpret_cast<QE::Transform*>(GetOrCreateScriptingWrapper(leaf)));
    }
    ~Hierarchy() { DestroyObjectChecked(root, false); }

    GameObject* root;
    ::Transform* leaf;
    Ref<QE::Transform> rootScript;
    Ref<QE::Transform> leafScript;
};

void Report(benchmark::State& state, size_t gcBytesBefore)
{
    state.SetItemsProcessed(state.iterations());
    state.counters["per_item"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["gc_bytes"] =
        static_cast<double>(GC_get_total_bytes() - gcBytesBefore) / static_cast<double>(state.iterations());
}

void BM_ScriptTranslateRotate(benchmark::State& state)
{
    Hierarchy h;
    const QE::Vector3 step{0.0f, 0.0f, 0.01f};
    const QE::Vector3 turn{0.0f, 1.0f, 0.0f};
    const size_t before = GC_get_total_bytes();
    for (auto _ : state)
    {
        h.leafScript->Translate(step);
        h.leafScript->Rotate(turn);
    }
    Report(state, before);
}
BENCHMARK(BM_ScriptTranslateRotate);

// The same two moves with the transform's own calls: along its own axes, then a local turn.
void BM_NativeTranslateRotate(benchmark::State& state)
{
    Hierarchy h;
    const Vector3f step(0.0f, 0.0f, 0.01f);
    const Vector3f turnRadians(0.0f, 0.0174532924f, 0.0f);
    const size_t before = GC_get_total_bytes();
    for (auto _ : state)
    {
        h.leaf->SetPosition(h.leaf->GetPosition() + h.leaf->TransformDirection(step));
        h.leaf->SetLocalRotation(h.leaf->GetLocalRotation() * EulerToQuaternion(turnRadians));
    }
    Report(state, before);
}
BENCHMARK(BM_NativeTranslateRotate);

void BM_ScriptFindPath(benchmark::State& state)
{
    Hierarchy h;
    const Ref<System::String> path = "a/b/c"_s;
    const size_t before = GC_get_total_bytes();
    for (auto _ : state)
        benchmark::DoNotOptimize(h.rootScript->Find(path).object());
    Report(state, before);
}
BENCHMARK(BM_ScriptFindPath);

void BM_NativeFindPath(benchmark::State& state)
{
    Hierarchy h;
    ::Transform* root = h.root->QueryComponent<::Transform>();
    const size_t before = GC_get_total_bytes();
    for (auto _ : state)
        benchmark::DoNotOptimize(root->Find("a/b/c", false));
    Report(state, before);
}
BENCHMARK(BM_NativeFindPath);
} // namespace
