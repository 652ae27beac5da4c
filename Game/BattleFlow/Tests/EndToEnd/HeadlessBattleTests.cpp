// The headless battle end to end: quellin-player on the project's data (written by the content
// builder) boots, loads the menu, plays a seeded quick battle of two computer players to the game
// over, returns to the menu and quits. Its "[battle] " lines are the turn log. Seed 7's log is
// kept in OpenSea-seed7.log next to this file; QUELLIN_UPDATE_BATTLE_GOLDEN=1 rewrites it instead
// of comparing (scripts/update-battle-golden).
#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "Tests/Support/ChildProcess.h"

namespace fs = std::filesystem;

namespace
{
// The battle's own bound: the round limit keeps every seed's run well inside the frame limit.
constexpr const char* kRounds = "12";
constexpr const char* kFrameLimit = "200000";

class HeadlessBattle : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_Root = fs::temp_directory_path() / ("quellin-headless-battle-" + std::to_string(getpid()));
        fs::remove_all(s_Root);
        fs::create_directories(s_Root / "bundle");
        const std::string command = std::string(QUELLIN_CONTENT_BUILDER) + " " + QUELLIN_CONTENT_SOURCES + " " +
                                    (s_Root / "bundle" / "Data").string() + " > /dev/null";
        s_BuildStatus = std::system(command.c_str());
    }
    static void TearDownTestSuite() { fs::remove_all(s_Root); }

    void SetUp() override { ASSERT_EQ(s_BuildStatus, 0) << "the content builder failed"; }

    // One run of the quick battle with `seed`, in a container of its own.
    static HeadlessPlayerRun Play(const std::string& seed, const std::string& name)
    {
        return Run(name,
                   {"-frames", kFrameLimit, "-QuickBattle", "OpenSea", "-BattleSeed", seed, "-BattleRounds", kRounds});
    }

    // The player on the built data with `switches` after the common ones.
    static HeadlessPlayerRun Run(const std::string& name, const std::vector<std::string>& switches)
    {
        return RunHeadlessPlayer(QUELLIN_PLAYER_PROGRAM, s_Root / "bundle", s_Root / name, switches);
    }

    // The stored points of the profile in a run's preferences; -1 when there are none.
    static int ProfilePoints(const std::string& name)
    {
        const std::string plist =
            ReadWholeFile(s_Root / name / "container" / "Library" / "Preferences" / "quellin-player.plist");
        std::smatch match;
        if (!std::regex_search(plist, match,
                               std::regex("<key>profile\\.points</key>\\s*<integer>(-?[0-9]+)</integer>")))
            return -1;
        return std::stoi(match[1]);
    }

    // What every finished battle shows: the fleets, at least three rounds, the game over (after it
    // only the damage and order lines of the shot that ended the battle), the menu again and the
    // quit as the last line; the run ends before its frame limit with status 0, no aircraft mount
    // lacks its model and no launch is abandoned.
    static void ExpectWholeBattle(const HeadlessPlayerRun& run, const std::string& scene = "OpenSea",
                                  size_t leastRounds = 3)
    {
        ASSERT_EQ(run.status, 0) << run.output;
        const std::vector<std::string> lines = SplitLines(run.battleLog);
        ASSERT_GE(lines.size(), 4u) << run.output;
        EXPECT_EQ(lines[0].rfind("[battle] quick battle " + scene + " seed ", 0), 0u) << run.battleLog;
        EXPECT_EQ(lines[1].rfind("[battle] unit 0 player ", 0), 0u) << run.battleLog;
        size_t rounds = 0, gameOver = 0, gameOverAt = 0;
        for (size_t i = 0; i < lines.size(); ++i)
        {
            if (std::regex_match(lines[i], std::regex("\\[battle\\] round [0-9]+ ended")))
                ++rounds;
            if (lines[i].rfind("[battle] game over winner side ", 0) == 0)
            {
                ++gameOver;
                gameOverAt = i;
            }
        }
        EXPECT_GE(rounds, leastRounds) << run.battleLog;
        ASSERT_EQ(gameOver, 1u) << run.battleLog;
        size_t next = gameOverAt + 1;
        while (next < lines.size() &&
               (lines[next].rfind("[battle] damage ", 0) == 0 || lines[next].rfind("[battle] order ", 0) == 0))
            ++next;
        ASSERT_EQ(lines.size(), next + 2) << run.battleLog;
        EXPECT_EQ(lines[next], "[battle] back in Menu");
        EXPECT_EQ(lines[next + 1], "[battle] quit");
        EXPECT_EQ(run.output.find("Exception"), std::string::npos) << run.output;
        // Every aircraft mount carries its model and every launch flies.
        for (const char* fault :
             {"ShipModelBuilder: no model", "Air strike abandoned", "Flyover abandoned", "Aircraft launch: "})
            EXPECT_EQ(run.output.find(fault), std::string::npos) << fault << " in\n" << run.output;
    }

    static fs::path s_Root;
    static int s_BuildStatus;
};

fs::path HeadlessBattle::s_Root;
int HeadlessBattle::s_BuildStatus = -1;

const fs::path kGolden = fs::path(QUELLIN_BATTLE_GOLDEN_FOLDER) / "OpenSea-seed7.log";

TEST_F(HeadlessBattle, Seed7PlaysTheKeptTurnLogAndStoresItsPoints)
{
    const HeadlessPlayerRun run = Play("7", "seed7");
    ExpectWholeBattle(run);
    if (std::getenv("QUELLIN_UPDATE_BATTLE_GOLDEN") != nullptr)
    {
        std::ofstream(kGolden, std::ios::binary) << run.battleLog;
        GTEST_SKIP() << "rewrote " << kGolden;
    }
    EXPECT_EQ(run.battleLog, ReadWholeFile(kGolden))
        << "the turn log differs from " << kGolden
        << "; if rules or data changed on purpose, run scripts/update-battle-golden "
           "and review the difference";

    // The profile keeps the points the game-over line gives.
    std::smatch match;
    ASSERT_TRUE(std::regex_search(run.battleLog, match, std::regex("game over .* profile points ([0-9]+)\n")))
        << run.battleLog;
    EXPECT_EQ(ProfilePoints("seed7"), std::stoi(match[1]));
}

// A second process with the same seed: the same log, byte for byte (the kept log is the first
// run's).
TEST_F(HeadlessBattle, Seed7PlayedAgainGivesTheSameLogByteForByte)
{
    const HeadlessPlayerRun again = Play("7", "seed7-again");
    ExpectWholeBattle(again);
    if (std::getenv("QUELLIN_UPDATE_BATTLE_GOLDEN") != nullptr)
        GTEST_SKIP() << "the kept log is being rewritten";
    EXPECT_EQ(again.battleLog, ReadWholeFile(kGolden)) << "a second run of seed 7 gave another log";
}

TEST_F(HeadlessBattle, Seed8ReachesTheGameOver)
{
    ExpectWholeBattle(Play("8", "seed8"));
}

TEST_F(HeadlessBattle, Seed9ReachesTheGameOver)
{
    ExpectWholeBattle(Play("9", "seed9"));
}

// Every map the map table names is a scene of the build, and the generated ones play: the widest
// with the most islands, the narrowest and one without islands, each to the game over of a short
// battle.
TEST_F(HeadlessBattle, EveryMapOfTheTableIsAScenePlayedToTheGameOver)
{
    const std::string settings = ReadWholeFile(fs::path(QUELLIN_CONTENT_SOURCES) / "engine" / "BuildSettings.json");
    std::vector<std::string> rows =
        SplitLines(ReadWholeFile(fs::path(QUELLIN_CONTENT_SOURCES) / "tables" / "maps.csv"));
    ASSERT_EQ(rows.size(), 30u) << "a header and 29 maps";
    for (size_t i = 1; i < rows.size(); ++i)
    {
        const std::string scene = rows[i].substr(0, rows[i].find(','));
        EXPECT_NE(settings.find("\"Assets/Scenes/" + scene + ".quellin\""), std::string::npos) << scene;
        EXPECT_TRUE(fs::exists(fs::path(QUELLIN_CONTENT_SOURCES) / "scenes" / (scene + ".json"))) << scene;
    }
    for (const char* scene : {"VolcanoReach", "FjordPassage", "Training"})
    {
        SCOPED_TRACE(scene);
        ExpectWholeBattle(Run(std::string("map-") + scene, {"-frames", kFrameLimit, "-QuickBattle", scene,
                                                            "-BattleSeed", "7", "-BattleRounds", "3"}),
                          scene);
    }
}

// A value the starter cannot use gives one error naming it; no battle starts and the menu idles
// until the frame limit.
TEST_F(HeadlessBattle, ABadValueStartsNoBattle)
{
    struct Case
    {
        std::vector<std::string> switches;
        std::string named;
    };
    const std::vector<Case> cases = {
        {{"-QuickBattle", "OpenSea", "-BattleBudget", "5"}, "BattleBudget 5 is outside"},
        {{"-QuickBattle", "OpenSea", "-BattleDifficulty", "3"}, "BattleDifficulty 3 is outside 0-2"},
        {{"-QuickBattle", "OpenSea", "-BattleSeed", "seven"}, "BattleSeed \"seven\" is not a whole number"},
        {{"-QuickBattle", "Nowhere", "-BattleSeed", "7"}, "Scene 'Nowhere' couldn't be loaded"},
    };
    int index = 0;
    for (const Case& c : cases)
    {
        std::vector<std::string> switches = {"-frames", "90"};
        switches.insert(switches.end(), c.switches.begin(), c.switches.end());
        const HeadlessPlayerRun run = Run("bad-" + std::to_string(index++), switches);
        EXPECT_EQ(run.status, 0) << run.output;
        size_t named = 0;
        for (size_t at = run.output.find(c.named); at != std::string::npos; at = run.output.find(c.named, at + 1))
            ++named;
        EXPECT_EQ(named, 1u) << c.named << "\n" << run.output;
        EXPECT_EQ(run.battleLog.find("[battle] unit "), std::string::npos) << run.battleLog;
    }
}
} // namespace
