// The player program end to end, on the project's data written by the content builder: each
// test runs quellin-player as a child process with HOME at an empty folder and reads what it
// printed.
#include <gtest/gtest.h>

#include <functional>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "Tests/Support/ChildProcess.h"
#include "Tests/Support/ProjectBundle.h"

namespace fs = std::filesystem;

namespace
{
struct ProgramRun
{
    int status = -1; // exit status; 128 + signal when killed
    std::string output;
};

// Every file below `root`, relative; through links to folders (a bundle's Data is the shared data's).
std::set<std::string> FilesBelow(const fs::path& root)
{
    std::set<std::string> files;
    std::error_code error;
    if (!fs::exists(root, error))
        return files;
    for (const auto& entry :
         fs::recursive_directory_iterator(root, fs::directory_options::follow_directory_symlink, error))
        files.insert(fs::relative(entry.path(), root).string());
    return files;
}

class PlayerProgram : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_Root = fs::temp_directory_path() / ("quellin-player-program-" + std::to_string(getpid()));
        fs::remove_all(s_Root);
        s_DataProblem = ProvideProjectData(s_Root / "bundle" / "Data");
    }
    static void TearDownTestSuite() { fs::remove_all(s_Root); }

    void SetUp() override
    {
        ASSERT_EQ(s_DataProblem, "");
        const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
        m_Folder = s_Root / info->name();
        fs::remove_all(m_Folder);
        fs::create_directories(m_Folder / "home");
    }

    fs::path home() const { return m_Folder / "home"; }
    fs::path container() const { return m_Folder / "container"; }
    static fs::path bundle() { return s_Root / "bundle"; }

    // Starts the player with HOME at the test's empty folder; standard output and error go to
    // one file. `whileRunning` gets the child's id and the output file (for signals).
    ProgramRun run(std::vector<std::string> arguments,
                   const std::function<void(pid_t, const fs::path&)>& whileRunning = nullptr) const
    {
        const fs::path outputPath = m_Folder / "output.txt";
        // A watcher must never read the previous run's output as this one's (the child truncates
        // it only once it is scheduled).
        fs::remove(outputPath);
        arguments.insert(arguments.begin(), program);
        ProgramRun result;
        result.status = RunChildProgram(
            arguments, outputPath, home(),
            [this] {
                for (const auto& [name, value] : environment)
                    setenv(name.c_str(), value.c_str(), 1);
            },
            whileRunning ? std::function<void(pid_t)>([&](pid_t child) { whileRunning(child, outputPath); }) : nullptr);
        result.output = ReadWholeFile(outputPath);
        return result;
    }

    static fs::path s_Root;
    static std::string s_DataProblem;
    fs::path m_Folder;
    // Variables set in the child besides HOME.
    std::vector<std::pair<std::string, std::string>> environment;
    // The program run: the player, or a variant of it with a test module.
    std::string program = QUELLIN_PLAYER_PROGRAM;
};

fs::path PlayerProgram::s_Root;
std::string PlayerProgram::s_DataProblem;

// The position of each expected line in order; -1 for one missing or out of order.
bool InOrder(const std::vector<std::string>& lines, const std::vector<std::string>& expectedPrefixes)
{
    size_t next = 0;
    for (const std::string& expected : expectedPrefixes)
    {
        while (next < lines.size() && lines[next].rfind(expected, 0) != 0)
            ++next;
        if (next == lines.size())
            return false;
        ++next;
    }
    return true;
}

size_t CountLines(const std::vector<std::string>& lines, const std::string& line)
{
    return static_cast<size_t>(std::count(lines.begin(), lines.end(), line));
}
} // namespace

TEST_F(PlayerProgram, SixtyFramesWithoutGraphicsPrintTheLifeCycleAndStayInsideTheContainer)
{
    const std::set<std::string> bundleBefore = FilesBelow(bundle());
    const ProgramRun result =
        run({"-bundle", bundle().string(), "-container", container().string(), "-gfx-none", "-frames", "60"});
    ASSERT_EQ(result.status, 0) << result.output;
    const std::vector<std::string> lines = SplitLines(result.output);
    EXPECT_TRUE(InOrder(lines, {"-> registered code modules 0x", "-> applicationDidFinishLaunching()",
                                "-> applicationDidBecomeActive()", "Initialize engine version: 5.5.0p2 (",
                                "-> applicationWillTerminate()"}))
        << result.output;
    EXPECT_EQ(CountLines(lines, "-> applicationWillTerminate()"), 1u);

    EXPECT_TRUE(FilesBelow(home()).empty()) << "written into HOME: " << *FilesBelow(home()).begin();
    EXPECT_EQ(FilesBelow(bundle()), bundleBefore);
}

// Every script type and method the engine looks up exists, and every script class registers every
// byte of its objects: the boot and the menu start without a line of either kind.
TEST_F(PlayerProgram, NoMissingScriptTypes)
{
    const ProgramRun result =
        run({"-bundle", bundle().string(), "-container", container().string(), "-gfx-none", "-frames", "60"});
    ASSERT_EQ(result.status, 0) << result.output;
    std::string missing;
    for (const std::string& line : SplitLines(result.output))
        if (line.find("Unable to find") != std::string::npos || line.find("Script class layout:") != std::string::npos)
            missing += line + "\n";
    EXPECT_EQ(missing, "");
}

// "-console FILE": the lines run one a frame through the in-game console, each answered.
TEST_F(PlayerProgram, ConsoleLinesFromAFileAreAnsweredInOrder)
{
    const fs::path lines = m_Folder / "console.txt";
    {
        std::ofstream out(lines);
        out << "help\n# a remark\n\nnosuch 1\nreport\n";
    }
    const ProgramRun result = run({"-bundle", bundle().string(), "-container", container().string(), "-gfx-none",
                                   "-frames", "60", "-console", lines.string()});
    ASSERT_EQ(result.status, 0) << result.output;
    const std::vector<std::string> output = SplitLines(result.output);
    // The game's own commands and its one report provider, the save report.
    EXPECT_TRUE(InOrder(output, {"[console] help: help, report, saves, deletesaves",
                                 "[console] nosuch 1: unknown command \"nosuch\"", "[console] report: Saves",
                                 "Stored save slots:"}))
        << result.output;
    EXPECT_EQ(
        std::count_if(output.begin(), output.end(), [](const std::string& l) { return l.rfind("[console] ", 0) == 0; }),
        3);

    const ProgramRun missing = run({"-bundle", bundle().string(), "-container", container().string(), "-gfx-none",
                                    "-frames", "10", "-console", (m_Folder / "absent.txt").string()});
    ASSERT_EQ(missing.status, 0) << missing.output;
    EXPECT_NE(missing.output.find("[console] cannot read the console file "), std::string::npos) << missing.output;
}

TEST_F(PlayerProgram, BundleWithoutGlobalGameManagersEndsWithStatusOne)
{
    const fs::path broken = m_Folder / "broken";
    ASSERT_EQ(ProvideProjectDataCopy(broken / "Data"), "");
    ASSERT_TRUE(fs::remove(broken / "Data" / "globalgamemanagers"));
    const ProgramRun result = run({"-bundle", broken.string(), "-container", container().string(), "-gfx-none"});
    EXPECT_EQ(result.status, 1) << result.output;
    const std::vector<std::string> lines = SplitLines(result.output);
    EXPECT_TRUE(
        InOrder(lines, {"No GlobalGameManagers file was found, quitting player!", "   engine initialization failed"}))
        << result.output;
}

// What a newcomer may get wrong at start-up: each is said once, with what is wrong and where, and
// the run ends with status 2 instead of starting silently or waiting for ever.
TEST_F(PlayerProgram, AStartUpThatCannotGoOnSaysWhatAndWhereAndEndsWithStatusTwo)
{
    std::ofstream(m_Folder / "bad-frame.txt") << "10 touch-down 1 5 5\nten touch-up 1 5 5\n";
    const std::string script = (m_Folder / "bad-frame.txt").string();
    const std::string noBundle = (m_Folder / "no-bundle").string();
    // The game's English texts, 4 KiB of them overwritten: without them every label showed its term.
    const fs::path damaged = m_Folder / "damaged";
    ASSERT_EQ(ProvideProjectDataCopy(damaged / "Data"), "");
    const fs::path resources = damaged / "Data" / "resources.assets";
    {
        std::string bytes = ReadWholeFile(resources);
        // The English file's own start: the German one begins with the same "OK".
        const size_t texts = bytes.find("menu_ok,OK\nmenu_cancel,Cancel");
        ASSERT_NE(texts, std::string::npos);
        ASSERT_GT(texts, 2048u);
        std::mt19937 random(3);
        for (size_t i = texts - 2048; i < texts + 2048 && i < bytes.size(); ++i)
            bytes[i] = static_cast<char>(random() & 0xff);
        std::ofstream(resources, std::ios::binary | std::ios::trunc) << bytes;
    }
    struct Case
    {
        const char* name;
        std::vector<std::string> arguments; // after -container and -gfx-none
        std::string said;                   // once in the output
    };
    const Case cases[] = {
        {"no data folder",
         {"-bundle", noBundle},
         "No data folder at '" + noBundle +
             "/Data': the bundle (-bundle DIR, $QUELLIN_BUNDLE or the program's "
             "folder) keeps the game's data in DIR/Data"},
        {"quick battle on a scene the build lacks",
         {"-bundle", bundle().string(), "-QuickBattle", "NoSuchMap"},
         "Quick battle: QuickBattle \"NoSuchMap\" is not a scene of the build settings; no battle starts and the "
         "run ends"},
        {"damaged texts",
         {"-bundle", damaged.string()},
         "The game's data is damaged: '" + resources.string() +
             "' could not be read whole. Build the game's data "
             "again or reinstall it; the run ends."},
        {"bad input-script line",
         {"-bundle", bundle().string(), "-input-script", script},
         "bad -input-script line 2: 'ten' is not a frame number (in '" + script + "')"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<std::string> arguments = {"-container", container().string(), "-gfx-none", "-frames", "3000"};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        const ProgramRun result = run(arguments);
        EXPECT_EQ(result.status, 2) << result.output;
        size_t said = 0;
        for (size_t at = result.output.find(c.said); at != std::string::npos; at = result.output.find(c.said, at + 1))
            ++said;
        EXPECT_EQ(said, 1u) << c.said << "\n" << result.output;
    }
}

// Storm Bank's islands were built with a rock sub-mesh without indices, and the battle's colliders
// logged "Failed getting triangles. Submesh 2 has no indices." for two of them at its start.
TEST_F(PlayerProgram, AQuickBattleOnStormBankStartsWithoutMeshErrors)
{
    const ProgramRun result = run({"-bundle", bundle().string(), "-container", container().string(), "-gfx-none",
                                   "-frames", "600", "-QuickBattle", "StormBank", "-BattleSeed", "7"});
    ASSERT_EQ(result.status, 0) << result.output;
    EXPECT_NE(result.output.find("[battle] quick battle StormBank seed 7"), std::string::npos) << result.output;
    EXPECT_NE(result.output.find("[battle] unit 0 player 0"), std::string::npos) << result.output;
    EXPECT_EQ(result.output.find("Failed getting triangles"), std::string::npos) << result.output;
}

// A battle scene whose file holds 4 KiB of noise: its load reported every object it could not read
// and every read past its data (64 "is corrupted!" lines for OpenSea), then the battle set-up read
// through what it left out and crashed. The scene is refused once read, with one message naming the
// file; no script of it runs; the quick battle ends from the menu, where the run still is.
TEST_F(PlayerProgram, ABattleSceneWithADamagedFileIsRefusedWithOneMessageAndTheRunEndsFromTheMenu)
{
    const fs::path damaged = m_Folder / "damaged";
    ASSERT_EQ(ProvideProjectDataCopy(damaged / "Data"), "");
    const fs::path level = damaged / "Data" / "level1"; // OpenSea
    {
        std::fstream file(level, std::ios::in | std::ios::out | std::ios::binary);
        ASSERT_TRUE(file);
        file.seekg(0, std::ios::end);
        const std::streamoff size = file.tellg();
        ASSERT_GT(size, 8192);
        std::vector<char> noise(4096);
        std::mt19937 random(1);
        for (char& byte : noise)
            byte = static_cast<char>(random() & 0xff);
        file.seekp(size / 2);
        file.write(noise.data(), static_cast<std::streamsize>(noise.size()));
    }
    const ProgramRun result = run({"-bundle", damaged.string(), "-container", container().string(), "-gfx-none",
                                   "-frames", "3000", "-QuickBattle", "OpenSea", "-BattleSeed", "7"});
    EXPECT_EQ(result.status, 1) << result.output;
    const std::vector<std::string> lines = SplitLines(result.output);
    size_t refused = 0, corrupted = 0, leftOut = 0;
    for (const std::string& line : lines)
    {
        refused += line.rfind("The scene 'Assets/Scenes/OpenSea.quellin' cannot be opened: its file '" +
                                  level.string() + "' is damaged (",
                              0) == 0;
        corrupted += line.find("is corrupted!") != std::string::npos;
        leftOut += line.find("could not be read; it is left out") != std::string::npos;
    }
    EXPECT_EQ(refused, 1u) << result.output;
    EXPECT_EQ(corrupted, 0u) << result.output;
    EXPECT_EQ(leftOut, 0u) << result.output;
    EXPECT_TRUE(
        InOrder(lines, {"[battle] quick battle OpenSea seed 7", "[battle] no battle: OpenSea could not be opened",
                        "[battle] back in Menu", "[battle] quit"}))
        << result.output;
    EXPECT_EQ(result.output.find("[battle] unit 0"), std::string::npos) << result.output;
}

// A run that ends while the menu scene is loading (here by -frames, about a second after the boot
// scene asked for the menu): the quit finished the load and opened the menu among managers already
// going, whose start-up scripts then threw NullReferenceExceptions. A load that ends as the player
// quits opens nothing. The end falls at a different point of the load from frame to frame, so a
// few neighbouring ends are tried.
TEST_F(PlayerProgram, EndingWhileTheMenuLoadsWakesNoScriptOfIt)
{
    for (int frames = 56; frames <= 66; ++frames)
    {
        SCOPED_TRACE(frames);
        fs::remove_all(container());
        const ProgramRun result = run({"-bundle", bundle().string(), "-container", container().string(), "-gfx-none",
                                       "-frames", std::to_string(frames), "-Autoplay", "1", "-BattleSeed", "7"});
        EXPECT_EQ(result.status, 0) << result.output;
        const size_t end = result.output.find("-> applicationWillTerminate()");
        ASSERT_NE(end, std::string::npos) << result.output;
        const std::string after = result.output.substr(end);
        EXPECT_EQ(after.find("Exception"), std::string::npos) << after;
        EXPECT_EQ(after.find("after the application started quitting"), std::string::npos) << after;
        EXPECT_EQ(after.find(":Awake()"), std::string::npos) << after;
    }
}

TEST_F(PlayerProgram, WithoutEGLTheGraphicsStartFails)
{
    // Mesa finds no driver: no context can be made, so no device.
    environment = {{"LIBGL_DRIVERS_PATH", (m_Folder / "no-drivers").string()}};
    const ProgramRun result =
        run({"-bundle", bundle().string(), "-container", container().string(), "-headless", "-frames", "5"});
    EXPECT_EQ(result.status, 1) << result.output;
    EXPECT_NE(result.output.find("   gfx device initialization failed\n"), std::string::npos) << result.output;
}

namespace
{
// Width, height and colour type from a PNG's header chunk; false when it is no PNG.
bool PngHeader(const std::string& file, uint32_t& width, uint32_t& height, int& colorType)
{
    if (file.size() < 33 || file.compare(1, 3, "PNG") != 0 || file.compare(12, 4, "IHDR") != 0)
        return false;
    auto word = [&](size_t at) {
        return uint32_t(uint8_t(file[at])) << 24 | uint32_t(uint8_t(file[at + 1])) << 16 |
               uint32_t(uint8_t(file[at + 2])) << 8 | uint32_t(uint8_t(file[at + 3]));
    };
    width = word(16);
    height = word(20);
    colorType = uint8_t(file[25]);
    return true;
}
} // namespace

TEST_F(PlayerProgram, HeadlessOpenGLESRunsCaptureTheListedFramesIdenticallyEachTime)
{
    struct Case
    {
        std::vector<std::string> extra;
        const char* level;
    };
    for (const Case& c : {Case{{}, " <OpenGL ES 3.0>"}, Case{{"-gles2-context"}, " <OpenGL ES 2.0>"}})
    {
        SCOPED_TRACE(c.level);
        std::string first[2];
        for (int attempt = 0; attempt < 2; ++attempt)
        {
            // The second run names a folder that does not exist yet: the player makes it.
            const fs::path shots = m_Folder / ("shots" + std::to_string(attempt)) / (attempt == 0 ? "" : "new");
            fs::remove_all(m_Folder / ("shots" + std::to_string(attempt)));
            if (attempt == 0)
                fs::create_directories(shots);
            // Each run in a fresh container: a run's stored quality level is the next one's level at
            // start-up, and the back buffer keeps the anti-aliasing of the level it started with
            // (the boot scene's switch to the game's level does not change it), so the frames of a
            // first run and of a later one differ.
            const fs::path fresh = m_Folder / ("container-" + std::to_string(attempt));
            fs::remove_all(fresh);
            // The run ends with the last frame captured: each frame at the default screen is about a
            // fifth of a second of llvmpipe's time, and no check reads a frame after it.
            std::vector<std::string> arguments = {
                "-bundle", bundle().string(), "-container",   fresh.string(),       "-headless", "-frames",
                "30",      "-screenshot",     shots.string(), "-screenshot-frames", "1,30"};
            arguments.insert(arguments.end(), c.extra.begin(), c.extra.end());
            const ProgramRun result = run(arguments);
            ASSERT_EQ(result.status, 0) << result.output;
            EXPECT_NE(result.output.find(c.level), std::string::npos) << result.output;
            std::vector<std::string> names;
            for (const fs::directory_entry& entry : fs::directory_iterator(shots))
                names.push_back(entry.path().filename().string());
            std::sort(names.begin(), names.end());
            ASSERT_EQ(names, (std::vector<std::string>{"frame-000001.png", "frame-000030.png"}));
            const std::string file = ReadWholeFile(shots / "frame-000030.png");
            uint32_t width = 0, height = 0;
            int colorType = -1;
            ASSERT_TRUE(PngHeader(file, width, height, colorType));
            EXPECT_EQ(width, 1334u); // the default screen: 667 x 375 points at scale 2
            EXPECT_EQ(height, 750u);
            EXPECT_EQ(colorType, 2);
            first[attempt] = file;
        }
        EXPECT_TRUE(first[0] == first[1]) << "the same frame differs between two runs";
    }
}

TEST_F(PlayerProgram, HelpAndBadShellSwitchesAnswerBeforeAnythingStarts)
{
    struct Case
    {
        std::vector<std::string> arguments; // after -bundle and -container
        int status;
        const char* firstLine; // its start
        bool oneLine;
    };
    const Case cases[] = {
        // No -gfx-none: the help opens no window, so it needs no display.
        {{"--help"}, 0, "usage: quellin-player", false},
        {{"-h", "-frames", "x"}, 0, "usage: quellin-player", false},
        {{"-gfx-none", "-frames", "x"}, 2, "quellin-player: -frames expects a frame count", true},
        {{"-gfx-none", "-clock", "fast"}, 2, "quellin-player: -clock expects virtual, paced or real, not 'fast'", true},
        {{"-gfx-none", "-screen", "10"}, 2, "quellin-player: -screen expects a size in points", true},
        {{"-gfx-none", "-frames"}, 2, "quellin-player: -frames needs a value: a frame count", true},
    };
    for (const Case& c : cases)
    {
        std::vector<std::string> full = {"-bundle", bundle().string(), "-container", container().string()};
        full.insert(full.end(), c.arguments.begin(), c.arguments.end());
        const ProgramRun result = run(full);
        EXPECT_EQ(result.status, c.status) << result.output;
        const std::vector<std::string> lines = SplitLines(result.output);
        ASSERT_FALSE(lines.empty()) << c.arguments.back();
        EXPECT_EQ(lines[0].rfind(c.firstLine, 0), 0u) << result.output;
        if (c.oneLine)
            EXPECT_EQ(lines.size(), 1u) << result.output;
        else
            EXPECT_NE(result.output.find("\n  -gfx-none"), std::string::npos) << result.output;
        EXPECT_FALSE(fs::exists(container()));
    }
}

TEST_F(PlayerProgram, TerminationSignalsEndThroughWillTerminateWithOneShutDown)
{
    for (int signal : {SIGINT, SIGTERM})
    {
        const ProgramRun result =
            run({"-bundle", bundle().string(), "-container", container().string(), "-gfx-none"},
                [signal](pid_t child, const fs::path& output) {
                    // Once the first scene runs frames, ask it to stop.
                    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
                    while (ReadWholeFile(output).find("Initialize engine version") == std::string::npos &&
                           std::chrono::steady_clock::now() < deadline)
                        std::this_thread::sleep_for(std::chrono::milliseconds(20));
                    std::this_thread::sleep_for(std::chrono::milliseconds(100));
                    kill(child, signal);
                });
        EXPECT_EQ(result.status, 0) << "signal " << signal << "\n" << result.output;
        EXPECT_EQ(CountLines(SplitLines(result.output), "-> applicationWillTerminate()"), 1u) << result.output;
    }
}

TEST_F(PlayerProgram, TheBootSceneWakesTheCentralStateOnceWhichStoresItsStartUpChoices)
{
    // A preference on the command line ("-Key value") is read, never stored.
    const ProgramRun result = run({"-bundle", bundle().string(), "-container", container().string(), "-gfx-none",
                                   "-frames", "60", "-GameSpeed", "<real>2</real>"});
    ASSERT_EQ(result.status, 0) << result.output;
    const std::vector<std::string> lines = SplitLines(result.output);
    size_t created = 0;
    for (const std::string& line : lines)
        created += line.rfind("An instance of Game.AppBootstrap was needed", 0) == 0;
    EXPECT_EQ(created, 1u) << result.output;
    EXPECT_EQ(result.output.find("Exception"), std::string::npos) << result.output;
    // The interface size chosen from the screen, and the engine quality level it set.
    const std::string preferences = ReadWholeFile(container() / "Library" / "Preferences" / "quellin-player.plist");
    EXPECT_NE(preferences.find("<key>InterfaceSize</key>"), std::string::npos) << preferences;
    EXPECT_NE(preferences.find("<key>QuellinGraphicsQuality</key>\n\t<integer>3</integer>"), std::string::npos)
        << preferences;
    EXPECT_EQ(preferences.find("GameSpeed"), std::string::npos) << preferences;
}

TEST_F(PlayerProgram, DataPackedIntoTheArchiveRunsAsTheLooseData)
{
    const fs::path packed = m_Folder / "packed";
    const std::string command = std::string(QUELLIN_CONTENT_BUILDER) + " --archive " + QUELLIN_CONTENT_SOURCES + " " +
                                (packed / "Data").string() + " > /dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
    EXPECT_EQ(FilesBelow(packed / "Data"), std::set<std::string>{"data.quellin3d"});

    auto lifeCycle = [&](const fs::path& bundleFolder) {
        const ProgramRun result =
            run({"-bundle", bundleFolder.string(), "-container", container().string(), "-gfx-none", "-frames", "60"});
        EXPECT_EQ(result.status, 0) << result.output;
        // The application's life-cycle lines and any type the data names that the engine lacks.
        std::vector<std::string> seen;
        for (const std::string& line : SplitLines(result.output))
            if ((line.rfind("-> ", 0) == 0 && line.find(" 0x") == std::string::npos) ||
                line.find("Unable to find") != std::string::npos)
                seen.push_back(line); // without lines naming an address, which differs per run
        std::sort(seen.begin(), seen.end());
        return seen;
    };
    const std::vector<std::string> loose = lifeCycle(bundle());
    EXPECT_FALSE(loose.empty());
    EXPECT_EQ(lifeCycle(packed), loose);
}

TEST_F(PlayerProgram, BuiltBundlesLoadFromAFileAndFromAStreamThatTheSecondRunFindsInTheCache)
{
    // Two bundles of text assets and a prefab each from the builder's sources.
    const fs::path sources = m_Folder / "sources";
    for (const auto& [path, text] : std::vector<std::pair<std::string, std::string>>{
             {"fleet/Ships.txt", "frigate"},
             {"fleet/orders/Sail.json", "{}"},
             {"fleet/prefabs/Frigate.json", R"({"objects": [{"name": "Frigate", "children": [{"name": "Mast"}]}]})"},
             {"harbour/Docks.csv", "north"},
             {"harbour/prefabs/Pier.json",
              R"({"objects": [{"name": "Pier", "components": [{"class": "BoxCollider"}]}]})"}})
    {
        fs::create_directories((sources / path).parent_path());
        std::ofstream(sources / path) << text;
    }
    for (const char* name : {"fleet", "harbour"})
    {
        const std::string command = std::string(QUELLIN_CONTENT_BUILDER) + " --bundle " +
                                    (m_Folder / "bundles" / name).string() + " " + (sources / name).string() +
                                    " > /dev/null";
        ASSERT_EQ(std::system(command.c_str()), 0) << name;
    }
    program = QUELLIN_BUNDLE_TEST_PLAYER;
    environment = {{"QUELLIN_TEST_ASSET_BUNDLE", (m_Folder / "bundles" / "fleet").string()},
                   {"QUELLIN_TEST_CACHED_ASSET_BUNDLE", (m_Folder / "bundles" / "harbour").string()}};
    for (const char* cached : {"bundle streamed into the cache: harbour", "bundle from the cache: harbour"})
    {
        SCOPED_TRACE(cached);
        const ProgramRun result =
            run({"-bundle", bundle().string(), "-container", container().string(), "-gfx-none", "-frames", "30"});
        ASSERT_EQ(result.status, 0) << result.output;
        const std::vector<std::string> lines = SplitLines(result.output);
        EXPECT_TRUE(
            InOrder(lines, {"bundle asset: fleet: Sail", "bundle asset: fleet: Ships", "bundle asset: fleet: Frigate",
                            "bundle prefab instantiated: fleet: Frigate(Clone)", "bundle unloaded: fleet"}))
            << result.output;
        EXPECT_TRUE(InOrder(lines, {cached, "bundle asset: harbour: Docks", "bundle asset: harbour: Pier",
                                    "bundle prefab instantiated: harbour: Pier(Clone)", "bundle unloaded: harbour"}))
            << result.output;
        EXPECT_EQ(CountLines(lines, "bundle unloaded: fleet"), 1u);
        EXPECT_EQ(CountLines(lines, "bundle unloaded: harbour"), 1u);
        EXPECT_EQ(result.output.find("bundle load failed"), std::string::npos) << result.output;
        EXPECT_TRUE(fs::exists(container() / "Library" / "QuellinCache" / "Shared" / "harbour" / "__data"));
    }
}

// A headless run with the file-backed Game Center: a script-side sign-in, an achievement at 100 %
// and a score reported, the achievements view shown (recorded); after exit the file holds both.
// Without "-gamecenter" the sign-in fails.
TEST_F(PlayerProgram, GameCenterRunSignsInReportsAndWritesTheFile)
{
    program = QUELLIN_SOCIAL_TEST_PLAYER;
    const fs::path file = m_Folder / "gamecenter.json";
    std::ofstream(file) << R"({"localPlayer": {"playerID": "G:1", "alias": "Ana"},
        "achievementDescriptions": [{"identifier": "second", "title": "Second"}],
        "achievements": [],
        "leaderboards": [{"identifier": "hi", "title": "High scores"}]})";
    ProgramRun result = run({"-bundle", bundle().string(), "-container", container().string(), "-gfx-none", "-frames",
                             "120", "-gamecenter", "fake:" + file.string()});
    ASSERT_EQ(result.status, 0) << result.output;
    EXPECT_TRUE(
        InOrder(SplitLines(result.output), {"social: signed in: true", "social: progress reported: true",
                                            "social: score reported: true", "social: achievements shown: true"}))
        << result.output;
    EXPECT_NE(result.output.find("social: progress reported: true"), std::string::npos) << result.output;
    EXPECT_NE(result.output.find("social: score reported: true"), std::string::npos) << result.output;
    EXPECT_NE(result.output.find("social: views recorded: 1"), std::string::npos) << result.output;
    const std::string written = ReadWholeFile(file);
    EXPECT_NE(written.find("\"percentComplete\": 100.0"), std::string::npos) << written;
    EXPECT_NE(written.find("\"value\": 4242"), std::string::npos) << written;

    // Without the substitute sign-in fails; a remote notification from the input script arrives
    // and reads back through the script classes at quit.
    std::ofstream(m_Folder / "push.plist") << R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0"><dict>
<key>aps</key><dict><key>alert</key><string>Convoy sighted</string><key>badge</key><integer>3</integer>
<key>sound</key><string>horn.caf</string></dict>
<key>fleet</key><integer>7</integer>
</dict></plist>
)";
    std::ofstream(m_Folder / "input.txt") << "10 remote-notification push.plist\n";
    result = run({"-bundle", bundle().string(), "-container", container().string(), "-gfx-none", "-frames", "30",
                  "-input-script", (m_Folder / "input.txt").string()});
    ASSERT_EQ(result.status, 0) << result.output;
    EXPECT_NE(result.output.find("social: signed in: false"), std::string::npos) << result.output;
    EXPECT_NE(result.output.find("notification: remote: alert 'Convoy sighted' badge 3 sound 'horn.caf' fleet 7"),
              std::string::npos)
        << result.output;
}

TEST_F(PlayerProgram, AHeadlessTapOnAColliderSendsItsMouseMessagesInOrderAndTheKeyboardTakesTypedText)
{
    program = QUELLIN_TOUCH_TEST_PLAYER;
    // The default screen is 1334 x 750 pixels: the tap is at its centre, where the module's capsule
    // is. A malformed line is reported with its number and the run goes on.
    std::ofstream(m_Folder / "input.txt") << "10 touch-down 1 667 375\n"
                                             "11 touch-move 1 nowhere\n"
                                             "12 touch-up 1 667 375\n"
                                             "14 text \" ahoy\"\n"
                                             "16 key return\n"
                                             "17 controller-add\n"
                                             "18 button 1 0 1\n";
    const ProgramRun result = run({"-bundle", bundle().string(), "-container", container().string(), "-headless",
                                   "-frames", "20", "-input-script", (m_Folder / "input.txt").string()});
    ASSERT_EQ(result.status, 0) << result.output;
    const std::vector<std::string> lines = SplitLines(result.output);
    EXPECT_TRUE(InOrder(lines, {"touch: screen 1334x750", "touch: OnMouseDown", "touch: finger 0 Began at 667,375",
                                "touch: finger 0 Stationary", "touch: OnMouseUpAsButton", "touch: OnMouseUp",
                                "touch: finger 0 Ended at 667,375"}))
        << result.output;
    EXPECT_EQ(CountLines(lines, "touch: OnMouseDown"), 1u) << result.output;
    EXPECT_EQ(CountLines(lines, "touch: OnMouseUp"), 1u) << result.output;
    EXPECT_NE(result.output.find("bad -input-script line 2:"), std::string::npos) << result.output;
    // The script's keyboard takes the typed text, and Return makes it done.
    EXPECT_TRUE(InOrder(lines, {"touch: keyboard 'ship' done false canceled false",
                                "touch: keyboard 'ship ahoy' done false canceled false",
                                "touch: keyboard 'ship ahoy' done true canceled false"}))
        << result.output;
    // A virtual game controller's A button reaches the script as its joystick button.
    EXPECT_EQ(CountLines(lines, "touch: joystick 1 button 14 down"), 1u) << result.output;
}

// The life cycle driven by the input script, headless: 120 frames' worth of ticks whose script
// resigns at 30, becomes active at 40, warns at 50, opens a URL at 60, goes to the background at
// 70 and back at 80 and terminates at 90. The shell's lines, the script's messages and the
// listener's URL make one golden log; the run ends with status 0. On a screen of 160 x 90 pixels:
// nothing of the log depends on the screen, and at the default one the frames' drawing was nearly
// all of the run's 10 s (about 1 s now).
TEST_F(PlayerProgram, LifeCycleScript)
{
    program = QUELLIN_LIFECYCLE_TEST_PLAYER;
    std::ofstream(m_Folder / "input.txt") << "30 resign-active\n"
                                             "40 become-active\n"
                                             "50 memory-warning\n"
                                             "60 open-url quellin-test://hello\n"
                                             "70 enter-background\n"
                                             "80 enter-foreground\n"
                                             "90 terminate\n";
    const ProgramRun result =
        run({"-bundle", bundle().string(), "-container", container().string(), "-headless", "-screen", "160x90@1",
             "-frames", "120", "-input-script", (m_Folder / "input.txt").string()});
    ASSERT_EQ(result.status, 0) << result.output;
    std::string log;
    for (const std::string& line : SplitLines(result.output))
        if (line.rfind("life: ", 0) == 0 || line.rfind("-> application", 0) == 0 ||
            line.rfind("WARNING -> application", 0) == 0)
            log += line + "\n";
    EXPECT_EQ(log, ReadWholeFile(QUELLIN_LIFECYCLE_GOLDEN)) << result.output;
}
