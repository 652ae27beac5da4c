// The tween library's costs: one frame of 1,000 running translate tweens against a plain loop that
// lerps 1,000 positions through Transform.set_position, and launching one move against adding an
// empty behaviour.
#include <benchmark/benchmark.h>

#include "Benchmarks/BenchEngine.h"
#include "Game/Toolkit/HashTween.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/Player/TimeManager.h"
#include "ScriptAPI/Time.h"
#include "scriptrt/Box.h"
#include "scriptrt/Reflect.h"

namespace BenchTweens
{
class Empty : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(Empty, QuellinEngine::CodeBehaviour);
};
} // namespace BenchTweens
SCRIPT_REFLECT(BenchTweens::Empty, "Game");

namespace
{
using Game::HashTween;
using QuellinEngine::GameObject;
using QuellinEngine::Transform;
using QuellinEngine::Vector3;
using scriptrt::Ref;

constexpr int kCount = 1000;

void Start()
{
    if (IsEngineStarted())
        return;
    StartBenchEngine(EngineStartupOptions::ScriptingWithGameImages());
    if (!GetGlobalManager(ManagerContext::kTagManager))
        SetManagerPtrInContext(ManagerContext::kTagManager,
                               Object::Produce(TypeOf<TagManager>(), 0, kMemBaseObject, kCreateObjectDefault));
    auto* time =
        static_cast<TimeManager*>(Object::Produce(TypeOf<TimeManager>(), 0, kMemBaseObject, kCreateObjectDefault));
    time->ResetToDefaults();
    time->ResetTime(true);
    SetManagerPtrInContext(ManagerContext::kTimeManager, time);
}

void BM_FrameOfTranslateTweens(benchmark::State& state)
{
    Start();
    auto tweens = scriptrt::Array<Ref<HashTween>>::New(kCount);
    auto objects = scriptrt::Array<Ref<GameObject>>::New(kCount);
    for (int i = 0; i < kCount; ++i)
    {
        (*objects)[i] = GameObject::New("Tweened"_s);
        // Long enough never to finish while measured.
        HashTween::MoveTo((*objects)[i], HashTween::Hash({"place"_s, scriptrt::Box(Vector3{float(i), 1, 2}),
                                                          "duration"_s, scriptrt::Box(1.0e9f)}));
        (*tweens)[i] = (*objects)[i]->GetComponent<HashTween>();
        (*tweens)[i]->BeginRun();
    }
    for (auto _ : state)
        for (int i = 0; i < kCount; ++i)
            (*tweens)[i]->Update();
    for (int i = 0; i < kCount; ++i)
        QuellinEngine::Object::DestroyImmediate((*objects)[i]);
    HashTween::get_Registry()->Clear();
    state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_FrameOfTranslateTweens);

void BM_PlainLerpLoop(benchmark::State& state)
{
    Start();
    auto transforms = scriptrt::Array<Ref<Transform>>::New(kCount);
    auto objects = scriptrt::Array<Ref<GameObject>>::New(kCount);
    for (int i = 0; i < kCount; ++i)
    {
        (*objects)[i] = GameObject::New("Lerped"_s);
        (*transforms)[i] = (*objects)[i]->get_transform();
    }
    float t = 0.0f;
    for (auto _ : state)
    {
        t += QuellinEngine::Time::get_deltaTime() + 1e-6f;
        for (int i = 0; i < kCount; ++i)
            (*transforms)[i]->set_position(Vector3::Lerp(Vector3{0, 0, 0}, Vector3{float(i), 1, 2}, t));
    }
    for (int i = 0; i < kCount; ++i)
        QuellinEngine::Object::DestroyImmediate((*objects)[i]);
    state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_PlainLerpLoop);

void BM_LaunchOneMove(benchmark::State& state)
{
    Start();
    Ref<GameObject> g = GameObject::New("Launcher"_s);
    for (auto _ : state)
    {
        HashTween::LaunchPreset(
            g, HashTween::Hash({"extent"_s, scriptrt::Box(Vector3{0, 0, 80}), "duration"_s, scriptrt::Box(4.0f)}));
        QuellinEngine::Object::DestroyImmediate(g->GetComponent<HashTween>());
    }
    QuellinEngine::Object::DestroyImmediate(g);
}
BENCHMARK(BM_LaunchOneMove);

void BM_AddEmptyBehaviour(benchmark::State& state)
{
    Start();
    Ref<GameObject> g = GameObject::New("Adder"_s);
    for (auto _ : state)
        QuellinEngine::Object::DestroyImmediate(g->AddComponent<BenchTweens::Empty>());
    QuellinEngine::Object::DestroyImmediate(g);
}
BENCHMARK(BM_AddEmptyBehaviour);
} // namespace
