// A battle played by a person, end to end: quellin-player on the project's data plays seed 7 on
// OpenSea with player 0 a human on this device (-BattleHuman 1) whose orders are console lines
// (-console Tests/PlayedBattle/console-turns.txt): three rounds of helm and turret orders, then the
// concession, the menu and the quit. The "[battle] " and "[console] " lines are kept in
// console-turns.log next to the script; QUELLIN_UPDATE_PLAYED_GOLDEN=1 rewrites it instead of
// comparing. A run takes about 10 s on two cores and 35 s beside a full test run (the virtual
// clock runs as fast as the frames go); the frame limit bounds a run that never ends.
//
// A battle by touch (PlayedBattle.Touch*): the player drawn headless on Mesa's llvmpipe at a small
// screen (-screen 256x192@1: the interface takes touches only on graphics it has drawn, and the
// small screen keeps the drawing cheap) plays Tests/PlayedBattle/touch-turns.input on seed 7 with
// one ship a side (-BattleBudget 150): a tap on the ship, a drag on the water that orbits the
// camera and a pinch that zooms it, the HUD's Move, compass, throttle, Fire, turret icon, fire
// button and End turn for three rounds, then Options, Concede and the question's Concede. Its
// "[battle] " lines are kept in touch-turns.log (QUELLIN_UPDATE_PLAYED_GOLDEN=1 rewrites it too),
// the same orders typed as console lines (touch-turns.txt) give the same turns and orders, and
// stray fingers change nothing. These runs draw at the game's quality "Fast" (no shadows; the
// shadow mask was a third of a run's time, docs/performance.md): each takes about 40 s on two
// cores. The on-screen touch controls' next- and previous-unit buttons, touched at the screen's
// right edge, change the selection (PlayedBattle.TouchControls*, some 10 s).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <string>
#include <thread>
#include <utility>
#include <unistd.h>
#include <vector>

#include "Tests/Support/ChildProcess.h"
#include "Tests/Support/ProjectBundle.h"
#include "Tests/Support/PlayerPreferences.h"

namespace fs = std::filesystem;

namespace
{
constexpr const char* kFrameLimit = "60000";

const fs::path kScript = fs::path(QUELLIN_PLAYED_BATTLE_FOLDER) / "console-turns.txt";
const fs::path kGolden = fs::path(QUELLIN_PLAYED_BATTLE_FOLDER) / "console-turns.log";
const fs::path kTouchScript = fs::path(QUELLIN_PLAYED_BATTLE_FOLDER) / "touch-turns.input";
const fs::path kTouchConsole = fs::path(QUELLIN_PLAYED_BATTLE_FOLDER) / "touch-turns.txt";
const fs::path kTouchGolden = fs::path(QUELLIN_PLAYED_BATTLE_FOLDER) / "touch-turns.log";
// The touch script's frames run out well before this: a battle that stalls ends here.
constexpr const char* kTouchFrameLimit = "6000";
// A frame of the computer's turn in round 2, when stray fingers come down.
constexpr int kStrayFrame = 2317;

class PlayedBattle : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_Root = fs::temp_directory_path() / ("quellin-played-battle-" + std::to_string(getpid()));
        fs::remove_all(s_Root);
        s_DataProblem = ProvideProjectData(s_Root / "bundle" / "Data");
    }
    static void TearDownTestSuite() { fs::remove_all(s_Root); }

    void SetUp() override { ASSERT_EQ(s_DataProblem, ""); }

    // Seed 7 with the human player 0 fed the console lines of `script`.
    static HeadlessPlayerRun Play(const fs::path& script, const std::string& name)
    {
        return RunHeadlessPlayer(QUELLIN_PLAYER_PROGRAM, s_Root / "bundle", s_Root / name,
                                 {"-frames", kFrameLimit, "-QuickBattle", "OpenSea", "-BattleSeed", "7", "-BattleHuman",
                                  "1", "-console", script.string()});
    }

    // Seed 7 with one ship a side and player 0 on this device, drawn at a small screen so that the
    // HUD takes touches, `extra` after the common switches, for at most `frames`; with its time.
    // With `drawn` false the run draws nothing (-gfx-none): console lines need no graphics to act on.
    static HeadlessPlayerRun PlaySmall(const std::string& name, const std::vector<std::string>& extra,
                                       const char* frames = kTouchFrameLimit, bool drawn = true)
    {
        const fs::path folder = s_Root / name;
        fs::remove_all(folder);
        fs::create_directories(folder / "home");
        WriteFastQualityChoice(folder / "container");
        std::vector<std::string> arguments = {QUELLIN_PLAYER_PROGRAM,
                                              "-bundle",
                                              (s_Root / "bundle").string(),
                                              drawn ? "-headless" : "-gfx-none",
                                              "-clock",
                                              "virtual",
                                              "-screen",
                                              "256x192@1",
                                              "-container",
                                              (folder / "container").string(),
                                              "-frames",
                                              frames,
                                              "-QuickBattle",
                                              "OpenSea",
                                              "-BattleSeed",
                                              "7",
                                              "-BattleHuman",
                                              "1",
                                              "-BattleBudget",
                                              "150"};
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        const auto start = std::chrono::steady_clock::now();
        HeadlessPlayerRun run;
        run.status = RunChildProgram(arguments, folder / "output.txt", folder / "home");
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        run.output = ReadWholeFile(folder / "output.txt");
        for (const std::string& line : SplitLines(run.output))
            if (line.rfind("[battle] ", 0) == 0)
                run.battleLog += line + "\n";
        std::printf("%s: %.1f s\n", name.c_str(), seconds);
        ::testing::Test::RecordProperty(name + "-seconds", std::to_string(seconds));
        return run;
    }
    static HeadlessPlayerRun PlayTouches(const fs::path& script, const std::string& name)
    {
        return PlaySmall(name, {"-input-script", script.string()});
    }

    // `count` runs side by side, the i-th made by `play(i)`; in that order.
    static std::vector<HeadlessPlayerRun> AtOnce(int count, const std::function<HeadlessPlayerRun(int)>& play)
    {
        std::vector<HeadlessPlayerRun> played(count);
        std::vector<std::thread> others;
        for (int i = 1; i < count; ++i)
            others.emplace_back([&, i] { played[i] = play(i); });
        played[0] = play(0);
        for (std::thread& other : others)
            other.join();
        return played;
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
    static std::string s_DataProblem;
};

fs::path PlayedBattle::s_Root;
std::string PlayedBattle::s_DataProblem;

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
// The kept log was written by an earlier process, so the comparison also shows that a second
// process with the same lines gives the same log byte for byte; rewriting it takes two processes
// at once that agree.
TEST_F(PlayedBattle, ConsoleTurnsPlayThreeRoundsAndConcedeAsTheKeptLog)
{
    const bool update = std::getenv("QUELLIN_UPDATE_PLAYED_GOLDEN") != nullptr;
    const std::vector<HeadlessPlayerRun> played =
        AtOnce(update ? 2 : 1, [](int i) { return Play(kScript, i == 0 ? "console" : "console-again"); });
    const HeadlessPlayerRun& run = played[0];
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
    if (update)
    {
        ASSERT_EQ(played[1].status, 0) << played[1].output;
        ASSERT_EQ(PlayedLog(played[1]), log) << "a second run of the console turns gave another log";
        std::ofstream(kGolden, std::ios::binary) << log;
        GTEST_SKIP() << "rewrote " << kGolden;
    }
    EXPECT_EQ(log, ReadWholeFile(kGolden)) << "the played battle's log differs from " << kGolden;
}

// The concession while the computer's turn waits behind its banner (the line right after the
// round's last local end of turn): the battle ends there, and nothing is ordered after the game
// over, neither by the computer's turn that was about to begin nor by anyone else.
TEST_F(PlayedBattle, ConsoleConcedeOnTheComputersTurnEndsEveryOrder)
{
    const std::string kept = ReadWholeFile(kScript);
    const size_t roundTwo = kept.find("# round 2");
    ASSERT_NE(roundTwo, std::string::npos);
    const fs::path script = WriteScript("concede-early", kept.substr(0, roundTwo) + "concede\nstatus\n");
    const HeadlessPlayerRun run = Play(script, "concede-early");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output.find("Exception"), std::string::npos) << run.output;
    const std::string log = PlayedLog(run);
    EXPECT_NE(log.find("[console] concede: conceded\n"), std::string::npos) << log;
    const size_t computersTurn = log.find("[battle] turn 8 round 1/20 player 1 unit 7 \"Zanzara\"\n");
    const size_t over = log.find("[battle] game over ");
    ASSERT_NE(computersTurn, std::string::npos) << log;
    ASSERT_NE(over, std::string::npos) << log;
    ASSERT_LT(computersTurn, over) << "the concession came on the computer's turn\n" << log;
    // From the computer's banner on: no order, before the game over or after it.
    const std::string after = log.substr(computersTurn);
    EXPECT_EQ(after.find("[battle] order "), std::string::npos) << "an order after the concession\n" << after;
    EXPECT_EQ(after.find("[battle] turn ", 1), std::string::npos) << "a turn after the game over\n" << after;
    EXPECT_NE(after.find("[console] status: "), std::string::npos) << after;
    EXPECT_NE(after.find(" over\n"), std::string::npos) << after;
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

// The battle by touch, as the kept log: the orders the touches give are carried out on the local
// turns, the turret fires, and the concession through the options window ends the battle in round
// 4 for the computer's side; then the menu and the quit.
// As with the console's lines, the kept log shows that a second process with the same touches
// gives the same log byte for byte; rewriting it takes two processes at once that agree.
TEST_F(PlayedBattle, TouchTurnsPlayThreeRoundsAndConcedeAsTheKeptLog)
{
    const bool update = std::getenv("QUELLIN_UPDATE_PLAYED_GOLDEN") != nullptr;
    const std::vector<HeadlessPlayerRun> played =
        AtOnce(update ? 2 : 1, [](int i) { return PlayTouches(kTouchScript, i == 0 ? "touch" : "touch-again"); });
    const HeadlessPlayerRun& run = played[0];
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output.find("Exception"), std::string::npos) << run.output;
    EXPECT_EQ(KeptGraphicsQuality(s_Root / "touch" / "container"), kFastQualityLevel)
        << "the run did not draw at the chosen quality level";
    EXPECT_EQ(run.output.find("bad -input-script line"), std::string::npos) << run.output;
    const std::string& log = run.battleLog;
    EXPECT_NE(log.find("[battle] quick battle OpenSea seed 7 budget 150 difficulty 1 faction 1 human 1\n"),
              std::string::npos)
        << log;
    for (const char* round : {"[battle] round 1 ended\n", "[battle] round 2 ended\n", "[battle] round 3 ended\n"})
        EXPECT_NE(log.find(round), std::string::npos) << round << log;
    EXPECT_EQ(log.find("[battle] round 4 ended"), std::string::npos) << log;
    EXPECT_NE(log.find("[battle] order fire "), std::string::npos) << log;
    EXPECT_NE(log.find("[battle] game over winner side 1 after 3 rounds"), std::string::npos) << log;
    EXPECT_EQ(log.substr(log.size() - std::string("[battle] back in Menu\n[battle] quit\n").size()),
              "[battle] back in Menu\n[battle] quit\n");
    if (update)
    {
        ASSERT_EQ(played[1].status, 0) << played[1].output;
        ASSERT_EQ(played[1].battleLog, log) << "a second run of the touches gave another log";
        std::ofstream(kTouchGolden, std::ios::binary) << log;
        GTEST_SKIP() << "rewrote " << kTouchGolden;
    }
    EXPECT_EQ(log, ReadWholeFile(kTouchGolden)) << "the battle played by touch differs from " << kTouchGolden;
}

// The touches' orders typed as console lines: the same turns, the same orders of player 0 and the
// same end. Lines run one a frame after the turn stands ready, while the touches come at their
// script's frames, so each order starts some frames apart from its touched twin and the ships
// roll on the swell meanwhile: the aim points of player 0's salvos move by fractions, and the
// computer, which reads the ships where they are, answers with other courses or, in round 3 of
// the touched battle, holds its course. Its orders and the aim points are left out of the
// comparison; the turns, player 0's orders with their values and the end must be the same. The
// lines act through the HUD's operations without its graphics, so this run draws nothing (the
// drawn battle's cost is the touches' alone): the same battle drawn or not.
std::string WithoutSwell(const std::string& log)
{
    const std::regex turn("\\[battle\\] turn [0-9]+ round [0-9]+/[0-9]+ player ([0-9]+) .*");
    const std::regex order("\\[battle\\] order .*");
    const std::regex target(" target \\([^)]*\\)");
    std::string out;
    bool computer = false;
    for (const std::string& line : SplitLines(log))
    {
        std::smatch m;
        if (std::regex_match(line, m, turn))
            computer = m[1] != "0";
        if (computer && std::regex_match(line, order))
            continue;
        out += std::regex_replace(line, target, "") + "\n";
    }
    return out;
}

TEST_F(PlayedBattle, TouchOrdersAsConsoleLinesGiveTheSameBattle)
{
    const HeadlessPlayerRun run =
        PlaySmall("touch-console", {"-console", kTouchConsole.string()}, kTouchFrameLimit, false);
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output.find("Exception"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("[console] concede: conceded\n"), std::string::npos) << run.output;
    if (std::getenv("QUELLIN_UPDATE_PLAYED_GOLDEN") != nullptr)
        GTEST_SKIP() << "the kept log is being rewritten";
    EXPECT_EQ(WithoutSwell(run.battleLog), WithoutSwell(ReadWholeFile(kTouchGolden)))
        << "the console lines gave another battle than the touches";
}

// Stray fingers among the kept touches: ten fingers down at once on the water and on the HUD while
// the computer has its turn, lifted one by one, one of them dragged off the screen before it
// lifts, and a touch that ends far outside the screen. None of them may change the battle or
// stop the run.
TEST_F(PlayedBattle, TouchSurplusFingersChangeNothing)
{
    std::vector<std::pair<int, std::string>> lines;
    const auto at = [&lines](int frame, const std::string& line) { lines.emplace_back(frame, line); };
    for (const std::string& line : SplitLines(ReadWholeFile(kTouchScript)))
        if (!line.empty() && line[0] != '#')
            at(std::stoi(line), line);
    const auto point = [](int finger) {
        return std::to_string(20 * (finger - 10)) + " " + std::to_string(15 + 15 * (finger - 10));
    };
    for (int finger = 11; finger <= 20; ++finger)
        at(kStrayFrame, std::to_string(kStrayFrame) + " touch-down " + std::to_string(finger) + " " + point(finger));
    at(kStrayFrame + 4, std::to_string(kStrayFrame + 4) + " touch-move 11 -300 900");
    for (int finger = 11; finger <= 20; ++finger)
    {
        const int frame = kStrayFrame + 6 + finger - 11;
        at(frame, std::to_string(frame) + " touch-up " + std::to_string(finger) + " " +
                      (finger == 11 ? std::string("-300 900") : point(finger)));
    }
    at(kStrayFrame + 30, std::to_string(kStrayFrame + 30) + " touch-down 21 200 150");
    at(kStrayFrame + 34, std::to_string(kStrayFrame + 34) + " touch-up 21 5000 -4000");
    std::stable_sort(lines.begin(), lines.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::string merged;
    for (const auto& line : lines)
        merged += line.second + "\n";
    const fs::path script = WriteScript("stray", merged);
    const HeadlessPlayerRun run = PlayTouches(script, "touch-stray");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output.find("Exception"), std::string::npos) << run.output;
    if (std::getenv("QUELLIN_UPDATE_PLAYED_GOLDEN") != nullptr)
        GTEST_SKIP() << "the kept log is being rewritten";
    EXPECT_EQ(run.battleLog, ReadWholeFile(kTouchGolden)) << "stray fingers changed the battle";
}

// The on-screen touch controls take their touches through the interface: at the right edge of the
// screen, the next-unit button selects the computer's ship and the previous-unit button the
// player's own again, and neither touch reaches the water as a tap. A "status" line each frame
// from the turn's start shows the selection as it changes. About 10 s.
TEST_F(PlayedBattle, TouchControlsCycleTheSelectionWhenTheirButtonsAreTouched)
{
    std::string console = "wait\n";
    for (int i = 0; i < 160; ++i)
        console += "status\n";
    const fs::path lines = WriteScript("controls-status", console);
    // The buttons' centres at 256 x 192: next (246, 123), previous (246, 92).
    const fs::path touches = WriteScript("controls-touches", "230 touch-down 1 246 123\n232 touch-up 1 246 123\n"
                                                             "300 touch-down 1 246 92\n302 touch-up 1 246 92\n");
    const HeadlessPlayerRun run =
        PlaySmall("touch-controls", {"-input-script", touches.string(), "-console", lines.string()}, "420");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output.find("Exception"), std::string::npos) << run.output;
    const std::regex status("\\[console\\] status: .* selected (.*) order .*");
    std::vector<std::string> selections; // each change of the selection
    for (const std::string& line : SplitLines(run.output))
    {
        std::smatch m;
        if (std::regex_match(line, m, status) && (selections.empty() || selections.back() != m[1].str()))
            selections.push_back(m[1].str());
    }
    EXPECT_EQ(selections, (std::vector<std::string>{"\"Swiftwater\"", "\"Vespa\"", "\"Swiftwater\""})) << run.output;
}
} // namespace
