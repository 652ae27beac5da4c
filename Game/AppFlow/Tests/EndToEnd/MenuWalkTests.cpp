// The menus end to end: quellin-player on the project's data (written by the content builder), run
// headless on Mesa's llvmpipe at 320x180 on the virtual clock, touched through the menus by
// menu-walk-input.txt: the splash, the home screen, the battle against the computer, the second
// level, the fleet set-up (difficulty 0, a faction its achievement keeps locked refused by a
// pop-up), Continue, the battle played by the computer on both sides (-Autoplay 1, one round, a
// seeded fleet of one ship each), back in the menu, the campaign, its first map, the fleet set-up
// (the other locked faction refused), Back twice and Quit. The run's "[menu] " lines must equal
// menu-walk.log; a second run at the same time must give the same lines; the captures of the home,
// level set-up, fleet set-up and campaign map screens must match look/. QUELLIN_UPDATE_MENU_WALK=1
// rewrites the log and the references instead of comparing. Bounded by its frame limit: the walk
// quits near frame 2450 of 3000; most of its time is llvmpipe drawing the battle on one thread
// (at "Fast" the two walks side by side take 50-62 s on two cores).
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
#include "Tests/Support/PlayerPreferences.h"
#include "Game/AppFlow/Tests/EndToEnd/CaptureReferences.h"

namespace fs = std::filesystem;

namespace
{
const fs::path kFolder = QUELLIN_MENU_WALK_FOLDER;
constexpr const char* kFrameLimit = "3000";
// The captured screens: home, level set-up with the second level chosen, fleet set-up with
// difficulty 0, and the campaign map after the battle.
const std::vector<int> kFrames = {275, 302, 328, 2365};
constexpr const char* kFrameList = "275,302,328,2365";

struct WalkRun
{
    int status = -1;
    std::string output;
    std::vector<std::string> menuLines;
    double seconds = 0;
};

class MenuWalk : public BuiltBundleTest
{
protected:
    MenuWalk() : BuiltBundleTest("menu-walk") {}

    // One walk in a folder of its own; `captures` (when not empty) receives the screens.
    WalkRun Walk(const std::string& name, const fs::path& captures) const
    {
        const fs::path folder = root / name;
        fs::create_directories(folder / "home");
        // At the options' "Fast", as a person on a slow device would choose: the walk checks the menus
        // and their flow, and the software rasterizer spends a third of a drawn frame on shadows.
        WriteFastQualityChoice(folder / "container");
        // At 320 x 180, a third of the size the menus are laid out for: the smallest at which the
        // captured screens still read (their "Locked" marks a few pixels high); the software
        // rasterizer's time goes with the pixels, and most of it is the battle no capture shows.
        std::vector<std::string> arguments =
            HeadlessWalkArguments(QUELLIN_PLAYER_PROGRAM, (folder / "container").string(),
                                  (kFolder / "menu-walk-input.txt").string(), "320x180@1");
        arguments.insert(arguments.end(), {"-Autoplay", "1", "-BattleRounds", "1", "-BattleSeed", "7", "-BattleBudget",
                                           "150", "-frames", kFrameLimit});
        if (!captures.empty())
        {
            fs::create_directories(captures);
            arguments.insert(arguments.end(), {"-screenshot", captures.string(), "-screenshot-frames", kFrameList});
        }
        WalkRun run;
        const auto start = std::chrono::steady_clock::now();
        run.status = RunChildProgram(arguments, folder / "output.txt", folder / "home");
        run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        run.output = ReadWholeFile(folder / "output.txt");
        for (const std::string& line : SplitLines(run.output))
            if (line.rfind("[menu] ", 0) == 0)
                run.menuLines.push_back(line);
        return run;
    }
};

TEST_F(MenuWalk, FromTheStartScreenThroughABattleAndBackToTheQuit)
{
    WalkRun first, second;
    std::thread other([&] { second = Walk("second", fs::path()); });
    first = Walk("first", root / "captures");
    other.join();
    RecordProperty("seconds", std::to_string(first.seconds));
    std::printf("the walk took %.1f s (%.1f s for the run beside it)\n", first.seconds, second.seconds);

    // Both end by the menu's Quit, well before the frame limit, with nothing thrown.
    ASSERT_EQ(first.status, 0) << first.output;
    ASSERT_EQ(second.status, 0) << second.output;
    ASSERT_FALSE(first.menuLines.empty()) << first.output;
    EXPECT_EQ(first.menuLines.back(), "[menu] quit") << first.output;
    EXPECT_EQ(first.output.find("Exception"), std::string::npos) << first.output;
    EXPECT_EQ(second.menuLines, first.menuLines) << "two runs of the same walk";

    const fs::path golden = kFolder / "menu-walk.log";
    std::string log;
    for (const std::string& line : first.menuLines)
        log += line + "\n";
    if (CaptureReferences::RewriteOrExpect(log, golden, root / "captures", kFolder / "look", kFrames,
                                           "QUELLIN_UPDATE_MENU_WALK"))
        GTEST_SKIP() << "rewrote the kept log and references";
}
} // namespace
