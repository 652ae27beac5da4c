// The headless battle's frame time. The player program plays the seeded OpenSea quick battle of two
// computer players; the same program idling on the menu scene is the reference. Each measurement
// runs the program twice, to a small and to a large frame limit, and takes the difference per
// frame, so that the start-up, the boot scene and the set-up fall out and only frames of the
// running battle (or of the menu) remain. The battle's round limit is high enough that it is still
// going at the large frame limit.
//
// The processor time of a seeded three-round battle played to its end: the whole process's (every
// thread's) against its main thread's, where the game runs. Workers that look for work they do not
// have show as the difference.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include <benchmark/benchmark.h>

#include "Benchmarks/BenchSmoke.h"

namespace
{
namespace fs = std::filesystem;

// The smoke pass plays the battle's first frames (it is under way by frame 200) and one round.
const int kFewFrames = BenchSmokeRun() ? 200 : 2000;
const int kManyFrames = BenchSmokeRun() ? 400 : 8000;
const int kFrameIterations = BenchSmokeRun() ? 1 : 3;
const char* const kCpuBattleRounds = BenchSmokeRun() ? "1" : "3";

const fs::path& Root()
{
    static const fs::path root = [] {
        fs::path folder = fs::temp_directory_path() / ("quellin-bench-headlessbattle-" + std::to_string(getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder / "bundle");
        const std::string command = std::string("'") + QUELLIN_CONTENT_BUILDER + "' '" + QUELLIN_CONTENT_SOURCES +
                                    "' '" + (folder / "bundle" / "Data").string() + "' >/dev/null 2>&1";
        if (std::system(command.c_str()) != 0)
            std::fprintf(stderr, "the content builder failed: %s\n", command.c_str());
        std::atexit([] {
            fs::remove_all(fs::temp_directory_path() / ("quellin-bench-headlessbattle-" + std::to_string(getpid())));
        });
        return folder;
    }();
    return root;
}

// Seconds of one player run to `frames`, with or without the quick battle; -1 when it failed.
double RunPlayer(int frames, bool battle)
{
    const fs::path container = Root() / (battle ? "battle" : "menu");
    fs::remove_all(container);
    std::string command = std::string("'") + QUELLIN_PLAYER_PROGRAM + "' -bundle '" + (Root() / "bundle").string() +
                          "' -container '" + container.string() + "' -gfx-none -clock virtual -frames " +
                          std::to_string(frames);
    if (battle)
        command += " -QuickBattle OpenSea -BattleSeed 7 -BattleRounds 20";
    command += " >/dev/null 2>&1";
    const auto start = std::chrono::steady_clock::now();
    const int status = std::system(command.c_str());
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return status == 0 ? seconds : -1;
}

void FrameTime(benchmark::State& state, bool battle)
{
    Root();
    for (auto _ : state)
    {
        const double few = RunPlayer(kFewFrames, battle);
        const double many = RunPlayer(kManyFrames, battle);
        if (few < 0 || many < 0)
        {
            state.SkipWithError("the player program failed");
            return;
        }
        state.SetIterationTime(std::max(0.0, many - few) / (kManyFrames - kFewFrames));
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_OpenSeaBattleFrame(benchmark::State& state)
{
    FrameTime(state, true);
}
BENCHMARK(BM_OpenSeaBattleFrame)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(kFrameIterations);

void BM_MenuSceneFrame(benchmark::State& state)
{
    FrameTime(state, false);
}
BENCHMARK(BM_MenuSceneFrame)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(kFrameIterations);

// User plus system seconds of one thread from its stat line (fields 14 and 15, after the name).
double ThreadSeconds(const std::string& statPath)
{
    std::FILE* file = std::fopen(statPath.c_str(), "r");
    if (file == nullptr)
        return -1;
    char line[1024] = {};
    const bool read = std::fgets(line, sizeof(line), file) != nullptr;
    std::fclose(file);
    const char* close = read ? std::strrchr(line, ')') : nullptr;
    long long utime = 0;
    long long stime = 0;
    if (close == nullptr ||
        std::sscanf(close + 1, " %*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %lld %lld", &utime, &stime) != 2)
        return -1;
    return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

double Seconds(const timeval& time)
{
    return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) * 1e-6;
}

void BM_BattleProcessCpu(benchmark::State& state)
{
    Root();
    const fs::path container = Root() / "cpu";
    const std::string bundle = (Root() / "bundle").string();
    const std::string containerText = container.string();
    std::vector<std::string> arguments = {QUELLIN_PLAYER_PROGRAM,
                                          "-bundle",
                                          bundle,
                                          "-container",
                                          containerText,
                                          "-gfx-none",
                                          "-clock",
                                          "virtual",
                                          "-frames",
                                          "200000",
                                          "-QuickBattle",
                                          "OpenSea",
                                          "-BattleSeed",
                                          "7",
                                          "-BattleRounds",
                                          kCpuBattleRounds};
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    double total = 0;
    double main = 0;
    for (auto _ : state)
    {
        fs::remove_all(container);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        pid_t child = 0;
        const auto start = std::chrono::steady_clock::now();
        const int spawned = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        if (spawned != 0)
        {
            state.SkipWithError("the player program did not start");
            return;
        }
        // Ended but not yet reaped: its main thread's statistics are still there to read.
        siginfo_t ended{};
        waitid(P_PID, static_cast<id_t>(child), &ended, WEXITED | WNOWAIT);
        main = ThreadSeconds("/proc/" + std::to_string(child) + "/task/" + std::to_string(child) + "/stat");
        int status = 0;
        rusage usage{};
        wait4(child, &status, 0, &usage);
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || main <= 0)
        {
            state.SkipWithError("the player program failed");
            return;
        }
        total = Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
    }
    state.counters["total_cpu_s"] = total;
    state.counters["main_thread_cpu_s"] = main;
    state.counters["cpu_over_main_thread"] = total / main;
}
BENCHMARK(BM_BattleProcessCpu)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
} // namespace
