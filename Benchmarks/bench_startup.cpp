// The player's start-up and its frame, on the project's data written by the content builder:
//   - start-up through the first scene, engine only (no shell), one fresh process per iteration:
//     the start-up runs once per process (goal: under 60 ms), with the median of each stage in
//     its counters (early start, script runtime, class registration and managers, global
//     managers read, graphics, first scene);
//   - RunPlayerLoopFrame(false) on the Boot scene (transforms only, no behaviours) with the
//     device-less client, against the bare PlayerLoop over an empty table in the same run (goal: at
//     least 20,000 frames per second).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "Benchmarks/BenchSmoke.h"
#include "Kits/SystemShell/Foundation/Container.h"
#include "Runtime/Core/Callbacks/PlayerLoopCallbacks.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"
#include "Runtime/Player/EngineStartup.h"
#include "Runtime/Player/NativeEntryPoints.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Player/PlayerStartup.h"

namespace
{
namespace fs = std::filesystem;

const fs::path& CompleteFolder()
{
    static const fs::path s_Folder = [] {
        const fs::path root = fs::temp_directory_path() / ("quellin-bench-startup-" + std::to_string(getpid()));
        fs::remove_all(root);
        fs::create_directories(root);
        const std::string command = std::string("'") + QUELLIN_CONTENT_BUILDER + "' '" + QUELLIN_CONTENT_SOURCES +
                                    "' '" + (root / "Data").string() + "' >/dev/null 2>&1";
        if (std::system(command.c_str()) != 0)
        {
            std::fprintf(stderr, "The content builder failed; nothing can be measured.\n");
            std::abort();
        }
        std::atexit(
            [] { fs::remove_all(fs::temp_directory_path() / ("quellin-bench-startup-" + std::to_string(getpid()))); });
        return root;
    }();
    return s_Folder;
}

// The start-up's console lines are not part of the measurement's output.
bool Quiet(LogType, const char*, va_list)
{
    return false;
}

// The start-up's stages, in seconds, in the order they run.
enum Phase
{
    kPhaseEarly,          // the player's early start: memory, log, file system, the shell's services
    kPhaseScriptRuntime,  // the script runtime and its images
    kPhaseClasses,        // class registration, the engine's modules and managers made
    kPhaseGlobalManagers, // the data's global managers read
    kPhaseGraphics,       // the device-less graphics start-up
    kPhaseFirstScene,     // the first scene loaded and activated
    kPhaseCount
};
const char* const kPhaseCounters[kPhaseCount] = {"early_ms",           "script_runtime_ms", "class_registration_ms",
                                                 "global_managers_ms", "graphics_ms",       "first_scene_ms"};

// The same calls as the player's start-up; the stages the player's entry points run inside
// PlayerInitEngineNoGraphics are started ahead of it (each stage runs once) to be timed apart.
bool StartPlayerThroughFirstScene(const fs::path& bundle, double* phases = nullptr)
{
    auto last = std::chrono::steady_clock::now();
    auto lap = [&](Phase phase) {
        const auto now = std::chrono::steady_clock::now();
        if (phases != nullptr)
            phases[phase] = std::chrono::duration<double>(now - last).count();
        last = now;
    };
    SetPrintfRedirect(&Quiet);
    plat::Container::setFolder((bundle / "container").c_str());
    PlayerEarlyInitialize();
    lap(kPhaseEarly);
    if (phases != nullptr)
    {
        if (!StartEngineScriptRuntime())
            return false;
        lap(kPhaseScriptRuntime);
        StartEngineWithoutGraphics();
        lap(kPhaseClasses);
    }
    if (!PlayerInitEngineNoGraphics((bundle / "Data").c_str(), bundle.c_str()))
        return false;
    lap(kPhaseGlobalManagers);
    if (!StartEngineGraphicsDevice(kGfxCreateNoRealDevice) || !PlayerInitEngineGraphics())
        return false;
    lap(kPhaseGraphics);
    PlayerLoadFirstScene(false);
    lap(kPhaseFirstScene);
    return true;
}

// Each iteration in a fresh process; the counters give the median of each stage.
void BM_StartupThroughFirstScene(benchmark::State& state)
{
    const fs::path& bundle = CompleteFolder();
    if (IsEngineStarted())
    {
        state.SkipWithError("the engine already runs in this process");
        return;
    }
    std::vector<double> phaseTimes[kPhaseCount];
    for (auto _ : state)
    {
        int pipeEnds[2];
        if (pipe(pipeEnds) != 0)
        {
            state.SkipWithError("no pipe");
            return;
        }
        const pid_t child = fork();
        if (child == 0)
        {
            close(pipeEnds[0]);
            double report[1 + kPhaseCount] = {};
            const auto start = std::chrono::steady_clock::now();
            const bool started = StartPlayerThroughFirstScene(bundle, report + 1);
            report[0] =
                started ? std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() : -1.0;
            const ssize_t written = write(pipeEnds[1], report, sizeof(report));
            _exit(written == sizeof(report) ? 0 : 1);
        }
        close(pipeEnds[1]);
        double report[1 + kPhaseCount] = {-1.0};
        const ssize_t got = read(pipeEnds[0], report, sizeof(report));
        close(pipeEnds[0]);
        int status = 0;
        waitpid(child, &status, 0);
        if (got != sizeof(report) || report[0] < 0.0)
        {
            state.SkipWithError("the start-up failed");
            return;
        }
        state.SetIterationTime(report[0]);
        for (int phase = 0; phase < kPhaseCount; ++phase)
            phaseTimes[phase].push_back(report[1 + phase]);
    }
    for (int phase = 0; phase < kPhaseCount; ++phase)
    {
        std::vector<double>& times = phaseTimes[phase];
        if (times.empty())
            continue;
        std::nth_element(times.begin(), times.begin() + times.size() / 2, times.end());
        state.counters[kPhaseCounters[phase]] = times[times.size() / 2] * 1e3;
    }
}
BENCHMARK(BM_StartupThroughFirstScene)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(BenchSmokeRun() ? 1 : 20);

void EnsurePlayerRunning()
{
    if (IsEngineStarted())
        return;
    if (!StartPlayerThroughFirstScene(CompleteFolder()))
    {
        std::fprintf(stderr, "The player's start-up failed; nothing can be measured.\n");
        std::abort();
    }
}

void BM_RunPlayerLoopFrame(benchmark::State& state)
{
    EnsurePlayerRunning();
    for (auto _ : state)
        RunPlayerLoopFrame(false);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RunPlayerLoopFrame);

void BM_BarePlayerLoop(benchmark::State& state)
{
    EnsurePlayerRunning();
    PlayerLoopCallback* saved[kPlayerLoopEntryCount];
    for (int i = 0; i < kPlayerLoopEntryCount; ++i)
        saved[i] = PlayerLoopCallbacks[i];
    ClearPlayerLoopCallbacks();
    for (auto _ : state)
        PlayerLoop();
    for (int i = 0; i < kPlayerLoopEntryCount; ++i)
        PlayerLoopCallbacks[i] = saved[i];
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BarePlayerLoop);
} // namespace
