// The headless battle's frame time. The player program plays the seeded OpenSea quick battle of two
// computer players; the same program idling on the menu scene is the reference. Each measurement
// runs the program twice, to a small and to a large frame limit, and takes the difference per
// frame, so that the start-up, the boot scene and the set-up fall out and only frames of the
// running battle (or of the menu) remain. The battle's round limit is high enough that it is still
// going at the large frame limit.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

namespace
{
namespace fs = std::filesystem;

constexpr int kFewFrames = 2000;
constexpr int kManyFrames = 8000;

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
BENCHMARK(BM_OpenSeaBattleFrame)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(3);

void BM_MenuSceneFrame(benchmark::State& state)
{
    FrameTime(state, false);
}
BENCHMARK(BM_MenuSceneFrame)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(3);
} // namespace
