// A battle played by a person, end to end: quellin-player on the project's data plays seed 7 on
// OpenSea with player 0 a human on this device (-BattleHuman 1) whose orders are console lines
// (-console Tests/PlayedBattle/console-turns.txt): three rounds of helm and turret orders, then the
// concession, the menu and the quit. The "[battle] " and "[console] " lines are kept in
// console-turns.log next to the script; QUELLIN_UPDATE_PLAYED_GOLDEN=1 rewrites it instead of
// comparing. A run takes about 10 s on two cores and 35 s beside a full test run (the virtual
// clock runs as fast as the frames go); the frame limit bounds a run that never ends.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <unistd.h>
#include <vector>

#include "Tests/Support/ChildProcess.h"

namespace fs = std::filesystem;

namespace
{
constexpr const char* kFrameLimit = "60000";

const fs::path kScript = fs::path(QUELLIN_PLAYED_BATTLE_FOLDER) / "console-turns.txt";
const fs::path kGolden = fs::path(QUELLIN_PLAYED_BATTLE_FOLDER) / "console-turns.log";

class PlayedBattle : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_Root = fs::temp_directory_path() / ("quellin-played-battle-" + std::to_string(getpid()));
        fs::remove_all(s_Root);
        fs::create_directories(s_Root / "bundle");
        const std::string command = std::string(QUELLIN_CONTENT_BUILDER) + " " + QUELLIN_CONTENT_SOURCES + " " +
                                    (s_Root / "bundle" / "Data").string() + " > /dev/null";
        s_BuildStatus = std::system(command.c_str());
    }
    static void TearDownTestSuite() { fs::remove_all(s_Root); }

    void SetUp() override { ASSERT_EQ(s_BuildStatus, 0) << "the content builder failed"; }

    // Seed 7 with the human player 0 fed the console lines of `script`.
    static HeadlessPlayerRun Play(const fs::path& script, const std::string& name)
    {
        return RunHeadlessPlayer(QUELLIN_PLAYER_PROGRAM, s_Root / "bundle", s_Root / name,
                                 {"-frames", kFrameLimit, "-QuickBattle", "OpenSea", "-BattleSeed", "7", "-BattleHuman",
                                  "1", "-console", script.string()});
    }

    // The turn log and the console's answers, in the order they came.
    static std::string PlayedLog(const HeadlessPlayerRun& run)
    {
        std::string log;
        for (const std::string& line : SplitLines(run.output))
            if (line.rfind("[battle] ", 0) == 0 || line.rfind("[console] ", 0) == 0)
                log += line + "\n";
        return log;
    }

    // A script made of `lines` in a file of its own.
    static fs::path WriteScript(const std::string& name, const std::string& lines)
    {
        const fs::path path = s_Root / (name + ".txt");
        std::ofstream(path, std::ios::binary) << lines;
        return path;
    }

    static fs::path s_Root;
    static int s_BuildStatus;
};

fs::path PlayedBattle::s_Root;
int PlayedBattle::s_BuildStatus = -1;

size_t Count(const std::string& text, const std::string& part)
{
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++n;
    return n;
}

// Three rounds by console lines: every order is the local player's and is carried out, the battle
// ends by the concession in round 4 (the computer's side wins), and the game goes back to the menu
// and quits; the whole log is the kept one.
TEST_F(PlayedBattle, ConsoleTurnsPlayThreeRoundsAndConcedeAsTheKeptLog)
{
    const HeadlessPlayerRun run = Play(kScript, "console");
    ASSERT_EQ(run.status, 0) << run.output;
    const std::string log = PlayedLog(run);
    EXPECT_EQ(run.output.find("Exception"), std::string::npos) << run.output;
    EXPECT_EQ(log.find("unknown command"), std::string::npos) << log;
    EXPECT_EQ(log.find("not a local turn"), std::string::npos) << log;
    EXPECT_NE(log.find("[battle] quick battle OpenSea seed 7 budget 600 difficulty 1 faction 1 human 1\n"),
              std::string::npos)
        << log;
    for (const char* round : {"[battle] round 1 ended\n", "[battle] round 2 ended\n", "[battle] round 3 ended\n"})
        EXPECT_NE(log.find(round), std::string::npos) << round << log;
    EXPECT_EQ(log.find("[battle] round 4 ended"), std::string::npos) << log;
    // Six ships' orders a round: four moves and two salvos.
    EXPECT_EQ(Count(log, "[console] fire: ok\n"), 18u) << log;
    EXPECT_NE(log.find("[battle] game over winner side 1 after 3 rounds"), std::string::npos) << log;
    EXPECT_NE(log.find("[console] concede: conceded\n"), std::string::npos) << log;
    EXPECT_EQ(log.substr(log.size() - std::string("[battle] back in Menu\n[battle] quit\n").size()),
              "[battle] back in Menu\n[battle] quit\n");
    if (std::getenv("QUELLIN_UPDATE_PLAYED_GOLDEN") != nullptr)
    {
        std::ofstream(kGolden, std::ios::binary) << log;
        GTEST_SKIP() << "rewrote " << kGolden;
    }
    EXPECT_EQ(log, ReadWholeFile(kGolden)) << "the played battle's log differs from " << kGolden;
}

// A second process with the same lines: the same log, byte for byte.
TEST_F(PlayedBattle, ConsoleTurnsPlayedAgainGiveTheSameLogByteForByte)
{
    const HeadlessPlayerRun again = Play(kScript, "console-again");
    ASSERT_EQ(again.status, 0) << again.output;
    if (std::getenv("QUELLIN_UPDATE_PLAYED_GOLDEN") != nullptr)
        GTEST_SKIP() << "the kept log is being rewritten";
    EXPECT_EQ(PlayedLog(again), ReadWholeFile(kGolden)) << "a second run of the console turns gave another log";
}

// Lines that make no sense, given on the first local turn before the kept script's own, are each
// answered with one line and change nothing: the battle's log is the kept one.
TEST_F(PlayedBattle, ConsoleMalformedLinesChangeNothing)
{
    const std::string bad = "wait\n"
                            "bogus\n"
                            "select\n"
                            "select x\n"
                            "select 99\n"
                            "select -1\n"
                            "heading north\n"
                            "heading 1 2 3\n"
                            "aim 10\n"
                            "turret 7\n"
                            "power\n"
                            "\"unterminated\n"
                            "screenshot ../outside.png\n"
                            "screenshot sub/inside.png\n"
                            "screenshot ..\n"
                            "endturn now\n";
    const fs::path script = WriteScript("malformed", bad + ReadWholeFile(kScript));
    const HeadlessPlayerRun run = Play(script, "malformed");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output.find("Exception"), std::string::npos) << run.output;
    const std::string log = PlayedLog(run);
    for (const char* answer : {"[console] bogus: unknown command", "[console] screenshot ../outside.png: refused",
                               "[console] screenshot sub/inside.png: refused", "[console] screenshot ..: refused"})
        EXPECT_NE(log.find(answer), std::string::npos) << answer << "\n" << log;
    // Every line takes a frame, so the orders come a few frames later than in the kept run, and a
    // salvo's aim point, taken from the ship rolling on the swell, moves by a fraction: the aim
    // point is left out; the orders, their values and the turns must be the same.
    const std::regex swell("target \\([^)]*\\)");
    std::string kept;
    for (const std::string& line : SplitLines(ReadWholeFile(kGolden)))
        if (line.rfind("[battle] ", 0) == 0)
            kept += line + "\n";
    EXPECT_EQ(std::regex_replace(run.battleLog, swell, "target"), std::regex_replace(kept, swell, "target"))
        << "a malformed line changed the battle";
    EXPECT_FALSE(fs::exists(s_Root / "malformed" / "container" / "outside.png"));
}
} // namespace
