// The lobby end to end over loopback: quellin-roomserver runs as a child on a port the system
// picks; two kit clients host a full room and one not open for joining; a second copy of this
// test program, with services of its own, hosts an open room. This process lists the three rooms,
// its quick match passes over the first two and joins the third, and both processes converge on
// the same two entries with the host's marked; when the host process leaves, its entry goes here
// and the master switch marks this device.
//
// Bounds: every wait is at most kWait of wall-clock time and the whole test under 30 s (it takes
// about 6 s, most of it the other process's start); whatever happens, the server and the other
// process are killed and reaped.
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
#include <string>
#include <thread>
#include <vector>

#include "Game/DataBinding/BoundBehaviour.h"
#include "Game/DataBinding/EventAggregator.h"
#include "Game/DataBinding/ServiceContainer.h"
#include "Game/Foundation/PlatformFlags.h"
#include "Game/Foundation/Tests/FoundationTestEnvironment.h"
#include "Game/Online/Lobby/MultiplayerNetworkService.h"
#include "Game/Online/Lobby/PlayerService.h"
#include "Game/Online/Lobby/Tests/LobbyFakes.h"
#include "Kits/Multiplayer/Client.h"
#include "ScriptAPI/GameObject.h"
#include "Tests/Support/ChildProcess.h"

namespace
{
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using Game::MultiplayerNetworkService;
using Game::PlayerModel;
using Game::PlayerService;
using Game::RoomEntryModel;
using Game::ServiceResult;
using Multiplayer::MultiplayerNetwork;
using scriptrt::Ref;
using System::String;

constexpr auto kWait = std::chrono::seconds(10);

std::string Utf8(const Ref<String>& s)
{
    return s == nullptr ? std::string("null") : s->ToUTF8();
}

// A program in a child process, its output in a file; killed and reaped when it goes out of scope
// still running.
class Child
{
public:
    Child() = default;
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
    ~Child()
    {
        if (m_Pid > 0)
        {
            kill(m_Pid, SIGKILL);
            waitpid(m_Pid, nullptr, 0);
        }
    }
    void Start(std::vector<std::string> arguments, const fs::path& output,
               std::vector<std::pair<std::string, std::string>> environment = {})
    {
        m_Pid = fork();
        if (m_Pid == 0)
        {
            const int fd = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(fd, 1);
            dup2(fd, 2);
            for (auto& [name, value] : environment)
                setenv(name.c_str(), value.c_str(), 1);
            std::vector<char*> argv;
            for (std::string& argument : arguments)
                argv.push_back(argument.data());
            argv.push_back(nullptr);
            execv(argv[0], argv.data());
            _exit(127);
        }
    }
    // The exit status once ended within `limit`, else -1.
    int Wait(std::chrono::seconds limit)
    {
        const auto deadline = Clock::now() + limit;
        while (m_Pid > 0 && Clock::now() < deadline)
        {
            int status = 0;
            if (waitpid(m_Pid, &status, WNOHANG) == m_Pid)
            {
                m_Pid = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return -1;
    }

private:
    pid_t m_Pid = -1;
};

// One device (this process or the other one): the lobby's services on an object of their own, connected to the room
// server at `port`, the profile named `name`.
class LobbyLoopback : public FoundationTest::FrameWorld
{
protected:
    void Open(int port, const char* name)
    {
        MultiplayerNetwork::SetServerAddress("127.0.0.1"_s, port, "Quellin"_s);
        MultiplayerNetwork::SetHandlerInt(1, 0);
        Game::PlatformModeHolder::get_Instance()->set_Mode(Game::PlatformMode::kMenu);
        Game::BoundBehaviour::set_ApplicationState(2);
        profile = LobbyTesting::FakeProfile::New();
        profile->name = String::FromUTF8(name);
        Game::ServiceContainer::Register(Ref<System::Object>(profile));
        holder = QuellinEngine::GameObject::New("Services"_s);
        network = holder->AddComponent<MultiplayerNetworkService>();
        players = holder->AddComponent<PlayerService>();
    }
    void TearDown() override
    {
        if (network != nullptr)
        {
            network->Disconnect();
            Until([] { return !MultiplayerNetwork::get_connected() && !MultiplayerNetwork::get_connecting(); });
            QuellinEngine::Object::DestroyImmediate(holder);
            Game::ServiceContainer::Unregister(Ref<System::Object>(profile));
        }
        holder = nullptr;
        network = nullptr;
        players = nullptr;
        profile = nullptr;
        FrameWorld::TearDown();
        Game::EventAggregator::ClearSubscriptions();
        Game::EventAggregator::ClearRetained();
    }
    // Frames (and `also` between them) until `done`; false after kWait.
    bool Until(const std::function<bool()>& done, const std::function<void()>& also = nullptr)
    {
        const auto deadline = Clock::now() + kWait;
        while (!done())
        {
            if (Clock::now() > deadline)
                return false;
            Frame();
            if (also)
                also();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }
    int32_t Entries() { return players->GetPlayers()->get_Length(); }
    Ref<PlayerModel> Foreign()
    {
        for (Ref<PlayerModel>& e : *players->GetPlayers())
            if (!e->IsLocal)
                return e;
        return nullptr;
    }

    static inline Ref<QuellinEngine::GameObject> holder;
    static inline Ref<MultiplayerNetworkService> network;
    static inline Ref<PlayerService> players;
    static inline Ref<LobbyTesting::FakeProfile> profile;
};

// The other process's part: run by the loopback test with the server's port and a folder for the
// notes it leaves; skipped otherwise.
TEST_F(LobbyLoopback, PeerHostsAnOpenRoom)
{
    const char* port = std::getenv("QUELLIN_LOBBY_PEER_PORT");
    const char* folder = std::getenv("QUELLIN_LOBBY_PEER_FOLDER");
    if (port == nullptr || folder == nullptr)
        GTEST_SKIP() << "the other process of the loopback test only";
    Open(std::atoi(port), "Cyra");
    Ref<ServiceResult> created = network->CreateRoom();
    ASSERT_TRUE(Until([&] { return !created->get_Pending(); }));
    ASSERT_FALSE(created->get_Failed()) << Utf8(created->get_Message());
    std::ofstream(fs::path(folder) / "hosting") << "1";
    // Converged: the guest's entry is here, not marked, and manageable by this host.
    ASSERT_TRUE(Until([&] { return Entries() == 2 && Foreign() != nullptr; }));
    EXPECT_TRUE(players->LocalEntry->get_IsAvailable());
    EXPECT_FALSE(Foreign()->get_IsAvailable());
    EXPECT_TRUE(Foreign()->get_IsSelected());
    std::ofstream(fs::path(folder) / "converged")
        << Entries() << " " << players->LocalEntry->get_IsAvailable() << " " << Foreign()->get_IsAvailable() << "\n";
    ASSERT_TRUE(Until([&] { return fs::exists(fs::path(folder) / "leave"); }));
    network->LeaveRoom();
    ASSERT_TRUE(Until([] { return !MultiplayerNetwork::get_inRoom(); }));
    EXPECT_EQ(Entries(), 1);
}

TEST_F(LobbyLoopback, QuickMatchJoinsTheOtherProcessAndTheListsConverge)
{
    const auto started = Clock::now();
    const fs::path folder = fs::temp_directory_path() / ("quellin-lobbyloopback-" + std::to_string(getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    Child server;
    server.Start({QUELLIN_ROOMSERVER, "--bind", "127.0.0.1", "--port", "0", "--port-file", (folder / "port").string()},
                 folder / "server.txt");
    const auto portDeadline = Clock::now() + kWait;
    while (ReadWholeFile(folder / "port").empty() && Clock::now() < portDeadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const std::string portText = ReadWholeFile(folder / "port");
    ASSERT_FALSE(portText.empty()) << "the room server wrote no port";
    const int port = std::stoi(portText);

    // Two kit clients host a full room and one not open for joining.
    mp::Client full, closed, fullGuest;
    auto host = [&](mp::Client& client, const char* name, int max, const char* hostName, const char* level, bool open) {
        ASSERT_TRUE(client.Connect("127.0.0.1", uint16_t(port), "Quellin",
                                   MultiplayerNetworkService::GetGameVersion()->ToUTF8()));
        mp::RoomOptions options;
        options.maxPlayers = uint8_t(max);
        options.properties.Set("HostName", mp::Value(hostName));
        options.properties.Set("LevelName", mp::Value(level));
        options.properties.Set("IsOpenForJoin", mp::Value(open));
        options.properties.Set("MatchSetting", mp::Value("600"));
        options.listedKeys = {"LevelName", "IsOpenForJoin", "MatchSetting", "HostName"};
        const auto deadline = Clock::now() + kWait;
        while (!client.ConnectedAndReady() && Clock::now() < deadline)
            client.Service(2);
        const std::string room(name);
        ASSERT_TRUE(client.CreateRoom(&room, options));
        while (!client.InRoom() && Clock::now() < deadline)
            client.Service(2);
        ASSERT_TRUE(client.InRoom());
    };
    host(full, "full", 1, "Ann", "Strait", true);
    host(closed, "closed", 4, "Bo", "Reef", false);
    auto pumpClients = [&] {
        full.Service(0);
        closed.Service(0);
    };

    // The other process hosts the open room.
    Child peer;
    char self[4096] = {};
    ASSERT_GT(readlink("/proc/self/exe", self, sizeof(self) - 1), 0);
    fs::create_directories(folder / "peer-home");
    peer.Start({self, "--gtest_filter=LobbyLoopback.PeerHostsAnOpenRoom"}, folder / "peer.txt",
               {{"QUELLIN_LOBBY_PEER_PORT", std::to_string(port)},
                {"QUELLIN_LOBBY_PEER_FOLDER", folder.string()},
                {"HOME", (folder / "peer-home").string()}});
    Open(port, "Ines");
    ASSERT_TRUE(Until([&] { return fs::exists(folder / "hosting"); }, pumpClients))
        << ReadWholeFile(folder / "peer.txt");

    // This process lists the three rooms with their texts.
    Ref<MultiplayerNetworkService::Listings> listings;
    ASSERT_TRUE(Until(
        [&] {
            Ref<ServiceResult> list = network->RefreshRoomList();
            while (list->get_Pending() && Clock::now() - started < std::chrono::seconds(25))
            {
                Frame();
                pumpClients();
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
            listings = scriptrt::As<MultiplayerNetworkService::Listings>(list->get_Data());
            return listings != nullptr && listings->get_Length() == 3;
        },
        pumpClients));
    std::string seen;
    for (Ref<RoomEntryModel>& l : *listings)
        seen += Utf8(l->get_hostText()) + " " + Utf8(l->get_titleText()) + " " + Utf8(l->get_subtitleText()) + " " +
                (l->get_isOpenFlag() ? "open " : "closed ") + std::to_string(l->get_FreePlaces()) + "\n";
    EXPECT_EQ(seen, "Ann Strait 600 open 0\nBo Reef 600 closed 3\nCyra  0 open 7\n")
        << "the three rooms in the server's order";

    // Quick match passes over the full and the closed room and joins the other process's.
    Ref<ServiceResult> match = network->QuickMatch();
    ASSERT_TRUE(Until([&] { return !match->get_Pending(); }, pumpClients));
    ASSERT_FALSE(match->get_Failed()) << Utf8(match->get_Message());
    EXPECT_EQ(Utf8(network->SelectedListing->get_hostText()), "Cyra");
    ASSERT_TRUE(Until([&] { return Entries() == 2 && Foreign() != nullptr; }, pumpClients));
    EXPECT_TRUE(Foreign()->get_IsAvailable()) << "the host's entry is marked";
    EXPECT_FALSE(players->LocalEntry->get_IsAvailable());
    ASSERT_TRUE(Until([&] { return !ReadWholeFile(folder / "converged").empty(); }, pumpClients))
        << ReadWholeFile(folder / "peer.txt");
    EXPECT_EQ(ReadWholeFile(folder / "converged"), "2 1 0\n") << "the other process holds the same two entries";

    // The host process leaves: its entry goes and this device is marked.
    std::ofstream(folder / "leave") << "1";
    ASSERT_TRUE(Until([&] { return Entries() == 1 && players->LocalEntry->get_IsAvailable(); }, pumpClients));
    EXPECT_TRUE(network->get_IsRoomOwner());
    EXPECT_EQ(peer.Wait(kWait), 0) << ReadWholeFile(folder / "peer.txt");
    EXPECT_LT(Clock::now() - started, std::chrono::seconds(30));
    full.Disconnect();
    closed.Disconnect();
    fs::remove_all(folder);
}
} // namespace
