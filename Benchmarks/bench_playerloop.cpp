// The player loop's own cost and the time manager's frame.
//
// PlayerLoopFrame runs one frame with all 108 entries filled by empty callbacks (no time manager:
// no fixed step); PlainCallLoop calls the same 108 function pointers from an array, the floor any
// table-driven loop has. Goal: the frame within 1.5 times the plain loop and under 1 us.
// TimeManagerFrame is TimeManager::Update plus its fixed-step loop for one 60 Hz frame granting
// one step, on a virtual clock. Goal: under 100 ns.

#include <benchmark/benchmark.h>

#include <utility>

#include "Benchmarks/BenchEngine.h"
#include "Kits/SystemShell/Foundation/Clock.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Player/MonotonicSeconds.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Player/TimeManager.h"

namespace
{
// Distinct functions, so the calls cannot be folded into one target.
template<int kIndex>
__attribute__((noinline)) void EmptyPhase()
{
    benchmark::ClobberMemory();
}

template<int... kIndices>
constexpr PlayerLoopCallback* const kEmptyPhases[] = {&EmptyPhase<kIndices>...};

template<int... kIndices>
const PlayerLoopCallback* const* MakeEmptyPhases(std::integer_sequence<int, kIndices...>)
{
    return kEmptyPhases<kIndices...>;
}

const PlayerLoopCallback* const* EmptyPhases()
{
    return MakeEmptyPhases(std::make_integer_sequence<int, kPlayerLoopEntryCount>());
}

void StartEngineForLoop()
{
    StartBenchObjectModel({&RegisterClass_GameManager, &RegisterClass_GlobalGameManager, &RegisterClass_TimeManager});
}

void PlayerLoopFrame(benchmark::State& state)
{
    StartEngineForLoop();
    PlayerLoopCallback* saved[kPlayerLoopEntryCount];
    for (int i = 0; i < kPlayerLoopEntryCount; ++i)
    {
        saved[i] = PlayerLoopCallbacks[i];
        PlayerLoopCallbacks[i] = EmptyPhases()[i];
    }
    for (auto _ : state)
        PlayerLoop();
    for (int i = 0; i < kPlayerLoopEntryCount; ++i)
        PlayerLoopCallbacks[i] = saved[i];
}
BENCHMARK(PlayerLoopFrame);

void PlainCallLoop(benchmark::State& state)
{
    PlayerLoopCallback* calls[kPlayerLoopEntryCount];
    for (int i = 0; i < kPlayerLoopEntryCount; ++i)
        calls[i] = EmptyPhases()[i];
    benchmark::DoNotOptimize(calls);
    for (auto _ : state)
    {
        for (PlayerLoopCallback* call : calls)
            call();
    }
}
BENCHMARK(PlainCallLoop);

void TimeManagerFrame(benchmark::State& state)
{
    StartEngineForLoop();
    plat::Clock clock(plat::Clock::Kind::Virtual);
    SetMonotonicClock(&clock);
    TimeManager* time =
        static_cast<TimeManager*>(Object::Produce(TypeOf<TimeManager>(), 0, kMemBaseObject, kCreateObjectDefault));
    time->ResetToDefaults();
    time->SetFixedDeltaTime(1.0f / 60.0f);
    time->ResetTime(true);
    time->Update();
    time->Update();
    while (time->StepFixedTime())
    {
    }
    const int64_t frame = plat::Clock::secondsToTicks(1.0 / 60.0);
    int64_t steps = 0;
    for (auto _ : state)
    {
        clock.advanceBy(frame);
        time->Update();
        while (time->StepFixedTime())
            ++steps;
    }
    state.counters["steps/frame"] = static_cast<double>(steps) / static_cast<double>(state.iterations());
    Object::Destroy(time);
    SetMonotonicClock(nullptr);
}
BENCHMARK(TimeManagerFrame);
} // namespace
