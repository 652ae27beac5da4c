// The sound package's demonstration end to end: quellin-player headless on the project's data,
// opened on SoundDemo by -StartScene, 300 frames on the virtual clock under sound-demo-input.txt
// (a virtual controller's stick moves the ship right, stops, left, stops; two taps fire). The
// hub's "[sound] " lines (-BattleSoundLog 1) hold each move-start and move-stop sound once per
// change, and the scene's event receiver logs both events as often, in the same order. A name the
// build settings lack is refused with its error and the run ends in the boot scene. Bounded: the
// demonstration run takes about 10 s on a free machine, the refused one a few seconds.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "Tests/Support/BuiltBundleTest.h"
#include "Tests/Support/ChildProcess.h"

namespace fs = std::filesystem;

namespace
{
struct DemoRun
{
    int status = -1;
    std::string output;
    std::vector<std::string> lines;
};

// The events of a run in order: "start" or "stop" for each matching line.
std::vector<std::string> Events(const std::vector<std::string>& lines, const std::string& startText,
                                const std::string& stopText)
{
    std::vector<std::string> events;
    for (const std::string& line : lines)
    {
        if (line.find(startText) != std::string::npos)
            events.push_back("start");
        else if (line.find(stopText) != std::string::npos)
            events.push_back("stop");
    }
    return events;
}

size_t Count(const std::vector<std::string>& lines, const std::string& text)
{
    size_t n = 0;
    for (const std::string& line : lines)
        n += line.find(text) != std::string::npos ? 1 : 0;
    return n;
}

class SoundDemo : public BuiltBundleTest
{
protected:
    SoundDemo() : BuiltBundleTest("sound-demo") {}

    DemoRun Run(const std::string& name, const std::vector<std::string>& extra)
    {
        fs::create_directories(root / name / "home");
        std::vector<std::string> arguments = {QUELLIN_PLAYER_PROGRAM,
                                              "-bundle",
                                              bundle().string(),
                                              "-container",
                                              (root / name / "container").string(),
                                              "-headless",
                                              "-clock",
                                              "virtual",
                                              "-screen",
                                              "480x270@1"};
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        DemoRun run;
        const auto start = std::chrono::steady_clock::now();
        run.status = RunChildProgram(arguments, root / name / "output.txt", root / name / "home");
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::printf("%s took %.1f s\n", name.c_str(), seconds);
        run.output = ReadWholeFile(root / name / "output.txt");
        run.lines = SplitLines(run.output);
        return run;
    }
};

TEST_F(SoundDemo, ItsSoundLinesHoldBothSoundsAndItsReceiverLogsBothEvents)
{
    const DemoRun run = Run("demo", {"-frames", "300", "-input-script",
                                     (fs::path(QUELLIN_SOUND_DEMO_FOLDER) / "sound-demo-input.txt").string(),
                                     "-StartScene", "SoundDemo", "-BattleSoundLog", "1", "-BattleSeed", "7"});
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output.find("Exception"), std::string::npos) << run.output;
    // The receiver found both of its events defined (it registers them as it is enabled).
    EXPECT_EQ(run.output.find("names a custom event the sound package does not define"), std::string::npos)
        << run.output;
    EXPECT_EQ(run.output.find("No custom event is named"), std::string::npos) << run.output;

    // Two moves: each start and each stop sounds once, not on every moving frame.
    const std::vector<std::string> both = {"start", "stop", "start", "stop"};
    EXPECT_EQ(Events(run.lines, " play ShipMoveStart", " play ShipMoveStop"), both) << run.output;
    for (const std::string& line : run.lines)
        if (line.find(" play ShipMove") != std::string::npos)
        {
            EXPECT_EQ(line.rfind("[sound] ", 0), 0u) << line;
        }
    // The receiver hears the same events in the same order.
    EXPECT_EQ(Events(run.lines, "Demo events: EventReceiver heard the ship start moving",
                     "Demo events: EventReceiver heard the ship stop"),
              both)
        << run.output;
    // The hub knew both groups: no unknown-group warning.
    EXPECT_EQ(Count(run.lines, "ShipMoveStart"), 2u) << run.output;
    EXPECT_EQ(Count(run.lines, "ShipMoveStop"), 2u) << run.output;
    // The demonstration replaced the menu.
    EXPECT_EQ(Count(run.lines, "[menu] "), 0u) << run.output;
}

TEST_F(SoundDemo, AStartSceneTheBuildLacksIsRefusedAndTheRunEnds)
{
    const DemoRun run = Run("refused", {"-frames", "600", "-StartScene", "Nowhere"});
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(Count(run.lines,
                    "Boot: StartScene \"Nowhere\" is not a scene of the build settings; no scene is opened and the run "
                    "ends"),
              1u)
        << run.output;
    EXPECT_EQ(Count(run.lines, "[menu] "), 0u) << run.output;
}
} // namespace
