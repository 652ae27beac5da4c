// The input manager's per-frame update and its axis query.
//
// ProcessInput: one frame over the 18 default axes and all 12 joystick rows (rows 1-11 filled, a
// key held so the key axes move), with the time manager giving the frame's delta time. Goal: under
// 2 us; no reference fits.
// GetAxis: "Horizontal" by name from one text, as a caller asks each frame, against a
// std::unordered_map<std::string, float> lookup of the same name holding one value per axis name,
// in the same run. Goal: within 2 times the map. GetAxisChangingText asks from a text whose
// contents change every call, so every query hashes the name and probes (the cost of a new text).

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <unordered_map>

#include "Benchmarks/BenchEngine.h"
#include "Kits/SystemShell/Foundation/Clock.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Player/InputManager.h"
#include "Runtime/Player/MonotonicSeconds.h"
#include "Runtime/Player/TimeManager.h"

namespace
{
void StartEngineForInput()
{
    StartBenchObjectModel({&RegisterClass_GameManager, &RegisterClass_GlobalGameManager, &RegisterClass_TimeManager,
                           &RegisterClass_InputManager});
}

// An input manager and a time manager in the table, on a virtual clock at 60 Hz.
struct InputWorld
{
    InputWorld()
    {
        StartEngineForInput();
        SetMonotonicClock(&clock);
        time =
            static_cast<TimeManager*>(Object::Produce(TypeOf<TimeManager>(), 0, kMemBaseObject, kCreateObjectDefault));
        time->ResetToDefaults();
        time->ResetTime(true);
        SetManagerPtrInContext(ManagerContext::kTimeManager, time);
        clock.advanceBy(plat::Clock::secondsToTicks(1.0 / 60.0));
        time->Update();
        clock.advanceBy(plat::Clock::secondsToTicks(1.0 / 60.0));
        time->Update();
        input = static_cast<InputManager*>(
            Object::Produce(TypeOf<InputManager>(), 0, kMemBaseObject, kCreateObjectDefault));
        SetManagerPtrInContext(ManagerContext::kInputManager, input);
        for (int32_t row = 1; row < InputManager::kJoystickRowCount; ++row)
            for (int32_t axis = 0; axis < InputManager::kJoystickAxisCount; ++axis)
                input->SetJoystickAxis(row, axis, static_cast<float>((row * 7 + axis * 3) % 19) / 9.0f - 1.0f);
        input->SetKeyState(StringToKey("right"), true);
        input->SetKeyState(StringToKey("left ctrl"), true);
        input->SetMouseDelta(Vector2f(2.0f, -1.0f));
    }
    ~InputWorld()
    {
        Object::Destroy(input);
        Object::Destroy(time);
        SetMonotonicClock(nullptr);
    }

    plat::Clock clock{plat::Clock::Kind::Virtual};
    TimeManager* time = nullptr;
    InputManager* input = nullptr;
};

void ProcessInput(benchmark::State& state)
{
    InputWorld world;
    for (auto _ : state)
    {
        world.input->ProcessInput();
        benchmark::ClobberMemory();
    }
    state.counters["axes"] = static_cast<double>(world.input->GetAxes().size());
}
BENCHMARK(ProcessInput);

void GetAxisHorizontal(benchmark::State& state)
{
    InputWorld world;
    world.input->ProcessInput();
    const char* name = "Horizontal";
    float sum = 0.0f;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(name);
        sum += world.input->GetAxis(name);
    }
    benchmark::DoNotOptimize(sum);
}
BENCHMARK(GetAxisHorizontal);

// The same query from a text whose contents change at one address every call ("Horizontal" and
// "Vertical" by turns): no remembered answer applies, every call hashes and probes.
void GetAxisChangingText(benchmark::State& state)
{
    InputWorld world;
    world.input->ProcessInput();
    char text[2][16] = {"Horizontal", "Vertical"};
    char name[16];
    float sum = 0.0f;
    int turn = 0;
    for (auto _ : state)
    {
        std::memcpy(name, text[turn], sizeof(name));
        turn ^= 1;
        benchmark::DoNotOptimize(name);
        sum += world.input->GetAxis(name);
    }
    benchmark::DoNotOptimize(sum);
}
BENCHMARK(GetAxisChangingText);

void UnorderedMapLookup(benchmark::State& state)
{
    InputWorld world;
    world.input->ProcessInput();
    std::unordered_map<std::string, float> values;
    for (const InputAxis& axis : world.input->GetAxes())
        values[axis.GetName().c_str()] = axis.value;
    const std::string name = "Horizontal";
    float sum = 0.0f;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(name);
        sum += values.find(name)->second;
    }
    benchmark::DoNotOptimize(sum);
}
BENCHMARK(UnorderedMapLookup);
} // namespace
