#include "Kits/Multiplayer/Client.h"
#include "Kits/Multiplayer/RoomServer.h"

#include <enet/enet.h>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <regex>

using namespace mp;
using namespace mp::Protocol;

namespace
{
constexpr auto kDeadline = std::chrono::seconds(5);

// A room server on 127.0.0.1 and clients of it, each with the events it has had so far.
class RoomFixture : public ::testing::Test
{
protected:
    struct Peer
    {
        Client client;
        std::vector<Event> events;
        size_t seen = 0; // events before this were asked for already
    };

    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(m_Server.Start("127.0.0.1", 0, &error)) << error;
    }
    void TearDown() override
    {
        m_Peers.clear();
        m_Server.Stop();
    }

    void PumpAll(uint32_t waitMs = 1)
    {
        for (auto& peer : m_Peers)
            for (Event& e : peer->client.Service(waitMs))
                peer->events.push_back(std::move(e));
    }

    // Pumps every client until the predicate holds; false after the deadline.
    bool PumpUntil(const std::function<bool()>& done)
    {
        const auto end = std::chrono::steady_clock::now() + kDeadline;
        while (!done())
        {
            if (std::chrono::steady_clock::now() > end)
                return false;
            PumpAll();
        }
        return true;
    }

    // The next event of that kind after those asked for already, waiting for it.
    const Event* Next(Peer& peer, EventKind kind)
    {
        const Event* found = nullptr;
        PumpUntil([&] {
            for (size_t i = peer.seen; i < peer.events.size(); ++i)
                if (peer.events[i].kind == kind)
                {
                    peer.seen = i + 1;
                    found = &peer.events[i];
                    return true;
                }
            return false;
        });
        return found;
    }

    Peer& Connect(const std::string& name = "")
    {
        m_Peers.push_back(std::make_unique<Peer>());
        Peer& peer = *m_Peers.back();
        peer.client.SetPlayerName(name);
        std::string error;
        EXPECT_TRUE(peer.client.Connect("127.0.0.1", m_Server.Port(), "Quellin", "1.0", &error)) << error;
        EXPECT_NE(Next(peer, EventKind::kReady), nullptr) << "no hello answer for " << name;
        return peer;
    }

    Peer& InRoom(const std::string& room, const std::string& name = "", const RoomOptions& options = {})
    {
        Peer& peer = Connect(name);
        peer.client.CreateRoom(&room, options);
        const Event* joined = Next(peer, EventKind::kJoinedRoom);
        EXPECT_NE(joined, nullptr) << room;
        return peer;
    }

    Peer& Joining(const std::string& room, const std::string& name = "")
    {
        Peer& peer = Connect(name);
        peer.client.JoinRoom(room);
        EXPECT_NE(Next(peer, EventKind::kJoinedRoom), nullptr) << room;
        return peer;
    }

    // Every remote call a peer got, as "sender:method" in arrival order.
    std::vector<std::string> Calls(Peer& peer)
    {
        std::vector<std::string> calls;
        for (const Event& e : peer.events)
            if (e.kind == EventKind::kRemoteCall)
                calls.push_back(std::to_string(e.call.senderActor) + ":" + e.call.method);
        return calls;
    }

    RoomServer m_Server;
    std::vector<std::unique_ptr<Peer>> m_Peers;
};

using RoomServerTest = RoomFixture;
using ClientTest = RoomFixture;
} // namespace

TEST_F(RoomServerTest, RoomsAreMadeWithOrWithoutANameAndANameIsTakenOnce)
{
    Peer& a = InRoom("harbour");
    EXPECT_EQ(a.client.Room().name, "harbour");
    EXPECT_TRUE(a.client.IsMasterClient());
    EXPECT_EQ(a.client.LocalActor(), 1);

    Peer& b = Connect();
    b.client.CreateRoom(nullptr, RoomOptions());
    ASSERT_NE(Next(b, EventKind::kJoinedRoom), nullptr);
    EXPECT_TRUE(std::regex_match(b.client.Room().name,
                                 std::regex("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}")))
        << b.client.Room().name;

    Peer& c = Connect();
    const std::string taken = "harbour";
    c.client.CreateRoom(&taken, RoomOptions());
    const Event* failed = Next(c, EventKind::kCreateRoomFailed);
    ASSERT_NE(failed, nullptr);
    EXPECT_EQ(failed->code, kRoomNameTaken);
    EXPECT_FALSE(c.client.InRoom());
    EXPECT_EQ(m_Server.RoomCount(), 2u);
}

TEST_F(RoomServerTest, JoiningAFullClosedOrAbsentRoomFailsWithItsCode)
{
    RoomOptions two;
    two.maxPlayers = 2;
    InRoom("full", "", two);
    Joining("full");
    RoomOptions closed;
    closed.open = false;
    InRoom("closed", "", closed);

    struct Case
    {
        const char* room;
        int32_t code;
    } cases[] = {{"full", kRoomFull}, {"closed", kRoomClosed}, {"absent", kRoomAbsent}};
    Peer& joiner = Connect();
    for (const Case& c : cases)
    {
        joiner.client.JoinRoom(c.room);
        const Event* failed = Next(joiner, EventKind::kJoinRoomFailed);
        ASSERT_NE(failed, nullptr) << c.room;
        EXPECT_EQ(failed->code, c.code) << c.room;
        EXPECT_NE(failed->message.find(c.room), std::string::npos) << failed->message;
    }
    EXPECT_FALSE(joiner.client.InRoom());
}

TEST_F(RoomServerTest, JoinRandomTakesTheFirstOpenVisibleRoomWithASeatInCreationOrder)
{
    RoomOptions closed, hidden, full;
    closed.open = false;
    hidden.visible = false;
    full.maxPlayers = 1;
    InRoom("closed", "", closed);
    InRoom("hidden", "", hidden);
    InRoom("full", "", full);
    InRoom("first open");
    InRoom("second open");

    Peer& joiner = Connect();
    joiner.client.JoinRandomRoom();
    ASSERT_NE(Next(joiner, EventKind::kJoinedRoom), nullptr);
    EXPECT_EQ(joiner.client.Room().name, "first open");
    EXPECT_EQ(joiner.client.LocalActor(), 2);

    // With no open visible seat left anywhere, the failure code says so.
    m_Peers.clear();
    ASSERT_TRUE(PumpUntil([&] { return m_Server.RoomCount() == 0; }));
    Peer& lonely = Connect();
    lonely.client.JoinRandomRoom();
    const Event* failed = Next(lonely, EventKind::kJoinRandomFailed);
    ASSERT_NE(failed, nullptr);
    EXPECT_EQ(failed->code, kNoRandomMatch);
}

TEST_F(RoomServerTest, ActorsNumberInJoinOrderTheMasterPassesToTheLowestAndTheLastOutRemovesTheRoom)
{
    Peer& one = InRoom("bay", "one");
    Peer& two = Joining("bay", "two");
    Peer& three = Joining("bay", "three");
    EXPECT_EQ(two.client.LocalActor(), 2);
    EXPECT_EQ(three.client.LocalActor(), 3);
    ASSERT_EQ(three.client.Players().size(), 3u);
    EXPECT_EQ(three.client.Players()[0].name, "one");
    EXPECT_TRUE(three.client.Players()[2].isLocal);

    two.client.LeaveRoom();
    ASSERT_NE(Next(two, EventKind::kLeftRoom), nullptr);
    const Event* left = Next(one, EventKind::kPlayerLeft);
    ASSERT_NE(left, nullptr);
    EXPECT_EQ(left->actor, 2);
    Peer& four = Joining("bay", "four");
    EXPECT_EQ(four.client.LocalActor(), 4) << "actor numbers are never reused in a room";

    one.client.LeaveRoom();
    const Event* switched = Next(three, EventKind::kMasterClientSwitched);
    ASSERT_NE(switched, nullptr);
    EXPECT_EQ(switched->actor, 3);
    ASSERT_NE(Next(four, EventKind::kMasterClientSwitched), nullptr);
    EXPECT_TRUE(three.client.IsMasterClient());
    EXPECT_FALSE(four.client.IsMasterClient());

    three.client.LeaveRoom();
    four.client.LeaveRoom();
    ASSERT_TRUE(PumpUntil([&] { return m_Server.RoomCount() == 0; }));
}

TEST_F(RoomServerTest, TheLobbyListsVisibleRoomsWithListedKeysOnlyAndHearsListedChanges)
{
    RoomOptions listed;
    listed.maxPlayers = 4;
    listed.properties.Set("map", Value("OpenSea"));
    listed.properties.Set("secret", Value(int32_t(42)));
    listed.listedKeys = {"map"};
    Peer& host = InRoom("listed", "", listed);
    RoomOptions hidden;
    hidden.visible = false;
    InRoom("hidden", "", hidden);

    Peer& watcher = Connect();
    watcher.client.JoinLobby();
    ASSERT_NE(Next(watcher, EventKind::kRoomListUpdated), nullptr);
    ASSERT_EQ(watcher.client.RoomList().size(), 1u);
    const RoomListing& room = watcher.client.RoomList()[0];
    EXPECT_EQ(room.name, "listed");
    EXPECT_EQ(room.playerCount, 1);
    EXPECT_EQ(room.maxPlayers, 4);
    ASSERT_EQ(room.listedProperties.Size(), 1u);
    EXPECT_EQ(*room.listedProperties.Find("map")->AsText(), "OpenSea");

    Table change;
    change.Set("map", Value("Narrows"));
    host.client.SetRoomProperties(change);
    ASSERT_TRUE(PumpUntil([&] {
        return watcher.client.RoomList().size() == 1 &&
               *watcher.client.RoomList()[0].listedProperties.Find("map")->AsText() == "Narrows";
    }));
    // Closing shows in the list; hiding takes the room off it.
    host.client.SetRoomFlags(false, true);
    ASSERT_TRUE(PumpUntil([&] { return !watcher.client.RoomList().empty() && !watcher.client.RoomList()[0].open; }));
    host.client.SetRoomFlags(false, false);
    ASSERT_TRUE(PumpUntil([&] { return watcher.client.RoomList().empty(); }));
}

TEST_F(RoomServerTest, OnlyTheMasterClientOrCreatorChangesTheRoomAndPlayersTheirOwnProperties)
{
    Peer& host = InRoom("bay");
    Peer& guest = Joining("bay");
    Table change;
    change.Set("map", Value("Narrows"));
    guest.client.SetRoomProperties(change);
    const Event* refused = Next(guest, EventKind::kOperationFailed);
    ASSERT_NE(refused, nullptr);
    EXPECT_EQ(refused->code, kNotAllowed);
    EXPECT_EQ(host.client.Room().properties.Find("map"), nullptr);

    Table mine;
    mine.Set("level", Value(int32_t(7)));
    guest.client.SetPlayerProperties(mine);
    const Event* heard = Next(host, EventKind::kPlayerPropertiesChanged);
    ASSERT_NE(heard, nullptr);
    EXPECT_EQ(heard->actor, 2);
    EXPECT_EQ(*host.client.FindPlayer(2)->properties.Find("level")->AsInt32(), 7);
    EXPECT_EQ(host.client.FindPlayer(1)->properties.Find("level"), nullptr);
}

TEST_F(RoomServerTest, RemoteCallsReachTheirTargetsInOrderAndKeptCallsLaterJoiners)
{
    Peer& a = InRoom("bay", "a");  // actor 1, master
    Peer& b = Joining("bay", "b"); // 2
    Peer& c = Joining("bay", "c"); // 3
    const Target targets[] = {Target::kAll, Target::kOthers, Target::kMasterClient, Target::kAllKept,
                              Target::kOthersKept};
    for (Target t : targets)
        ASSERT_TRUE(b.client.SendRemoteCall(1, "T" + std::to_string(int(t)), t, 0, {Value(int32_t(int(t)))}));
    ASSERT_TRUE(b.client.SendRemoteCall(1, "ToC", Target::kPlayer, 3, {}));
    ASSERT_TRUE(b.client.SendRemoteCall(1, "ToNobody", Target::kPlayer, 9, {}));
    ASSERT_TRUE(b.client.SendRemoteCall(1, "Last", Target::kOthers, 0, {}));
    ASSERT_TRUE(PumpUntil([&] { return Calls(a).size() == 6 && Calls(c).size() == 6; }));
    ASSERT_TRUE(c.client.SendRemoteCall(2, "Kept2", Target::kAllKept, 0, {}));
    ASSERT_TRUE(PumpUntil([&] { return Calls(a).size() == 7 && Calls(b).size() == 1; }));

    // The sender's own copies of all-calls run at its side without the round trip.
    EXPECT_EQ(Calls(a), (std::vector<std::string>{"2:T0", "2:T1", "2:T2", "2:T3", "2:T4", "2:Last", "3:Kept2"}));
    EXPECT_EQ(Calls(c), (std::vector<std::string>{"2:T0", "2:T1", "2:T3", "2:T4", "2:ToC", "2:Last"}));
    EXPECT_EQ(Calls(b), (std::vector<std::string>{"3:Kept2"}));

    // A later joiner gets the kept calls in order; dropping view 1's leaves view 2's.
    Peer& d = Joining("bay", "d");
    ASSERT_TRUE(PumpUntil([&] { return Calls(d).size() == 3; }));
    EXPECT_EQ(Calls(d), (std::vector<std::string>{"2:T3", "2:T4", "3:Kept2"}));
    ASSERT_TRUE(a.client.DropKeptCalls(1));
    PumpAll(20);
    Peer& e = Joining("bay", "e");
    ASSERT_TRUE(PumpUntil([&] { return Calls(e).size() == 1; }));
    PumpAll(20);
    EXPECT_EQ(Calls(e), (std::vector<std::string>{"3:Kept2"}));
}

TEST_F(RoomServerTest, EveryArgumentKindArrivesEqualAndEachCallCarriesOnlyItsOwn)
{
    Peer& a = InRoom("bay");
    Peer& b = Joining("bay");
    Table nested;
    nested.Set("x", Value(std::vector<int32_t>{1, 2}));
    const std::vector<Value> everything = {Value(true),
                                           Value(int32_t(-5)),
                                           Value(int64_t(1) << 50),
                                           Value(0.25f),
                                           Value(-1e300),
                                           Value("Ahoi"),
                                           Value(std::vector<std::string>{"a", "b"}),
                                           Value(std::vector<int32_t>{3, 4}),
                                           Value(std::vector<uint8_t>{9}),
                                           Value(Vector3{1, -2, 3}),
                                           Value(Quaternion{0, 1, 0, 0}),
                                           Value(nested),
                                           Value()};
    // The sender builds each call where it built the last: a shorter or differently typed call
    // after a long one must not keep any of the earlier values.
    const std::vector<std::vector<Value>> calls = {
        everything, {Value(std::vector<uint8_t>{1, 2, 3, 4, 5}), Value("x")}, {Value(int32_t(4))}, {}, everything,
    };
    for (size_t c = 0; c < calls.size(); ++c)
    {
        ASSERT_TRUE(a.client.SendRemoteCall(int32_t(7 + c), "Everything", Target::kOthers, 0, calls[c]));
        const Event* call = Next(b, EventKind::kRemoteCall);
        ASSERT_NE(call, nullptr) << "call " << c;
        EXPECT_EQ(call->call.viewId, int32_t(7 + c));
        ASSERT_EQ(call->call.arguments.size(), calls[c].size()) << "call " << c;
        for (size_t i = 0; i < calls[c].size(); ++i)
            EXPECT_TRUE(call->call.arguments[i] == calls[c][i]) << "call " << c << ", argument " << i;
    }
}

TEST_F(ClientTest, OfflineItIsAMasterClientOfNothingAndSendsNothing)
{
    Client offline;
    EXPECT_TRUE(offline.IsMasterClient());
    EXPECT_FALSE(offline.Connected());
    EXPECT_TRUE(offline.Players().empty());
    EXPECT_TRUE(offline.RoomList().empty());
    EXPECT_FALSE(offline.JoinRandomRoom());
    EXPECT_FALSE(offline.SendRemoteCall(1, "m", Target::kAll, 0, {}));
    EXPECT_TRUE(offline.Service().empty());
    // Its own name and properties are kept for the connection to come.
    Table level;
    level.Set("level", Value(int32_t(3)));
    EXPECT_TRUE(offline.SetPlayerProperties(level));
    EXPECT_EQ(*offline.PlayerProperties().Find("level")->AsInt32(), 3);
}

TEST_F(ClientTest, AStoppedMessageQueueHoldsEventsInOrderUntilItRunsAgain)
{
    Peer& a = InRoom("bay");
    Peer& b = Joining("bay");
    b.client.SetMessageQueueRunning(false);
    for (int i = 0; i < 3; ++i)
        a.client.SendRemoteCall(1, "M" + std::to_string(i), Target::kOthers, 0, {});
    a.client.LeaveRoom();
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
    while (std::chrono::steady_clock::now() < end)
        PumpAll();
    EXPECT_TRUE(Calls(b).empty());
    EXPECT_EQ(b.client.Players().size(), 2u) << "nothing is applied while the queue is stopped";
    b.client.SetMessageQueueRunning(true);
    PumpAll();
    EXPECT_EQ(Calls(b), (std::vector<std::string>{"1:M0", "1:M1", "1:M2"}));
    EXPECT_EQ(b.events.back().kind, EventKind::kMasterClientSwitched);
    EXPECT_TRUE(b.client.IsMasterClient());
}

TEST_F(ClientTest, AWrongApplicationIsRefusedAndAServerThatStopsReportsItsCause)
{
    Client stranger;
    ASSERT_TRUE(stranger.Connect("127.0.0.1", m_Server.Port(), "SomethingElse", "1.0"));
    std::vector<Event> events;
    const auto end = std::chrono::steady_clock::now() + kDeadline;
    while (std::chrono::steady_clock::now() < end &&
           (events.empty() || events.back().kind != EventKind::kConnectionLost))
        for (Event& e : stranger.Service(5))
            events.push_back(std::move(e));
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back().kind, EventKind::kConnectionLost);
    EXPECT_EQ(events.back().code, int32_t(kCauseWrongApplication));

    Peer& member = InRoom("bay");
    m_Server.Stop();
    const Event* lost = Next(member, EventKind::kConnectionLost);
    ASSERT_NE(lost, nullptr);
    EXPECT_EQ(lost->code, int32_t(kCauseServerDisconnected));
    EXPECT_FALSE(member.client.InRoom());
    EXPECT_TRUE(member.client.IsMasterClient()) << "offline again";
}

TEST_F(ClientTest, NoServerListeningIsAConnectFailure)
{
    // A port the fixture's server released: nothing answers there.
    const uint16_t port = m_Server.Port();
    m_Server.Stop();
    Client client;
    ASSERT_TRUE(client.Connect("127.0.0.1", port, "Quellin", "1.0"));
    std::string error;
    EXPECT_FALSE(client.Connect("127.0.0.1", port, "Quellin", "1.0", &error)) << "a second connect";
    EXPECT_EQ(error, "already connecting");
    client.Disconnect();
    std::vector<Event> events = client.Service();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, EventKind::kDisconnected);
    EXPECT_FALSE(client.Connecting());
}

namespace
{
// A peer that speaks raw ENet, to send what no client of ours would.
class RawPeer
{
public:
    explicit RawPeer(uint16_t port)
    {
        enet_initialize();
        m_Host = enet_host_create(nullptr, 1, 1, 0, 0);
        ENetAddress address{};
        enet_address_set_host_ip(&address, "127.0.0.1");
        address.port = port;
        m_Peer = enet_host_connect(m_Host, &address, 1, 0);
    }
    ~RawPeer()
    {
        enet_host_destroy(m_Host);
        enet_deinitialize();
    }
    bool WaitFor(ENetEventType type, uint32_t* data = nullptr)
    {
        const auto end = std::chrono::steady_clock::now() + kDeadline;
        while (std::chrono::steady_clock::now() < end)
        {
            ENetEvent event;
            if (enet_host_service(m_Host, &event, 5) <= 0)
                continue;
            if (event.type == ENET_EVENT_TYPE_RECEIVE)
                enet_packet_destroy(event.packet);
            if (event.type == type)
            {
                if (data != nullptr)
                    *data = event.data;
                return true;
            }
        }
        return false;
    }
    void Send(const std::vector<uint8_t>& bytes)
    {
        enet_peer_send(m_Peer, 0, enet_packet_create(bytes.data(), bytes.size(), ENET_PACKET_FLAG_RELIABLE));
        enet_host_flush(m_Host);
    }

private:
    ENetHost* m_Host = nullptr;
    ENetPeer* m_Peer = nullptr;
};
} // namespace

TEST_F(RoomServerTest, ABadMessageDisconnectsOnlyItsPeer)
{
    Peer& host = InRoom("bay");
    Peer& guest = Joining("bay");
    const std::vector<uint8_t> hello = Encode(Hello{kVersion, "Quellin", "1.0", "raw"});
    std::vector<uint8_t> truncated = Encode(JoinRoom{"bay"});
    truncated.pop_back();
    std::vector<uint8_t> oversized(70000, 0);
    oversized[0] = uint8_t(Op::kJoinLobby);
    struct Case
    {
        const char* what;
        bool greetFirst;
        std::vector<uint8_t> bytes;
        uint32_t cause;
    } cases[] = {
        {"truncated", true, truncated, kCauseRefusedMessage},
        {"oversized", true, oversized, kCauseRefusedMessage},
        {"unknown operation", true, {250, 1, 2}, kCauseRefusedMessage},
        {"a second hello", true, hello, kCauseRefusedMessage},
        {"a server's message", true, Encode(Welcome{}), kCauseRefusedMessage},
        {"before hello", false, Encode(JoinLobby{}), kCauseRefusedMessage},
        {"wrong version", false, Encode(Hello{kVersion + 1, "Quellin", "1.0", "raw"}), kCauseWrongApplication},
    };
    for (const Case& c : cases)
    {
        RawPeer raw(m_Server.Port());
        ASSERT_TRUE(raw.WaitFor(ENET_EVENT_TYPE_CONNECT)) << c.what;
        if (c.greetFirst)
        {
            raw.Send(hello);
            ASSERT_TRUE(raw.WaitFor(ENET_EVENT_TYPE_RECEIVE)) << c.what << ": no welcome";
        }
        raw.Send(c.bytes);
        uint32_t cause = 0;
        ASSERT_TRUE(raw.WaitFor(ENET_EVENT_TYPE_DISCONNECT, &cause)) << c.what;
        EXPECT_EQ(cause, c.cause) << c.what;
    }
    // The room went on serving its members all the while.
    ASSERT_TRUE(host.client.SendRemoteCall(1, "StillHere", Target::kOthers, 0, {}));
    const Event* call = Next(guest, EventKind::kRemoteCall);
    ASSERT_NE(call, nullptr);
    EXPECT_EQ(call->call.method, "StillHere");
    EXPECT_EQ(m_Server.PeerCount(), 2u);
}

namespace
{
// The server's log lines, written on its thread.
class ServerLog
{
public:
    explicit ServerLog(RoomServer& server) : m_Server(server)
    {
        server.SetLog([this](const std::string& line) {
            std::lock_guard<std::mutex> lock(m_Mutex);
            m_Lines.push_back(line);
        });
    }
    ~ServerLog() { m_Server.SetLog(nullptr); }
    size_t Count(const std::string& part)
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return size_t(std::count_if(m_Lines.begin(), m_Lines.end(),
                                    [&](const std::string& line) { return line.find(part) != std::string::npos; }));
    }

private:
    RoomServer& m_Server;
    std::mutex m_Mutex;
    std::vector<std::string> m_Lines;
};

// A table of one text property of that many bytes.
Table Bulky(const std::string& key, size_t bytes)
{
    Table table;
    table.Set(key, Value(std::string(bytes, 'x')));
    return table;
}
} // namespace

// A hostile peer among honest ones: it speaks for itself only, and every request that would grow
// the server's memory or its answers beyond their bounds, or leave a room nobody can join, is
// refused with its reason (answered and logged) while the match of the room's other two players
// goes on, each of their calls delivered once and in order.
TEST_F(RoomServerTest, AHostilePeersRequestsAreRefusedWithTheirReasonAndTheOthersMatchGoesOn)
{
    ServerLog log(m_Server);
    RoomOptions three;
    three.maxPlayers = 3;
    Peer& host = InRoom("bay", "host", three);
    Peer& guest = Joining("bay", "guest");
    std::vector<std::string> sent;
    auto matchGoesOn = [&](const char* after) {
        sent.push_back("1:Action" + std::to_string(sent.size()));
        ASSERT_TRUE(host.client.SendRemoteCall(1, sent.back().substr(2), Target::kOthers, 0, {}));
        EXPECT_TRUE(PumpUntil([&] {
            const std::vector<std::string> calls = Calls(guest);
            return std::count(calls.begin(), calls.end(), sent.back()) > 0;
        })) << after;
    };
    // The failure of that kind whose message holds the reason, answered and logged.
    auto refused = [&](Peer& peer, EventKind kind, const std::string& reason, const char* what) {
        const Event* failed = nullptr;
        EXPECT_TRUE(PumpUntil([&] {
            for (const Event& e : peer.events)
                if (e.kind == kind && e.message.find(reason) != std::string::npos)
                    failed = &e;
            return failed != nullptr;
        })) << what
            << ": no refusal";
        if (failed != nullptr)
        {
            EXPECT_EQ(failed->code, kInvalidOperation) << what;
        }
        EXPECT_TRUE(PumpUntil([&] { return log.Count(reason) > 0; })) << what << ": not logged";
    };

    // It joins the room and speaks for another player: the server names the true sender.
    Peer& hostile = Joining("bay", "hostile");
    ASSERT_TRUE(hostile.client.SendRemoteCall(1, "OnSurrender", Target::kPlayer, host.client.LocalActor(),
                                              {Value(guest.client.LocalActor())}));
    const Event* spoken = Next(host, EventKind::kRemoteCall);
    ASSERT_NE(spoken, nullptr);
    EXPECT_EQ(spoken->call.senderActor, hostile.client.LocalActor());
    matchGoesOn("a call for another player");

    // Player properties so large that a joiner could no longer be told who is in the room.
    ASSERT_TRUE(hostile.client.SetPlayerProperties(Bulky("fleet", 65400)));
    refused(hostile, EventKind::kOperationFailed, "the player's properties would not fit", "bulky player");
    EXPECT_EQ(host.client.FindPlayer(hostile.client.LocalActor())->properties.Size(), 0u);
    matchGoesOn("bulky player properties");

    // Kept calls without end: the room keeps its bound's worth and refuses the rest whole.
    for (int i = 0; i < 1030; ++i)
        ASSERT_TRUE(hostile.client.SendRemoteCall(2, "Kept", Target::kOthersKept, 0, {Value(int32_t(i))}));
    refused(hostile, EventKind::kOperationFailed, "the room keeps at most 1024 calls", "kept flood");
    EXPECT_TRUE(PumpUntil([&] { return Calls(host).size() == 1 + 1024; }));
    matchGoesOn("a kept-call flood");
    hostile.client.LeaveRoom();
    ASSERT_NE(Next(hostile, EventKind::kLeftRoom), nullptr);

    // Room entries in a burst: a few are served, the rest refused.
    for (int i = 0; i < 40; ++i)
        ASSERT_TRUE(hostile.client.JoinRoom("absent"));
    refused(hostile, EventKind::kJoinRoomFailed, "too many room joins", "join flood");
    matchGoesOn("a join flood");

    // A room whose answer to its creator would pass the message limit is not made (the request
    // itself fits: the creator's record is what the answer adds).
    Peer& maker = Connect(std::string(kMaxNameBytes, 'm'));
    RoomOptions bulky;
    bulky.properties = Bulky("chart", 65480);
    const std::string den = "den";
    ASSERT_TRUE(maker.client.CreateRoom(&den, bulky)) << maker.client.LastError();
    refused(maker, EventKind::kCreateRoomFailed, "the room's answer would pass the message limit", "bulky room");
    EXPECT_FALSE(maker.client.InRoom());
    // Nor may a room made small grow so: its properties stay as they were, and it is joined.
    ASSERT_TRUE(maker.client.CreateRoom(&den, RoomOptions()));
    ASSERT_NE(Next(maker, EventKind::kJoinedRoom), nullptr);
    ASSERT_TRUE(maker.client.SetRoomProperties(Bulky("chart", 65480)));
    refused(maker, EventKind::kOperationFailed, "the room's properties would not fit", "bulky room change");
    Joining("den", "visitor");
    matchGoesOn("bulky room properties");
    EXPECT_EQ(m_Server.RoomCount(), 2u);

    // The host's calls reached the guest once each, in order, among the hostile peer's.
    std::vector<std::string> fromHost;
    for (const std::string& call : Calls(guest))
        if (call.rfind("1:", 0) == 0)
            fromHost.push_back(call);
    EXPECT_EQ(fromHost, sent);
}

TEST_F(RoomServerTest, TheLobbyListsTheRoomsThatFitOneMessageWhenAllTogetherWouldNot)
{
    ServerLog log(m_Server);
    RoomOptions listed;
    listed.properties = Bulky("banner", 30000);
    listed.listedKeys = {"banner"};
    for (const char* name : {"first", "second", "third"})
        InRoom(name, name, listed);
    Peer& watcher = Connect("watcher");
    watcher.client.JoinLobby();
    ASSERT_NE(Next(watcher, EventKind::kRoomListUpdated), nullptr);
    ASSERT_EQ(watcher.client.RoomList().size(), 2u);
    EXPECT_EQ(watcher.client.RoomList()[0].name, "first");
    EXPECT_EQ(watcher.client.RoomList()[1].name, "second");
    EXPECT_TRUE(PumpUntil([&] { return log.Count("the room list holds 2 of the 3 visible rooms") > 0; }));
}
