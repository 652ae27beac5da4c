// The played battle's frame at 1024 x 768 on Mesa's llvmpipe (-headless). The player program plays
// the seeded OpenSea quick battle with a fleet budget that gives 24 units, each with its status
// display on the HUD, their wakes and the sea; the reference is the same battle with the HUD's
// canvas and the status displays off (-BattleHud 0), so the difference is what the HUD, its
// overlays and the displays cost a frame. Player 0 is played from console lines (-BattleHuman 1):
// its first ship fires its medium gun's salvo at half range in the first turn (near frame 220),
// whose shells fly through the measured frames and come down in splashes near frame 545 (the
// fleets start beyond the guns' range, so a salvo of the computer's would come rounds later); then
// the turn is ended and the computer's ships sail. A second pair draws the same battle at the
// options' quality "Good" (the game's default: two shadow cascades, soft shadows) whole, against
// it with the HUD and the battle camera's image effects (the fog of war's pass, the highlight
// camera and its blur) off (-BattleImageEffects 0): what the frame's overlays and full-screen
// passes cost beside the scene itself. Each measurement runs the program twice, to a
// small and to a large frame limit, and takes the difference per frame, so that the start-up, the
// boot scene and the set-up fall out and only frames of the running battle remain; both runs of a
// pair play the same frames (the HUD only observes the battle).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include "Benchmarks/BenchSmoke.h"

namespace
{
namespace fs = std::filesystem;

// The smoke pass stops just after the battle's set-up (done by frame 70): a frame of 24 units at
// this size costs the software renderer a fifth of a second.
const int kFewFrames = BenchSmokeRun() ? 70 : 400;
const int kManyFrames = BenchSmokeRun() ? 80 : 800;
// 24 units between them.
constexpr const char* kBudget = "1800";

const fs::path& Root()
{
    static const fs::path root = [] {
        fs::path folder = fs::temp_directory_path() / ("quellin-bench-playedbattle-" + std::to_string(getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder / "bundle");
        const std::string command = std::string("'") + QUELLIN_CONTENT_BUILDER + "' '" + QUELLIN_CONTENT_SOURCES +
                                    "' '" + (folder / "bundle" / "Data").string() + "' >/dev/null 2>&1";
        if (std::system(command.c_str()) != 0)
            std::fprintf(stderr, "the content builder failed: %s\n", command.c_str());
        // Player 0's first turn: the salvo, then the turn's end once the shells are down.
        std::ofstream(folder / "console.txt") << "wait\nturret 0\naim 0 0.5\nfire\nwait\nendturn\n";
        std::atexit([] {
            fs::remove_all(fs::temp_directory_path() / ("quellin-bench-playedbattle-" + std::to_string(getpid())));
        });
        return folder;
    }();
    return root;
}

// What a run draws beside the battle's scene.
enum class Drawn
{
    Hud,                // the HUD and the displays, at the quality the device's generation gives
    Bare,               // neither
    GoodWhole,          // at "Good": the HUD, the displays and the camera's image effects
    GoodWithoutOverlays // at "Good": none of them
};

// The options' quality level "Good", as a whole number (a plain "3" would be a text, which the
// game's quality preference does not read).
constexpr const char* kGoodQualityLevel = "'<integer>3</integer>'";

// Seconds of one headless player run to `frames` drawing `drawn`; -1 when it failed.
double RunPlayer(int frames, Drawn drawn)
{
    const bool hud = drawn == Drawn::Hud || drawn == Drawn::GoodWhole;
    const bool good = drawn == Drawn::GoodWhole || drawn == Drawn::GoodWithoutOverlays;
    const fs::path container = Root() / (good ? (hud ? "good" : "good-bare") : (hud ? "hud" : "bare"));
    fs::remove_all(container);
    std::string command = std::string("'") + QUELLIN_PLAYER_PROGRAM + "' -bundle '" + (Root() / "bundle").string() +
                          "' -container '" + container.string() +
                          "' -headless -clock virtual -screen 1024x768@1 -frames " + std::to_string(frames) +
                          " -QuickBattle OpenSea -BattleSeed 7 -BattleRounds 20 -BattleBudget " + kBudget +
                          " -BattleHuman 1 -console '" + (Root() / "console.txt").string() + "'";
    if (!hud)
        command += " -BattleHud 0";
    if (good)
        command += std::string(" -QualityLevel ") + kGoodQualityLevel;
    if (drawn == Drawn::GoodWithoutOverlays)
        command += " -BattleImageEffects 0";
    command += " >/dev/null 2>&1";
    const auto start = std::chrono::steady_clock::now();
    const int status = std::system(command.c_str());
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return status == 0 ? seconds : -1;
}

void FrameTime(benchmark::State& state, Drawn drawn)
{
    Root();
    for (auto _ : state)
    {
        const double few = RunPlayer(kFewFrames, drawn);
        const double many = RunPlayer(kManyFrames, drawn);
        if (few < 0 || many < 0)
        {
            state.SkipWithError("the player program failed");
            return;
        }
        state.SetIterationTime(std::max(0.0, many - few) / (kManyFrames - kFewFrames));
    }
}

// A frame with the HUD, its overlays and 24 status displays.
void BM_BattleFrameWithHud(benchmark::State& state)
{
    FrameTime(state, Drawn::Hud);
}
BENCHMARK(BM_BattleFrameWithHud)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// The same frame with the HUD's canvas and the displays off.
void BM_BattleFrameWithoutHud(benchmark::State& state)
{
    FrameTime(state, Drawn::Bare);
}
BENCHMARK(BM_BattleFrameWithoutHud)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// At "Good": the frame whole, with the HUD, the displays and the camera's image effects.
void BM_GoodBattleFrame(benchmark::State& state)
{
    FrameTime(state, Drawn::GoodWhole);
}
BENCHMARK(BM_GoodBattleFrame)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// At "Good": the same frames with the HUD, the displays and the image effects off.
void BM_GoodBattleFrameWithoutOverlays(benchmark::State& state)
{
    FrameTime(state, Drawn::GoodWithoutOverlays);
}
BENCHMARK(BM_GoodBattleFrameWithoutOverlays)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
} // namespace
