// The online match end to end over loopback: quellin-roomserver on a port the system picks and two
// headless players (host and guest, each with its own home, container and test device, one
// backend database between them) play the online quick match on the paced clock with the
// computer on both sides. Seed 7's turn log is kept in OnlineOpenSea-seed7.log next to this file;
// QUELLIN_UPDATE_BATTLE_GOLDEN=1 rewrites it instead of comparing (scripts/update-battle-golden).
//
// Bounds: the waits end on what they wait for (the port file, the players' exits, a line of their
// logs). A player whose backend service cannot open, or that ends with an error while the other
// plays on, fails the test at once with its reason. kRunLimit of wall-clock time only guards
// against a hang (the matches take 25-65 s: the paced clock keeps the battle's moves, banners and
// delays at their real length, and players on it on a machine loaded many times over took more
// than 90 s); whatever happens, the server and every player still running are killed and reaped.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "Tests/Support/BackendOpenFailure.h"
#include "Tests/Support/ChildProcess.h"
#include "Tests/Support/ProjectBundle.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace
{
constexpr auto kRunLimit = std::chrono::seconds(180);
constexpr auto kPortLimit = std::chrono::seconds(5);

// The log up to and with its game-over line; the whole log when there is none.
std::string UpToWinner(const std::string& log)
{
    const size_t at = log.find("[battle] game over winner side ");
    if (at == std::string::npos)
        return log;
    return log.substr(0, log.find('\n', at) + 1);
}

int Count(const std::string& text, const std::regex& pattern)
{
    return int(std::distance(std::sregex_iterator(text.begin(), text.end(), pattern), std::sregex_iterator()));
}

class OnlineLoopback : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_Root = fs::temp_directory_path() / ("quellin-online-loopback-" + std::to_string(getpid()));
        fs::remove_all(s_Root);
        s_DataProblem = ProvideProjectData(s_Root / "bundle" / "Data");
    }
    static void TearDownTestSuite() { fs::remove_all(s_Root); }

    void SetUp() override
    {
        ASSERT_EQ(s_DataProblem, "");
        m_Folder = s_Root / ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::remove_all(m_Folder);
        fs::create_directories(m_Folder);
        const fs::path portFile = m_Folder / "port";
        m_Server.Start({QUELLIN_ROOMSERVER, "--port", "0", "--port-file", portFile.string()}, m_Folder / "server.txt",
                       m_Folder / "server-home");
        for (const auto end = Clock::now() + kPortLimit; m_Port == 0 && Clock::now() < end;)
        {
            std::ifstream in(portFile);
            if (!(in >> m_Port))
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ASSERT_NE(m_Port, 0) << "the room server wrote no port\n" << m_Server.Output();
    }
    // The server stops with the test, whatever its outcome (the players are the tests' own).
    void TearDown() override { m_Server.Stop(std::chrono::seconds(5)); }

    // Starts one player of the seeded match; `extra` after the common switches. Without
    // `autoplay` this device's turns wait for its console.
    void StartPlayer(RunningChild& player, const std::string& role, const std::vector<std::string>& extra = {},
                     bool autoplay = true)
    {
        std::vector<std::string> arguments = {QUELLIN_PLAYER_PROGRAM,
                                              "-bundle",
                                              (s_Root / "bundle").string(),
                                              "-container",
                                              (m_Folder / (role + "-container")).string(),
                                              "-gfx-none",
                                              "-clock",
                                              "paced",
                                              "-frames",
                                              "400000",
                                              "-reachability",
                                              "wifi",
                                              "-room-server",
                                              "127.0.0.1:" + std::to_string(m_Port),
                                              "-backend-db",
                                              (m_Folder / "backend.sqlite").string(),
                                              "-backend-test-device",
                                              "loopback-" + role,
                                              "-OnlineQuickMatch",
                                              role,
                                              "-OnlineAutoplay",
                                              autoplay ? "1" : "0",
                                              "-BattleSeed",
                                              "7",
                                              "-BattleRounds",
                                              "2",
                                              "-BattleBudget",
                                              "300"};
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        player.Start(arguments, m_Folder / (role + ".txt"), m_Folder / (role + "-home"));
    }

    // Waits until every player has ended; `step` runs each round. False, with a failure that says
    // why, as soon as a player's backend service cannot open, a player other than `dropped` (the
    // one the test ends itself) ends with an error while another still plays, or the run's limit
    // passes.
    bool WaitForAll(std::vector<RunningChild*> players, const std::function<void()>& step = nullptr,
                    const RunningChild* dropped = nullptr)
    {
        for (const auto end = Clock::now() + kRunLimit; Clock::now() < end;)
        {
            bool all = true;
            for (RunningChild* p : players)
            {
                const std::string why = BackendOpenFailure(p->Output());
                if (!why.empty())
                {
                    ADD_FAILURE() << "a player's backend cannot open: " << why;
                    return false;
                }
                all = p->Ended() && all;
            }
            if (all)
                return true;
            for (RunningChild* p : players)
                if (p != dropped && p->Ended() && p->Status() != 0)
                {
                    ADD_FAILURE() << "a player ended with status " << p->Status() << " while the other played on";
                    return false;
                }
            if (step)
                step();
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        ADD_FAILURE() << "the run's limit passed";
        return false;
    }

    // Waits for both players of a match to end (failing when the run's limit passes first), records
    // the match's seconds and expects both to end with status 0.
    void PlayToTheEnd(RunningChild& host, RunningChild& guest)
    {
        const auto began = Clock::now();
        ASSERT_TRUE(WaitForAll({&host, &guest})) << "the match did not end\n--- host\n"
                                                 << host.Output() << "\n--- guest\n"
                                                 << guest.Output();
        RecordProperty("seconds",
                       std::to_string(std::chrono::duration_cast<std::chrono::seconds>(Clock::now() - began).count()));
        EXPECT_EQ(host.Status(), 0) << host.Output();
        EXPECT_EQ(guest.Status(), 0) << guest.Output();
    }

    static fs::path s_Root;
    static std::string s_DataProblem;
    fs::path m_Folder;
    RunningChild m_Server;
    uint16_t m_Port = 0;
};

fs::path OnlineLoopback::s_Root;
std::string OnlineLoopback::s_DataProblem;

const fs::path kGolden = fs::path(QUELLIN_ONLINE_GOLDEN_FOLDER) / "OnlineOpenSea-seed7.log";

TEST_F(OnlineLoopback, SeededBattleBothLogsAgree)
{
    RunningChild host, guest;
    StartPlayer(host, "host");
    StartPlayer(guest, "guest");
    ASSERT_NO_FATAL_FAILURE(PlayToTheEnd(host, guest));
    const std::string hostLog = host.Lines("[battle] "), guestLog = guest.Lines("[battle] ");
    for (const std::string* log : {&hostLog, &guestLog})
    {
        EXPECT_EQ(log->rfind("[battle] online match OpenSea seed 7 budget 300\n", 0), 0u) << *log;
        EXPECT_EQ(Count(*log, std::regex("\\[battle\\] game over winner side ")), 1) << *log;
        EXPECT_NE(log->find("[battle] back in Menu\n[battle] quit\n"), std::string::npos) << *log;
    }
    // Both players met through the open-game entry, and each sent its fleet.
    EXPECT_NE(guest.Output().find("[online] quick match: accepting the open game of "), std::string::npos);
    for (const RunningChild* p : {&host, &guest})
        EXPECT_NE(p->Output().find("[online] both devices are ready for the battle"), std::string::npos) << p->Output();
    EXPECT_EQ(UpToWinner(hostLog), UpToWinner(guestLog)) << "the two devices' turn logs differ";
    // The battle waited for the peer before its pickups, and the guest took the host's crates.
    const auto lineAfter = [](const std::string& text, const std::string& from, const std::string& start) {
        const size_t at = text.find(from);
        const size_t line = at == std::string::npos ? at : text.find(start, at);
        return line == std::string::npos ? std::string() : text.substr(line, text.find('\n', line) - line);
    };
    const std::regex number("([0-9]+) (power-ups registered|crates placed)");
    std::smatch hostCrates, guestCrates;
    const std::string hostSetUp = lineAfter(host.Output(), "[online] sending the pickup layout", "Battle set-up: ");
    const std::string guestLayout =
        lineAfter(guest.Output(), "[online] sending the pickup layout", "[online] the host's pickup layout: ");
    ASSERT_TRUE(std::regex_search(hostSetUp, hostCrates, number)) << host.Output();
    ASSERT_TRUE(std::regex_search(guestLayout, guestCrates, number)) << guest.Output();
    EXPECT_EQ(hostCrates[1].str(), guestCrates[1].str()) << "both devices hold the same crates";
    EXPECT_GE(std::stoi(hostCrates[1].str()), 4) << "the host scattered its pickups";
    if (std::getenv("QUELLIN_UPDATE_BATTLE_GOLDEN") != nullptr)
    {
        std::ofstream(kGolden, std::ios::binary) << UpToWinner(hostLog);
        GTEST_SKIP() << "rewrote " << kGolden;
    }
    EXPECT_EQ(UpToWinner(hostLog), ReadWholeFile(kGolden))
        << "the online turn log differs from " << kGolden
        << "; if rules or data changed on purpose, run scripts/update-battle-golden and review the difference";
}

// The guest's device goes as its first turn starts, on the host's hand-over of the battle; the host
// waits out two recovery attempts and wins. Each attempt waits seven seconds of the paced clock
// for the peer to rejoin the room.
TEST_F(OnlineLoopback, GuestDropsMidBattle)
{
    RunningChild host, guest;
    StartPlayer(host, "host", {"-OnlineRecoveryAttempts", "2"});
    StartPlayer(guest, "guest");
    bool killed = false;
    const std::regex guestTurn("\\[battle\\] turn [0-9]+ round [0-9]+/[0-9]+ player 1 ");
    ASSERT_TRUE(WaitForAll(
        {&host, &guest},
        [&] {
            if (!killed && Count(guest.Lines("[battle] "), guestTurn) >= 1)
            {
                guest.Kill();
                killed = true;
            }
        },
        &guest))
        << "the host did not end\n--- host\n"
        << host.Output() << "\n--- guest\n"
        << guest.Output();
    ASSERT_TRUE(killed) << "the guest never reached its turn\n" << guest.Output();
    const std::string output = host.Output();
    EXPECT_EQ(host.Status(), 0) << output;
    for (const char* line :
         {"[online] connection to the opponent lost", "[online] panel shown", "[online] recovery attempt 2 of 2",
          "[online] the opponent did not come back; this player wins", "[battle] back in Menu"})
        EXPECT_NE(output.find(line), std::string::npos) << line << " in\n" << output;
    EXPECT_EQ(output.find("[online] recovery attempt 3 of"), std::string::npos) << output;
    // The host plays player 0, on side 0.
    EXPECT_EQ(Count(host.Lines("[battle] "), std::regex("\\[battle\\] game over winner side 0 ")), 1)
        << host.Lines("[battle] ");
}

TEST_F(OnlineLoopback, TheHostConcedesAfterThreeTurnsByConsoleLinesAndBothEndTogether)
{
    // The host plays at the console (no autoplay for it): three of its turns ended as they stand,
    // then the concession; the guest's computer plays its side.
    const fs::path console = m_Folder / "host-console.txt";
    std::ofstream(console) << "wait\nendturn\nwait\nendturn\nwait\nendturn\nwait\nconcede\n";
    RunningChild host, guest;
    StartPlayer(host, "host", {"-console", console.string()}, false);
    StartPlayer(guest, "guest");
    ASSERT_NO_FATAL_FAILURE(PlayToTheEnd(host, guest));
    const std::string hostLog = host.Lines("[battle] "), guestLog = guest.Lines("[battle] ");
    EXPECT_NE(host.Output().find("[console] concede: conceded"), std::string::npos) << host.Output();
    EXPECT_EQ(Count(host.Output(), std::regex("\\[console\\] endturn")), 3) << host.Output();
    for (const std::string* log : {&hostLog, &guestLog})
    {
        // The guest (player 1, side 1) wins on both devices, and both go back to the menu.
        EXPECT_EQ(Count(*log, std::regex("\\[battle\\] game over winner side 1 ")), 1) << *log;
        EXPECT_NE(log->find("[battle] back in Menu\n"), std::string::npos) << *log;
    }
    EXPECT_EQ(UpToWinner(hostLog), UpToWinner(guestLog)) << "the two devices' turn logs differ";
}
} // namespace
