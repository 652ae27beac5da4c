// Scripted scenes and effect behaviours, per-event and per-frame costs. One trigger-event
// broadcast to 100 battle triggers waiting on counters that have not reached their thresholds,
// against a plain loop testing the same 100 thresholds in a std::map<std::string, int>. One frame
// of 1,000 AutoRotate and 1,000 FloatingBob behaviours (the player loop's update messages),
// against a plain loop applying the same rotations and sines to the same transforms through the
// transform calls.

#include <cmath>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "Benchmarks/BenchEngine.h"
#include "Benchmarks/BenchPreferences.h"
#include "Game/BattleFlow/BattleManager.h"
#include "Game/Cameras/Effects/BattleTrigger.h"
#include "Game/Cameras/Effects/EffectNames.h"
#include "Game/Cameras/Effects/MotionEffects.h"
#include "Game/Cameras/Effects/SceneBehaviours.h"
#include "Game/Foundation/EventMessenger.h"
#include "ScriptAPI/GameObject.h"
#include "ScriptAPI/Mathf.h"
#include "ScriptAPI/Time.h"
#include "ScriptAPI/Transform.h"
#include "Tests/Support/VirtualFrameWorld.h"

namespace
{
using QuellinEngine::GameObject;
using QuellinEngine::Transform;
using QuellinEngine::Vector3;
using scriptrt::Ref;

constexpr int kTriggers = 100;
constexpr int kMovers = 1000;
constexpr double kFrame = 1.0 / 60.0;

struct Scene
{
    static inline VirtualFrameWorld* world = nullptr;
    static inline Ref<Game::BattleManager> manager;
    static inline Ref<scriptrt::Array<Ref<Transform>>> spinners;
    static inline Ref<scriptrt::Array<Ref<Transform>>> bobbers;
    static inline std::vector<Ref<Game::BattleTrigger>>* triggers = nullptr;
};

std::string KeyOf(int i)
{
    return "objective" + std::to_string(i);
}

void EnsureWorld()
{
    static const bool started = [] {
        StartBenchEngine(EngineStartupOptions::ScriptingWithGameImages());
        UseBenchPreferencesFolder("quellin-bench-effects");
        Scene::world = new VirtualFrameWorld();
        Scene::world->Start(false);
        return true;
    }();
    (void)started;
}

// 100 armed triggers, each on its own counter, every counter present at 0 (below the threshold 1),
// so every broadcast reads each trigger's counter and none fires.
void EnsureTriggers()
{
    EnsureWorld();
    if (Scene::manager != nullptr)
        return;
    Scene::manager = GameObject::New("Battle"_s)->AddComponent<Game::BattleManager>();
    Scene::triggers = new std::vector<Ref<Game::BattleTrigger>>();
    for (int i = 0; i < kTriggers; ++i)
    {
        Ref<System::String> key = System::String::FromUTF8(KeyOf(i));
        Scene::manager->objectiveCounters->Add(key, 0);
        Ref<Game::BattleTrigger> trigger = GameObject::New("Trigger"_s)->AddComponent<Game::BattleTrigger>();
        trigger->fireKey = key;
        trigger->resultKey = System::String::FromUTF8("done" + std::to_string(i));
        Scene::triggers->push_back(trigger);
    }
    Scene::world->Frame(kFrame); // Start
}

void EnsureMovers()
{
    EnsureWorld();
    if (Scene::spinners != nullptr)
        return;
    Scene::spinners = scriptrt::Array<Ref<Transform>>::New(kMovers);
    Scene::bobbers = scriptrt::Array<Ref<Transform>>::New(kMovers);
    for (int i = 0; i < kMovers; ++i)
    {
        Ref<GameObject> spinner = GameObject::New("Spinner"_s);
        spinner->get_transform()->set_position(Vector3{float(i), 0, 0});
        Ref<Game::AutoRotate> spin = spinner->AddComponent<Game::AutoRotate>();
        spin->Reset();
        (*Scene::spinners)[i] = spinner->get_transform();
        Ref<GameObject> bobber = GameObject::New("Bobber"_s);
        bobber->get_transform()->set_position(Vector3{float(i), 2, 5});
        bobber->AddComponent<Game::FloatingBob>();
        (*Scene::bobbers)[i] = bobber->get_transform();
    }
    Scene::world->Frame(kFrame); // Start
}

void BM_TriggerEventTo100Triggers(benchmark::State& state)
{
    EnsureTriggers();
    Ref<System::String> event = Game::EffectNames::TriggerEvent();
    for (auto _ : state)
        Game::EventMessenger::Broadcast(event, Game::ListenerRequirement::Optional);
    int fired = 0;
    for (const Ref<Game::BattleTrigger>& t : *Scene::triggers)
        fired += t->fired;
    state.counters["fired"] = fired;
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TriggerEventTo100Triggers);

void BM_PlainThresholdLoopOverAMap(benchmark::State& state)
{
    std::map<std::string, int> counters;
    std::vector<std::string> keys;
    std::vector<float> thresholds(kTriggers, 1.0f);
    std::vector<bool> armed(kTriggers, true), fired(kTriggers, false);
    for (int i = 0; i < kTriggers; ++i)
    {
        keys.push_back(KeyOf(i));
        counters[keys.back()] = 0;
    }
    for (auto _ : state)
    {
        for (int i = 0; i < kTriggers; ++i)
        {
            if (!armed[size_t(i)] || fired[size_t(i)])
                continue;
            auto found = counters.find(keys[size_t(i)]);
            if (found != counters.end() && float(found->second) >= thresholds[size_t(i)])
                fired[size_t(i)] = true;
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PlainThresholdLoopOverAMap);

void BM_FrameOf1000AutoRotateAnd1000FloatingBob(benchmark::State& state)
{
    EnsureMovers();
    for (auto _ : state)
        Scene::world->Frame(kFrame);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FrameOf1000AutoRotateAnd1000FloatingBob);

void BM_PlainLoopOfTheSameTransformCalls(benchmark::State& state)
{
    EnsureMovers();
    const Vector3 up{0, 1, 0};
    float t = QuellinEngine::Time::get_time();
    for (auto _ : state)
    {
        t += float(kFrame);
        const float dt = float(kFrame);
        for (const Ref<Transform>& spinner : *Scene::spinners)
            spinner->Rotate(up, 15.0f * dt, QuellinEngine::Space::Self);
        for (const Ref<Transform>& bobber : *Scene::bobbers)
        {
            const Vector3 p = bobber->get_position();
            bobber->set_position(Vector3{p.x, 2.0f + 0.2f * std::sin(t), p.z});
            const Vector3 e = bobber->get_localEulerAngles();
            bobber->set_localEulerAngles(Vector3{e.x, e.y, 3.0f * std::sin(t + 1.5f)});
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PlainLoopOfTheSameTransformCalls);
} // namespace
