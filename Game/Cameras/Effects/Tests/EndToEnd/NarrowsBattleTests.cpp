// The Narrows scene end to end: quellin-player on the project's data (written by the content
// builder) plays a seeded quick battle of two computer players in the scripted scene (a channel
// between two islands, a zone trigger across it that counts "channel", a second trigger that
// fires on that counter with a HUD message and an event, a hazard zone in the channel). The run
// steers the first acting ship straight through the channel at full power (the scripted opening's
// preferences on the command line), so the turn log's first turn shows the hazard's damage in the
// normal damage lines, the trigger counters and the message. Its turn log is kept in
// Narrows-seed7.log next to this file, written by an earlier process: the run's log equal to it
// is the same log a second run gives. QUELLIN_UPDATE_BATTLE_GOLDEN=1 rewrites it from two runs at
// once that agree (scripts/update-battle-golden).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "Tests/Support/ChildProcess.h"
#include "Tests/Support/ProjectBundle.h"

namespace fs = std::filesystem;

namespace
{
const fs::path kGolden = fs::path(QUELLIN_NARROWS_BATTLE_FOLDER) / "Narrows-seed7.log";

class NarrowsBattle : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_Root = fs::temp_directory_path() / ("quellin-narrows-battle-" + std::to_string(getpid()));
        fs::remove_all(s_Root);
        s_DataProblem = ProvideProjectData(s_Root / "bundle" / "Data");
    }
    static void TearDownTestSuite() { fs::remove_all(s_Root); }

    void SetUp() override { ASSERT_EQ(s_DataProblem, ""); }

    static HeadlessPlayerRun Play(const std::string& name)
    {
        return RunHeadlessPlayer(QUELLIN_PLAYER_PROGRAM, s_Root / "bundle", s_Root / name,
                                 {"-frames", "200000", "-QuickBattle", "Narrows", "-BattleSeed", "7", "-BattleRounds",
                                  "6", "-OpeningHeading", "0", "-OpeningPower", "1"});
    }

    static fs::path s_Root;
    static std::string s_DataProblem;
};

fs::path NarrowsBattle::s_Root;
std::string NarrowsBattle::s_DataProblem;

TEST_F(NarrowsBattle, TheSteeredFirstShipTakesHazardDamageFiresTheChannelTriggersAndPlaysTheKeptLog)
{
    const bool update = std::getenv("QUELLIN_UPDATE_BATTLE_GOLDEN") != nullptr;
    HeadlessPlayerRun run, again;
    std::thread other;
    if (update)
        other = std::thread([&again] { again = Play("again"); });
    run = Play("first");
    if (other.joinable())
        other.join();
    ASSERT_EQ(run.status, 0) << run.output;
    const std::vector<std::string> lines = SplitLines(run.battleLog);
    ASSERT_GE(lines.size(), 4u) << run.output;
    EXPECT_EQ(lines[0].rfind("[battle] quick battle Narrows seed 7 ", 0), 0u) << run.battleLog;
    EXPECT_EQ(run.output.find("Exception"), std::string::npos) << run.output;

    // The first turn, up to the second turn's banner.
    size_t first = lines.size(), second = lines.size();
    for (size_t i = 0; i < lines.size(); ++i)
        if (lines[i].rfind("[battle] turn ", 0) == 0)
        {
            if (first == lines.size())
                first = i;
            else
            {
                second = i;
                break;
            }
        }
    ASSERT_LT(second, lines.size()) << run.battleLog;
    const std::vector<std::string> turn(lines.begin() + first, lines.begin() + second);
    std::smatch match;
    ASSERT_TRUE(std::regex_match(turn[0], match,
                                 std::regex("\\[battle\\] turn 1 round 1/6 player [01] unit ([0-9]+) (\".*\")")))
        << turn[0];
    const std::string unit = "unit " + match[1].str() + " " + match[2].str();
    ASSERT_GE(turn.size(), 2u);
    EXPECT_EQ(turn[1], "[battle] order move heading 0.0 power 1.00") << "the steered move";

    // The hazard's damage in the normal damage lines: the steered ship itself, 10 to 19.
    size_t hazardHits = 0;
    const std::regex damage("\\[battle\\] damage " + unit + " amount ([0-9]+) hp [0-9]+");
    for (const std::string& line : turn)
        if (std::regex_match(line, match, damage))
        {
            ++hazardHits;
            EXPECT_GE(std::stoi(match[1]), 10) << line;
            EXPECT_LE(std::stoi(match[1]), 19) << line;
        }
    EXPECT_GE(hazardHits, 1u) << run.battleLog;

    // The zone's counter, then the second trigger's counter and its message, once each, in order.
    const std::vector<std::string> scripted = {"[battle] trigger executed counter channel",
                                               "[battle] trigger executed counter channelOpened",
                                               "[battle] message \"A ship has entered the narrows\""};
    size_t at = 0;
    for (const std::string& expected : scripted)
    {
        size_t found = at;
        while (found < turn.size() && turn[found] != expected)
            ++found;
        ASSERT_LT(found, turn.size()) << expected << "\n" << run.battleLog;
        at = found + 1;
    }
    size_t messages = 0;
    for (const std::string& line : lines)
        messages += line.rfind("[battle] message ", 0) == 0;
    EXPECT_EQ(messages, 1u) << "a fired trigger never fires again";

    // The battle runs on to the game over, the menu and the quit.
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[lines.size() - 2], "[battle] back in Menu");
    EXPECT_EQ(lines.back(), "[battle] quit");

    if (update)
    {
        ASSERT_EQ(again.status, 0) << again.output;
        ASSERT_EQ(again.battleLog, run.battleLog) << "a second run gave another log";
        std::ofstream(kGolden, std::ios::binary) << run.battleLog;
        GTEST_SKIP() << "rewrote " << kGolden;
    }
    EXPECT_EQ(run.battleLog, ReadWholeFile(kGolden))
        << "the turn log differs from " << kGolden
        << "; if rules or data changed on purpose, run scripts/update-battle-golden and review the difference";
}
} // namespace
