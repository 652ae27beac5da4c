// The options end to end: quellin-player headless at 480x270 on the virtual clock, two runs on one
// container. Run 1 (OptionsWalk/run1-input.txt) goes from the home screen's Play to the play
// page's Options, sets the quality to the lowest (Fastest), the music volume slider to 0.3, the
// interface size to the largest and the language to Deutsch (the page turns German at once),
// saves, goes back to the home screen and quits. Run 2 (run2-input.txt) starts on that container:
// its start-up reports the options in force and restores the language, its home screen is drawn
// in German at the largest interface size, and the options page shows the chosen values; it goes
// back and quits. The "[menu] ", "[options] " and "[social] event " lines of both runs must
// equal OptionsWalk/options-walk.log, the captures match OptionsWalk/look/, and the container's
// preference file holds the five saved values and the language. QUELLIN_UPDATE_OPTIONS_WALK=1
// rewrites the log and the references instead of comparing. No battle is played: each run ends by
// the menu's Quit within a few hundred frames (both together about 15 s on a free machine, most of
// it the first run's start-up and the content build).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "Game/AppFlow/Tests/EndToEnd/CaptureReferences.h"
#include "Tests/Support/BuiltBundleTest.h"
#include "Tests/Support/ChildProcess.h"

namespace fs = std::filesystem;

namespace
{
const fs::path kFolder = fs::path(QUELLIN_MENU_WALK_FOLDER) / "OptionsWalk";

struct RunResult
{
    int status = -1;
    std::string output;
    std::string lines; // the kept lines
    double seconds = 0;
};

// The stored text of preference `key` in the container's property list, "" when absent.
std::string Preference(const fs::path& container, const std::string& key)
{
    const std::string plist = ReadWholeFile(container / "Library" / "Preferences" / "quellin-player.plist");
    std::smatch match;
    if (!std::regex_search(
            plist, match,
            std::regex("<key>" + key + "</key>\\s*<(integer|real|string)>([^<]*)</(integer|real|string)>")))
        return "";
    return match[2].str();
}

bool Kept(const std::string& line)
{
    for (const char* prefix : {"[menu] ", "[options] ", "[social] event "})
        if (line.rfind(prefix, 0) == 0)
            return true;
    return false;
}

class OptionsWalk : public BuiltBundleTest
{
protected:
    OptionsWalk() : BuiltBundleTest("options-walk") {}

    RunResult Run(const std::string& name, const std::string& frames, const std::vector<int>& captured)
    {
        fs::create_directories(root / name / "home");
        fs::create_directories(root / "captures");
        std::string frameList;
        for (int frame : captured)
            frameList += (frameList.empty() ? "" : ",") + std::to_string(frame);
        std::vector<std::string> arguments = HeadlessWalkArguments(
            QUELLIN_PLAYER_PROGRAM, (root / "container").string(), (kFolder / (name + "-input.txt")).string());
        arguments.insert(arguments.end(), {"-frames", frames, "-screenshot", (root / "captures").string(),
                                           "-screenshot-frames", frameList});
        RunResult run;
        const auto start = std::chrono::steady_clock::now();
        run.status = RunChildProgram(arguments, root / name / "output.txt", root / name / "home");
        run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        run.output = ReadWholeFile(root / name / "output.txt");
        std::string last;
        for (const std::string& line : SplitLines(run.output))
            if (Kept(line))
            {
                run.lines += line + "\n";
                if (line.rfind("[menu] ", 0) == 0)
                    last = line;
            }
        std::printf("%s took %.1f s\n", name.c_str(), run.seconds);
        // Each run ends by the menu's Quit before its frame limit, with nothing thrown.
        EXPECT_EQ(run.status, 0) << run.output;
        EXPECT_EQ(last, "[menu] quit") << run.output;
        EXPECT_EQ(run.output.find("Exception"), std::string::npos) << run.output;
        return run;
    }
};

// The captures: run 1's options page after the Save with the four options chosen and its home
// screen at the largest size and in German at once; run 2's home screen at the largest interface
// size and in German from its start and its options page showing the saved values.
TEST_F(OptionsWalk, TheChosenOptionsAreInForceAfterARestart)
{
    const std::vector<int> first = {430, 450};
    const std::vector<int> second = {290, 335};
    const RunResult run1 = Run("run1", "600", first);
    const fs::path container = root / "container";
    // What the preference file holds after the Save and the Quit: the five values the start-up
    // reads (the volume stored as the float it is; the toggle and the second option as the game
    // starts them on this machine, quality Good being above 2) and the language the menus restore
    // (German, 15), stored when it was chosen.
    const std::vector<std::pair<const char*, double>> saved = {{"QualityLevel", 0},  {"InterfaceSize", 5},
                                                               {"MusicVolume", 0.3}, {"OptionToggle", 1},
                                                               {"SecondOption", 1},  {"Language", 15}};
    auto expectSaved = [&](const char* when) {
        for (const auto& [key, value] : saved)
        {
            const std::string stored = Preference(container, key);
            ASSERT_FALSE(stored.empty()) << key << " " << when;
            EXPECT_NEAR(std::stod(stored), value, 1e-6) << key << " " << when;
        }
    };
    expectSaved("after the first run");

    const RunResult run2 = Run("run2", "500", second);
    expectSaved("after the second run");
    // The second run's options page loaded the saved values (its line, in the kept log, says so).
    EXPECT_NE(run2.lines.find("[options] loaded: quality 0, interface size 5, music volume 0.30"), std::string::npos)
        << run2.output;
    RecordProperty("seconds", std::to_string(run1.seconds + run2.seconds));

    std::vector<int> frames = first;
    frames.insert(frames.end(), second.begin(), second.end());
    const std::string log = "# run 1\n" + run1.lines + "# run 2\n" + run2.lines;
    if (CaptureReferences::RewriteOrExpect(log, kFolder / "options-walk.log", root / "captures", kFolder / "look",
                                           frames, "QUELLIN_UPDATE_OPTIONS_WALK"))
        GTEST_SKIP() << "rewrote the kept log and references";
}
} // namespace
