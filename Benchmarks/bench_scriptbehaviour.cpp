// Script behaviours in the frame: the behaviour manager's Update pass over 10,000 script
// behaviours whose Update increments a field, against the same pass over native behaviours in
// the same run; and one frame's continuation pass of 10,000 coroutines that yield null, against
// MoveNext on the same enumerators in a plain loop; and stopping the coroutines of every one of
// 10,000 behaviours, one by one. Results are per behaviour or per coroutine
// (the "per_item" counter, in seconds).

#include <cstdint>
#include <vector>

#include <benchmark/benchmark.h>

#include "Benchmarks/BenchEngine.h"
#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/DelayedCallManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/Player/TimeManager.h"
#include "Runtime/Scripting/CodeBehaviour.h"
#include "Runtime/Scripting/Coroutine.h"
#include "Runtime/Scripting/ScriptComponentRules.h"
#include "Runtime/Scripting/ScriptingObjectBinding.h"
#include "ScriptAPI/CodeBehaviour.h"
#include "scriptrt/Coroutine.h"
#include "scriptrt/Reflect.h"

namespace Bench
{
class Counter : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(Counter, QuellinEngine::CodeBehaviour);

public:
    int64_t updates;
    void Update() { ++updates; }
    scriptrt::Ref<System::Collections::IEnumerator> Spin()
    {
        for (;;)
            co_yield nullptr;
    }
};
} // namespace Bench

SCRIPT_REFLECT(Bench::Counter, "Bench", SCRIPT_FIELD(updates), SCRIPT_METHOD(Update), SCRIPT_METHOD(Spin));

class NativeCounter : public Behaviour
{
    QUELLIN_OBJECT_CLASS(NativeCounter, Behaviour)
public:
    NativeCounter(MemLabelIdentifier label, ObjectCreationMode mode) : Behaviour(label, mode), m_Node(this) {}

    void Update() override { ++updates; }
    void AddToManager() override { GetBehaviourManager().AppendBehaviour(m_Node, 0); }
    void RemoveFromManager() override { m_Node.RemoveFromList(); }

    int64_t updates = 0;

private:
    BehaviourListNode m_Node;
};

IMPLEMENT_OBJECT_CLASS(NativeCounter, 361, "")

namespace
{
constexpr int kItems = 10000;

void EnsureEngine()
{
    EngineStartupOptions options = EngineStartupOptions::ScriptingWithGameImages();
    options.classRegistrations = {&RegisterClass_NativeCounter};
    StartBenchEngine(options);
    if (GetDelayedCallManager() == nullptr)
        SetManagerPtrInContext(ManagerContext::kDelayedCallManager,
                               Object::Produce(TypeOf<DelayedCallManager>(), 0, kMemBaseObject, kCreateObjectDefault));
    if (GetTimeManager() == nullptr)
    {
        auto* time =
            static_cast<TimeManager*>(Object::Produce(TypeOf<TimeManager>(), 0, kMemBaseObject, kCreateObjectDefault));
        time->ResetToDefaults();
        time->ResetTime(true);
        SetManagerPtrInContext(ManagerContext::kTimeManager, time);
    }
}

void SetPerItem(benchmark::State& state)
{
    state.counters["per_item"] = benchmark::Counter(static_cast<double>(state.iterations()) * kItems,
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// 10,000 game objects, each with one Bench.Counter.
struct ScriptWorld
{
    ScriptWorld()
    {
        EnsureEngine();
        for (int i = 0; i < kItems; ++i)
        {
            GameObject* gameObject = CreateGameObjectWithTransform("Counter");
            ScriptingObjectPtr managed =
                AddComponentFromScript(*gameObject, ScriptingClassGetTypeObject(Bench::Counter::Class()));
            gameObjects.push_back(gameObject);
            behaviours.push_back(AsCodeBehaviour(ScriptingObjectGetCachedPtr(managed)));
        }
    }
    ~ScriptWorld()
    {
        for (GameObject* gameObject : gameObjects)
            DestroyObjectChecked(gameObject, false);
    }
    std::vector<GameObject*> gameObjects;
    std::vector<CodeBehaviour*> behaviours;
};

void BM_ScriptBehaviourUpdatePass(benchmark::State& state)
{
    ScriptWorld world;
    BehaviourManager& manager = GetBehaviourManager();
    manager.Update(); // merges the members and runs their Start
    for (auto _ : state)
        manager.Update();
    SetPerItem(state);
}
BENCHMARK(BM_ScriptBehaviourUpdatePass);

void BM_NativeBehaviourUpdatePass(benchmark::State& state)
{
    EnsureEngine();
    std::vector<NativeCounter*> all;
    for (int i = 0; i < kItems; ++i)
    {
        auto* behaviour = static_cast<NativeCounter*>(
            Object::Produce(TypeOf<NativeCounter>(), 0, kMemBaseObject, kCreateObjectDefault));
        behaviour->UpdateManagerMembership(true);
        all.push_back(behaviour);
    }
    BehaviourManager& manager = GetBehaviourManager();
    manager.Update();
    for (auto _ : state)
        manager.Update();
    benchmark::DoNotOptimize(all.front()->updates);
    SetPerItem(state);
    for (NativeCounter* behaviour : all)
        Object::Destroy(behaviour);
}
BENCHMARK(BM_NativeBehaviourUpdatePass);

// One frame's pass of the delayed calls that continue 10,000 coroutines, each yielding null.
void BM_CoroutineContinuationPass(benchmark::State& state)
{
    ScriptWorld world;
    for (CodeBehaviour* behaviour : world.behaviours)
        StartCoroutineByName(*behaviour, "Spin", nullptr);
    DelayedCallManager& calls = *GetDelayedCallManager();
    TimeManager& time = *GetTimeManager();
    for (auto _ : state)
    {
        // A new frame, whose pass continues the coroutines queued by the one before.
        time.Update();
        calls.Update(DelayedCallManager::kRunDynamicFrameRate);
    }
    SetPerItem(state);
    for (CodeBehaviour* behaviour : world.behaviours)
        StopAllCoroutines(*behaviour);
}
BENCHMARK(BM_CoroutineContinuationPass);

// Stopping the coroutines of 10,000 behaviours one behaviour after the other, each with one
// coroutine waiting in a queue that holds all of them (as when a scene with them is torn down).
void BM_StopAllCoroutinesOfEveryBehaviour(benchmark::State& state)
{
    ScriptWorld world;
    for (auto _ : state)
    {
        state.PauseTiming();
        for (CodeBehaviour* behaviour : world.behaviours)
            StartCoroutineByName(*behaviour, "Spin", nullptr);
        state.ResumeTiming();
        for (CodeBehaviour* behaviour : world.behaviours)
            StopAllCoroutines(*behaviour);
    }
    SetPerItem(state);
}
BENCHMARK(BM_StopAllCoroutinesOfEveryBehaviour)->Unit(benchmark::kMillisecond);

void BM_EnumeratorMoveNextLoop(benchmark::State& state)
{
    EnsureEngine();
    std::vector<scriptrt::Ref<System::Collections::IEnumerator>> enumerators;
    scriptrt::Ref<Bench::Counter> counter = Bench::Counter::New();
    for (int i = 0; i < kItems; ++i)
        enumerators.push_back(counter->Spin());
    for (auto _ : state)
        for (auto& enumerator : enumerators)
            benchmark::DoNotOptimize(enumerator->MoveNext());
    SetPerItem(state);
}
BENCHMARK(BM_EnumeratorMoveNextLoop);
} // namespace
