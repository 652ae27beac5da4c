// The battle rooms end to end: quellin-roomserver on a port the system picks and two headless
// players on the virtual clock (each with its own home, container and test device, one backend
// database between them), touched through the view-model host menu by their input scripts in
// OnlineRoomWalk/. A opens Battle Rooms from the online menu, creates a room and, as its owner,
// chooses the next level and raises the budget to 600; B, started with A and held on the online
// menu until A's budget line is out, opens the same list, joins A's room from it and sends five
// chat lines, the first holding a word of the censor's list, then types a sixth without sending it.
// A's room, captured once the five lines and B's typing mark are in, must match
// OnlineRoomWalk/look/room-chat-a.png. Then A's Start opens both fleet menus; each player taps two
// ships and Done, and B's fleet reaching A, the owner, loads A's level on both, where the match
// manager has taken the room over: the two devices play one battle. Its turns are console lines (A
// ends two turns, then concedes; B ends its turns), and both battle logs ("[battle] " lines up to
// the winner) must agree, B winning on both. Each player's "[menu] " lines up to its last choice,
// without the typing mark's lines, must equal its kept log (B's shows the level and budget it was
// sent, A's the masked line and the other four, both the other's fleet).
// QUELLIN_UPDATE_ONLINE_ROOM_WALK=1 rewrites the logs and the picture instead of comparing.
//
// The two players' frames do not run in step, so nothing of one depends on a frame of the other:
// each script's "wait-signal" lines hold it until the test signals (SIGUSR1) that the other side's
// step is in the log: B's list once A's choices are made, A's Start once B's typing mark is
// drawn in a capture taken after it (A captures every 15th frame), each player's fleet taps once
// its own fleet menu is open (B's also once A has chosen, so that A's log has one order). The
// consoles' "wait" lines hold each turn's line until that device holds the turn. Both are stopped
// (SIGTERM, which ends the player through its normal shut-down) once both logged the game over.
// Each screen is the smallest its use allows: the software rasterizer's time goes with the pixels,
// and both players draw every frame, waits and battle included. A's, captured, at 480 x 270, where
// the chat's lines still read; B's, never captured, at 320 x 180.
// Bounded by what the waits wait for (log lines, the players' exits); a player whose backend
// service cannot open fails the walk at once with its reason. kRunLimit only guards against a
// hang; whatever happens, the server and both players are killed and reaped.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "Tests/Support/BackendOpenFailure.h"
#include "Tests/Support/BuiltBundleTest.h"
#include "Tests/Support/ChildProcess.h"
#include "Tests/Support/PlayerPreferences.h"
#include "Tools/ImageDiff/ImageDiff.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace
{
const fs::path kFolder = fs::path(QUELLIN_MENU_WALK_FOLDER) / "OnlineRoomWalk";
constexpr auto kRunLimit = std::chrono::seconds(300);
constexpr auto kPortLimit = std::chrono::seconds(5);
constexpr const char* kUpdate = "QUELLIN_UPDATE_ONLINE_ROOM_WALK";
constexpr int kCaptureEvery = 15;
// The line after which A's choices are all made, and each player's last compared line.
constexpr const char* kOwnerChoicesMade = "[menu] view host: budget 600\n";
constexpr const char* kChatLine = "[menu] view host: chat B: ";
// B's last sent line, and the typing mark for the sixth it types after it.
constexpr const char* kLastChatLine = "[menu] view host: chat B: Good luck\n";
constexpr const char* kTypingMark = "[menu] view host: the other player is typing\n";
constexpr const char* kGameOver = "[battle] game over winner side ";
// The consoles: A ends two of its turns and concedes at its third; B ends each of its turns
// (a "wait" after the game over goes on at once).
constexpr const char* kConsoleA = "wait\nendturn\nwait\nendturn\nwait\nconcede\n";
constexpr const char* kConsoleB = "wait\nendturn\nwait\nendturn\nwait\nendturn\nwait\nendturn\n";
// The fleet menus the owner's start opens, the owner's choice, and the level both players load.
constexpr const char* kOwnerFleetMenu = "[menu] view fleet menu for side 1 budget 600\n";
constexpr const char* kGuestFleetMenu = "[menu] view fleet menu for side 3 budget 600\n";
constexpr const char* kOwnerChose = "[menu] view host: player 0 chose 2 ships\n";
constexpr const char* kOwnerStarts = "[menu] view host: both fleets are in; loading coral_strait\n";
constexpr const char* kGuestChose = "[menu] view host: player 1 chose 2 ships\n";
constexpr const char* kBattleLoaded = "Battle set-up: 4 units of 2 players placed";

// The log up to and with the first line that starts with `last`; empty without one.
std::string UpTo(const std::string& log, const std::string& last)
{
    const size_t at = log.find(last);
    return at == std::string::npos ? std::string() : log.substr(0, log.find('\n', at) + 1);
}

// The log without the typing mark's lines (when they come depends on how the two players' frames
// fall against each other).
std::string WithoutTyping(const std::string& log)
{
    std::istringstream lines(log);
    std::string line, kept;
    while (std::getline(lines, line))
        if (line.find("view host: the other player ") == std::string::npos)
            kept += line + "\n";
    return kept;
}

// The log up to and with its game-over line; empty without one.
std::string UpToWinner(const std::string& log)
{
    return UpTo(log, kGameOver);
}

// The frame numbers of the captures in `folder`, in order.
std::vector<int> Captures(const fs::path& folder)
{
    std::vector<int> frames;
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, error))
    {
        int frame = 0;
        if (std::sscanf(entry.path().filename().c_str(), "frame-%d.png", &frame) == 1)
            frames.push_back(frame);
    }
    std::sort(frames.begin(), frames.end());
    return frames;
}

std::string FrameName(int frame)
{
    char name[32];
    std::snprintf(name, sizeof(name), "frame-%06d.png", frame);
    return name;
}

class OnlineRoomWalk : public BuiltBundleTest
{
protected:
    OnlineRoomWalk() : BuiltBundleTest("online-room-walk") {}

    void SetUp() override
    {
        BuiltBundleTest::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        const fs::path portFile = root / "port";
        server.Start({QUELLIN_ROOMSERVER, "--port", "0", "--port-file", portFile.string()}, root / "server.txt",
                     root / "server-home");
        for (const auto end = Clock::now() + kPortLimit; port == 0 && Clock::now() < end;)
        {
            std::ifstream in(portFile);
            if (!(in >> port))
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ASSERT_NE(port, 0) << "the room server wrote no port\n" << server.Output();
    }
    void TearDown() override
    {
        server.Stop(std::chrono::seconds(5));
        BuiltBundleTest::TearDown();
    }

    // Starts player `name` (A or B) on its input script; only A captures its frames.
    void StartPlayer(RunningChild& player, const std::string& name)
    {
        const fs::path folder = root / name;
        fs::create_directories(folder / "captures");
        const fs::path console = folder / "console.txt";
        std::ofstream(console) << (name == "A" ? kConsoleA : kConsoleB);
        // At the options' "Fast", as a person on a slow device would choose: the walk checks the menus
        // and their flow, and the software rasterizer spends a third of a drawn frame on shadows.
        WriteFastQualityChoice(folder / "container");
        std::vector<std::string> arguments = {QUELLIN_PLAYER_PROGRAM,
                                              "-bundle",
                                              (root / "bundle").string(),
                                              "-container",
                                              (folder / "container").string(),
                                              "-headless",
                                              "-clock",
                                              "virtual",
                                              "-screen",
                                              name == "A" ? "480x270@1" : "320x180@1",
                                              "-input-script",
                                              (kFolder / (name == "A" ? "a-input.txt" : "b-input.txt")).string(),
                                              "-frames",
                                              "100000",
                                              "-reachability",
                                              "wifi",
                                              "-room-server",
                                              "127.0.0.1:" + std::to_string(port),
                                              "-backend-db",
                                              (root / "backend.sqlite").string(),
                                              "-backend-test-device",
                                              "room-walk-" + name,
                                              "-profile.playerId",
                                              name,
                                              "-profile.level",
                                              "7",
                                              "-profile.points",
                                              "400",
                                              "-profile.statistics",
                                              Statistics(),
                                              "-console",
                                              console.string()};
        if (name == "A")
        {
            arguments.insert(arguments.end(), {"-screenshot", (folder / "captures").string(), "-screenshot-every",
                                               std::to_string(kCaptureEvery)});
        }
        player.Start(arguments, folder / "output.txt", folder / "home");
    }

    // Waits until `done` holds, failing (false) when a player ends first, when a player's backend
    // service cannot open (nothing online follows) or when the run's limit passes.
    bool WaitFor(const std::function<bool()>& done, std::vector<RunningChild*> players, const char* what)
    {
        while (Clock::now() < began + kRunLimit)
        {
            if (done())
                return true;
            for (RunningChild* player : players)
            {
                const std::string why = BackendOpenFailure(player->Output());
                if (!why.empty())
                {
                    ADD_FAILURE() << "a player's backend cannot open before " << what << ": " << why;
                    return false;
                }
                if (player->Ended())
                {
                    ADD_FAILURE() << "a player ended (status " << player->Status() << ") before " << what;
                    return false;
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        ADD_FAILURE() << "the walk's time ran out before " << what;
        return false;
    }

    // The profile's stored statistics: the online achievement unlocked (it opens the online menu).
    static std::string Statistics()
    {
        std::ifstream table(std::string(QUELLIN_CONTENT_SOURCES) + "/tables/achievements.csv");
        std::string line, flags;
        std::getline(table, line); // the header
        while (std::getline(table, line))
        {
            std::istringstream cells(line);
            std::string title;
            for (int i = 0; i < 5; ++i)
                std::getline(cells, title, ',');
            flags += std::string(flags.empty() ? "" : ",") + "{\\\"Key\\\":\\\"" + title +
                     "\\\",\\\"Unlocked\\\":" + (title == "ACH_ONLINE" ? "true" : "false") + "}";
        }
        return "{\"Statistics\":\"{\\\"CountsA\\\":[3,1,0,0,0,0,0],\\\"CountsB\\\":[3,1,0,0,0,0,0],"
               "\\\"CountsC\\\":[5,0,0,0],\\\"Total1\\\":1,\\\"Total2\\\":0,\\\"Total3\\\":8,\\\"Total4\\\":4,"
               "\\\"Total5\\\":1,\\\"Total6\\\":5,\\\"Total7\\\":0,\\\"Total8\\\":1,\\\"AchievementFlags\\\":[" +
               flags + "]}\"}";
    }

    RunningChild server;
    uint16_t port = 0;
    Clock::time_point began = Clock::now();
};

TEST_F(OnlineRoomWalk, BJoinsSeesTheChoicesChatsFiveLinesAndBothPlayOneBattleFromTheOwnersLevelToItsEnd)
{
    began = Clock::now();
    RunningChild a, b;
    StartPlayer(a, "A");
    StartPlayer(b, "B");
    // B's start-up and its way to the online menu run beside A's; it opens the room list once A's
    // room holds its choices.
    ASSERT_TRUE(WaitFor([&] { return a.Lines("[menu] ").find(kOwnerChoicesMade) != std::string::npos; }, {&a, &b},
                        "A made its choices"))
        << a.Output();
    b.Signal(SIGUSR1);
    // B's five lines, then its typing mark for the sixth.
    ASSERT_TRUE(WaitFor(
        [&] {
            const std::string log = a.Lines("[menu] ");
            const size_t last = log.find(kLastChatLine);
            return last != std::string::npos && log.find(kTypingMark, last) != std::string::npos;
        },
        {&a, &b}, "B's lines and typing mark reached A"))
        << "--- A\n"
        << a.Output() << "\n--- B\n"
        << b.Output();
    // A capture that begins after the line arrived: the second new one once a third is out (the
    // writer may still be on the newest, and one before the line may land late).
    const std::vector<int> before = Captures(root / "A" / "captures");
    int chosen = 0;
    ASSERT_TRUE(WaitFor(
        [&] {
            std::vector<int> fresh;
            for (int frame : Captures(root / "A" / "captures"))
                if (std::find(before.begin(), before.end(), frame) == before.end())
                    fresh.push_back(frame);
            if (fresh.size() < 3)
                return false;
            chosen = fresh[1];
            return true;
        },
        {&a, &b}, "A drew the lines and the mark"));
    ASSERT_TRUE(WaitFor([&] { return b.Lines("[menu] ").find(kLastChatLine) != std::string::npos; }, {&a, &b},
                        "B's chat lines came back to B"))
        << b.Output();

    // The start: A's Start opens both fleet menus; each player's script is held until its own menu
    // is open (B's also until A has chosen, so that A's log has one order), then taps two ships and
    // Done; B's fleet reaching A, the owner, loads the level on both.
    auto has = [](RunningChild& player, const char* line) {
        return player.Lines("[menu] ").find(line) != std::string::npos;
    };
    a.Signal(SIGUSR1);
    ASSERT_TRUE(WaitFor([&] { return has(a, kOwnerFleetMenu); }, {&a, &b}, "A's fleet menu opened")) << a.Output();
    a.Signal(SIGUSR1);
    ASSERT_TRUE(WaitFor([&] { return has(a, kOwnerChose) && has(b, kGuestFleetMenu); }, {&a, &b},
                        "A chose its fleet and B's fleet menu opened"))
        << "--- A\n"
        << a.Output() << "\n--- B\n"
        << b.Output();
    b.Signal(SIGUSR1);
    auto inBattle = [](RunningChild& player) { return player.Output().find(kBattleLoaded) != std::string::npos; };
    ASSERT_TRUE(WaitFor([&] { return inBattle(a) && inBattle(b); }, {&a, &b}, "both players loaded the battle"))
        << "--- A\n"
        << a.Output() << "\n--- B\n"
        << b.Output();
    const double toBattle = std::chrono::duration<double>(Clock::now() - began).count();
    // One battle: the consoles play it to A's concession on both devices.
    auto over = [](RunningChild& player) { return player.Lines("[battle] ").find(kGameOver) != std::string::npos; };
    ASSERT_TRUE(WaitFor([&] { return over(a) && over(b); }, {&a, &b}, "both players' battle ended"))
        << "--- A\n"
        << a.Output() << "\n--- B\n"
        << b.Output();
    a.Stop(std::chrono::seconds(20));
    b.Stop(std::chrono::seconds(20));
    const double seconds = std::chrono::duration<double>(Clock::now() - began).count();
    std::printf("the walk took %.1f s (%.1f s to both battles loaded)\n", seconds, toBattle);
    RecordProperty("seconds", std::to_string(seconds));
    EXPECT_EQ(a.Status(), 0) << a.Output();
    EXPECT_EQ(b.Status(), 0) << b.Output();
    for (const RunningChild* player : {&a, &b})
        EXPECT_EQ(player->Output().find("Exception"), std::string::npos) << player->Output();

    const std::string logA = WithoutTyping(UpTo(a.Lines("[menu] "), kOwnerStarts)),
                      logB = WithoutTyping(UpTo(b.Lines("[menu] "), kGuestChose));
    // What the walk is for, said outright before the kept logs: the word is masked on A, and B
    // holds the owner's level and budget.
    EXPECT_NE(logA.find("[menu] view host: chat B: You b******\n"), std::string::npos) << logA;
    EXPECT_EQ(a.Output().find("bastard"), std::string::npos) << "the listed word reached A unmasked";
    EXPECT_NE(logB.find("[menu] view host: budget 600\n"), std::string::npos) << logB;
    // Both fleets of two ships reached the other player, and both loaded the owner's level.
    EXPECT_NE(logA.find("[menu] view host: the fleet of player 1 arrived, 2 ships\n"), std::string::npos) << logA;
    EXPECT_NE(logB.find("[menu] view host: the fleet of player 0 arrived, 2 ships\n"), std::string::npos) << logB;
    for (const RunningChild* player : {&a, &b})
        EXPECT_NE(player->Output().find("Level change requested: coral_strait"), std::string::npos) << player->Output();
    // The battle was one: each device found its opponent, both logs agree up to the winner, B
    // (side 1) wins on both, and the concession was A's.
    const std::string battleA = UpToWinner(a.Lines("[battle] ")), battleB = UpToWinner(b.Lines("[battle] "));
    for (const RunningChild* player : {&a, &b})
    {
        EXPECT_EQ(player->Output().find("finds no connected opponent"), std::string::npos) << player->Output();
        EXPECT_NE(player->Output().find("[online] the room's battle is shared"), std::string::npos) << player->Output();
        EXPECT_NE(player->Output().find("[online] both devices are ready for the battle"), std::string::npos)
            << player->Output();
    }
    EXPECT_NE(a.Output().find("[console] concede: conceded"), std::string::npos) << a.Output();
    EXPECT_NE(battleA.find("[battle] game over winner side 1 "), std::string::npos) << battleA;
    EXPECT_EQ(battleA, battleB) << "the two devices' battle logs differ";
    std::printf("the shared battle, as A logged it:\n%s", battleA.c_str());
    const fs::path captured = root / "A" / "captures" / FrameName(chosen);
    const fs::path reference = kFolder / "look" / "room-chat-a.png";
    if (std::getenv(kUpdate) != nullptr)
    {
        std::ofstream(kFolder / "room-a.log", std::ios::binary) << logA;
        std::ofstream(kFolder / "room-b.log", std::ios::binary) << logB;
        fs::create_directories(reference.parent_path());
        fs::copy_file(captured, reference, fs::copy_options::overwrite_existing);
        GTEST_SKIP() << "rewrote the kept logs and " << reference << " (from frame " << chosen << ")";
    }
    const std::string remedy = std::string("make it with ") + kUpdate + "=1";
    EXPECT_EQ(logA, ReadWholeFile(kFolder / "room-a.log")) << remedy;
    EXPECT_EQ(logB, ReadWholeFile(kFolder / "room-b.log")) << remedy;
    DiffImage got, want;
    ASSERT_EQ(ReadDiffImage(captured.string(), got), "");
    ASSERT_EQ(ReadDiffImage(reference.string(), want), "") << remedy;
    const ImageComparison result = CompareImages(got, want);
    EXPECT_TRUE(result.matches) << "frame " << chosen << ": " << DescribeComparison(got, want, result);
}
} // namespace
