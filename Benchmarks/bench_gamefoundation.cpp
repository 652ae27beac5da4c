// The game foundation's hot paths: a singleton's Instance read (the per-type monitor taken and the
// cached instance tested), against an uncontended std::mutex lock and unlock plus a pointer test;
// and a broadcast of the event messenger to 10 listeners, against invoking their combined delegate
// directly.

#include <cstdint>
#include <mutex>

#include <benchmark/benchmark.h>

#include "Benchmarks/BenchEngine.h"
#include "Game/Foundation/EventMessenger.h"
#include "Game/Foundation/Singletons.h"
#include "ScriptAPI/GameObject.h"
#include "scriptrt/Reflect.h"
#include "scriptrt/String.h"
#include "scriptrt/Threads.h"

namespace Bench
{
class Harbour : public Game::SceneSingleton<Harbour>
{
    SCRIPT_CLASS(Harbour, Game::SceneSingleton<Harbour>);
};
} // namespace Bench

SCRIPT_REFLECT(Bench::Harbour, "Bench");

namespace
{
using scriptrt::Ref;

constexpr int kListeners = 10;
int64_t g_Calls = 0;

void EnsureEngine()
{
    EngineStartupOptions options = EngineStartupOptions::ScriptingWithGameImages();
    StartBenchEngine(options);
}

Ref<Game::MessengerCallback> Listener()
{
    return scriptrt::Lambda([] { ++g_Calls; });
}

void BM_SingletonInstanceRead(benchmark::State& state)
{
    EnsureEngine();
    static Ref<Bench::Harbour> placed = QuellinEngine::GameObject::New("Harbour"_s)->AddComponent<Bench::Harbour>();
    if (Bench::Harbour::get_Instance().object() != placed.object())
        state.SkipWithError("the placed harbour was not found");
    for (auto _ : state)
        benchmark::DoNotOptimize(Bench::Harbour::get_Instance().object());
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SingletonInstanceRead);

void BM_MutexLockAndPointerTest(benchmark::State& state)
{
    static std::mutex mutex;
    static int value = 0;
    int* volatile pointer = &value;
    for (auto _ : state)
    {
        std::lock_guard<std::mutex> lock(mutex);
        benchmark::DoNotOptimize(pointer != nullptr);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MutexLockAndPointerTest);

void BM_BroadcastToTenListeners(benchmark::State& state)
{
    EnsureEngine();
    static const bool added = [] {
        for (int i = 0; i < kListeners; ++i)
            Game::EventMessenger::AddListener("BenchBattleWon"_s, Listener());
        return true;
    }();
    benchmark::DoNotOptimize(added);
    const Ref<System::String> name = System::String::FromUTF8("BenchBattleWon");
    for (auto _ : state)
        Game::EventMessenger::Broadcast(name, Game::ListenerRequirement::Optional);
    state.SetItemsProcessed(state.iterations());
    benchmark::DoNotOptimize(g_Calls);
}
BENCHMARK(BM_BroadcastToTenListeners);

void BM_CombinedDelegateOfTen(benchmark::State& state)
{
    EnsureEngine();
    Ref<Game::MessengerCallback> combined;
    for (int i = 0; i < kListeners; ++i)
        combined = System::Delegate::Combine(combined, Listener());
    for (auto _ : state)
        combined->Invoke();
    state.SetItemsProcessed(state.iterations());
    benchmark::DoNotOptimize(g_Calls);
}
BENCHMARK(BM_CombinedDelegateOfTen);
} // namespace

namespace
{
// For comparison: the script runtime's monitor alone, which every Instance read enters and leaves.
void BM_MonitorEnterExit(benchmark::State& state)
{
    EnsureEngine();
    static Ref<System::Object> lockObject = scriptrt::New<System::Object>();
    for (auto _ : state)
    {
        scriptrt::Lock lock(lockObject.get());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MonitorEnterExit);
} // namespace
