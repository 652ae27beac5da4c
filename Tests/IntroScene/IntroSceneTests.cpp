// The intro scene end to end: quellin-player headless on the project's data, opened on Intro by
// -StartScene. The intro fades in, shows its first hint a second in, and its Continue button
// (touched by intro-input.txt) loads the menu, whose start-up logs its "[menu] " lines; without
// the touch the intro stays, showing its timed hints, and the menu never starts. Bounded: each run
// takes some seconds with its content build.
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
struct IntroRun
{
    int status = -1;
    std::string output;
    std::vector<std::string> lines;
};

// The index of the first line holding `text`, or -1.
int FirstLine(const std::vector<std::string>& lines, const std::string& text)
{
    for (size_t i = 0; i < lines.size(); ++i)
        if (lines[i].find(text) != std::string::npos)
            return int(i);
    return -1;
}

// Line `last` and up to `count` lines before it, one per line.
std::string LinesBefore(const std::vector<std::string>& lines, size_t last, size_t count)
{
    std::string text;
    for (size_t i = last > count ? last - count : 0; i <= last && i < lines.size(); ++i)
        text += lines[i] + "\n";
    return text;
}

class IntroScene : public BuiltBundleTest
{
protected:
    IntroScene() : BuiltBundleTest("intro-scene") {}

    IntroRun Run(const std::string& name, const std::vector<std::string>& extra)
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
                                              "480x270@1",
                                              "-StartScene",
                                              "Intro",
                                              "-frames",
                                              "520"};
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        IntroRun run;
        const auto start = std::chrono::steady_clock::now();
        run.status = RunChildProgram(arguments, root / name / "output.txt", root / name / "home");
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::printf("%s took %.1f s\n", name.c_str(), seconds);
        run.output = ReadWholeFile(root / name / "output.txt");
        run.lines = SplitLines(run.output);
        return run;
    }
};

TEST_F(IntroScene, ItsContinueButtonLeadsFromTheIntroToTheMenu)
{
    const IntroRun run =
        Run("continue", {"-input-script", (fs::path(QUELLIN_INTRO_FOLDER) / "intro-input.txt").string()});
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output.find("Exception"), std::string::npos) << run.output;
    // The intro's own line after the load never comes: the load replaces the intro's scene, and
    // its controller with it. The menu's start-up says the menu took over.
    const int start = FirstLine(run.lines, "Game.IntroSceneController:Start()");
    ASSERT_GE(start, 0) << run.output;
    const int menu = FirstLine(run.lines, "[menu] view start-up");
    ASSERT_GE(menu, 0) << "the menu started after the intro\n" << run.output;
    EXPECT_GT(menu, start) << run.output;
    EXPECT_GE(FirstLine(run.lines, "[menu] splash done"), 0) << run.output;

    // Leaving the intro logs no error. The menu's behaviours load the localization service from
    // the resources in their Awake, while the menu is activated after its asynchronous load and
    // the service's script was unloaded with the intro's unused assets: it loads whole, as it
    // does when the player starts on the menu.
    const int continued = FirstLine(run.lines, "Game.IntroSceneController:Continue()");
    ASSERT_GE(continued, 0) << run.output;
    EXPECT_GE(FirstLine(run.lines, "Loading the localization service from the resources"), continued) << run.output;
    for (const char* error : {"Recursive Serialization is not supported", "The referenced script on this Behaviour",
                              "has a different serialization layout", "The localization service is missing"})
        EXPECT_EQ(FirstLine(run.lines, error), -1) << error << "\n" << run.output;
    // Nor any other message of the engine's own code with a script stack ("[<source> line N]").
    for (size_t i = size_t(continued); i < run.lines.size(); ++i)
    {
        const std::string& line = run.lines[i];
        EXPECT_FALSE(line.rfind("[", 0) == 0 && line.find("Runtime/") != std::string::npos &&
                     line.find(" line ") != std::string::npos)
            << "the engine logged after the intro's Continue:\n"
            << LinesBefore(run.lines, i, 4);
    }
}

TEST_F(IntroScene, WithoutATouchTheIntroStaysAndTheMenuNeverStarts)
{
    const IntroRun run = Run("stays", {});
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output.find("Exception"), std::string::npos) << run.output;
    EXPECT_GE(FirstLine(run.lines, "Game.IntroSceneController:Start()"), 0) << run.output;
    EXPECT_EQ(FirstLine(run.lines, "[menu] "), -1) << run.output;
}
} // namespace
