// The multiplayer package over a room server in this process: the facade's events reach a test
// component by method name in arrival order, a stopped queue holds them, every argument kind
// crosses both ways unchanged, a call finds only marked methods with fitting parameters, the
// sender's own copy of an all-clients call runs before RPC returns, and offline the facade is its
// own master client with empty lists. The other peers are kit clients driven by the test.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Kits/Multiplayer/Client.h"
#include "Kits/Multiplayer/RoomServer.h"
#include "Kits/Packages/Multiplayer/Multiplayer.h"
#include "Runtime/Core/Utilities/CommandLine.h"
#include "Runtime/Player/EngineStartup.h"
#include "ScriptAPI/GameObject.h"
#include "ScriptAPI/Quaternion.h"
#include "ScriptAPI/Vector3.h"
#include "Tests/Support/EngineTestEnvironment.h"
#include "Tests/Support/LogRecorder.h"
#include "Tests/Support/VirtualFrameWorld.h"
#include "scriptrt/Box.h"
#include "scriptrt/ICall.h"
#include "scriptrt/Reflect.h"

namespace MultiplayerTesting
{
using namespace Multiplayer;
using QuellinEngine::GameObject;
using scriptrt::Ref;
using System::String;

// What the probe saw, kept outside the script heap.
struct Seen
{
    std::vector<std::string> lines;
    bool b = false;
    int32_t i = 0;
    float f = 0;
    std::string text;
    std::vector<std::string> texts;
    std::vector<int32_t> numbers;
    QuellinEngine::Vector3 v{};
    QuellinEngine::Quaternion q{};
};
Seen& TheSeen()
{
    static Seen seen;
    return seen;
}

std::string Utf8(const Ref<String>& s)
{
    return s == nullptr ? std::string("null") : s->ToUTF8();
}

class MultiplayerProbe : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(MultiplayerProbe, QuellinEngine::CodeBehaviour);

public:
    static void Note(const std::string& line) { TheSeen().lines.push_back(line); }
    void OnConnectedToRoomServer() { Note("OnConnectedToRoomServer"); }
    void OnConnectedToMaster() { Note("OnConnectedToMaster"); }
    void OnJoinedLobby() { Note("OnJoinedLobby"); }
    void OnReceivedRoomListUpdate() { Note("OnReceivedRoomListUpdate"); }
    void OnCreatedRoom() { Note("OnCreatedRoom"); }
    void OnJoinedRoom() { Note("OnJoinedRoom"); }
    void OnLeftRoom() { Note("OnLeftRoom"); }
    void OnJoinRoomFailed(Ref<ObjectArray> codeAndMessage)
    {
        Note("OnJoinRoomFailed " + std::to_string(scriptrt::Unbox<int32_t>((*codeAndMessage)[0])));
    }
    void OnPlayerEnteredRoom(Ref<MultiplayerPlayer> player)
    {
        Note("OnPlayerEnteredRoom " + std::to_string(player->get_ID()));
    }
    void OnPlayerLeftRoom(Ref<MultiplayerPlayer> player)
    {
        Note("OnPlayerLeftRoom " + std::to_string(player->get_ID()));
    }
    void OnMasterClientSwitched(Ref<MultiplayerPlayer> player)
    {
        Note("OnMasterClientSwitched " + std::to_string(player->get_ID()));
    }
    void OnPlayerPropertiesChanged(Ref<ObjectArray> playerAndChanges)
    {
        Ref<MultiplayerPlayer> player(static_cast<MultiplayerPlayer*>((*playerAndChanges)[0].object()));
        Ref<PropertyTable> changes(static_cast<PropertyTable*>((*playerAndChanges)[1].object()));
        Note("OnPlayerPropertiesChanged " + std::to_string(player->get_ID()) + " level " +
             std::to_string(scriptrt::Unbox<int32_t>(changes->get_Item("level"_s))));
    }
    void OnRoomPropertiesChanged(Ref<PropertyTable> changes)
    {
        Note("OnRoomPropertiesChanged map " +
             Utf8(Ref<String>(static_cast<String*>(changes->get_Item("map"_s).object()))));
    }

    // Remote-call receivers.
    void Hit(int32_t damage) { Note("Hit " + std::to_string(damage)); }
    void Kinds(bool b, int32_t i, float f, Ref<String> text, Ref<StringArray> texts, QuellinEngine::Vector3 v,
               Ref<scriptrt::Array<int32_t>> numbers, QuellinEngine::Quaternion q)
    {
        Seen& s = TheSeen();
        s.b = b;
        s.i = i;
        s.f = f;
        s.text = Utf8(text);
        s.texts.clear();
        for (Ref<String>& t : *texts)
            s.texts.push_back(Utf8(t));
        s.numbers.assign(numbers->begin(), numbers->end());
        s.v = v;
        s.q = q;
        Note("Kinds");
    }
    // A table inside a value: the fleet's orders with the flagship's as a table of their own.
    void Orders(Ref<PropertyTable> orders)
    {
        Ref<PropertyTable> flagship = scriptrt::As<PropertyTable>(orders->get_Item("flagship"_s));
        Note("Orders turn " + std::to_string(scriptrt::Unbox<int32_t>(orders->get_Item("turn"_s))) + " flagship " +
             (flagship == nullptr ? std::string("none")
                                  : Utf8(scriptrt::As<String>(flagship->get_Item("name"_s))) + " guns " +
                                        std::to_string(scriptrt::Unbox<int32_t>(flagship->get_Item("guns"_s)))));
    }
    void Unmarked(int32_t damage) { Note("Unmarked " + std::to_string(damage)); }
};

// A behaviour of the default update order: what the frame's network step delivered is there first.
class FrameProbe : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(FrameProbe, QuellinEngine::CodeBehaviour);

public:
    void Update() { MultiplayerProbe::Note("Update"); }
};
} // namespace MultiplayerTesting

SCRIPT_REFLECT(MultiplayerTesting::FrameProbe, "MultiplayerTesting");

SCRIPT_REFLECT(MultiplayerTesting::MultiplayerProbe, "MultiplayerTesting", SCRIPT_METHOD(OnConnectedToRoomServer),
               SCRIPT_METHOD(OnConnectedToMaster), SCRIPT_METHOD(OnJoinedLobby),
               SCRIPT_METHOD(OnReceivedRoomListUpdate), SCRIPT_METHOD(OnCreatedRoom), SCRIPT_METHOD(OnJoinedRoom),
               SCRIPT_METHOD(OnLeftRoom), SCRIPT_METHOD(OnJoinRoomFailed), SCRIPT_METHOD(OnPlayerEnteredRoom),
               SCRIPT_METHOD(OnPlayerLeftRoom), SCRIPT_METHOD(OnMasterClientSwitched),
               SCRIPT_METHOD(OnPlayerPropertiesChanged), SCRIPT_METHOD(OnRoomPropertiesChanged),
               SCRIPT_METHOD(Hit, SCRIPT_ATTR(Multiplayer::RemoteCallAttribute)),
               SCRIPT_METHOD(Kinds, SCRIPT_ATTR(Multiplayer::RemoteCallAttribute)),
               SCRIPT_METHOD(Orders, SCRIPT_ATTR(Multiplayer::RemoteCallAttribute)), SCRIPT_METHOD(Unmarked));

namespace MultiplayerTesting
{
namespace
{
const testing::Environment* const s_Engine = AddEngineTestEnvironment(EngineStartupOptions::ScriptingWithGameImages());

constexpr int32_t kViewId = 7;

// One kit client standing for another program, with the events it has received.
struct Peer
{
    mp::Client client;
    std::vector<mp::Event> events;
    void Pump()
    {
        for (mp::Event& e : client.Service(0))
            events.push_back(std::move(e));
    }
    const mp::Event* Find(mp::EventKind kind) const
    {
        for (const mp::Event& e : events)
            if (e.kind == kind)
                return &e;
        return nullptr;
    }
};

class MultiplayerFacadeTest : public testing::Test
{
protected:
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(server.Start("127.0.0.1", 0, &error)) << error;
        TheSeen() = Seen();
        holder = GameObject::New("Fleet"_s);
        probe = holder->AddComponent<MultiplayerProbe>();
        view = holder->AddComponent<MultiplayerView>();
        view->set_viewID(kViewId);
        MultiplayerNetwork::SetServerAddress("127.0.0.1"_s, server.Port(), "Quellin"_s);
        MultiplayerNetwork::SetHandlerInt(1, 0); // the facade's one client keeps its settings between tests
    }
    void TearDown() override
    {
        MultiplayerNetwork::set_isMessageQueueRunning(true);
        MultiplayerNetwork::Disconnect();
        // The goodbye is answered before the client is free to connect again.
        EXPECT_TRUE(
            PumpUntil([] { return !MultiplayerNetwork::get_connected() && !MultiplayerNetwork::get_connecting(); }));
        for (auto& peer : peers)
            peer->client.Disconnect();
        server.Stop();
        QuellinEngine::Object::DestroyImmediate(holder);
        holder = nullptr;
        probe = nullptr;
        view = nullptr;
    }

    // Services the facade and every peer until `done` holds; false after 5 s.
    bool PumpUntil(const std::function<bool()>& done)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!done())
        {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            MultiplayerNetwork::Service();
            for (auto& peer : peers)
                peer->Pump();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }
    bool Saw(const std::string& line) const
    {
        for (const std::string& l : TheSeen().lines)
            if (l == line)
                return true;
        return false;
    }

    // The facade in a room it made, with `count` peers joined after it.
    Peer& MeetInRoom()
    {
        Peer& peer = NewPeer();
        MeetInRoom(peer);
        return peer;
    }
    void MeetInRoom(Peer& second)
    {
        std::vector<Peer*> joining{&second};
        ASSERT_TRUE(MultiplayerNetwork::ConnectUsingSettings("1"_s));
        ASSERT_TRUE(PumpUntil([] { return MultiplayerNetwork::get_connectedAndReady(); }));
        ASSERT_TRUE(MultiplayerNetwork::CreateRoom("Strait"_s, nullptr));
        ASSERT_TRUE(PumpUntil([] { return MultiplayerNetwork::get_inRoom(); }));
        for (Peer* peer : joining)
        {
            ASSERT_TRUE(peer->client.Connect("127.0.0.1", server.Port(), "Quellin", "1"));
            ASSERT_TRUE(PumpUntil([&] { return peer->client.ConnectedAndReady(); }));
            ASSERT_TRUE(peer->client.JoinRoom("Strait"));
            ASSERT_TRUE(PumpUntil([&] { return peer->client.InRoom(); }));
        }
        const size_t expected = joining.size() + 1;
        ASSERT_TRUE(PumpUntil([&] { return MultiplayerNetwork::get_playerList()->get_Length() == int32_t(expected); }));
    }

    Peer& NewPeer()
    {
        peers.push_back(std::make_unique<Peer>());
        return *peers.back();
    }

    mp::RoomServer server;
    std::vector<std::unique_ptr<Peer>> peers;
    static inline Ref<GameObject> holder;
    static inline Ref<MultiplayerProbe> probe;
    static inline Ref<MultiplayerView> view;
};

TEST(MultiplayerClientCalls, EveryStubOfTheFacadeFindsItsInternalCallWithItsSignature)
{
    std::vector<std::string> misses;
    static std::vector<std::string>* s_Misses;
    s_Misses = &misses;
    scriptrt::CountUnresolvedInternalCallStubs([](const scriptrt::InternalCallStub& stub) {
        if (std::string(stub.text).find("MultiplayerClient::") != std::string::npos)
            s_Misses->push_back(stub.text);
    });
    EXPECT_TRUE(misses.empty()) << misses.front();
    int stubs = 0;
    for (const scriptrt::InternalCallStub* s = scriptrt::InternalCallStubsBegin();
         s != scriptrt::InternalCallStubsEnd(); ++s)
        stubs += std::string(s->text).find("MultiplayerClient::") != std::string::npos;
    EXPECT_GT(stubs, 40);
}

TEST_F(MultiplayerFacadeTest, OfflineTheLocalPlayerIsMasterClientWithEmptyLists)
{
    EXPECT_FALSE(MultiplayerNetwork::get_connected());
    EXPECT_FALSE(MultiplayerNetwork::get_inRoom());
    EXPECT_TRUE(MultiplayerNetwork::get_isMasterClient());
    EXPECT_TRUE(MultiplayerNetwork::get_player()->get_isLocal());
    EXPECT_TRUE(MultiplayerNetwork::get_player()->get_IsMasterClient());
    EXPECT_EQ(MultiplayerNetwork::get_playerList()->get_Length(), 0);
    EXPECT_EQ(MultiplayerNetwork::get_otherPlayers()->get_Length(), 0);
    EXPECT_EQ(MultiplayerNetwork::GetRoomList()->get_Length(), 0);
    EXPECT_EQ(MultiplayerNetwork::get_room(), nullptr);
    EXPECT_EQ(MultiplayerNetwork::get_masterClient(), nullptr);
    EXPECT_FALSE(MultiplayerNetwork::JoinRandomRoom());     // refused: nothing to send it to
    EXPECT_FALSE(MultiplayerNetwork::LeaveLobby());         // not in a lobby
    ASSERT_NE(MultiplayerNetwork::GetLastError(), nullptr); // a text, never null

    // Offline the local copy of an all-clients call runs; a call for the others reaches nobody.
    Ref<ObjectArray> args = ObjectArray::New(1);
    (*args)[0] = scriptrt::Box(int32_t(3));
    view->RPC("Hit"_s, CallTarget::Others, args);
    view->RPC("Hit"_s, CallTarget::All, args);
    EXPECT_EQ(TheSeen().lines, std::vector<std::string>({"Hit 3"}));
}

TEST_F(MultiplayerFacadeTest, EventsReachComponentsByMethodNameInArrivalOrder)
{
    MultiplayerNetwork::SetHandlerInt(1, 1); // join the lobby on connecting
    ASSERT_TRUE(MultiplayerNetwork::ConnectUsingSettings("1"_s));
    {
        LogRecorder log;
        EXPECT_FALSE(MultiplayerNetwork::ConnectUsingSettings("1"_s));
        EXPECT_EQ(log.Count(kLogTypeWarning, "ConnectUsingSettings() was called while connected"), 1u);
    }
    ASSERT_TRUE(PumpUntil([] { return MultiplayerNetwork::get_insideLobby(); }));
    Ref<RoomOptions> options = RoomOptions::New();
    options->maxPlayers = 4;
    ASSERT_TRUE(MultiplayerNetwork::CreateRoom("Strait"_s, options));
    ASSERT_TRUE(PumpUntil([this] { return Saw("OnJoinedRoom"); }));
    EXPECT_EQ(MultiplayerNetwork::get_room()->get_name()->ToUTF8(), "Strait");
    EXPECT_EQ(MultiplayerNetwork::get_room()->get_maxPlayers(), 4);
    EXPECT_EQ(MultiplayerNetwork::get_player()->get_ID(), 1);

    Peer& second = NewPeer();
    ASSERT_TRUE(second.client.Connect("127.0.0.1", server.Port(), "Quellin", "1"));
    ASSERT_TRUE(PumpUntil([&] { return second.client.ConnectedAndReady(); }));
    ASSERT_TRUE(second.client.JoinRoom("Strait"));
    ASSERT_TRUE(PumpUntil([this] { return Saw("OnPlayerEnteredRoom 2"); }));
    mp::Table level;
    level.Set("level", int32_t(12));
    ASSERT_TRUE(second.client.SetPlayerProperties(level));
    ASSERT_TRUE(PumpUntil([this] { return Saw("OnPlayerPropertiesChanged 2 level 12"); }));
    second.client.Disconnect();
    ASSERT_TRUE(PumpUntil([this] { return Saw("OnPlayerLeftRoom 2"); }));

    std::vector<std::string> lines = TheSeen().lines;
    // The lobby's list may come before or after the lobby's own event: leave it out of the order.
    std::erase(lines, "OnReceivedRoomListUpdate");
    EXPECT_EQ(lines, std::vector<std::string>({"OnConnectedToRoomServer", "OnConnectedToMaster", "OnJoinedLobby",
                                               "OnCreatedRoom", "OnJoinedRoom", "OnPlayerEnteredRoom 2",
                                               "OnPlayerPropertiesChanged 2 level 12", "OnPlayerLeftRoom 2"}));
    EXPECT_EQ(MultiplayerNetwork::get_otherPlayers()->get_Length(), 0);
}

TEST_F(MultiplayerFacadeTest, AStoppedQueueHoldsEventsInOrderUntilItRunsAgain)
{
    Peer& second = MeetInRoom();
    TheSeen().lines.clear();
    MultiplayerNetwork::set_isMessageQueueRunning(false);
    EXPECT_FALSE(MultiplayerNetwork::get_isMessageQueueRunning());

    mp::Table map;
    map.Set("map", std::string("Reef"));
    ASSERT_TRUE(second.client.SendRemoteCall(kViewId, "Hit", mp::Protocol::Target::kOthers, 0, {int32_t(4)}));
    ASSERT_TRUE(second.client.SetRoomProperties(map)); // refused: not the master; only the call counts
    ASSERT_TRUE(second.client.SendRemoteCall(kViewId, "Hit", mp::Protocol::Target::kOthers, 0, {int32_t(5)}));
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
    while (std::chrono::steady_clock::now() < until)
    {
        MultiplayerNetwork::Service();
        second.Pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_TRUE(TheSeen().lines.empty());

    MultiplayerNetwork::set_isMessageQueueRunning(true);
    ASSERT_TRUE(PumpUntil([this] { return Saw("Hit 5"); }));
    EXPECT_EQ(TheSeen().lines, std::vector<std::string>({"Hit 4", "Hit 5"}));

    // The master's own room change reaches it as an event too.
    Ref<PropertyTable> changes = PropertyTable::New();
    changes->set_Item("map"_s, "Shoal"_s);
    MultiplayerNetwork::get_room()->SetCustomProperties(changes);
    ASSERT_TRUE(PumpUntil([this] { return Saw("OnRoomPropertiesChanged map Shoal"); }));
    EXPECT_EQ(Utf8(Ref<String>(static_cast<String*>(
                  MultiplayerNetwork::get_room()->get_customProperties()->get_Item("map"_s).object()))),
              "Shoal");
}

TEST_F(MultiplayerFacadeTest, EveryArgumentKindArrivesEqualBothWays)
{
    Peer& second = MeetInRoom();
    const std::vector<mp::Value> sent = {true,
                                         int32_t(-42),
                                         1.25f,
                                         std::string("broadside"),
                                         std::vector<std::string>{"a", "", "c"},
                                         mp::Vector3{1, -2, 3.5f},
                                         std::vector<int32_t>{7, 8, 9},
                                         mp::Quaternion{0, 0.5f, 0, 0.75f}};
    ASSERT_TRUE(second.client.SendRemoteCall(kViewId, "Kinds", mp::Protocol::Target::kOthers, 0, sent));
    ASSERT_TRUE(PumpUntil([this] { return Saw("Kinds"); }));
    const Seen& s = TheSeen();
    EXPECT_TRUE(s.b);
    EXPECT_EQ(s.i, -42);
    EXPECT_EQ(s.f, 1.25f);
    EXPECT_EQ(s.text, "broadside");
    EXPECT_EQ(s.texts, (std::vector<std::string>{"a", "", "c"}));
    EXPECT_EQ(s.numbers, (std::vector<int32_t>{7, 8, 9}));
    EXPECT_EQ(s.v.x, 1.0f);
    EXPECT_EQ(s.v.y, -2.0f);
    EXPECT_EQ(s.v.z, 3.5f);
    EXPECT_EQ(s.q.y, 0.5f);
    EXPECT_EQ(s.q.w, 0.75f);

    // The facade's own call carries the same values back out.
    Ref<StringArray> texts = StringArray::New(3);
    (*texts)[0] = "a"_s;
    (*texts)[1] = ""_s;
    (*texts)[2] = "c"_s;
    Ref<scriptrt::Array<int32_t>> numbers = scriptrt::Array<int32_t>::New(3);
    (*numbers)[0] = 7;
    (*numbers)[1] = 8;
    (*numbers)[2] = 9;
    Ref<ObjectArray> args = ObjectArray::New(8);
    (*args)[0] = scriptrt::Box(true);
    (*args)[1] = scriptrt::Box(int32_t(-42));
    (*args)[2] = scriptrt::Box(1.25f);
    (*args)[3] = "broadside"_s;
    (*args)[4] = texts;
    (*args)[5] = scriptrt::Box(QuellinEngine::Vector3(1, -2, 3.5f));
    (*args)[6] = numbers;
    (*args)[7] = scriptrt::Box(QuellinEngine::Quaternion(0, 0.5f, 0, 0.75f));
    view->RPC("Kinds"_s, CallTarget::Others, args);
    ASSERT_TRUE(PumpUntil([&] { return second.Find(mp::EventKind::kRemoteCall) != nullptr; }));
    const mp::Event* call = second.Find(mp::EventKind::kRemoteCall);
    EXPECT_EQ(call->call.method, "Kinds");
    EXPECT_EQ(call->call.viewId, kViewId);
    EXPECT_EQ(call->call.senderActor, 1);
    EXPECT_EQ(call->call.arguments, sent);
}

TEST_F(MultiplayerFacadeTest, TablesInsideValuesCrossAsPropertyTablesBothWays)
{
    Peer& second = MeetInRoom();
    mp::Table flagship;
    flagship.Set("name", std::string("Ardent"));
    flagship.Set("guns", int32_t(4));
    mp::Table orders;
    orders.Set("turn", int32_t(5));
    orders.Set("flagship", mp::Value(flagship));
    const std::vector<mp::Value> sent = {mp::Value(orders)};

    // In: the receiving method is handed property tables, the inner one included.
    ASSERT_TRUE(second.client.SendRemoteCall(kViewId, "Orders", mp::Protocol::Target::kOthers, 0, sent));
    ASSERT_TRUE(PumpUntil([this] { return Saw("Orders turn 5 flagship Ardent guns 4"); }));

    // Out: a call and a room property carry the script's nested tables as tables.
    Ref<PropertyTable> inner = PropertyTable::New();
    inner->set_Item("name"_s, "Ardent"_s);
    inner->set_Item("guns"_s, scriptrt::Box(int32_t(4)));
    Ref<PropertyTable> outer = PropertyTable::New();
    outer->set_Item("turn"_s, scriptrt::Box(int32_t(5)));
    outer->set_Item("flagship"_s, inner);
    Ref<ObjectArray> args = ObjectArray::New(1);
    (*args)[0] = outer;
    view->RPC("Orders"_s, CallTarget::Others, args);
    ASSERT_TRUE(PumpUntil([&] { return second.Find(mp::EventKind::kRemoteCall) != nullptr; }));
    EXPECT_EQ(second.Find(mp::EventKind::kRemoteCall)->call.arguments, sent);
    EXPECT_TRUE(scriptrt::Is<PropertyTable>((*args)[0])) << "the caller's arguments are left as they were";

    Ref<PropertyTable> changes = PropertyTable::New();
    changes->set_Item("orders"_s, outer);
    MultiplayerNetwork::get_room()->SetCustomProperties(changes);
    ASSERT_TRUE(PumpUntil([&] { return second.client.Room().properties.Find("orders") != nullptr; }));
    EXPECT_EQ(*second.client.Room().properties.Find("orders"), mp::Value(orders));
    Ref<PropertyTable> back =
        scriptrt::As<PropertyTable>(MultiplayerNetwork::get_room()->get_customProperties()->get_Item("orders"_s));
    ASSERT_NE(back, nullptr);
    EXPECT_NE(scriptrt::As<PropertyTable>(back->get_Item("flagship"_s)), nullptr);
}

TEST_F(MultiplayerFacadeTest, TablesTooDeepOrHoldingThemselvesAreRefusedWithAWarning)
{
    Peer& second = MeetInRoom();
    Ref<PropertyTable> deepest = PropertyTable::New();
    Ref<PropertyTable> deep = deepest;
    for (int level = 0; level < 8; ++level)
    {
        Ref<PropertyTable> outer = PropertyTable::New();
        outer->set_Item("inner"_s, deep);
        deep = outer;
    }
    Ref<PropertyTable> selfHolding = PropertyTable::New();
    selfHolding->set_Item("self"_s, selfHolding);
    for (const Ref<PropertyTable>& table : {deep, selfHolding})
    {
        LogRecorder log;
        Ref<ObjectArray> args = ObjectArray::New(1);
        (*args)[0] = table;
        view->RPC("Orders"_s, CallTarget::Others, args);
        EXPECT_EQ(log.Count(kLogTypeWarning, "not sent: tables nested deeper than 8"), 1u);
    }
    // Eight levels still go.
    Ref<ObjectArray> args = ObjectArray::New(1);
    (*args)[0] = deep->get_Item("inner"_s);
    view->RPC("Orders"_s, CallTarget::Others, args);
    ASSERT_TRUE(PumpUntil([&] { return second.Find(mp::EventKind::kRemoteCall) != nullptr; }));
    size_t calls = 0;
    for (const mp::Event& e : second.events)
        calls += e.kind == mp::EventKind::kRemoteCall ? 1 : 0;
    EXPECT_EQ(calls, 1u);
    selfHolding->Remove("self"_s);
}

TEST_F(MultiplayerFacadeTest, TheSendersCopyOfAnAllClientsCallRunsBeforeRpcReturns)
{
    Peer& second = MeetInRoom();
    TheSeen().lines.clear();
    Ref<ObjectArray> args = ObjectArray::New(1);
    struct Case
    {
        CallTarget target;
        int32_t damage;
        bool runsHere;
    };
    for (const Case& c : {Case{CallTarget::All, 1, true}, Case{CallTarget::AllKept, 2, true},
                          Case{CallTarget::Others, 3, false}, Case{CallTarget::OthersKept, 4, false},
                          Case{CallTarget::MasterClient, 5, false}}) // the facade is the master: through the server
    {
        SCOPED_TRACE(c.damage);
        TheSeen().lines.clear();
        (*args)[0] = scriptrt::Box(c.damage);
        view->RPC("Hit"_s, c.target, args);
        EXPECT_EQ(Saw("Hit " + std::to_string(c.damage)), c.runsHere);
    }
    // The peer gets every call but the master client's, once each, in order; the master client's
    // comes back to its sender, the master.
    ASSERT_TRUE(PumpUntil([&] {
        size_t calls = 0;
        for (const mp::Event& e : second.events)
            calls += e.kind == mp::EventKind::kRemoteCall;
        return calls >= 4;
    }));
    std::vector<int32_t> damages;
    for (const mp::Event& e : second.events)
        if (e.kind == mp::EventKind::kRemoteCall)
            damages.push_back(*e.call.arguments[0].AsInt32());
    EXPECT_EQ(damages, (std::vector<int32_t>{1, 2, 3, 4}));
    ASSERT_TRUE(PumpUntil([this] { return Saw("Hit 5"); }));
    for (int frame = 0; frame < 20; ++frame)
        MultiplayerNetwork::Service();
    EXPECT_EQ(TheSeen().lines, std::vector<std::string>({"Hit 5"}));
}

TEST_F(MultiplayerFacadeTest, KeptCallsReachALaterJoinerInOrderUntilTheViewsAreDropped)
{
    // A peer makes the room and keeps calls for two views; the facade joins later.
    Peer& first = NewPeer();
    ASSERT_TRUE(first.client.Connect("127.0.0.1", server.Port(), "Quellin", "1"));
    ASSERT_TRUE(PumpUntil([&] { return first.client.ConnectedAndReady(); }));
    const std::string room = "Harbour";
    ASSERT_TRUE(first.client.CreateRoom(&room, mp::RoomOptions()));
    ASSERT_TRUE(PumpUntil([&] { return first.client.InRoom(); }));
    for (int32_t damage : {8, 9})
        ASSERT_TRUE(first.client.SendRemoteCall(kViewId, "Hit", mp::Protocol::Target::kAllKept, 0, {damage}));
    ASSERT_TRUE(first.client.SendRemoteCall(kViewId + 1, "Hit", mp::Protocol::Target::kOthersKept, 0, {int32_t(10)}));
    ASSERT_TRUE(first.client.DropKeptCalls(kViewId + 1));

    ASSERT_TRUE(MultiplayerNetwork::ConnectUsingSettings("1"_s));
    ASSERT_TRUE(PumpUntil([] { return MultiplayerNetwork::get_connectedAndReady(); }));
    LogRecorder log;
    ASSERT_TRUE(MultiplayerNetwork::JoinRoom("Harbour"_s));
    ASSERT_TRUE(PumpUntil([this] { return Saw("Hit 9"); }));
    EXPECT_EQ(MultiplayerNetwork::get_player()->get_ID(), 2);
    EXPECT_FALSE(MultiplayerNetwork::get_isMasterClient());
    EXPECT_EQ(MultiplayerNetwork::get_masterClient()->get_ID(), 1);
    for (int frame = 0; frame < 20; ++frame)
        MultiplayerNetwork::Service();
    EXPECT_EQ(TheSeen().lines, std::vector<std::string>({"OnConnectedToRoomServer", "OnConnectedToMaster",
                                                         "OnJoinedRoom", "Hit 8", "Hit 9"}));
    // The dropped view's call never came (it would have been reported: no such view here).
    EXPECT_EQ(log.Count(kLogTypeWarning, "for view " + std::to_string(kViewId + 1)), 0u);

    // The master leaves: the facade's player takes its place.
    first.client.LeaveRoom();
    ASSERT_TRUE(PumpUntil([this] { return Saw("OnMasterClientSwitched 2"); }));
    EXPECT_TRUE(MultiplayerNetwork::get_isMasterClient());
    EXPECT_EQ(MultiplayerNetwork::get_otherPlayers()->get_Length(), 0);
}

TEST_F(MultiplayerFacadeTest, AMethodWithoutTheMarkOrWithOtherParametersWarnsAndRunsNothing)
{
    struct Case
    {
        const char* method;
        std::vector<mp::Value> arguments;
        const char* warning;
    };
    const Case cases[] = {
        {"Unmarked", {int32_t(1)}, "lacks the RemoteCall mark"},
        {"Hit", {std::string("one")}, "has parameters that do not fit"},
        {"Hit", {int32_t(1), int32_t(2)}, "has parameters that do not fit"},
        {"Hit", {}, "has parameters that do not fit"},
        {"Absent", {}, "is not a public method of any component"},
    };
    Peer& second = MeetInRoom();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.method);
        TheSeen().lines.clear();
        LogRecorder log;
        ASSERT_TRUE(second.client.SendRemoteCall(kViewId, c.method, mp::Protocol::Target::kOthers, 0, c.arguments));
        ASSERT_TRUE(PumpUntil([&] { return log.Count(kLogTypeWarning, "remote call not run") > 0; }));
        EXPECT_EQ(log.Count(kLogTypeWarning, c.warning), 1u);
        EXPECT_EQ(log.Count(kLogTypeWarning, "Multiplayer"), 1u);
        EXPECT_TRUE(TheSeen().lines.empty());
    }
}

TEST_F(MultiplayerFacadeTest, ThePlayerSwitchOverridesTheServerAddress)
{
    // No address of the test's own and no settings resource: the switch alone leads to the server.
    MultiplayerNetwork::SetServerAddress(nullptr, 0, nullptr);
    const std::string address = "127.0.0.1:" + std::to_string(server.Port());
    const char* const arguments[] = {"quellin-player", "-room-server", address.c_str()};
    SetupCommandLine(3, arguments);
    const bool connecting = MultiplayerNetwork::ConnectUsingSettings("1"_s);
    const char* const none[] = {"quellin-player"};
    SetupCommandLine(1, none);
    ASSERT_TRUE(connecting);
    EXPECT_TRUE(PumpUntil([] { return MultiplayerNetwork::get_connectedAndReady(); }));
}

TEST_F(MultiplayerFacadeTest, TheDispatcherDeliversInTheFrameBeforeTheOtherScriptUpdates)
{
    Peer& second = MeetInRoom();
    VirtualFrameWorld world;
    world.Start(false);
    Ref<GameObject> updater = GameObject::New("Updater"_s);
    updater->AddComponent<FrameProbe>();
    // A dispatcher made after the other behaviour still goes first.
    QuellinEngine::Object::DestroyImmediate(MultiplayerNetwork::S().dispatcher->get_gameObject());
    MultiplayerNetwork::EnsureDispatcher();
    world.Frame();
    TheSeen().lines.clear();
    ASSERT_TRUE(second.client.SendRemoteCall(kViewId, "Hit", mp::Protocol::Target::kOthers, 0, {int32_t(6)}));
    // Frames alone deliver it (the peer's side only sends it off).
    for (int frame = 0; frame < 500 && !Saw("Hit 6"); ++frame)
    {
        second.Pump();
        world.Frame();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    const std::vector<std::string> lines = TheSeen().lines;
    QuellinEngine::Object::DestroyImmediate(updater);
    world.Stop();
    auto hit = std::find(lines.begin(), lines.end(), "Hit 6");
    ASSERT_NE(hit, lines.end());
    // The frame that delivered it ran the other update after it.
    ASSERT_NE(hit + 1, lines.end());
    EXPECT_EQ(*(hit + 1), "Update");
    EXPECT_EQ(std::count(lines.begin(), hit, "Update"), hit - lines.begin()); // only earlier frames before it
}

TEST_F(MultiplayerFacadeTest, PropertyTableAnswersNullForAbsentKeys)
{
    Ref<PropertyTable> table = PropertyTable::New();
    EXPECT_EQ(table->get_Item("level"_s), nullptr);
    table->set_Item("level"_s, scriptrt::Box(int32_t(3)));
    table->set_Item("points"_s, scriptrt::Box(int32_t(40)));
    table->set_Item("level"_s, scriptrt::Box(int32_t(4)));
    EXPECT_EQ(table->get_Count(), 2);
    EXPECT_EQ(scriptrt::Unbox<int32_t>(table->get_Item("level"_s)), 4);
    EXPECT_TRUE(table->Remove("level"_s));
    EXPECT_EQ(table->get_Item("level"_s), nullptr);
    EXPECT_EQ(table->get_Count(), 1);
}
} // namespace
} // namespace MultiplayerTesting
