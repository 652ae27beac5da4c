// The fleet screens end to end: quellin-player on the project's data (written by the content
// builder), run headless on Mesa's llvmpipe at 480x270 on the virtual clock, touched by
// fleet-walk-input.txt from the home screen's two-player game through the level and fleet set-up
// into the fleet menu: player 0 buys three ships, changes the selected one's mount weapon, picks
// a captain and trains him (a power-up and the level slider), Done; player 1 buys one ship, Done;
// the battle loads and is set up with those fleets (the computer plays both sides, -Autoplay 1).
// The run's "[menu] " lines (with the stored fleets: types, weapons, captains, levels and
// power-ups) and the battle set-up's count of placed units must equal fleet-walk.log; a second run
// beside it must give the same lines. QUELLIN_UPDATE_FLEET_WALK=1 rewrites the log instead of
// comparing. Bounded by its frame limit of 1200 (the battle is set up well before it): the two
// walks side by side take about 40 s on three busy cores.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "Tests/Support/BuiltBundleTest.h"
#include "Tests/Support/ChildProcess.h"

namespace fs = std::filesystem;

namespace
{
const fs::path kFolder = QUELLIN_FLEET_WALK_FOLDER;
constexpr const char* kFrameLimit = "1200";

struct WalkRun
{
    int status = -1;
    std::string output;
    std::vector<std::string> lines;
    double seconds = 0;
};

class FleetWalk : public BuiltBundleTest
{
protected:
    FleetWalk() : BuiltBundleTest("fleet-walk") {}

    WalkRun Walk(const std::string& name) const
    {
        const fs::path folder = root / name;
        fs::create_directories(folder / "home");
        std::vector<std::string> arguments = HeadlessWalkArguments(
            QUELLIN_PLAYER_PROGRAM, (folder / "container").string(), (kFolder / "fleet-walk-input.txt").string());
        arguments.insert(arguments.end(),
                         {"-Autoplay", "1", "-BattleRounds", "1", "-BattleSeed", "7", "-frames", kFrameLimit});
        WalkRun run;
        const auto start = std::chrono::steady_clock::now();
        run.status = RunChildProgram(arguments, folder / "output.txt", folder / "home");
        run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        run.output = ReadWholeFile(folder / "output.txt");
        for (const std::string& line : SplitLines(run.output))
            if (line.rfind("[menu] ", 0) == 0 || line.rfind("Battle set-up: ", 0) == 0)
                run.lines.push_back(line);
        return run;
    }
};

TEST_F(FleetWalk, TwoPlayersBuildTheirFleetsAndTheBattleIsSetUpWithThem)
{
    const bool update = std::getenv("QUELLIN_UPDATE_FLEET_WALK") != nullptr;
    WalkRun first, second;
    std::thread other([&] { second = Walk("second"); });
    first = Walk("first");
    other.join();
    RecordProperty("seconds", std::to_string(first.seconds));
    std::printf("the walk took %.1f s (%.1f s for the run beside it)\n", first.seconds, second.seconds);

    ASSERT_EQ(first.status, 0) << first.output;
    ASSERT_EQ(second.status, 0) << second.output;
    ASSERT_FALSE(first.lines.empty()) << first.output;
    EXPECT_EQ(second.lines, first.lines) << "two runs of the same walk";

    const fs::path golden = kFolder / "fleet-walk.log";
    std::string log;
    for (const std::string& line : first.lines)
        log += line + "\n";
    if (update)
    {
        std::ofstream(golden, std::ios::binary) << log;
        GTEST_SKIP() << "rewrote " << golden;
    }
    EXPECT_EQ(log, ReadWholeFile(golden)) << "make it with QUELLIN_UPDATE_FLEET_WALK=1";
}
} // namespace
