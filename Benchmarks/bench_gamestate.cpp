// The central game state's two hot paths: reading a value of the current player through
// AppBootstrap.Instance (the singleton's monitor, then three plain reads), against the same read
// from a plain C++ structure behind a pointer; and the start-up (a fresh object constructed and
// woken), against reading the same preferences through PlayerPrefs directly.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "Benchmarks/BenchEngine.h"
#include "Benchmarks/BenchPreferences.h"
#include "Game/Records/AppBootstrap.h"
#include "Generated/GameNames.h"
#include "ScriptAPI/PlayerPrefs.h"
#include "scriptrt/String.h"

namespace
{
using Game::AppBootstrap;
using QuellinEngine::PlayerPrefs;
using scriptrt::Ref;
namespace Keys = Game::GameNames::State::PreferenceKeys;

// The engine with the game's image, and preferences in a folder of the program's own (the
// start-up stores the interface size on its first run).
void EnsureEngine()
{
    static const bool started = [] {
        StartBenchEngine(EngineStartupOptions::ScriptingWithGameImages());
        UseBenchPreferencesFolder("quellin-bench-gamestate");
        return true;
    }();
    benchmark::DoNotOptimize(started);
}

void BM_InstanceCurrentPlayerSide(benchmark::State& state)
{
    EnsureEngine();
    Ref<AppBootstrap> placed = AppBootstrap::get_Instance();
    placed->currentPlayerIndex = 1;
    for (auto _ : state)
    {
        Ref<AppBootstrap> s = AppBootstrap::get_Instance();
        benchmark::DoNotOptimize(s->players->get_Item(s->currentPlayerIndex)->side);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_InstanceCurrentPlayerSide);

struct PlainPlayer
{
    int32_t side;
};
struct PlainState
{
    std::vector<PlainPlayer*> players;
    int32_t currentPlayerIndex;
};

void BM_PlainStructCurrentPlayerSide(benchmark::State& state)
{
    static PlainPlayer players[2] = {{0}, {1}};
    static PlainState plain{{&players[0], &players[1]}, 1};
    PlainState* volatile pointer = &plain;
    for (auto _ : state)
    {
        PlainState* s = pointer;
        benchmark::DoNotOptimize(s->players[size_t(s->currentPlayerIndex)]->side);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PlainStructCurrentPlayerSide);

void BM_AwakeOnAFreshObject(benchmark::State& state)
{
    EnsureEngine();
    AppBootstrap::New()->Awake(); // the interface size is stored from here on
    for (auto _ : state)
    {
        Ref<AppBootstrap> fresh = AppBootstrap::New();
        fresh->Awake();
        benchmark::DoNotOptimize(fresh->players.object());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_AwakeOnAFreshObject);

void BM_ReadTheStartUpPreferences(benchmark::State& state)
{
    EnsureEngine();
    std::vector<std::u16string_view> intKeys = {Keys::Quality,      Keys::OptionSwitch,  Keys::OptionToggle,
                                                Keys::SecondOption, Keys::InterfaceSize, Keys::FirstBattleHint};
    intKeys.insert(intKeys.end(), std::begin(Keys::Hints), std::end(Keys::Hints));
    const std::u16string_view floatKeys[] = {Keys::VrOption, Keys::Speed, Keys::MusicVolume};
    // The keys as strings once, as the start-up keeps them.
    static Ref<scriptrt::Array<Ref<System::String>>> ints = scriptrt::Array<Ref<System::String>>::New(20);
    static Ref<scriptrt::Array<Ref<System::String>>> floats = scriptrt::Array<Ref<System::String>>::New(3);
    for (size_t i = 0; i < intKeys.size(); ++i)
        (*ints)[int64_t(i)] = System::String::FromUTF16(intKeys[i]);
    for (size_t i = 0; i < 3; ++i)
        (*floats)[int64_t(i)] = System::String::FromUTF16(floatKeys[i]);
    for (auto _ : state)
    {
        int32_t sum = 0;
        for (int64_t i = 0; i < ints->get_Length(); ++i)
            sum += PlayerPrefs::GetInt((*ints)[i], -1);
        float total = 0.0f;
        for (int64_t i = 0; i < 3; ++i)
            total += PlayerPrefs::GetFloat((*floats)[i], 1.0f);
        benchmark::DoNotOptimize(sum);
        benchmark::DoNotOptimize(total);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ReadTheStartUpPreferences);
} // namespace
