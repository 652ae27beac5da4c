// Played sessions end to end: quellin-player on the project's data (written by the content
// builder) plays an input file of Tests/PlayedBattle/ from the boot scene at -screen 512x384@1 on
// the virtual clock with -BattleSeed 7, once, in a window on the Xvfb fixture's display, with its
// sound written to a WAV file (-audio-out wav:FILE, -BattleSoundLog 1). Each session is one row of
// kSessions: its input file, its switches, its frame budget, the window's frames compared with
// reference/<name>/ and its kept log <name>.log (the "[battle] " turn log, the "[campaign] " lines
// and the "[menu] " lines, its scene loads among them), which the run must give line for line
// (QUELLIN_UPDATE_BATTLE_GOLDEN=1 rewrites it: scripts/update-battle-golden). A session that does
// not reach its last line within its frame budget fails with the last twenty lines of its output,
// never by the CTest timeout. The run draws at the options' quality "Fast" and plays at the battle
// options' game speed "Fast" (a person's choices, written before it starts). llvmpipe shading on
// the drawing thread is most of a frame's time, and it grows with the pixels: 512 x 384, half the
// 4:3 screen the sessions were first played at, is the smallest that still shows the menus' and
// the HUD's words in the captures; its touches are the larger screen's halved.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <regex>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include <rapidjson/document.h>

#include "Tests/Support/BuiltBundleTest.h"
#include "Game/AppFlow/Tests/EndToEnd/CaptureReferences.h"
#include "Tests/Support/ChildProcess.h"
#include "Tests/Support/PlayerPreferences.h"
#include "Tools/WavCheck/WavCheck.h"

namespace fs = std::filesystem;

namespace
{
const fs::path kFolder = QUELLIN_PLAYED_SESSION_FOLDER;
// The screen every run here plays on, as the input files' touches expect it.
constexpr const char* kScreen = "512x384@1";

struct Session
{
    const char* name;                  // <name>.input and <name>.log in kFolder
    std::vector<std::string> switches; // after the common ones
    const char* frameBudget;           // -frames: the run's bound
    const char* lastLine;              // the line that ends the session
    std::vector<int> captures;         // the window's frames kept in reference/<name>/
    // The campaign slot the session saves (-1: none): its players must be stored with their own
    // kinds, whatever the autoplay switch made them for a battle.
    int savedSlot = -1;
    // The longest a salvo of the guns may take to fall, from its "[sound] " salvo to its splash
    // (0: not checked): at the game speed "Fast" the shells fly three times as fast as at "Slow".
    double salvoFallsWithin = 0;
};

// One row per session. The quick battle: through the menus by touch to a battle on OpenSea of
// one ship a side against the computer (-Autoplay 2: the seed, the budget and the rounds of the
// switch, this device's player keeps its side), three rounds of orders given on the HUD by touch,
// the game-over window's Continue, then the menu and its Quit.
const std::vector<Session> kSessions = {
    // Captured: the home screen, the first turn's banner, the selected ship with its compass and
    // throttle, the first salvo's aimed shell in flight with the camera on it, its splash, the
    // game-over window.
    {"quick-battle",
     {"-Autoplay", "2", "-BattleRounds", "3", "-BattleBudget", "150"},
     "4800",
     "[menu] quit",
     {275, 460, 520, 1140, 1150, 4270},
     -1,
     // The medium gun's salvo at range 0.11 falls 26 frames after it at "Fast", 76 at "Slow".
     0.6},
    // The campaign: map 0 from the menu, a move and an attack by touch, the mission battle played
    // by the computer for one round (-Autoplay 1), its result on the map, the computer's turn to
    // its attack's window, then Save and quit, the menu and its Quit. Captured: the new map with its
    // markers, the movement window with its route, the map after the battle, the computer's attack
    // message.
    // The save is made while the computer's attack waits for its window: slot 2 keeps player 0 a
    // person (kind 2) and the computer's player a computer (kind 1).
    {"campaign-mission", {"-Autoplay", "1", "-BattleRounds", "1"}, "5000", "[menu] quit", {440, 520, 4290, 4550}, 2},
};

// A session's name stands for it in the test's listing.
void PrintTo(const Session& session, std::ostream* out)
{
    *out << session.name;
}

// A sound the run's "[sound] " lines say started, at its game time.
struct SoundPlay
{
    double at;
    std::string group;
};

// The salvos (a "Salvo..." sound) whose splash came later than `within` seconds after them, or
// never: empty when each fell in time.
std::string SlowSalvos(const std::vector<SoundPlay>& plays, double within)
{
    std::string slow;
    for (size_t i = 0; i < plays.size(); ++i)
    {
        if (plays[i].group.rfind("Salvo", 0) != 0)
            continue;
        auto splash =
            std::find_if(plays.begin() + i, plays.end(), [](const SoundPlay& p) { return p.group == "Splash"; });
        if (splash == plays.end() || splash->at - plays[i].at > within)
            slow += plays[i].group + " at " + std::to_string(plays[i].at) + " s: " +
                    (splash == plays.end() ? std::string("no splash")
                                           : "its splash " + std::to_string(splash->at - plays[i].at) + " s later") +
                    "\n";
    }
    return slow;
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

// The kinds of the players a campaign save slot stores, in order: the slot is a JSON text in the
// player's preferences (<container>/Library/Preferences/quellin-player.plist, key SaveSlotN).
std::vector<int> SavedKinds(const fs::path& container, int slot)
{
    const std::string preferences = ReadWholeFile(container / "Library" / "Preferences" / "quellin-player.plist");
    const std::string key = "<key>SaveSlot" + std::to_string(slot) + "</key>";
    const size_t at = preferences.find(key);
    if (at == std::string::npos)
        return {};
    const size_t open = preferences.find("<string>", at), close = preferences.find("</string>", at);
    if (open == std::string::npos || close == std::string::npos || close < open)
        return {};
    rapidjson::Document record;
    const std::string text = preferences.substr(open + 8, close - open - 8);
    if (record.Parse(text.c_str()).HasParseError() || !record.IsObject() || !record.HasMember("players") ||
        !record["players"].IsArray())
        return {};
    std::vector<int> kinds;
    for (const rapidjson::Value& player : record["players"].GetArray())
        kinds.push_back(player.HasMember("kind") && player["kind"].IsInt() ? player["kind"].GetInt() : -1);
    return kinds;
}

void ExpectSavedKinds(const fs::path& container, int slot)
{
    // Player 0 is the person on this device (kind 2), player 1 the campaign's computer (kind 1).
    EXPECT_EQ(SavedKinds(container, slot), (std::vector<int>{2, 1})) << "campaign slot " << slot;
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
        // A person who chose the options' quality "Fast" (no shadows) and, in a battle's options,
        // the game speed "Fast": the runs check turns, touches, sound and the screens; shading the
        // sun's shadows was about half of a frame's time, and at the fastest speed each salvo
        // falls some 50 frames sooner than at "Slow", the speed a new player starts at.
        WritePlayerPreferences(folder / "container", {FastQualityChoice(), FastGameSpeedChoice()});
        std::vector<std::string> arguments = {QUELLIN_PLAYER_PROGRAM,
                                              "-bundle",
                                              bundle().string(),
                                              "-container",
                                              (folder / "container").string(),
                                              "-clock",
                                              "virtual",
                                              "-screen",
                                              kScreen,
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
        EXPECT_EQ(KeptGraphicsQuality(folder / "container"), kFastQualityLevel)
            << "the run did not draw at the chosen quality level";
        RecordProperty(mode.substr(mode.find_first_not_of('-')) + "-seconds", std::to_string(run.seconds));
        std::printf("%s %s: %.1f s\n", session.name, mode.c_str(), run.seconds);
        return run;
    }

    fs::path Golden() const { return kFolder / (std::string(GetParam().name) + ".log"); }
};

// Heard: a WAV as long as the run's game time that carries the music from the boot scene on and is
// loud where the sound log says a sound played.
void ExpectTheSessionHeard(const SessionRun& run, const fs::path& wav, const Session& session)
{
    std::vector<SoundPlay> plays;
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
    EXPECT_LE(length, std::stod(session.frameBudget) / 60.0 + 1.0);
    // The boot scene's music player starts the menu playlist at once: the music is heard from the
    // first second on, under the menus and, after its cross-fade, the battle.
    EXPECT_GT(wavcheck::RmsDb(audio, -1, 0.0, 1.0), -40.0) << "no menu music in the boot scene";
    // Loud where each sound started (a quarter second from its call).
    for (const SoundPlay& play : plays)
        EXPECT_GT(wavcheck::RmsDb(audio, -1, play.at, 0.25), -45.0) << play.group << " at " << play.at << " s";
    // Mastered: no sample clipped at full scale however many splashes land together, and the
    // guns stand over the interface: the loudest quarter second after any salvo is at least 6 dB
    // above the loudest after any selection sound (music under both).
    EXPECT_EQ(wavcheck::FirstFrameAbove(audio, 32766.0f / 32768.0f), -1) << "a clipped sample";
    auto peakDb = [&audio](double from, double seconds) {
        const size_t first = static_cast<size_t>(std::max(0.0, from) * audio.rate);
        const size_t last = std::min(audio.frames(), static_cast<size_t>((from + seconds) * audio.rate));
        float peak = 0;
        for (const std::vector<float>& channel : audio.samples)
            for (size_t i = first; i < last; ++i)
                peak = std::max(peak, std::fabs(channel[i]));
        return peak > 0 ? 20 * std::log10(peak) : -200.0;
    };
    double quietestSalvo = 1e9, loudestSelection = -1e9;
    for (const SoundPlay& play : plays)
    {
        if (play.group.rfind("Salvo", 0) == 0)
            quietestSalvo = std::min(quietestSalvo, peakDb(play.at, 0.25));
        else if (play.group.rfind("UnitSelect", 0) == 0)
            loudestSelection = std::max(loudestSelection, peakDb(play.at, 0.25));
    }
    if (quietestSalvo < 1e9 && loudestSelection > -1e9)
    {
        EXPECT_GE(quietestSalvo - loudestSelection, 6.0)
            << "a salvo peaks at " << quietestSalvo << " dBFS, a selection at " << loudestSelection << " dBFS";
    }
    // The game speed chosen before the run is the one the battle played at: each salvo falls
    // within the session's bound.
    if (session.salvoFallsWithin > 0)
    {
        EXPECT_EQ(SlowSalvos(plays, session.salvoFallsWithin), "");
    }
}

// One run per session serves every check of it: in a window on the Xvfb fixture's display (the
// audio kit's output in a WAV file, every sound call logged, the session's frames captured), the
// kept log, the saved slot, the sound and the captures against the session's references.
// QUELLIN_UPDATE_BATTLE_GOLDEN=1 (scripts/update-battle-golden) rewrites the kept log and
// QUELLIN_UPDATE_PLAYED_REFERENCES=1 (scripts/update-render-references PlayedBattle) the references
// instead of comparing them. Run outside CTest, with no fixture's display, the session plays
// headless with every other check, and the test ends skipped: the references are the window's
// captures, which a headless drawing does not match pixel for pixel.
TEST_P(PlayedSession, GivesTheKeptLogItsSoundAndLooksAsItsReferences)
{
    std::string display;
    if (const char* file = std::getenv("QUELLIN_XVFB_FILE"))
        std::ifstream(file) >> display;
    const std::string mode = display.empty() ? "-headless" : "window";
    if (display.empty())
        std::printf("no Xvfb display (CTest's fixture starts one): the session plays headless, its captures "
                    "not compared\n");
    const Session& session = GetParam();
    std::string frames;
    for (int frame : session.captures)
        frames += (frames.empty() ? "" : ",") + std::to_string(frame);
    const fs::path captures = root / "captures";
    fs::create_directories(captures);
    const fs::path wav = root / "battle.wav";
    std::vector<std::string> extra = {"-audio-out", "wav:" + wav.string(), "-BattleSoundLog", "1"};
    if (!frames.empty())
        extra.insert(extra.end(), {"-screenshot", captures.string(), "-screenshot-frames", frames});
    const SessionRun run = Play(mode, extra, display);
    const std::string ended = Ended(run, session);
    ASSERT_EQ(ended, "");
    EXPECT_EQ(run.output.find("Exception"), std::string::npos) << LastLines(run.output);

    const bool updateLog = std::getenv("QUELLIN_UPDATE_BATTLE_GOLDEN") != nullptr;
    const bool updateLook = std::getenv("QUELLIN_UPDATE_PLAYED_REFERENCES") != nullptr;
    if (updateLog)
        std::ofstream(Golden(), std::ios::binary) << run.log;
    else
        EXPECT_EQ(run.log, ReadWholeFile(Golden())) << "scripts/update-battle-golden rewrites it";
    if (session.savedSlot >= 0)
        ExpectSavedKinds(root / mode.substr(mode.find_first_not_of('-')) / "container", session.savedSlot);

    ExpectTheSessionHeard(run, wav, session);

    if (display.empty())
        GTEST_SKIP() << "no Xvfb display: played headless, the captures not compared with the window's references";
    const fs::path references = kFolder / "reference" / session.name;
    if (updateLook)
        CaptureReferences::Rewrite(captures, references, session.captures);
    else
        CaptureReferences::ExpectMatch(captures, references, session.captures,
                                       "scripts/update-render-references PlayedBattle makes it");
    if (updateLog || updateLook)
        GTEST_SKIP() << "rewrote " << (updateLog ? Golden().string() + " " : std::string())
                     << (updateLook ? "the references in " + references.string() : std::string());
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

// Bad input to a session, headless: each run has a frame budget of its own, so one that hung would
// end there (and fail its checks) rather than at the CTest timeout.
//  - a malformed line of the input file is reported with its line number and skipped: the lines
//    after it still play, so the run ends with the home screen's Quit;
//  - without data (a -bundle folder that does not exist) the player cannot start: status 2 and
//    the data folder it looked for, before any scene;
//  - a -BattleSeed outside 32 bits ends the run in the boot scene with the starter's error (the
//    game quits, so the status is the player's 0), before the menu could start an unseeded
//    battle: no "[menu] " line, while the budget is well past the home screen.
class PlayedSessionBadInput : public BuiltBundleTest
{
protected:
    PlayedSessionBadInput() : BuiltBundleTest("played-session-bad-input") {}
};

TEST_F(PlayedSessionBadInput, EachEndsWithinItsBudgetSayingWhy)
{
    struct Case
    {
        const char* name;
        std::vector<std::string> switches; // after the common ones
        bool withData;
        int status;
        const char* said;     // once in the output
        const char* lastLine; // the last kept line, "" for none at all
    };
    const std::vector<Case> cases = {
        {"malformed-line",
         {"-input-script", (kFolder / "malformed-line.input").string(), "-BattleSeed", "7"},
         true,
         0,
         "bad -input-script line 4: expected touch-down FINGER X Y",
         "[menu] quit"},
        {"no-data", {"-BattleSeed", "7"}, false, 2, "no-bundle/Data': the bundle (-bundle DIR", ""},
        {"seed-out-of-range",
         {"-BattleSeed", "4294967296"},
         true,
         0,
         "Quick battle: BattleSeed \"4294967296\" is not a whole number; no battle starts",
         ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const fs::path folder = root / c.name;
        fs::create_directories(folder / "home");
        std::vector<std::string> arguments = {QUELLIN_PLAYER_PROGRAM,
                                              "-bundle",
                                              (c.withData ? bundle() : folder / "no-bundle").string(),
                                              "-container",
                                              (folder / "container").string(),
                                              "-headless",
                                              "-clock",
                                              "virtual",
                                              "-screen",
                                              kScreen,
                                              "-frames",
                                              "600"};
        arguments.insert(arguments.end(), c.switches.begin(), c.switches.end());
        const int status = RunChildProgram(arguments, folder / "output.txt", folder / "home");
        const std::string output = ReadWholeFile(folder / "output.txt");
        EXPECT_EQ(status, c.status) << LastLines(output);
        size_t said = 0;
        for (size_t at = output.find(c.said); at != std::string::npos; at = output.find(c.said, at + 1))
            ++said;
        EXPECT_EQ(said, 1u) << c.said << "\n" << LastLines(output);
        const std::vector<std::string> kept = SplitLines(KeptLines(output));
        EXPECT_EQ(kept.empty() ? std::string() : kept.back(), c.lastLine) << LastLines(output);
    }
}

// The campaign map's screen (Content/scenes/Campaign.json, written by scripts/make-campaign-scene)
// laid out on screens of several shapes, as the canvas scaler and the rect transforms place it. The
// screen is laid out for 960 x 540; its controls by an edge or a corner are anchored there, so at
// 16:9 each stands where the sessions' taps expect it, and a narrower canvas (4:3, 3:2) or a lower
// one (19.5:9) shows each whole, with everything in it. Centred from the middle, the top bar's
// captions, End turn, Help, the action menu and the fleet, territory and ship panels ran past the
// sides of a 4:3 screen. The scaler's reference and match are read from the scene.
namespace
{
struct CanvasRect
{
    double x0, y0, x1, y1; // canvas units, origin at the bottom left
};

std::pair<double, double> Pair(const rapidjson::Value& object, const char* key, double fallback)
{
    if (!object.HasMember(key) || !object[key].IsArray() || object[key].Size() != 2)
        return {fallback, fallback};
    return {object[key][0].GetDouble(), object[key][1].GetDouble()};
}

// The rect of `child` inside `parent`, as a rect transform places it.
CanvasRect Place(const rapidjson::Value& child, CanvasRect parent)
{
    const rapidjson::Value& r = child["rect"];
    const auto [minX, minY] = Pair(r, "anchorMin", 0.5);
    const auto [maxX, maxY] = r.HasMember("anchorMax") ? Pair(r, "anchorMax", 0.5) : Pair(r, "anchorMin", 0.5);
    const auto [pivotX, pivotY] = Pair(r, "pivot", 0.5);
    const auto [posX, posY] = Pair(r, "anchoredPosition", 0);
    const auto [sizeX, sizeY] = Pair(r, "sizeDelta", 0);
    const double w = parent.x1 - parent.x0, h = parent.y1 - parent.y0;
    const double ax0 = parent.x0 + minX * w, ax1 = parent.x0 + maxX * w;
    const double ay0 = parent.y0 + minY * h, ay1 = parent.y0 + maxY * h;
    const double width = ax1 - ax0 + sizeX, height = ay1 - ay0 + sizeY;
    const double px = ax0 + (ax1 - ax0) * pivotX + posX, py = ay0 + (ay1 - ay0) * pivotY + posY;
    return {px - width * pivotX, py - height * pivotY, px + width * (1 - pivotX), py + height * (1 - pivotY)};
}

// The object at `path` (names from the canvas object down, '/'-separated) and its rect inside
// `parent`; null when there is none.
const rapidjson::Value* FindByPath(const rapidjson::Value& node, CanvasRect parent, const std::string& path,
                                   CanvasRect& out)
{
    const size_t slash = path.find('/');
    const std::string name = path.substr(0, slash);
    if (!node.HasMember("children"))
        return nullptr;
    for (const rapidjson::Value& child : node["children"].GetArray())
    {
        if (name != child["name"].GetString() || !child.HasMember("rect"))
            continue;
        const CanvasRect placed = Place(child, parent);
        if (slash == std::string::npos)
        {
            out = placed;
            return &child;
        }
        return FindByPath(child, placed, path.substr(slash + 1), out);
    }
    return nullptr;
}

// The names of `node`'s descendants (below `path`) that reach outside `screen`.
void CollectCut(const rapidjson::Value& node, CanvasRect placed, const std::string& path, CanvasRect screen,
                std::vector<std::string>& cut)
{
    constexpr double kSlack = 1e-6;
    if (placed.x0 < screen.x0 - kSlack || placed.x1 > screen.x1 + kSlack || placed.y0 < screen.y0 - kSlack ||
        placed.y1 > screen.y1 + kSlack)
        cut.push_back(path);
    if (node.HasMember("children"))
        for (const rapidjson::Value& child : node["children"].GetArray())
            if (child.HasMember("rect"))
                CollectCut(child, Place(child, placed), path + "/" + child["name"].GetString(), screen, cut);
}

double Overlap(const CanvasRect& a, const CanvasRect& b)
{
    const double w = std::min(a.x1, b.x1) - std::max(a.x0, b.x0), h = std::min(a.y1, b.y1) - std::max(a.y0, b.y0);
    return w > 0 && h > 0 ? w * h : 0;
}

class CampaignScreenLayout : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const std::string text = ReadWholeFile(fs::path(QUELLIN_CONTENT_SOURCES) / "scenes" / "Campaign.json");
        ASSERT_FALSE(scene.Parse(text.c_str()).HasParseError());
        for (const rapidjson::Value& object : scene["objects"].GetArray())
            if (std::string(object["name"].GetString()) == "Screen")
                canvas = &object;
        ASSERT_NE(canvas, nullptr);
        for (const rapidjson::Value& component : (*canvas)["components"].GetArray())
            if (component.HasMember("script") &&
                std::string(component["script"].GetString()) == "QuellinEngine.UI.CanvasScaler")
            {
                std::tie(referenceX, referenceY) = Pair(component["fields"], "m_ReferenceResolution", 0);
                match = component["fields"]["m_WidthHeightMatch"].GetDouble();
            }
        ASSERT_GT(referenceX, 0);
    }

    // The canvas of a screen of `width` x `height` pixels, in canvas units.
    CanvasRect Screen(double width, double height) const
    {
        // The scaler's even match: a scale between the width's and the height's, on a log scale.
        const double scale =
            std::exp((1 - match) * std::log(width / referenceX) + match * std::log(height / referenceY));
        return {0, 0, width / scale, height / scale};
    }

    rapidjson::Document scene;
    const rapidjson::Value* canvas = nullptr;
    double referenceX = 0, referenceY = 0, match = 0;
};

struct ScreenShape
{
    const char* name;
    double width, height;
    // Whether the map view's edge controls may overlap no more than at 16:9: true for the shapes
    // at least as tall as 16:9 (a 19.5:9 canvas is 489 high, too low for the left column).
    bool crowdsNoMore;
};

const ScreenShape kShapes[] = {
    {"16:9", 1920, 1080, true}, {"4:3", 1024, 768, true}, {"3:2", 960, 640, true}, {"19.5:9", 2436, 1125, false}};

struct PlacedControl
{
    const char* path;   // below Screen
    CanvasRect at16By9; // where it stands on a 16:9 screen (the sessions' taps and captures)
    bool mapView;       // shown over the map itself, beside the others of the map view
};

// Every control and window of the map's screen with its place at 16:9.
const PlacedControl kControls[] = {
    {"TopBar", {0, 500, 960, 540}, true},
    {"TopBar/MoneyCaption", {20, 505, 100, 535}, false},
    {"TopBar/Money", {100, 505, 200, 535}, false},
    {"TopBar/ScoutCaption", {200, 505, 280, 535}, false},
    {"TopBar/Scouts", {280, 505, 380, 535}, false},
    {"OptionsButton", {850, 505, 950, 535}, true},
    {"Commands", {770, 8, 950, 52}, true},
    {"FleetMode", {770, 173, 950, 217}, false},
    {"MapOnly", {10, 10, 150, 50}, true},
    {"ActionMenu", {790, 190, 950, 470}, true},
    {"FleetMenu", {5, 160, 215, 460}, true},
    {"TerritoryStats", {5, 50, 215, 170}, true},
    {"Message", {160, 450, 800, 500}, true},
    {"ShipDetails", {670, 70, 950, 450}, false},
    {"Movement", {210, 70, 750, 450}, false},
    {"NextTurn", {300, 240, 660, 380}, false},
    {"ComputerAction", {260, 255, 700, 405}, false},
    {"Options", {310, 130, 650, 410}, false},
    {"Confirmation", {260, 180, 700, 360}, false},
    {"GameOver", {220, 55, 740, 475}, false},
    {"Help", {200, 30, 760, 490}, false},
};
} // namespace

TEST_F(CampaignScreenLayout, EveryControlStaysPutAtSixteenByNine)
{
    const CanvasRect screen = Screen(1920, 1080);
    for (const PlacedControl& control : kControls)
    {
        SCOPED_TRACE(control.path);
        CanvasRect placed{};
        ASSERT_NE(FindByPath(*canvas, screen, control.path, placed), nullptr) << "no Screen/" << control.path;
        EXPECT_NEAR(placed.x0, control.at16By9.x0, 1e-6);
        EXPECT_NEAR(placed.y0, control.at16By9.y0, 1e-6);
        EXPECT_NEAR(placed.x1, control.at16By9.x1, 1e-6);
        EXPECT_NEAR(placed.y1, control.at16By9.y1, 1e-6);
    }
}

TEST_F(CampaignScreenLayout, EveryControlIsWholeOnEveryScreenShape)
{
    for (const ScreenShape& shape : kShapes)
    {
        SCOPED_TRACE(shape.name);
        const CanvasRect screen = Screen(shape.width, shape.height);
        for (const PlacedControl& control : kControls)
        {
            CanvasRect placed{};
            const rapidjson::Value* node = FindByPath(*canvas, screen, control.path, placed);
            ASSERT_NE(node, nullptr) << "no Screen/" << control.path;
            std::vector<std::string> cut;
            CollectCut(*node, placed, control.path, screen, cut);
            EXPECT_TRUE(cut.empty()) << "past the screen's edge: " << ::testing::PrintToString(cut);
        }
    }
}

// Anchored to the wrong corner, a control keeps clear of the edge but runs into its neighbour on
// a narrower or taller screen.
TEST_F(CampaignScreenLayout, TheMapViewIsNoMoreCrowdedOnANarrowerScreen)
{
    for (const ScreenShape& shape : kShapes)
    {
        if (!shape.crowdsNoMore)
            continue;
        SCOPED_TRACE(shape.name);
        const CanvasRect screen = Screen(shape.width, shape.height);
        for (const PlacedControl& a : kControls)
            for (const PlacedControl& b : kControls)
            {
                if (!a.mapView || !b.mapView || std::string(a.path) >= b.path)
                    continue;
                CanvasRect placedA{}, placedB{};
                ASSERT_NE(FindByPath(*canvas, screen, a.path, placedA), nullptr);
                ASSERT_NE(FindByPath(*canvas, screen, b.path, placedB), nullptr);
                EXPECT_LE(Overlap(placedA, placedB), Overlap(a.at16By9, b.at16By9) + 1e-6)
                    << a.path << " and " << b.path;
            }
    }
}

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
                                                bundle().string(),
                                                "-container",
                                                (root / "container").string(),
                                                "-headless",
                                                "-clock",
                                                "virtual",
                                                "-screen",
                                                kScreen,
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

// The saved-kinds check reads the slot the campaign session stores: a slot saved while a battle was
// handed to the computer (both players kind 1) is told from one that keeps the person (2, 1).
TEST(PlayedSessionSave, TheSlotsPlayersKindsAreRead)
{
    const fs::path container = fs::temp_directory_path() / ("quellin-played-session-save-" + std::to_string(getpid()));
    fs::create_directories(container / "Library" / "Preferences");
    std::ofstream(container / "Library" / "Preferences" / "quellin-player.plist")
        << "<plist version=\"1.0\">\n<dict>\n\t<key>SaveSlot1</key>\n\t<string>{\"players\":[{\"kind\":2},"
           "{\"kind\":1}]}</string>\n\t<key>SaveSlot2</key>\n\t<string>{\"slotIndex\":2,\"players\":[{\"index\":0,"
           "\"kind\":1,\"battleShips\":[{\"kind\":2}]},{\"index\":1,\"kind\":1}]}</string>\n</dict>\n</plist>\n";
    EXPECT_EQ(SavedKinds(container, 1), (std::vector<int>{2, 1}));
    EXPECT_EQ(SavedKinds(container, 2), (std::vector<int>{1, 1}));
    EXPECT_EQ(SavedKinds(container, 3), std::vector<int>{});
    fs::remove_all(container);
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

// The speed check: a salvo whose splash comes late, or never, is named; the salvos that fell in
// time and the other sounds are not.
TEST(PlayedSessionSalvos, ASalvoThatFallsLateOrNeverIsNamed)
{
    const struct
    {
        std::vector<SoundPlay> plays;
        std::vector<std::string> named; // the salvos' times named, in order
    } cases[] = {
        {{{18.633, "ShellWhistle"}, {18.633, "SalvoMedium"}, {19.067, "Splash"}}, {}},
        {{{18.633, "SalvoMedium"}, {19.9, "Splash"}}, {"18.633"}},
        {{{18.633, "SalvoMedium"}, {18.8, "ShipEngine"}}, {"18.633"}},
        {{{10.0, "SalvoMedium"}, {10.4, "Splash"}, {20.0, "SalvoHeavy"}, {21.0, "Splash"}}, {"20.000"}},
        {{{5.0, "Splash"}, {9.0, "MenuClick"}}, {}},
    };
    for (const auto& c : cases)
    {
        const std::string slow = SlowSalvos(c.plays, 0.6);
        std::vector<std::string> named;
        for (const std::string& line : SplitLines(slow))
            named.push_back(line.substr(line.find(" at ") + 4, line.find(" s:") - line.find(" at ") - 4).substr(0, 6));
        EXPECT_EQ(named, c.named) << slow;
    }
}
