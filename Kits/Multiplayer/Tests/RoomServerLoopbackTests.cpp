// The room server program on 127.0.0.1 with five clients of the kit: rooms in every state, the
// lobby's list, a random join, calls between members, and the server's exit on SIGTERM.
#include "Kits/Multiplayer/Client.h"
#include "Tests/Support/ChildProcess.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

namespace fs = std::filesystem;
using namespace mp;

namespace
{
constexpr auto kDeadline = std::chrono::seconds(5);

struct Member
{
    Client client;
    std::vector<Event> events;
};

bool PumpUntil(std::vector<Member*> members, const std::function<bool()>& done)
{
    const auto end = std::chrono::steady_clock::now() + kDeadline;
    while (!done())
    {
        if (std::chrono::steady_clock::now() > end)
            return false;
        for (Member* m : members)
            for (Event& e : m->client.Service(1))
                m->events.push_back(std::move(e));
    }
    return true;
}

bool Has(const Member& m, EventKind kind, int32_t code = -1)
{
    for (const Event& e : m.events)
        if (e.kind == kind && (code < 0 || e.code == code))
            return true;
    return false;
}

int CallsNamed(const Member& m, const std::string& method)
{
    int n = 0;
    for (const Event& e : m.events)
        n += e.kind == EventKind::kRemoteCall && e.call.method == method ? 1 : 0;
    return n;
}

// The whole session against a server on port; stops at the first thing that goes wrong.
void PlaySession(uint16_t port, pid_t server)
{
    Member m[5];
    std::vector<Member*> all = {&m[0], &m[1], &m[2], &m[3], &m[4]};
    for (Member& member : m)
        ASSERT_TRUE(member.client.Connect("127.0.0.1", port, "Quellin", "1.0"));
    ASSERT_TRUE(PumpUntil(all, [&] {
        for (Member& member : m)
            if (!member.client.ConnectedAndReady())
                return false;
        return true;
    }));

    RoomOptions hidden, full, open;
    hidden.visible = false;
    full.maxPlayers = 1;
    open.maxPlayers = 4;
    open.properties.Set("map", Value("OpenSea"));
    open.properties.Set("seed", Value(int32_t(7)));
    open.listedKeys = {"map"};
    const std::string names[] = {"hidden", "full", "open"};
    m[0].client.CreateRoom(&names[0], hidden);
    m[1].client.CreateRoom(&names[1], full);
    m[2].client.CreateRoom(&names[2], open);
    ASSERT_TRUE(PumpUntil(all, [&] { return m[0].client.InRoom() && m[1].client.InRoom() && m[2].client.InRoom(); }));
    m[3].client.JoinRoom("open");
    ASSERT_TRUE(PumpUntil(all, [&] { return m[3].client.InRoom(); }));

    m[4].client.JoinLobby();
    ASSERT_TRUE(PumpUntil(all, [&] { return m[4].client.RoomList().size() == 2; }));
    const auto& list = m[4].client.RoomList();
    EXPECT_EQ(list[0].name, "full");
    EXPECT_EQ(list[0].playerCount, 1);
    EXPECT_EQ(list[0].maxPlayers, 1);
    EXPECT_EQ(list[1].name, "open");
    EXPECT_EQ(list[1].playerCount, 2);
    EXPECT_EQ(list[1].maxPlayers, 4);
    ASSERT_EQ(list[1].listedProperties.Size(), 1u);
    EXPECT_EQ(*list[1].listedProperties.Find("map")->AsText(), "OpenSea");

    m[4].client.JoinRandomRoom();
    ASSERT_TRUE(PumpUntil(all, [&] { return m[4].client.InRoom(); }));
    EXPECT_EQ(m[4].client.Room().name, "open");
    EXPECT_EQ(m[4].client.LocalActor(), 3);
    EXPECT_EQ(*m[4].client.Room().properties.Find("seed")->AsInt32(), 7);

    ASSERT_TRUE(m[4].client.SendRemoteCall(1, "Ahoy", Protocol::Target::kOthers, 0, {Value("from five")}));
    ASSERT_TRUE(m[2].client.SendRemoteCall(1, "Welcome", Protocol::Target::kPlayer, 3, {Value(int32_t(1))}));
    ASSERT_TRUE(PumpUntil(all, [&] {
        return CallsNamed(m[2], "Ahoy") == 1 && CallsNamed(m[3], "Ahoy") == 1 && CallsNamed(m[4], "Welcome") == 1;
    }));
    EXPECT_EQ(CallsNamed(m[0], "Ahoy") + CallsNamed(m[1], "Ahoy"), 0) << "other rooms hear nothing";

    ASSERT_EQ(kill(server, SIGTERM), 0);
    ASSERT_TRUE(PumpUntil(all, [&] {
        for (Member& member : m)
            if (!Has(member, EventKind::kConnectionLost))
                return false;
        return true;
    }));
    for (Member& member : m)
        EXPECT_TRUE(Has(member, EventKind::kConnectionLost, Protocol::kCauseServerDisconnected));
}
} // namespace

TEST(RoomServerLoopback, FiveClientsMeetThroughTheServerProgramUntilItStops)
{
    const fs::path folder = fs::path(testing::TempDir()) / "roomserver-loopback";
    fs::remove_all(folder);
    fs::create_directories(folder);
    const fs::path portFile = folder / "port";
    bool played = false;
    const int status = RunChildProgram({QUELLIN_ROOMSERVER, "--port", "0", "--port-file", portFile.string()},
                                       folder / "output.txt", folder / "home", nullptr, [&](pid_t server) {
                                           uint16_t port = 0;
                                           const auto end = std::chrono::steady_clock::now() + kDeadline;
                                           while (port == 0 && std::chrono::steady_clock::now() < end)
                                           {
                                               std::ifstream in(portFile);
                                               if (!(in >> port))
                                                   std::this_thread::sleep_for(std::chrono::milliseconds(10));
                                           }
                                           if (port != 0)
                                           {
                                               PlaySession(port, server);
                                               played = true;
                                           }
                                           // The server is stopped whatever happened above.
                                           kill(server, SIGTERM);
                                       });
    const std::string output = ReadWholeFile(folder / "output.txt");
    EXPECT_TRUE(played) << "the server wrote no port\n" << output;
    EXPECT_EQ(status, 0) << output;
    EXPECT_NE(output.find("listening on 127.0.0.1:"), std::string::npos) << output;
}
