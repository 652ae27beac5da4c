// The headless battle end to end: quellin-player on the project's data (written by the content
// builder) boots, loads the menu, plays a seeded quick battle of two computer players to the game
// over, returns to the menu and quits. Its "[battle] " lines are the turn log. Seed 7's log is
// kept in OpenSea-seed7.log next to this file; QUELLIN_UPDATE_BATTLE_GOLDEN=1 rewrites it instead
// of comparing (scripts/update-battle-golden). Each seed and map is played once, and that run
// carries every check of it: a kept log written by an earlier process already shows that a second
// process plays the same battle, so only rewriting a kept log plays it twice (at once).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

#include "Tests/Support/ChildProcess.h"
#include "Tests/Support/ProjectBundle.h"
#include "Tools/WavCheck/WavCheck.h"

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
        s_DataProblem = ProvideProjectData(s_Root / "bundle" / "Data");
    }
    static void TearDownTestSuite() { fs::remove_all(s_Root); }

    void SetUp() override { ASSERT_EQ(s_DataProblem, ""); }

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

    // Runs of the player side by side, each named with its switches; in the order given.
    static std::vector<HeadlessPlayerRun> RunAtOnce(
        const std::vector<std::pair<std::string, std::vector<std::string>>>& runs)
    {
        std::vector<HeadlessPlayerRun> played(runs.size());
        std::vector<std::thread> others;
        for (size_t i = 1; i < runs.size(); ++i)
            others.emplace_back([&, i] { played[i] = Run(runs[i].first, runs[i].second); });
        played[0] = Run(runs[0].first, runs[0].second);
        for (std::thread& other : others)
            other.join();
        return played;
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
        // After the game over: what was still under way, and the rank the profile's points reached.
        size_t next = gameOverAt + 1;
        while (next < lines.size() &&
               (lines[next].rfind("[battle] damage ", 0) == 0 || lines[next].rfind("[battle] order ", 0) == 0 ||
                lines[next].rfind("[battle] rank up ", 0) == 0))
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
    static std::string s_DataProblem;
};

fs::path HeadlessBattle::s_Root;
std::string HeadlessBattle::s_DataProblem;

// The battle sound view's fade (BattleSoundView::kFadeSeconds).
constexpr double BattleFadeSeconds()
{
    return 1.5;
}

const fs::path kGolden = fs::path(QUELLIN_BATTLE_GOLDEN_FOLDER) / "OpenSea-seed7.log";
// The battle's analytics events as the social package writes them ("[social] event " lines), in
// order, from the first order to the game over.
const fs::path kAnalyticsGolden = fs::path(QUELLIN_BATTLE_GOLDEN_FOLDER) / "OpenSea-seed7-analytics.log";

std::string AnalyticsEvents(const std::string& output)
{
    std::string events;
    size_t start = 0;
    while (start < output.size())
    {
        size_t end = output.find('\n', start);
        if (end == std::string::npos)
            end = output.size();
        const std::string line = output.substr(start, end - start);
        if (line.rfind("[social] event ", 0) == 0)
            events += line + "\n";
        start = end + 1;
    }
    return events;
}

// The battle heard: a minute of the mix over round 2, where the first salvo and its splashes
// fall, and every call the sound-group hub takes ("[sound] " lines).
constexpr double kHeardFrom = 210, kHeardSeconds = 60;
// A run kept only for its mix ends a few seconds past the window (the game asks for 60 frames a
// second, and the virtual clock steps by them).
constexpr int kHeardFrames = static_cast<int>((kHeardFrom + kHeardSeconds + 3) * 60);

std::vector<std::string> Seed7Switches(const std::string& wav, const std::string& frames = kFrameLimit)
{
    std::vector<std::string> switches = {"-frames",     frames, "-QuickBattle",  "OpenSea",
                                         "-BattleSeed", "7",    "-BattleRounds", kRounds};
    if (!wav.empty())
        switches.insert(switches.end(), {"-BattleSoundLog", "1", "-audio-out", "wav:" + wav, "-audio-out-window",
                                         std::to_string(static_cast<int>(kHeardFrom)) + ":" +
                                             std::to_string(static_cast<int>(kHeardSeconds))});
    return switches;
}

// The hub's calls of a heard run, at their time from the start of the mix's window.
struct SoundCall
{
    double at;
    std::string action, group;
};
std::vector<SoundCall> SoundCalls(const std::string& output)
{
    std::vector<SoundCall> calls;
    const std::regex call("\\[sound\\] ([0-9.]+) (play|fade|stop|playlist) ([A-Za-z0-9]+)");
    for (const std::string& line : SplitLines(output))
    {
        std::smatch m;
        if (std::regex_match(line, m, call))
            calls.push_back({std::stod(m[1]) - kHeardFrom, m[2], m[3]});
    }
    return calls;
}

// What a minute of seed 7's mix must hold, given the calls the hub took in it.
void ExpectTheBattleHeard(const wavcheck::Audio& audio, const std::vector<SoundCall>& calls)
{
    EXPECT_EQ(audio.rate, 22050);
    EXPECT_EQ(audio.frames(), static_cast<size_t>(kHeardSeconds * 22050)) << "the window holds exactly its length";

    // Every salvo, explosion and splash in the window starts an onset at its call's frame: within
    // 25 ms of it, the 50 ms after are at least 6 dB above the 50 ms before (splashes follow each
    // other a fifth of a second apart, so a longer look back hears the last one's tail). A play
    // within 100 ms of one already heard shares its onset.
    const std::regex loud("Salvo(Light|Medium|Heavy)|Explosion|PlaneExplosion|Splash|Hit");
    int salvos = 0, splashes = 0;
    double lastHeard = -1e9;
    for (const SoundCall& c : calls)
    {
        if (c.action != "play" || !std::regex_match(c.group, loud) || c.at < 0.2 || c.at > kHeardSeconds - 0.2)
            continue;
        salvos += c.group.rfind("Salvo", 0) == 0;
        splashes += c.group == "Splash";
        if (c.at - lastHeard < 0.1)
            continue;
        double best = -1e9;
        for (double t = c.at - 0.025; t <= c.at + 0.025; t += 0.005)
            best = std::max(best, wavcheck::RmsDb(audio, -1, t, 0.05) - wavcheck::RmsDb(audio, -1, t - 0.05, 0.05));
        EXPECT_GE(best, 6.0) << c.group << " at " << c.at + kHeardFrom << " s starts no onset";
        lastHeard = c.at;
    }
    EXPECT_GE(salvos, 1) << "the window lost the first salvo";
    EXPECT_GE(splashes, 1) << "the window lost the first splashes";

    // The engines drone while a ship moves and fall silent after the fade that ends the move:
    // a fade with a second of drone before it and a quiet gap of at least 2.5 s to the next
    // play, no other sound in between.
    int engineChecks = 0;
    for (size_t i = 0; i + 1 < calls.size(); ++i)
    {
        const SoundCall& fade = calls[i];
        const SoundCall& next = calls[i + 1];
        if (fade.action != "fade" || fade.group != "ShipEngine" || next.group != "ShipEngine" || fade.at < 1.5 ||
            next.at > kHeardSeconds || next.at - fade.at < 2.5 || i == 0 || fade.at - calls[i - 1].at < 1.0 ||
            calls[i - 1].group != "ShipEngine")
            continue;
        const double droning = wavcheck::RmsDb(audio, -1, fade.at - 1.0, 1.0);
        const double after = wavcheck::RmsDb(audio, -1, fade.at + BattleFadeSeconds() + 0.1,
                                             next.at - fade.at - BattleFadeSeconds() - 0.15);
        EXPECT_GE(droning - after, 4.0) << "the engines at " << fade.at + kHeardFrom << " s";
        // The battle music goes on under it all.
        EXPECT_GE(after, -45.0) << "no music after the engines faded at " << fade.at + kHeardFrom << " s";
        ++engineChecks;
    }
    EXPECT_GE(engineChecks, 1) << "no engine fade with a quiet gap in the window";

    // The battle playlist started before the window and played to its end: no other switch, and
    // no second of the window silent.
    std::vector<std::string> playlists;
    for (const SoundCall& c : calls)
        if (c.action == "playlist" && c.at < kHeardSeconds)
            playlists.push_back(c.group);
    EXPECT_EQ(playlists, std::vector<std::string>{"Battle"});
    for (double t = 0; t + 1 <= kHeardSeconds; t += 1)
        EXPECT_GE(wavcheck::RmsDb(audio, -1, t, 1), -45.0) << "silence at " << t + kHeardFrom << " s";
}

// Seed 7 on OpenSea, heard: one run gives the kept turn log (written by an earlier process, so a
// second process gives the same log byte for byte), the kept analytics events (orders with their
// kind, ended turns, the game over), the profile's points and the battle's sound. Sounds never
// change a battle: the kept log is rewritten only when a silent run beside the heard one gives the
// same lines. A second process beside it, heard up to the end of the mix's window, must mix the
// same bytes.
TEST_F(HeadlessBattle, Seed7PlaysTheKeptTurnLogHeardAndStoresItsPoints)
{
    const bool update = std::getenv("QUELLIN_UPDATE_BATTLE_GOLDEN") != nullptr;
    const auto wav = [](const std::string& name) { return (s_Root / name / "battle.wav").string(); };
    std::vector<std::pair<std::string, std::vector<std::string>>> runs = {
        {"seed7", Seed7Switches(wav("seed7"))},
        {"seed7-mix", Seed7Switches(wav("seed7-mix"), std::to_string(kHeardFrames))}};
    if (update)
        runs.push_back({"seed7-silent", Seed7Switches("")});
    const std::vector<HeadlessPlayerRun> played = RunAtOnce(runs);
    const HeadlessPlayerRun& run = played[0];
    const HeadlessPlayerRun& mix = played[1];
    ExpectWholeBattle(run);
    EXPECT_EQ(run.output.find("is not one of the hub's groups"), std::string::npos) << run.output;
    if (update)
    {
        const HeadlessPlayerRun& silent = played[2];
        ExpectWholeBattle(silent);
        ASSERT_EQ(silent.battleLog, run.battleLog) << "a silent run gave another log than the heard one";
        ASSERT_EQ(AnalyticsEvents(silent.output), AnalyticsEvents(run.output))
            << "a silent run gave other analytics events than the heard one";
        std::ofstream(kGolden, std::ios::binary) << run.battleLog;
        std::ofstream(kAnalyticsGolden, std::ios::binary) << AnalyticsEvents(run.output);
    }
    else
    {
        EXPECT_EQ(run.battleLog, ReadWholeFile(kGolden))
            << "the turn log differs from " << kGolden
            << "; if rules or data changed on purpose, run scripts/update-battle-golden "
               "and review the difference";
        EXPECT_EQ(AnalyticsEvents(run.output), ReadWholeFile(kAnalyticsGolden))
            << "the battle's analytics events differ from " << kAnalyticsGolden;
    }

    // The profile keeps the points the game-over line gives.
    std::smatch match;
    ASSERT_TRUE(std::regex_search(run.battleLog, match, std::regex("game over .* profile points ([0-9]+)\n")))
        << run.battleLog;
    EXPECT_EQ(ProfilePoints("seed7"), std::stoi(match[1]));

    // The mix: the calls the hub took, heard in the window, and the same bytes from the second
    // process, whose battle so far is the same.
    ASSERT_EQ(mix.status, 0) << mix.output;
    EXPECT_EQ(run.battleLog.compare(0, mix.battleLog.size(), mix.battleLog), 0) << mix.battleLog;
    const std::vector<SoundCall> calls = SoundCalls(run.output);
    ASSERT_FALSE(calls.empty()) << run.output;
    wavcheck::Audio audio;
    std::string why;
    ASSERT_EQ(wavcheck::ReadWav(wav("seed7"), audio, why), wavcheck::ReadStatus::Ok) << why;
    ExpectTheBattleHeard(audio, calls);
    const std::string mixed = ReadWholeFile(wav("seed7")), mixedAgain = ReadWholeFile(wav("seed7-mix"));
    EXPECT_TRUE(mixed == mixedAgain) << "two runs of seed 7 gave other mixes (" << mixed.size() << " and "
                                     << mixedAgain.size() << " bytes)";
    if (update)
        GTEST_SKIP() << "rewrote " << kGolden << " and " << kAnalyticsGolden;
}

// The battle over engine terrain: seed 7 on Coast, computer against computer. Its turn log is kept
// in Coast-seed7.log (scripts/update-battle-golden); it shows shells landing on the shore ("damage
// object "Shore"") and the craters they dig written into the terrain, and the batteries ashore
// standing on its surface (their start height is the ground's, above the sea).
// Six rounds: the round limit ends it, with shells and bombs on the shore, in under a minute.
constexpr const char* kCoastRounds = "6";
const fs::path kCoastGolden = fs::path(QUELLIN_BATTLE_GOLDEN_FOLDER) / "Coast-seed7.log";

const std::vector<std::string> kCoastSeed7 = {"-frames",     kFrameLimit, "-QuickBattle",  "Coast",
                                              "-BattleSeed", "7",         "-BattleRounds", kCoastRounds};

// The kept log was written by an earlier process, so the comparison also shows that a second
// process gives the same log byte for byte; rewriting it takes two processes at once that agree.
TEST_F(HeadlessBattle, CoastSeed7DigsCratersWithUnitsAshoreAndPlaysTheKeptTurnLog)
{
    const bool update = std::getenv("QUELLIN_UPDATE_BATTLE_GOLDEN") != nullptr;
    std::vector<std::pair<std::string, std::vector<std::string>>> runs = {{"coast7", kCoastSeed7}};
    if (update)
        runs.push_back({"coast7-again", kCoastSeed7});
    const std::vector<HeadlessPlayerRun> played = RunAtOnce(runs);
    const HeadlessPlayerRun& run = played[0];
    ExpectWholeBattle(run, "Coast");
    const std::vector<std::string> lines = SplitLines(run.battleLog);
    // The batteries: the units that start on the terrain's land (east of x 1,800) stand on it.
    const std::regex unitLine(
        "\\[battle\\] unit [0-9]+ player [01] type -?[0-9]+ \".*\" hp [0-9]+ initiative -?[0-9]+ at "
        "\\((-?[0-9.]+), (-?[0-9.]+), (-?[0-9.]+)\\)");
    size_t ashore = 0;
    for (const std::string& line : lines)
    {
        std::smatch match;
        if (!std::regex_match(line, match, unitLine) || std::stof(match[1]) < 1800)
            continue;
        ++ashore;
        EXPECT_GT(std::stof(match[2]), 1.0f) << "a unit ashore stands on the ground, above the sea: " << line;
    }
    EXPECT_EQ(ashore, 4u) << "two batteries of each side\n" << run.battleLog;
    // Hits on the shore, and the craters they dig.
    size_t shoreHits = 0, craters = 0;
    for (const std::string& line : lines)
    {
        shoreHits += line.rfind("[battle] damage object \"Shore\" amount ", 0) == 0;
        if (line.rfind("[battle] crater on Shore at sample ", 0) == 0)
        {
            ++craters;
            std::smatch match;
            ASSERT_TRUE(std::regex_search(line, match, std::regex(" deepest ([0-9.]+)$"))) << line;
            EXPECT_GT(std::stof(match[1]), 0.0f) << line;
        }
    }
    EXPECT_GE(shoreHits, 1u) << run.battleLog;
    EXPECT_GE(craters, 1u) << run.battleLog;
    // No crater refused, the worker stopped only by the battle's end, and the splat maps read and
    // written (a player without graphics once read them as missing).
    EXPECT_EQ(run.output.find("TerrainDeformer: a crater"), std::string::npos) << run.output;
    EXPECT_FALSE(std::regex_search(run.output, std::regex("crater worker ended: (?!stopped)"))) << run.output;
    EXPECT_EQ(run.output.find("splatdatabase alphamap"), std::string::npos) << run.output;
    if (update)
    {
        ExpectWholeBattle(played[1], "Coast");
        ASSERT_EQ(played[1].battleLog, run.battleLog) << "a second run of seed 7 on Coast gave another log";
        std::ofstream(kCoastGolden, std::ios::binary) << run.battleLog;
        GTEST_SKIP() << "rewrote " << kCoastGolden;
    }
    EXPECT_EQ(run.battleLog, ReadWholeFile(kCoastGolden))
        << "the turn log differs from " << kCoastGolden
        << "; if rules or data changed on purpose, run scripts/update-battle-golden and review the difference";
}

// Seed 8 to its game over, with the file-backed Game Center: the boot scene's leaderboard reporter
// signs in, and the game over reports the profile's points: the leaderboard in the file holds them.
TEST_F(HeadlessBattle, Seed8ReachesTheGameOverAndReportsItsPointsToTheLeaderboard)
{
    // Beside the run's folder, which the run starts afresh.
    fs::create_directories(s_Root / "leaderboard-service");
    const fs::path file = s_Root / "leaderboard-service" / "gamecenter.json";
    std::ofstream(file) << R"({"localPlayer": {"playerID": "G:1", "alias": "Ana"}, "achievementDescriptions": [],
        "achievements": [], "leaderboards": [{"identifier": "quellin.points", "title": "Points"}]})";
    const HeadlessPlayerRun run = Run("seed8", {"-frames", kFrameLimit, "-QuickBattle", "OpenSea", "-BattleSeed", "8",
                                                "-BattleRounds", kRounds, "-gamecenter", "fake:" + file.string()});
    ExpectWholeBattle(run);
    std::smatch match;
    ASSERT_TRUE(std::regex_search(run.battleLog, match, std::regex("game over .* profile points ([0-9]+)\n")))
        << run.battleLog;
    EXPECT_NE(run.output.find("Leaderboard: score reported"), std::string::npos) << run.output;
    const std::string written = ReadWholeFile(file);
    const size_t board = written.find("\"identifier\": \"quellin.points\"");
    ASSERT_NE(board, std::string::npos) << written;
    EXPECT_NE(written.find("\"value\": " + std::string(match[1]) + ",", board), std::string::npos) << written;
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

// A value the starter cannot use gives one error naming it and no battle starts: the menu idles
// until the frame limit, except for a seed, which is read at start-up (with or without a quick
// battle) and ends the run in the boot scene, before any menu could start an unseeded battle, and
// a scene the build lacks, which the loader and the starter both name before the run ends with
// status 2.
TEST_F(HeadlessBattle, ABadValueStartsNoBattle)
{
    struct Case
    {
        std::vector<std::string> switches;
        std::string named;
        bool endsAtBoot = false;
        int status = 0;
    };
    const std::vector<Case> cases = {
        {{"-QuickBattle", "OpenSea", "-BattleBudget", "5"}, "BattleBudget 5 is outside"},
        {{"-QuickBattle", "OpenSea", "-BattleDifficulty", "3"}, "BattleDifficulty 3 is outside 0-2"},
        {{"-QuickBattle", "OpenSea", "-BattleSeed", "seven"}, "BattleSeed \"seven\" is not a whole number", true},
        {{"-BattleSeed", "99999999999"}, "BattleSeed \"99999999999\" is not a whole number", true},
        {{"-BattleSeed", "7.5"}, "BattleSeed \"7.5\" is not a whole number", true},
        {{"-QuickBattle", "OpenSea", "-BattleHuman", "2"}, "BattleHuman 2 is neither 0 nor 1"},
        {{"-QuickBattle", "Nowhere", "-BattleSeed", "7"}, "Scene 'Nowhere' couldn't be loaded", false, 2},
        {{"-QuickBattle", "Nowhere", "-BattleSeed", "7"},
         "Quick battle: QuickBattle \"Nowhere\" is not a scene of the build settings; no battle starts and the run "
         "ends",
         false,
         2},
    };
    int index = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.named);
        std::vector<std::string> switches = {"-frames", c.endsAtBoot ? "100000" : "90"};
        switches.insert(switches.end(), c.switches.begin(), c.switches.end());
        const HeadlessPlayerRun run = Run("bad-" + std::to_string(index++), switches);
        EXPECT_EQ(run.status, c.status) << run.output;
        size_t named = 0;
        for (size_t at = run.output.find(c.named); at != std::string::npos; at = run.output.find(c.named, at + 1))
            ++named;
        EXPECT_EQ(named, 1u) << c.named << "\n" << run.output;
        EXPECT_EQ(run.battleLog.find("[battle] unit "), std::string::npos) << run.battleLog;
        // Ended in the boot scene: the menu never came, long before the frame limit.
        if (c.endsAtBoot)
        {
            EXPECT_EQ(run.output.find("[menu] "), std::string::npos) << run.output;
        }
    }
}
// The menu's music loops without a gap: the boot scene's music player starts the menu playlist,
// whose one clip loops; around the loop point (one clip's length after the music began) no 10 ms
// of the mix falls silent.
TEST_F(HeadlessBattle, MenuMusicLoopsWithoutAGap)
{
    const std::string wav = (s_Root / "menu-music" / "menu.wav").string();
    const HeadlessPlayerRun run = Run("menu-music", {"-frames", "840", "-audio-out", "wav:" + wav});
    ASSERT_EQ(run.status, 0) << run.output;
    wavcheck::Audio audio;
    std::string why;
    ASSERT_EQ(wavcheck::ReadWav(wav, audio, why), wavcheck::ReadStatus::Ok) << why;
    const long long start = wavcheck::FirstFrameAbove(audio, 0.001f);
    ASSERT_GE(start, 0) << "no music at all";
    // The menu loop: 16 beats at 84 a minute.
    const double loopPoint = static_cast<double>(start) / audio.rate + 16 * 60.0 / 84;
    ASSERT_LT(loopPoint + 0.5, static_cast<double>(audio.frames()) / audio.rate) << "the run ended before the loop";
    const double level = wavcheck::RmsDb(audio, -1, loopPoint - 2.0, 1.5);
    EXPECT_GT(level, -45.0);
    for (double t = loopPoint - 0.2; t < loopPoint + 0.2; t += 0.01)
        EXPECT_GT(wavcheck::RmsDb(audio, -1, t, 0.01), level - 30) << "a gap at " << t << " s";
}
} // namespace
