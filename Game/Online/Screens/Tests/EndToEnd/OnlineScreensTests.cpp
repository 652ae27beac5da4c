// The online screens end to end: quellin-player headless at 480x270 on the content builder's data,
// on the virtual clock, with internet (-reachability wifi), the file-backed Game Center and a
// backend database prepared by the online screens' loopback test program (five players with
// their cards; the captain of the run with three recent players, Gull, Tern and Skua stored in that
// order, and two friends, Harbourmaster, whose fresh match entry shows it online, and Bosun). The
// profile (level 7, a few battles won, the online achievement unlocked, which opens the online
// menu) comes from preference switches. online-screens-input.txt touches: the home screen's Online
// button (screen 10 signs in and lists the recent players), the friends tab, Tern added by name,
// the recent tab, back home; Account (screen 9, the register form of a device identity) with a
// 7-character password refused by a pop-up; Achievements (screen 14) in the Battles and Ranks
// categories; back home and Quit. The run's "[menu] " lines must equal online-screens.log and the
// captures of screens 10 (both tabs), 9 and 14 (both categories) match look/;
// QUELLIN_UPDATE_ONLINE_SCREENS=1 rewrites the log and the references instead of comparing.
// Bounded by its frame limit (the walk quits near frame 1100 of 1300): at "Fast" 33-36 s on two
// cores (taskset -c 0,1), idle or loaded.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "Game/AppFlow/Tests/EndToEnd/CaptureReferences.h"
#include "Tests/Support/BuiltBundleTest.h"
#include "Tests/Support/ChildProcess.h"
#include "Tests/Support/PlayerPreferences.h"

namespace fs = std::filesystem;

namespace
{
const fs::path kFolder = QUELLIN_ONLINE_SCREENS_FOLDER;
constexpr const char* kFrameLimit = "1300";
// Screen 10 on the recent tab and on the friends tab after the addition, screen 9 with the
// refusal, screen 14 on Battles and on Ranks.
const std::vector<int> kFrames = {375, 600, 860, 990, 1040};
constexpr const char* kFrameList = "375,600,860,990,1040";
constexpr const char* kCaptainDevice = "captain-device";

class OnlineScreens : public BuiltBundleTest
{
protected:
    OnlineScreens() : BuiltBundleTest("online-screens") {}

    // One player of the database, prepared by the loopback test program: its gamer id.
    std::string Prepare(const std::string& name, const std::string& request)
    {
        const fs::path output = root / ("prepare-" + name + ".txt");
        const std::string database = (root / "backend.sqlite").string();
        const int status = RunChildProgram(
            {QUELLIN_ONLINE_SCREENS_PREPARER, "--gtest_filter=OnlineScreensLoopback.PreparesAPlayerOfTheEndToEndRun"},
            output, root / "prepare-home", [&] {
                setenv("QUELLIN_ONLINESCREENS_LOOPBACK_DB", database.c_str(), 1);
                setenv("QUELLIN_ONLINESCREENS_PREPARE", request.c_str(), 1);
            });
        const std::string text = ReadWholeFile(output);
        EXPECT_EQ(status, 0) << text;
        const size_t at = text.find("gamer id: ");
        EXPECT_NE(at, std::string::npos) << text;
        return at == std::string::npos ? std::string() : text.substr(at + 10, text.find('\n', at) - at - 10);
    }

    // The stored statistics of the run's profile: five battles won, a few hits, and the
    // achievements in `unlocked` (by title) marked in the table's order.
    static std::string Statistics(const std::vector<std::string>& unlocked)
    {
        std::ifstream table(std::string(QUELLIN_CONTENT_SOURCES) + "/tables/achievements.csv");
        std::string line, flags;
        std::getline(table, line); // the header
        while (std::getline(table, line))
        {
            // Position, progress type, goal, category, then the title: no quoted cell before it.
            std::istringstream cells(line);
            std::string title;
            for (int i = 0; i < 5; ++i)
                std::getline(cells, title, ',');
            bool on = false;
            for (const std::string& u : unlocked)
                on = on || u == title;
            flags += std::string(flags.empty() ? "" : ",") + "{\\\"Key\\\":\\\"" + title +
                     "\\\",\\\"Unlocked\\\":" + (on ? "true" : "false") + "}";
        }
        const std::string record =
            "{\\\"CountsA\\\":[3,1,0,0,0,0,0],\\\"CountsB\\\":[3,1,0,0,0,0,0],"
            "\\\"CountsC\\\":[5,0,0,0],\\\"Total1\\\":1,\\\"Total2\\\":0,\\\"Total3\\\":8,"
            "\\\"Total4\\\":4,\\\"Total5\\\":1,\\\"Total6\\\":5,\\\"Total7\\\":0,\\\"Total8\\\":" +
            std::to_string(unlocked.size()) + ",\\\"AchievementFlags\\\":[" + flags + "]}";
        return "{\"Statistics\":\"" + record + "\"}";
    }
};

TEST_F(OnlineScreens, TheOnlineMenuAccountViewsAndAchievementsFromTheHomeScreen)
{
    const std::string gull = Prepare("gull", "dev-gull Gull");
    const std::string tern = Prepare("tern", "dev-tern Tern");
    const std::string skua = Prepare("skua", "dev-skua Skua");
    Prepare("bosun", "dev-bosun Bosun");
    Prepare("harbourmaster", "dev-harbour Harbourmaster");
    Prepare("captain", std::string(kCaptainDevice) + " Captain recent " + gull + "," + tern + "," + skua +
                           " friends Harbourmaster,Bosun");
    // Last, so that its entry is fresh when the run starts. An entry counts for 30 s of the wall
    // clock, and a loaded machine takes longer than that to reach the screens that show it: the
    // friend keeps publishing it (in place) every few seconds while the run plays.
    Prepare("harbourmaster-entry", "dev-harbour Harbourmaster entry");
    ASSERT_FALSE(HasFailure());

    const fs::path folder = root / "run";
    fs::create_directories(folder / "home");
    // At the options' "Fast", as a person on a slow device would choose: the walk checks the menus
    // and their flow, and the software rasterizer spends a third of a drawn frame on shadows.
    WriteFastQualityChoice(folder / "container");
    // At half the size the menus are laid out for: the lists' smallest lines (an achievement's
    // reward) still read, and the software rasterizer's time goes with the pixels.
    const std::vector<std::string> arguments = {
        QUELLIN_PLAYER_PROGRAM,
        "-bundle",
        bundle().string(),
        "-container",
        (folder / "container").string(),
        "-headless",
        "-clock",
        "virtual",
        "-screen",
        "480x270@1",
        "-input-script",
        (kFolder / "online-screens-input.txt").string(),
        "-frames",
        kFrameLimit,
        "-screenshot",
        (root / "captures").string(),
        "-screenshot-frames",
        kFrameList,
        "-reachability",
        "wifi",
        "-gamecenter",
        "fake:" + (root / "gamecenter.json").string(),
        "-backend-db",
        (root / "backend.sqlite").string(),
        "-backend-test-device",
        kCaptainDevice,
        "-profile.playerId",
        "Captain",
        "-profile.level",
        "7",
        "-profile.points",
        "400",
        "-profile.statistics",
        Statistics({"ACH_FJORD", "ACH_CAMPAIGN", "ACH_ONLINE", "ACH_RANK_ENSIGN", "ACH_FIRST_HIT", "ACH_WIN_1",
                    "ACH_MATCH_1", "ACH_SMOKE_3"})};
    fs::create_directories(root / "captures");
    const auto start = std::chrono::steady_clock::now();
    std::atomic<bool> running{true};
    std::thread keeper([&] {
        while (running)
        {
            for (int tick = 0; tick < 50 && running; ++tick)
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            if (running)
                Prepare("harbourmaster-entry", "dev-harbour Harbourmaster entry");
        }
    });
    const int status = RunChildProgram(arguments, folder / "output.txt", folder / "home");
    running = false;
    keeper.join();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const std::string output = ReadWholeFile(folder / "output.txt");
    std::printf("the walk took %.1f s\n", seconds);
    RecordProperty("seconds", std::to_string(seconds));

    ASSERT_EQ(status, 0) << output;
    std::string log;
    for (const std::string& line : SplitLines(output))
        if (line.rfind("[menu] ", 0) == 0)
            log += line + "\n";
    EXPECT_EQ(output.find("Exception"), std::string::npos) << output;
    // No typed text is ever logged: the refused password and the e-mail address stay out.
    EXPECT_EQ(output.find("seven77"), std::string::npos);
    EXPECT_EQ(output.find("harbour.test"), std::string::npos);

    const fs::path golden = kFolder / "online-screens.log";
    if (CaptureReferences::RewriteOrExpect(log, golden, root / "captures", kFolder / "look", kFrames,
                                           "QUELLIN_UPDATE_ONLINE_SCREENS"))
        GTEST_SKIP() << "rewrote the kept log and references";
}
} // namespace
