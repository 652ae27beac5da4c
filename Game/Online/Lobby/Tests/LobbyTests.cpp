// The lobby over a room server in this process: kit clients stand for the other devices (they host
// rooms with the four properties, join, send player entries and leave), the facade is this
// device's client, and frames run on a virtual clock. Every wait is bounded (5 s of wall time).
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Game/DataBinding/BoundBehaviour.h"
#include "Game/DataBinding/EventAggregator.h"
#include "Game/DataBinding/ServiceContainer.h"
#include "Game/Foundation/JsonHelper.h"
#include "Game/Foundation/PlatformFlags.h"
#include "Game/Foundation/Tests/FoundationTestEnvironment.h"
#include "Game/Online/Lobby/LobbyServices.h"
#include "Game/Online/Lobby/MultiplayerNetworkService.h"
#include "Game/Online/Lobby/PlayerService.h"
#include "Game/Online/Lobby/Tests/LobbyFakes.h"
#include "Kits/Multiplayer/Client.h"
#include "Kits/Multiplayer/RoomServer.h"
#include "Kits/Packages/Multiplayer/Multiplayer.h"
#include "ScriptAPI/GameObject.h"
#include "Tests/Support/LogRecorder.h"
#include "scriptrt/Box.h"
#include "scriptrt/Reflect.h"

namespace LobbyTesting
{
using scriptrt::Ref;

// A message type of the game's own, relayed once registered.
class ChatLine : public System::Object
{
    SCRIPT_CLASS(ChatLine, System::Object);

public:
    Ref<System::String> Text;
    int32_t Colour;
};
} // namespace LobbyTesting

SCRIPT_REFLECT(LobbyTesting::FakeProfile, "LobbyTesting", SCRIPT_FIELD(name), SCRIPT_IMPLEMENTS(Game::ILobbyProfile),
               SCRIPT_PROPERTY(DisplayName));
SCRIPT_REFLECT(LobbyTesting::ChatLine, "LobbyTesting", SCRIPT_FIELD(Text), SCRIPT_FIELD(Colour));

namespace
{
using Game::EventAggregator;
using Game::MultiplayerNetworkService;
using Game::PlayerModel;
using Game::PlayerService;
using Game::RoomEntryModel;
using Game::ServiceContainer;
using Game::ServiceResult;
using LobbyTesting::ChatLine;
using LobbyTesting::FakeProfile;
using Multiplayer::MultiplayerNetwork;
using QuellinEngine::GameObject;
using scriptrt::Ref;
using System::String;

constexpr int32_t kView = MultiplayerNetworkService::kViewId;

std::string Utf8(const Ref<String>& s)
{
    return s == nullptr ? std::string("null") : s->ToUTF8();
}

// Another device: a kit client, with the relayed messages it received.
struct Peer
{
    mp::Client client;
    std::vector<mp::Event> events;
    void Pump()
    {
        for (mp::Event& e : client.Service(0))
            events.push_back(std::move(e));
    }
    // The relayed messages of that type (their JSON texts).
    std::vector<std::string> Relayed(const std::string& type) const
    {
        std::vector<std::string> out;
        for (const mp::Event& e : events)
            if (e.kind == mp::EventKind::kRemoteCall && e.call.viewId == kView && e.call.method == "ReceiveMessage" &&
                e.call.arguments.size() == 2 && *e.call.arguments[0].AsText() == type)
                out.push_back(*e.call.arguments[1].AsText());
        return out;
    }
    void Relay(const std::string& type, const std::string& json, mp::Protocol::Target target)
    {
        ASSERT_TRUE(client.SendRemoteCall(kView, "ReceiveMessage", target, 0, {mp::Value(type), mp::Value(json)}));
    }
};

mp::Table RoomProperties(const char* host, const char* level, bool open, const char* setting)
{
    mp::Table t;
    t.Set("HostName", mp::Value(host));
    t.Set("LevelName", mp::Value(level));
    t.Set("IsOpenForJoin", mp::Value(open));
    t.Set("MatchSetting", mp::Value(setting));
    return t;
}

std::string EntryJson(const char* id, int32_t owner, bool host, int32_t level, const char* name)
{
    Ref<PlayerModel> entry = PlayerModel::New();
    entry->Id = String::FromUTF8(id);
    entry->PlayerNumber = owner;
    entry->Count = 1;
    entry->DisplayName = String::FromUTF8(name);
    entry->set_IsAvailable(host);
    entry->set_Level(level);
    return Utf8(entry->ToJson());
}

class LobbyTest : public FoundationTest::FrameWorld
{
protected:
    void SetUp() override
    {
        FrameWorld::SetUp();
        std::string error;
        ASSERT_TRUE(server.Start("127.0.0.1", 0, &error)) << error;
        MultiplayerNetwork::SetServerAddress("127.0.0.1"_s, server.Port(), "Quellin"_s);
        MultiplayerNetwork::SetHandlerInt(1, 0);
        MultiplayerNetwork::set_isMessageQueueRunning(true);
        Game::PlatformModeHolder::get_Instance()->set_Mode(Game::PlatformMode::kMenu);
        Game::BoundBehaviour::set_ApplicationState(2);
        profile = FakeProfile::New();
        profile->name = "Ines"_s;
        ServiceContainer::Register(Ref<System::Object>(profile));
        holder = GameObject::New("Services"_s);
        network = holder->AddComponent<MultiplayerNetworkService>();
        players = holder->AddComponent<PlayerService>();
        roomPlayers = holder->AddComponent<Game::RoomPlayersService>();
    }
    void TearDown() override
    {
        network->Disconnect();
        EXPECT_TRUE(
            Until([] { return !MultiplayerNetwork::get_connected() && !MultiplayerNetwork::get_connecting(); }));
        for (auto& peer : peers)
            peer->client.Disconnect();
        server.Stop();
        QuellinEngine::Object::DestroyImmediate(holder);
        ServiceContainer::Unregister(Ref<System::Object>(profile));
        holder = nullptr;
        network = nullptr;
        players = nullptr;
        roomPlayers = nullptr;
        profile = nullptr;
        FrameWorld::TearDown();
        EventAggregator::ClearSubscriptions();
        EventAggregator::ClearRetained();
    }

    // Frames, with the peers serviced between them, until `done` holds; false after `limit`.
    bool Until(const std::function<bool()>& done, std::chrono::seconds limit = std::chrono::seconds(5))
    {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (!done())
        {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            Frame();
            for (auto& peer : peers)
                peer->Pump();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }
    bool Finished(const Ref<ServiceResult>& result)
    {
        return Until([&] { return !result->get_Pending(); });
    }
    Peer& NewPeer()
    {
        peers.push_back(std::make_unique<Peer>());
        Peer& peer = *peers.back();
        EXPECT_TRUE(peer.client.Connect("127.0.0.1", server.Port(), "Quellin",
                                        MultiplayerNetworkService::GetGameVersion()->ToUTF8()));
        EXPECT_TRUE(Until([&] { return peer.client.ConnectedAndReady(); }));
        return peer;
    }
    // A peer hosting a room with the four properties, listed in the lobby.
    Peer& HostRoom(const char* name, int max, mp::Table properties, int extraPlayers = 0)
    {
        Peer& host = NewPeer();
        mp::RoomOptions options;
        options.maxPlayers = uint8_t(max);
        options.properties = std::move(properties);
        options.listedKeys = {"LevelName", "IsOpenForJoin", "MatchSetting", "HostName"};
        const std::string room(name);
        EXPECT_TRUE(host.client.CreateRoom(&room, options));
        EXPECT_TRUE(Until([&] { return host.client.InRoom(); }));
        for (int i = 0; i < extraPlayers; ++i)
        {
            Peer& guest = NewPeer();
            EXPECT_TRUE(guest.client.JoinRoom(room));
            EXPECT_TRUE(Until([&] { return guest.client.InRoom(); }));
        }
        return host;
    }
    int32_t Count(const char* id)
    {
        int32_t n = 0;
        for (Ref<PlayerModel>& e : *players->GetPlayers())
            n += Utf8(e->Id) == id ? 1 : 0;
        return n;
    }

    mp::RoomServer server;
    std::vector<std::unique_ptr<Peer>> peers;
    static inline Ref<GameObject> holder;
    static inline Ref<MultiplayerNetworkService> network;
    static inline Ref<PlayerService> players;
    static inline Ref<Game::RoomPlayersService> roomPlayers;
    static inline Ref<FakeProfile> profile;
};

TEST_F(LobbyTest, TheServicesRegisterByTheirInterfaces)
{
    EXPECT_EQ(ServiceContainer::Resolve<Game::INetworkService>().object(), network.object());
    EXPECT_EQ(ServiceContainer::Resolve<Game::IRoomPlayersService>().object(), roomPlayers.object());
    EXPECT_EQ(players->Network.object(), network.object()) << "the player list is injected the network service";
    EXPECT_EQ(network->PlayerProfiles.object(), profile.object());
    ASSERT_EQ(players->GetPlayers()->get_Length(), 1) << "the local entry is in the list from the start";
    Ref<PlayerModel> local = players->LocalEntry;
    EXPECT_TRUE(local->IsLocal);
    EXPECT_TRUE(local->get_IsAvailable()) << "out of a room this device is its own host";
    EXPECT_EQ(local->PlayerNumber, -1);
    EXPECT_EQ(Utf8(local->Id).size(), 36u);
}

TEST_F(LobbyTest, TheRoomListHasOneListingPerVisibleRoomAndQuickMatchJoinsTheFirstOpenOne)
{
    HostRoom("full", 2, RoomProperties("Ann", "Strait", true, "600"), 1);
    HostRoom("closed", 4, RoomProperties("Bo", "Reef", false, "450"));
    {
        Peer& hidden = NewPeer();
        mp::RoomOptions options;
        options.visible = false;
        const std::string room("hidden");
        ASSERT_TRUE(hidden.client.CreateRoom(&room, options));
        ASSERT_TRUE(Until([&] { return hidden.client.InRoom(); }));
    }
    Peer& open = HostRoom("open", 4, RoomProperties("Cy", "Narrows", true, "900"));

    Ref<ServiceResult> list = network->RefreshRoomList();
    ASSERT_TRUE(Finished(list));
    ASSERT_FALSE(list->get_Failed()) << Utf8(list->get_Message());
    auto listings = scriptrt::Cast<MultiplayerNetworkService::Listings>(list->get_Data());
    ASSERT_EQ(listings->get_Length(), 3) << "the hidden room is not listed";
    struct Row
    {
        const char* host;
        const char* level;
        const char* setting;
        bool open;
        int32_t freePlaces;
        const char* occupancy;
    };
    const Row rows[] = {{"Ann", "Strait", "600", true, 0, "2/2"},
                        {"Bo", "Reef", "450", false, 3, "1/4"},
                        {"Cy", "Narrows", "900", true, 3, "1/4"}};
    for (int32_t i = 0; i < 3; ++i)
    {
        Ref<RoomEntryModel> l = (*listings)[i];
        EXPECT_EQ(Utf8(l->get_hostText()), rows[i].host) << i;
        EXPECT_EQ(Utf8(l->get_titleText()), rows[i].level) << i;
        EXPECT_EQ(Utf8(l->get_subtitleText()), rows[i].setting) << i;
        EXPECT_EQ(l->get_isOpenFlag(), rows[i].open) << i;
        EXPECT_EQ(l->get_FreePlaces(), rows[i].freePlaces) << i;
        EXPECT_EQ(l->get_IsFull(), rows[i].freePlaces == 0) << i;
        EXPECT_EQ(Utf8(l->occupancyText), rows[i].occupancy) << i;
    }

    Ref<ServiceResult> match = network->QuickMatch();
    ASSERT_TRUE(Finished(match));
    ASSERT_FALSE(match->get_Failed()) << Utf8(match->get_Message());
    EXPECT_EQ(Utf8(MultiplayerNetwork::get_room()->get_name()), "open")
        << "the full and the closed room are passed over";
    EXPECT_TRUE(network->get_IsGuest());
    EXPECT_EQ(Utf8(network->SelectedListing->get_hostText()), "Cy");
    EXPECT_EQ(network->get_PlayerIds()->get_Length(), 2);

    // The host's device sends its entry to the newcomer, as its player list does.
    const int32_t hostId = open.client.LocalActor();
    ASSERT_TRUE(Until([&] { return !open.Relayed("Game.LobbyPlayerUpdateMessage").empty(); }))
        << "this device sent its entry to the others on joining";
    Ref<PlayerModel> sent =
        PlayerModel::FromJson(Game::JsonHelper::FromJson<Game::LobbyPlayerUpdateMessage>(
                                  String::FromUTF8(open.Relayed("Game.LobbyPlayerUpdateMessage").back()))
                                  ->Json);
    EXPECT_EQ(Utf8(sent->Id), Utf8(players->LocalEntry->Id));
    EXPECT_EQ(sent->PlayerNumber, MultiplayerNetwork::get_player()->get_ID());
    EXPECT_FALSE(sent->IsLocal) << "the local flag does not travel";
    Ref<Game::LobbyPlayerUpdateMessage> update = Game::LobbyPlayerUpdateMessage::New();
    update->Json = String::FromUTF8(EntryJson("host-entry", hostId, true, 5, "Cy"));
    open.Relay("Game.LobbyPlayerUpdateMessage", Utf8(Game::JsonHelper::ToJson(update)), mp::Protocol::Target::kOthers);
    ASSERT_TRUE(Until([&] { return players->GetPlayers()->get_Length() == 2; }));
    Ref<PlayerModel> hostEntry = players->FindPlayer("host-entry"_s);
    ASSERT_NE(hostEntry, nullptr);
    EXPECT_TRUE(hostEntry->get_IsAvailable()) << "the host is marked";
    EXPECT_FALSE(hostEntry->IsLocal);
    EXPECT_FALSE(players->LocalEntry->get_IsAvailable()) << "a guest's own entry is not the host's";
    EXPECT_EQ(Utf8((*players->GetPlayers())[0]->Id), "host-entry") << "the higher level sorts first";

    // A guest's message for the master client goes to the host alone and is not published here.
    MultiplayerNetworkService::RegisterRelayType<ChatLine>();
    const size_t before = open.Relayed("LobbyTesting.ChatLine").size();
    network->Send(MultiplayerNetworkService::kMasterClient, ChatLine::New());
    ASSERT_TRUE(Until([&] { return open.Relayed("LobbyTesting.ChatLine").size() == before + 1; }));

    // The room's players as the room view reads them.
    auto inRoom = roomPlayers->GetPlayers();
    ASSERT_EQ(inRoom->get_Length(), 2);
    EXPECT_TRUE((*inRoom)[0]->IsMasterClient);
    EXPECT_EQ(roomPlayers->GetLocalPlayer()->Number, MultiplayerNetwork::get_player()->get_ID());
    EXPECT_EQ(Utf8(roomPlayers->GetLocalPlayer()->Name), "Ines") << "the profile's name is the nick name";
    EXPECT_EQ(roomPlayers->GetPlayer("nobody"_s), nullptr);

    // The host leaves: its entries go and this device becomes the master client and is marked.
    open.client.LeaveRoom();
    ASSERT_TRUE(
        Until([&] { return MultiplayerNetwork::get_isMasterClient() && players->GetPlayers()->get_Length() == 1; }));
    EXPECT_TRUE(Until([&] { return players->LocalEntry->get_IsAvailable(); }));
    EXPECT_EQ(players->FindPlayer("host-entry"_s), nullptr);
}

TEST_F(LobbyTest, QuickMatchInAnEmptyLobbyMakesAnOpenRoomOfItsOwn)
{
    Ref<ServiceResult> match = network->QuickMatch();
    ASSERT_TRUE(Finished(match));
    ASSERT_FALSE(match->get_Failed()) << Utf8(match->get_Message());
    EXPECT_FALSE(network->RoomResult->get_Pending());
    EXPECT_TRUE(network->get_IsRoomOwner());
    Ref<Multiplayer::Room> room = MultiplayerNetwork::get_room();
    EXPECT_EQ(room->get_maxPlayers(), 8);
    EXPECT_TRUE(room->get_visible());
    EXPECT_EQ(Utf8(scriptrt::Cast<String>(room->get_customProperties()->get_Item("HostName"_s))), "Ines");
    EXPECT_TRUE(scriptrt::Unbox<bool>(room->get_customProperties()->get_Item("IsOpenForJoin"_s)));
    EXPECT_EQ(Utf8(room->get_name()).size(), 36u) << "rooms are named by a new identifier";

    // Another device sees it in its list, and the list's host mark follows the room.
    Peer& other = NewPeer();
    other.client.SetJoinLobbyOnConnect(true);
    ASSERT_TRUE(other.client.JoinRoom(Utf8(room->get_name())));
    ASSERT_TRUE(Until([&] { return other.client.InRoom() && network->get_PlayerIds()->get_Length() == 2; }));
    ASSERT_TRUE(Until([&] { return !other.Relayed("Game.LobbyPlayerUpdateMessage").empty(); }))
        << "the newcomer gets this device's entries";
    EXPECT_TRUE(players->LocalEntry->get_IsAvailable());
}

TEST_F(LobbyTest, TypedMessagesTravelAndOnlyRegisteredTypesAreRead)
{
    MultiplayerNetworkService::RegisterRelayType<ChatLine>();
    std::vector<std::string> lines;
    static std::vector<std::string>* s_Lines;
    s_Lines = &lines;
    Ref<System::Object> listener = scriptrt::New<System::Object>();
    EventAggregator::Subscribe(
        Ref<System::Delegate>(Ref<System::Action1<Ref<System::Object>>>(scriptrt::Lambda(
            [](Ref<System::Object> m) { s_Lines->push_back(Utf8(scriptrt::Cast<ChatLine>(m)->Text)); }))),
        scriptrt::typeof<ChatLine>(), listener);
    Ref<ServiceResult> created = network->CreateRoom();
    ASSERT_TRUE(Finished(created));
    Peer& other = NewPeer();
    ASSERT_TRUE(other.client.JoinRoom(Utf8(MultiplayerNetwork::get_room()->get_name())));
    ASSERT_TRUE(Until([&] { return network->get_PlayerIds()->get_Length() == 2; }));

    Ref<ChatLine> line = ChatLine::New();
    line->Text = "ahoy"_s;
    line->Colour = 3;
    network->Send(MultiplayerNetworkService::kOthers, line);
    ASSERT_TRUE(Until([&] { return !other.Relayed("LobbyTesting.ChatLine").empty(); }));
    EXPECT_EQ(other.Relayed("LobbyTesting.ChatLine").back(), Utf8(Game::JsonHelper::ToJson(line)));
    EXPECT_TRUE(lines.empty()) << "a message for the others is not published here";
    network->Send(MultiplayerNetworkService::kMasterClient, line);
    EXPECT_EQ(lines, std::vector<std::string>({"ahoy"})) << "the master client's own message stays here";

    other.Relay("LobbyTesting.ChatLine", R"({"Text":"aye","Colour":1})", mp::Protocol::Target::kOthers);
    ASSERT_TRUE(Until([&] { return lines.size() == 2; }));
    EXPECT_EQ(lines.back(), "aye");

    // Outside input: each refused message leaves the lists unchanged with one warning.
    struct Case
    {
        std::string type;
        std::string json;
        const char* warning;
    };
    const Case cases[] = {
        {"System.IO.File", "{}", "of a type the game does not relay"},
        {"LobbyTesting.ChatLine", R"({"Text":"aye",)", "not readable JSON"},
        {"Game.LobbyPlayerUpdateMessage", R"({"Json":"{\"Id\":"})", "not readable"},
    };
    for (const Case& c : cases)
    {
        LogRecorder log;
        other.Relay(c.type, c.json, mp::Protocol::Target::kOthers);
        other.Relay("LobbyTesting.ChatLine", R"({"Text":"mark","Colour":1})", mp::Protocol::Target::kOthers);
        ASSERT_TRUE(Until([&] { return lines.back() == "mark"; })) << c.warning;
        EXPECT_EQ(log.Count(kLogTypeWarning, c.warning), 1u) << c.warning;
        EXPECT_EQ(players->GetPlayers()->get_Length(), 1) << c.warning;
        lines.pop_back();
        EXPECT_EQ(lines.size(), 2u) << c.warning;
    }

    // What the wire cannot carry still arrives through the view: a text over 64 KiB, and a call
    // from a player who is not in the room.
    const std::string big = R"({"Text":")" + std::string(65 * 1024, 'x') + R"(","Colour":1})";
    {
        LogRecorder log;
        network->ReceiveMessage("LobbyTesting.ChatLine"_s, String::FromUTF8(big));
        EXPECT_EQ(log.Count(kLogTypeWarning, "over 64 KiB"), 1u);
    }
    {
        LogRecorder log;
        network->View->callSender = 99;
        network->ReceiveMessage("LobbyTesting.ChatLine"_s, R"({"Text":"stray","Colour":1})"_s);
        network->View->callSender = 0;
        EXPECT_EQ(log.Count(kLogTypeWarning, "not in the room"), 1u);
    }
    EXPECT_EQ(lines.size(), 2u);
    EventAggregator::UnsubscribeAll(listener);
}

TEST_F(LobbyTest, TheHostsRoomOpensWithTheApplicationStateAndLeavingAnnouncesEveryPlayer)
{
    // Made while the menus are not up, the room lists itself as not open for joining.
    Game::BoundBehaviour::set_ApplicationState(3);
    Ref<ServiceResult> created = network->CreateRoom();
    ASSERT_TRUE(Finished(created));
    Ref<Multiplayer::Room> room = MultiplayerNetwork::get_room();
    EXPECT_FALSE(scriptrt::Unbox<bool>(room->get_customProperties()->get_Item("IsOpenForJoin"_s)));
    Peer& guest = NewPeer();
    ASSERT_TRUE(guest.client.JoinRoom(Utf8(room->get_name())));
    ASSERT_TRUE(Until([&] { return network->get_PlayerIds()->get_Length() == 2; }));

    // Back at the menus the host's room opens again, four frames later, and says so.
    network->OnAppStateChanged(2);
    EXPECT_FALSE(scriptrt::Unbox<bool>(room->get_customProperties()->get_Item("IsOpenForJoin"_s)));
    ASSERT_TRUE(
        Until([&] { return scriptrt::Unbox<bool>(room->get_customProperties()->get_Item("IsOpenForJoin"_s)); }));
    EXPECT_TRUE(room->get_open());
    EXPECT_TRUE(room->get_visible());
    network->OnAppStateChanged(3);
    EXPECT_TRUE(Until([&] { return !room->get_open() && !room->get_visible(); })) << "any other state closes it";

    // A level change goes to every device: the guest gets the request, and here the messages wait.
    Ref<Game::LevelChangeRequest> change = Game::LevelChangeRequest::New();
    change->LevelName = "Narrows"_s;
    change->Mode = 1;
    network->RequestLevelChange(change, false);
    ASSERT_TRUE(Until([&] { return !guest.Relayed("Game.LevelChangeRequest").empty(); }));
    EXPECT_FALSE(MultiplayerNetwork::get_isMessageQueueRunning()) << "its own copy paused this device's messages";
    network->LevelLoaded();
    EXPECT_TRUE(MultiplayerNetwork::get_isMessageQueueRunning());

    // Leaving at the game's request: the left-room notice first, then one per player, this one too.
    std::vector<std::string> notices;
    static std::vector<std::string>* s_Notices;
    s_Notices = &notices;
    Ref<System::Object> listener = scriptrt::New<System::Object>();
    EventAggregator::Subscribe(
        Ref<System::Delegate>(Ref<System::Action1<Ref<System::Object>>>(scriptrt::Lambda([](Ref<System::Object> m) {
            s_Notices->push_back(scriptrt::Cast<Game::LeftRoomMessage>(m)->Unexpected ? "left unexpectedly" : "left");
        }))),
        scriptrt::typeof<Game::LeftRoomMessage>(), listener);
    EventAggregator::Subscribe(
        Ref<System::Delegate>(Ref<System::Action1<Ref<System::Object>>>(scriptrt::Lambda([](Ref<System::Object> m) {
            auto n = scriptrt::Cast<Game::LobbyPlayerNotice>(m);
            s_Notices->push_back(n->isLocal ? "player here" : "player other");
        }))),
        scriptrt::typeof<Game::LobbyPlayerNotice>(), listener);
    network->Disconnect();
    ASSERT_TRUE(Until([] { return !MultiplayerNetwork::get_connected(); }));
    EXPECT_EQ(notices, std::vector<std::string>({"left", "player here", "player other"}));
    EXPECT_EQ(network->get_PlayerIds()->get_Length(), 0);
    EXPECT_EQ(players->GetPlayers()->get_Length(), 1) << "only this device's entry stays";
    EventAggregator::UnsubscribeAll(listener);
}

TEST_F(LobbyTest, OfflineTheApplicationStatesChangeNoRoomAndSayNothing)
{
    ASSERT_FALSE(MultiplayerNetwork::get_connected());
    LogRecorder log;
    for (int32_t state : {3, 4, 2, 3})
        network->OnAppStateChanged(state);
    ASSERT_TRUE(Until([] { return true; }));
    for (int32_t i = 0; i < 6; ++i)
        Frame();
    EXPECT_EQ(log.Count(kLogTypeWarning, "room"), 0u) << "the menus' usual state is no warning";
    EXPECT_EQ(Game::BoundBehaviour::get_ApplicationState(), 3) << "the state is still stored";
}

TEST_F(LobbyTest, ARoomWhosePlayersWentIntoTheirBattleTogetherSurvivesLeavingTheMenu)
{
    Ref<ServiceResult> created = network->CreateRoom();
    ASSERT_TRUE(Finished(created));
    Ref<Multiplayer::Room> room = MultiplayerNetwork::get_room();
    Peer& guest = NewPeer();
    ASSERT_TRUE(guest.client.JoinRoom(Utf8(room->get_name())));
    ASSERT_TRUE(Until([&] { return network->get_PlayerIds()->get_Length() == 2; }));
    network->OnAppStateChanged(2);
    ASSERT_TRUE(Until([&] { return room->get_open() && room->get_visible(); }));

    // The owner starts the match: the level change reaches both devices, this one's messages wait.
    Ref<Game::LevelChangeRequest> change = Game::LevelChangeRequest::New();
    change->LevelName = "Narrows"_s;
    change->Mode = 1;
    network->RequestLevelChange(change, false);
    ASSERT_TRUE(Until([&] { return network->MatchUnderWay; }));
    EXPECT_FALSE(MultiplayerNetwork::get_isMessageQueueRunning());

    // The menu scene goes (state 4, then the battle's 3): the room leaves the lists but stays open
    // and this device stays in it.
    for (int32_t state : {4, 3})
    {
        network->OnAppStateChanged(state);
        EXPECT_TRUE(Until([&] { return !room->get_visible(); })) << state;
        EXPECT_TRUE(room->get_open()) << state;
    }
    EXPECT_TRUE(network->get_InRoom());
    EXPECT_TRUE(Until([&] { return guest.Relayed("Game.LevelChangeRequest").size() == 1; }))
        << "the guest was sent the level change";

    // The level's scene loads without the menu's level service (it went with the menu scene): the
    // messages run again by themselves, so the match hears the other device.
    network->OnLevelSceneLoaded();
    ASSERT_TRUE(Until([] { return MultiplayerNetwork::get_isMessageQueueRunning(); }));
    EXPECT_FALSE(network->MessagesAwaitLevel);

    // Back at the menus the match is over: the next departure closes the room as before.
    network->OnAppStateChanged(2);
    EXPECT_FALSE(network->MatchUnderWay);
    ASSERT_TRUE(Until([&] { return room->get_visible(); }));
    network->OnAppStateChanged(3);
    EXPECT_TRUE(Until([&] { return !room->get_open() && !room->get_visible(); }));
}

TEST_F(LobbyTest, ARoomWithoutItsLevelShowsTheFirstLevelOfTheCatalogueThatIsNotFlagged)
{
    auto level = [](const char* name, bool flag) {
        Ref<GameObject> holder = GameObject::New(String::FromUTF8(name));
        holder->SetActive(false);
        Ref<Game::LevelInfoBase> info = holder->AddComponent<Game::LevelInfoBase>();
        info->levelName = String::FromUTF8(name);
        info->sceneName = String::FromUTF8(name);
        info->flag = flag;
        holder->SetActive(true);
    };
    level("Harbour", true);
    level("Narrows", false);
    level("Reef", false);
    Ref<Game::LevelService> levels = GameObject::New("Levels"_s)->AddComponent<Game::LevelService>();
    Frame();
    Frame();
    ASSERT_EQ(network->LevelCatalog.object(), levels.object()) << "the catalogue arrives when it registers";

    mp::Table onlyHost;
    onlyHost.Set("HostName", mp::Value("Ann"));
    HostRoom("bare", 4, onlyHost);
    Ref<ServiceResult> list = network->RefreshRoomList();
    ASSERT_TRUE(Finished(list));
    auto listings = scriptrt::Cast<MultiplayerNetworkService::Listings>(list->get_Data());
    ASSERT_EQ(listings->get_Length(), 1);
    EXPECT_EQ(Utf8((*listings)[0]->get_titleText()), "Narrows");
    EXPECT_FALSE((*listings)[0]->get_isOpenFlag()) << "without its flag a room is not open for joining";
    EXPECT_EQ(Utf8((*listings)[0]->get_subtitleText()), "");
}

TEST_F(LobbyTest, OfflineSendsReachOnlyThisDeviceAndTargetsMapToTheClients)
{
    int32_t delivered = 0;
    static int32_t* s_Delivered;
    s_Delivered = &delivered;
    Ref<System::Object> listener = scriptrt::New<System::Object>();
    EventAggregator::Subscribe(Ref<System::Delegate>(Ref<System::Action1<Ref<System::Object>>>(
                                   scriptrt::Lambda([](Ref<System::Object>) { ++*s_Delivered; }))),
                               scriptrt::typeof<ChatLine>(), listener);
    struct Case
    {
        int32_t target;
        bool here;
        Multiplayer::CallTarget mapped;
    };
    using T = Multiplayer::CallTarget;
    for (const Case& c :
         {Case{0, true, T::All}, Case{1, true, T::AllKept}, Case{2, false, T::Others}, Case{3, false, T::OthersKept},
          Case{4, true, T::MasterClient}, Case{5, false, T::MasterClient}, Case{-1, false, T::MasterClient}})
    {
        delivered = 0;
        network->Send(c.target, ChatLine::New());
        EXPECT_EQ(delivered, c.here ? 1 : 0) << c.target;
        EXPECT_EQ(MultiplayerNetworkService::MapTarget(c.target), c.mapped) << c.target;
    }
    delivered = 0;
    network->SendTo(network->get_LocalPlayerId(), ChatLine::New());
    network->SendTo(42, ChatLine::New());
    EXPECT_EQ(delivered, 1) << "to oneself it is published, to nobody it goes nowhere";
    EventAggregator::UnsubscribeAll(listener);
}

TEST_F(LobbyTest, FailuresEndInTheResultsWithTheirTexts)
{
    // Not connected: a join fails at once, and joining the selected room needs one.
    Ref<ServiceResult> join = network->JoinRoom(RoomEntryModel::New());
    EXPECT_FALSE(join->get_Pending());
    EXPECT_EQ(Utf8(join->get_Message()), Utf8(network->MasterServerFailureText));
    Ref<ServiceResult> selected = network->JoinSelectedRoom();
    ASSERT_TRUE(Finished(selected));
    EXPECT_EQ(Utf8(selected->get_Message()), Utf8(MultiplayerNetworkService::NoRoomSelectedText()));

    // A full room, and a listing whose room is gone.
    HostRoom("full", 1, RoomProperties("Ann", "Strait", true, "600"));
    Ref<ServiceResult> list = network->RefreshRoomList();
    ASSERT_TRUE(Finished(list));
    auto listings = scriptrt::Cast<MultiplayerNetworkService::Listings>(list->get_Data());
    ASSERT_EQ(listings->get_Length(), 1);
    Ref<ServiceResult> full = network->JoinRoom((*listings)[0]);
    ASSERT_TRUE(Finished(full));
    EXPECT_TRUE(full->get_Failed());
    EXPECT_EQ(Utf8(full->get_Message()), Utf8(MultiplayerNetworkService::JoinFailedText()));
    Ref<RoomEntryModel> empty = RoomEntryModel::New();
    Ref<ServiceResult> noRoom = network->JoinRoom(empty);
    ASSERT_TRUE(Finished(noRoom));
    EXPECT_EQ(Utf8(noRoom->get_Message()), Utf8(network->ConnectionFailureText));
    Ref<ServiceResult> again = network->JoinSelectedRoom();
    ASSERT_TRUE(Finished(again));
    EXPECT_EQ(Utf8(again->get_Message()), Utf8(MultiplayerNetworkService::JoinFailedText()))
        << "the full room was the selected one";

    // The server goes while a join is under way: the join ends with the server's disconnect text.
    LogRecorder log;
    Ref<ServiceResult> gone = network->JoinRoom((*listings)[0]);
    for (auto& peer : peers)
        peer->client.Disconnect();
    server.Stop();
    ASSERT_TRUE(Finished(gone));
    EXPECT_TRUE(gone->get_Failed());
    EXPECT_EQ(Utf8(gone->get_Message()), Utf8(network->GetDisconnectText(1041)));
    EXPECT_EQ(log.Count(kLogTypeWarning, "connection to the room server was lost, cause 1041"), 1u);
    EXPECT_FALSE(network->get_IsConnected());
    // Joining the selected room again while not connected fails with the connection's text.
    network->SelectedListing = (*listings)[0];
    Ref<ServiceResult> offline = network->JoinSelectedRoom();
    ASSERT_TRUE(Finished(offline));
    EXPECT_EQ(Utf8(offline->get_Message()), Utf8(network->MasterServerFailureText));

    struct Cause
    {
        int32_t cause;
        std::string text;
    };
    for (const Cause& c :
         {Cause{1041, "The server ended the connection."}, Cause{1039, "The connection to the server failed."},
          Cause{1042, Utf8(network->HostFullText)}, Cause{32757, Utf8(network->MaxUsersText)}})
        EXPECT_EQ(Utf8(network->GetDisconnectText(c.cause)), c.text) << c.cause;
}

TEST_F(LobbyTest, ThePlayerListUpdatesInPlaceRefusesDuplicatesAndKeepsOnlyOwnEntriesOnLeaving)
{
    auto update = [](const std::string& json) {
        Ref<Game::LobbyPlayerUpdateMessage> m = Game::LobbyPlayerUpdateMessage::New();
        m->Json = String::FromUTF8(json);
        EventAggregator::Publish(m);
    };
    update(EntryJson("a", 7, false, 3, "Ann"));
    update(EntryJson("b", 8, false, 9, "Bo"));
    update(EntryJson("a", 7, false, 4, "Ann II"));
    ASSERT_EQ(players->GetPlayers()->get_Length(), 3) << "the second update of a changed it in place";
    EXPECT_EQ(Utf8(players->FindPlayer("a"_s)->DisplayName), "Ann II");
    EXPECT_EQ(players->FindPlayer("a"_s)->get_Level(), 4);
    EXPECT_TRUE(players->FindPlayer("a"_s)->get_IsSelected()) << "offline this device manages the others";

    // Sorted by level: descending by default, ascending on request; equal levels keep list order.
    players->LocalEntry->set_Level(4);
    auto order = [&] {
        std::string out;
        for (Ref<PlayerModel>& e : *players->GetPlayers())
            out += e->IsLocal ? "L" : Utf8(e->Id);
        return out;
    };
    EXPECT_EQ(order(), "bLa");
    players->SortDescending = false;
    EXPECT_EQ(order(), "Lab");
    players->SortDescending = true;

    {
        LogRecorder log;
        players->Add(players->FindPlayer("b"_s));
        EXPECT_EQ(log.Count(kLogTypeError, "is in the list already"), 1u);
        EXPECT_EQ(players->GetPlayers()->get_Length(), 3);
    }

    // The master switch marks only the owner's entries that are not excluded.
    players->FindPlayer("b"_s)->IsExcluded = true;
    Ref<Game::LobbyPlayerStateNotice> master = Game::LobbyPlayerStateNotice::New();
    master->playerId = 8;
    EventAggregator::Publish(master);
    EXPECT_FALSE(players->FindPlayer("b"_s)->get_IsAvailable());
    master->playerId = 7;
    EventAggregator::Publish(master);
    EXPECT_TRUE(players->FindPlayer("a"_s)->get_IsAvailable());
    EXPECT_FALSE(players->FindPlayer("a"_s)->get_IsSelected());

    // A removal of an unknown id changes nothing; a player leaving takes exactly its entries.
    Ref<Game::LobbyPlayerRemovalMessage> removal = Game::LobbyPlayerRemovalMessage::New();
    removal->EntryId = "zzz"_s;
    EventAggregator::Publish(removal);
    EXPECT_EQ(players->GetPlayers()->get_Length(), 3);
    Ref<Game::LobbyPlayerNotice> left = Game::LobbyPlayerNotice::New();
    left->playerId = 8;
    EventAggregator::Publish(left);
    EXPECT_EQ(players->FindPlayer("b"_s), nullptr);
    EXPECT_EQ(players->GetPlayers()->get_Length(), 2);

    EventAggregator::Publish(Game::LeftRoomMessage::New());
    ASSERT_EQ(players->GetPlayers()->get_Length(), 1) << "leaving keeps only this device's entries";
    EXPECT_TRUE(players->LocalEntry->get_IsAvailable());
}
} // namespace
