// Played sessions end to end: quellin-player on the project's data (written by the content
// builder) plays an input file of Tests/PlayedBattle/ from the boot scene at -screen 1024x768@1 on
// the virtual clock with -BattleSeed 7, once headless on Mesa's llvmpipe with its sound written to
// a WAV file (-audio-out wav:FILE, -BattleSoundLog 1) and once in a window on the Xvfb fixture's
// display. Each session is one row of kSessions: its input file, its switches, its frame budget,
// the window's frames compared with reference/<name>/ and its kept log <name>.log (the "[battle] " turn log, the
// "[campaign] " lines and the "[menu] " lines, its scene loads among them), which both runs must give line for line
// (QUELLIN_UPDATE_BATTLE_GOLDEN=1 rewrites it from the headless run: scripts/update-battle-golden). A session that does
// not reach its last line within its frame budget fails with the last twenty lines of its output, never by the CTest
// timeout. Alone, the quick battle's session takes about a minute and a half headless and the campaign's two and a half
// minutes (up to seven each on a machine busy with builds): llvmpipe drawing 1024 x 768 is most of it.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <regex>
#include <string>
#include <vector>

#include "Tests/Support/BuiltBundleTest.h"
#include "Game/AppFlow/Tests/EndToEnd/CaptureReferences.h"
#include "Tests/Support/ChildProcess.h"
#include "Tools/WavCheck/WavCheck.h"

namespace fs = std::filesystem;

namespace
{
const fs::path kFolder = QUELLIN_PLAYED_SESSION_FOLDER;

struct Session
{
    const char* name;                  // <name>.input and <name>.log in kFolder
    std::vector<std::string> switches; // after the common ones
    const char* frameBudget;           // -frames: the run's bound
    const char* lastLine;              // the line that ends the session
    std::vector<int> captures;         // the window's frames kept in reference/<name>/
};

// One row per session. The quick battle: through the menus by touch to a battle on OpenSea of
// one ship a side against the computer (-Autoplay 2: the seed, the budget and the rounds of the
// switch, this device's player keeps its side), three rounds of orders given on the HUD by touch,
// the game-over window's Continue, then the menu and its Quit.
const std::vector<Session> kSessions = {
    // Captured: the home screen, the first turn's banner, the selected ship with its compass and
    // throttle, the first salvo's splash, the game-over window.
    {"quick-battle",
     {"-Autoplay", "2", "-BattleRounds", "3", "-BattleBudget", "150"},
     "5200",
     "[menu] quit",
     {275, 460, 540, 1225, 4440}},
    // The campaign: map 0 from the menu, a move and an attack by touch, the mission battle played
    // by the computer for one round (-Autoplay 1), its result on the map, the computer's turn to
    // its attack's window, then Save and quit, the menu and its Quit. Captured: the new map with its
    // markers, the movement window with its route, the map after the battle, the computer's attack
    // message.
    {"campaign-mission", {"-Autoplay", "1", "-BattleRounds", "1"}, "5000", "[menu] quit", {440, 520, 3950, 4250}},
};

// A session's name stands for it in the test's listing.
void PrintTo(const Session& session, std::ostream* out)
{
    *out << session.name;
}

struct SessionRun
{
    int status = -1;
    std::string output;
    std::string log; // the kept lines, each ending in a newline
    double seconds = 0;
};

std::string KeptLines(const std::string& output)
{
    std::string log;
    for (const std::string& line : SplitLines(output))
        if (line.rfind("[battle] ", 0) == 0 || line.rfind("[menu] ", 0) == 0 || line.rfind("[campaign] ", 0) == 0)
            log += line + "\n";
    return log;
}

// The last twenty lines of a run, for a session that stalled or failed.
std::string LastLines(const std::string& output)
{
    const std::vector<std::string> lines = SplitLines(output);
    std::string tail;
    for (size_t i = lines.size() > 20 ? lines.size() - 20 : 0; i < lines.size(); ++i)
        tail += lines[i] + "\n";
    return tail;
}

// Empty when the run ended with the session's last line; otherwise why, with the last lines.
std::string Ended(const SessionRun& run, const Session& session)
{
    if (run.status != 0)
        return "the session exited " + std::to_string(run.status) + "; its last lines:\n" + LastLines(run.output);
    const std::vector<std::string> kept = SplitLines(run.log);
    if (kept.empty() || kept.back() != session.lastLine)
        return std::string("the session stalled: no \"") + session.lastLine + "\" within " + session.frameBudget +
               " frames; its last lines:\n" + LastLines(run.output);
    return std::string();
}

class PlayedSession : public BuiltBundleTest, public ::testing::WithParamInterface<Session>
{
protected:
    PlayedSession() : BuiltBundleTest(std::string("played-session-") + GetParam().name) {}

    // The session's input in `mode` ("-headless" or "window"), with `extra` switches.
    SessionRun Play(const std::string& mode, const std::vector<std::string>& extra, const std::string& display = "")
    {
        const Session& session = GetParam();
        const fs::path folder = root / mode.substr(mode.find_first_not_of('-'));
        fs::create_directories(folder / "home");
        std::vector<std::string> arguments = {QUELLIN_PLAYER_PROGRAM,
                                              "-bundle",
                                              (root / "bundle").string(),
                                              "-container",
                                              (folder / "container").string(),
                                              "-clock",
                                              "virtual",
                                              "-screen",
                                              "1024x768@1",
                                              "-input-script",
                                              (kFolder / (std::string(session.name) + ".input")).string(),
                                              "-BattleSeed",
                                              "7",
                                              "-frames",
                                              session.frameBudget};
        if (mode == "-headless")
            arguments.push_back(mode);
        arguments.insert(arguments.end(), session.switches.begin(), session.switches.end());
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        SessionRun run;
        const auto start = std::chrono::steady_clock::now();
        run.status = RunChildProgram(arguments, folder / "output.txt", folder / "home", [&display] {
            if (!display.empty())
                setenv("DISPLAY", display.c_str(), 1);
        });
        run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        run.output = ReadWholeFile(folder / "output.txt");
        run.log = KeptLines(run.output);
        RecordProperty(mode.substr(mode.find_first_not_of('-')) + "-seconds", std::to_string(run.seconds));
        std::printf("%s %s: %.1f s\n", session.name, mode.c_str(), run.seconds);
        return run;
    }

    fs::path Golden() const { return kFolder / (std::string(GetParam().name) + ".log"); }
};

// Headless, heard: the kept log, and a WAV as long as the run's game time that carries the music
// from the boot scene on and is loud where the sound log says a sound played.
TEST_P(PlayedSession, HeadlessGivesTheKeptLogAndItsSound)
{
    const fs::path wav = root / "battle.wav";
    const SessionRun run = Play("-headless", {"-audio-out", "wav:" + wav.string(), "-BattleSoundLog", "1"});
    const std::string ended = Ended(run, GetParam());
    ASSERT_EQ(ended, "");
    EXPECT_EQ(run.output.find("Exception"), std::string::npos) << LastLines(run.output);
    if (std::getenv("QUELLIN_UPDATE_BATTLE_GOLDEN") != nullptr)
    {
        std::ofstream(Golden(), std::ios::binary) << run.log;
        GTEST_SKIP() << "rewrote " << Golden();
    }
    EXPECT_EQ(run.log, ReadWholeFile(Golden())) << "scripts/update-battle-golden rewrites it";

    struct Play
    {
        double at;
        std::string group;
    };
    std::vector<Play> plays;
    double last = 0;
    for (const std::string& line : SplitLines(run.output))
    {
        std::smatch m;
        if (std::regex_match(line, m, std::regex("\\[sound\\] ([0-9.]+) (play|fade|stop|playlist) ([A-Za-z0-9]+)")))
        {
            last = std::stod(m[1]);
            if (m[2] == "play")
                plays.push_back({last, m[3]});
        }
    }
    ASSERT_FALSE(plays.empty()) << LastLines(run.output);

    wavcheck::Audio audio;
    std::string why;
    ASSERT_EQ(wavcheck::ReadWav(wav.string(), audio, why), wavcheck::ReadStatus::Ok) << why;
    ASSERT_GT(audio.rate, 0);
    // As long as the run: past its last sound call, within its frame budget at 60 frames a second.
    const double length = double(audio.frames()) / audio.rate;
    EXPECT_GE(length, last) << "the WAV ends before the last sound call";
    EXPECT_LE(length, std::stod(GetParam().frameBudget) / 60.0 + 1.0);
    // The boot scene's music player starts the menu playlist at once: the music is heard from the
    // first second on, under the menus and, after its cross-fade, the battle.
    EXPECT_GT(wavcheck::RmsDb(audio, -1, 0.0, 1.0), -40.0) << "no menu music in the boot scene";
    // Loud where each sound started (a quarter second from its call).
    for (const Play& play : plays)
        EXPECT_GT(wavcheck::RmsDb(audio, -1, play.at, 0.25), -45.0) << play.group << " at " << play.at << " s";
}

// In a window on the Xvfb fixture's display (the audio kit's null output): the same kept log, and
// the captures of the session's frames match its references (QUELLIN_UPDATE_PLAYED_REFERENCES=1,
// set by scripts/update-render-references PlayedBattle, rewrites them instead).
TEST_P(PlayedSession, WindowGivesTheKeptLogAndLooksAsItsReferences)
{
    std::string display;
    if (const char* file = std::getenv("QUELLIN_XVFB_FILE"))
        std::ifstream(file) >> display;
    if (display.empty())
        GTEST_SKIP() << "no Xvfb display (run it through ctest, whose fixture starts one)";
    const Session& session = GetParam();
    std::string frames;
    for (int frame : session.captures)
        frames += (frames.empty() ? "" : ",") + std::to_string(frame);
    const fs::path captures = root / "captures";
    fs::create_directories(captures);
    std::vector<std::string> extra = {"-audio-out", "null"};
    if (!frames.empty())
        extra.insert(extra.end(), {"-screenshot", captures.string(), "-screenshot-frames", frames});
    const SessionRun run = Play("window", extra, display);
    const std::string ended = Ended(run, session);
    ASSERT_EQ(ended, "");
    const fs::path references = kFolder / "reference" / session.name;
    if (std::getenv("QUELLIN_UPDATE_PLAYED_REFERENCES") != nullptr)
    {
        CaptureReferences::Rewrite(captures, references, session.captures);
        GTEST_SKIP() << "rewrote the references in " << references;
    }
    if (std::getenv("QUELLIN_UPDATE_BATTLE_GOLDEN") == nullptr)
        EXPECT_EQ(run.log, ReadWholeFile(Golden())) << "the window gave another log than the headless run";
    CaptureReferences::ExpectMatch(captures, references, session.captures,
                                   "scripts/update-render-references PlayedBattle makes it");
}

INSTANTIATE_TEST_SUITE_P(Sessions, PlayedSession, ::testing::ValuesIn(kSessions),
                         [](const ::testing::TestParamInfo<Session>& info) {
                             std::string name = info.param.name;
                             for (char& c : name)
                                 if (c == '-')
                                     c = '_';
                             return name;
                         });
} // namespace

// A turn given by touch on the battle HUD: a quick battle on OpenSea with player 0 on this device,
// headless; the acting ship's Move, the compass dragged to the bow's right, the throttle pressed
// near its top and Move again give the turn's order ("[battle] order move ..."), clamped to the
// ship's arc. About 300 frames, some ten seconds.
class HudTouchTurn : public BuiltBundleTest
{
protected:
    HudTouchTurn() : BuiltBundleTest("hud-touch-turn") {}
};

TEST_F(HudTouchTurn, MoveCompassThrottleAndMoveAgainSailTheShip)
{
    fs::create_directories(root / "home");
    const std::vector<std::string> arguments = {QUELLIN_PLAYER_PROGRAM,
                                                "-bundle",
                                                (root / "bundle").string(),
                                                "-container",
                                                (root / "container").string(),
                                                "-headless",
                                                "-clock",
                                                "virtual",
                                                "-screen",
                                                "1024x768@1",
                                                "-input-script",
                                                (kFolder / "hud-turn.input").string(),
                                                "-QuickBattle",
                                                "OpenSea",
                                                "-BattleSeed",
                                                "7",
                                                "-BattleHuman",
                                                "1",
                                                "-BattleBudget",
                                                "150",
                                                "-frames",
                                                "300"};
    const int status = RunChildProgram(arguments, root / "output.txt", root / "home");
    const std::string output = ReadWholeFile(root / "output.txt");
    ASSERT_EQ(status, 0) << LastLines(output);
    EXPECT_NE(output.find("[battle] turn 1 round 1/20 player 0 unit 0 \"Swiftwater\"\n"), std::string::npos)
        << LastLines(output);
    EXPECT_NE(output.find("[battle] order move heading 30.0 power 0.86\n"), std::string::npos) << LastLines(output);
}

// A session that never reaches its last line stops at its frame budget and is reported with its
// last lines: the boot scene alone, without graphics, in a budget too short for the menu.
TEST(PlayedSessionStall, AStalledSessionNamesItsLastLines)
{
    SessionRun run;
    run.status = 0;
    run.output = "";
    for (int i = 1; i <= 30; ++i)
        run.output += "line " + std::to_string(i) + "\n";
    run.output += "[menu] splash done: state 2\n";
    run.log = KeptLines(run.output);
    const Session session = {"x", {}, "400", "[menu] quit", {}};
    const std::string why = Ended(run, session);
    EXPECT_NE(why.find("the session stalled: no \"[menu] quit\" within 400 frames"), std::string::npos) << why;
    EXPECT_EQ(why.find("line 11\n"), std::string::npos) << why;
    EXPECT_NE(why.find("line 12\n"), std::string::npos) << why;
    EXPECT_NE(why.find("[menu] splash done"), std::string::npos) << why;
    run.output += "[menu] quit\n";
    run.log = KeptLines(run.output);
    EXPECT_EQ(Ended(run, session), "");
    run.status = 134;
    EXPECT_NE(Ended(run, session).find("the session exited 134"), std::string::npos);
}
