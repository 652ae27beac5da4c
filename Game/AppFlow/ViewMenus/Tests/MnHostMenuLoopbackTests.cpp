// The host menu's remote calls over the room server in this process, with a kit client standing
// for the other device: as the room's owner, what each of the owner's choices sends to the other
// player and what the other player's calls do here (a chat line masked, a ready request counted,
// hostile fleet and level texts refused); as a guest, the owner's settings applied, the guest's
// ready answer to the master client, its own settings kept to itself and its start refused.
// Every wait is bounded (5 s of wall-clock time).
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "Game/AppFlow/ViewMenus/MnHostMenu.h"
#include "Game/AppFlow/ViewMenus/Tests/ViewMenuFixture.h"
#include "Game/DataBinding/CensorService.h"
#include "Game/Online/BackendClient.h"
#include "Game/Online/Lobby/LobbyServices.h"
#include "Game/Online/Match/MatchNetworkManager.h"
#include "Kits/Multiplayer/Client.h"
#include "Kits/Multiplayer/RoomServer.h"
#include "Kits/Packages/Multiplayer/Multiplayer.h"
#include "Tests/Support/LogRecorder.h"
#include "scriptrt/Reflect.h"

namespace LoopbackHost
{
// The network service's room queries over the multiplayer client; nothing else is asked of it here.
class FacadeNetwork : public System::Object, public Game::INetworkService
{
    SCRIPT_CLASS(FacadeNetwork, System::Object);

public:
    using Result = scriptrt::Ref<Game::ServiceResult>;
    bool get_IsConnected() override { return Multiplayer::MultiplayerNetwork::get_connected(); }
    void SetMessageQueueRunning(bool) override {}
    void PrepareLevelChange() override {}
    void RequestLevelChange(scriptrt::Ref<Game::LevelChangeRequest>, bool) override {}
    void PrepareLocalLevelChange() override {}
    void LevelLoaded() override {}
    bool get_IsHost() override { return Multiplayer::MultiplayerNetwork::get_isMasterClient(); }
    int32_t get_LocalPlayerNumber() override { return 0; }
    bool get_InRoom() override { return Multiplayer::MultiplayerNetwork::get_inRoom(); }
    bool get_IsRoomOwner() override { return get_InRoom() && get_IsHost(); }
    int32_t get_PlayerCount() override { return Multiplayer::MultiplayerNetwork::get_playerList()->get_Length(); }
    void Send(int32_t, scriptrt::Ref<System::Object>) override {}
    void SendTo(int32_t, scriptrt::Ref<System::Object>) override {}
    Result RefreshRoomList() override { return nullptr; }
    Result JoinRoom(scriptrt::Ref<System::Object>) override { return nullptr; }
    Result QuickMatch() override { return nullptr; }
    Result CreateRoom() override { return nullptr; }
    void LeaveRoom() override {}
    void OpenRoomLater() override {}
    void SetRegion(int32_t) override {}
};
} // namespace LoopbackHost

SCRIPT_REFLECT(LoopbackHost::FacadeNetwork, "LoopbackHost", SCRIPT_IMPLEMENTS(Game::INetworkService));

namespace
{
using Game::MnHostMenu;
using Multiplayer::MultiplayerNetwork;
using scriptrt::Ref;
using System::String;
using Strings = std::vector<std::string>;

struct Call
{
    std::string method;
    std::vector<mp::Value> arguments;
};

class MnHostMenuLoopbackTest : public ViewMenuTest::ViewMenuScene
{
protected:
    void SetUp() override
    {
        ViewMenuScene::SetUp();
        std::string error;
        ASSERT_TRUE(server.Start("127.0.0.1", 0, &error)) << error;
        MultiplayerNetwork::SetServerAddress("127.0.0.1"_s, server.Port(), "Quellin"_s);
        savedPlayers = state->players;
        savedMatch = state->matchInfo;
        savedMode = state->gameMode;
        Game::BoundBehaviour::set_ApplicationState(2);
        Ref<QuellinEngine::GameObject> object = QuellinEngine::GameObject::New("HostMenu"_s);
        object->SetActive(false);
        host = object->AddComponent<MnHostMenu>();
        roomPlayers = object->AddComponent<Game::RoomPlayersService>();
        object->SetActive(true);
        host->RoomPlayers = Ref<Game::IRoomPlayersService>(roomPlayers);
        host->NetworkService = Ref<Game::INetworkService>(LoopbackHost::FacadeNetwork::New());
        host->LevelService = levelService;
        censor = QuellinEngine::GameObject::New("Censor"_s)->AddComponent<Game::CensorService>();
        auto words = Game::MaskedWordList::Words::New(1);
        (*words)[0] = "fool"_s;
        censor->set_Words(words);
        host->CensorService = censor;
    }
    void TearDown() override
    {
        MultiplayerNetwork::Disconnect();
        EXPECT_TRUE(
            PumpUntil([] { return !MultiplayerNetwork::get_connected() && !MultiplayerNetwork::get_connecting(); }));
        peer.Disconnect();
        server.Stop();
        state->players = savedPlayers;
        state->matchInfo = savedMatch;
        state->gameMode = savedMode;
        QuellinEngine::Object::DestroyImmediate(host->get_gameObject());
        host = nullptr;
        roomPlayers = nullptr;
        censor = nullptr;
        savedPlayers = nullptr;
        savedMatch = nullptr;
        ViewMenuScene::TearDown();
    }

    // Services this device and the peer until `done` holds; false after 5 s.
    bool PumpUntil(const std::function<bool()>& done)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!done())
        {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            MultiplayerNetwork::Service();
            for (mp::Event& e : peer.Service(0))
                if (e.kind == mp::EventKind::kRemoteCall && e.call.viewId == MnHostMenu::kViewId)
                    calls.push_back({e.call.method, e.call.arguments});
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }
    // The calls the peer received of `method`, once at least one arrived (none after 5 s).
    const Call* Await(const std::string& method)
    {
        const Call* found = nullptr;
        PumpUntil([&] {
            for (const Call& c : calls)
                if (c.method == method)
                    found = &c;
            return found != nullptr;
        });
        return found;
    }
    // Lets what is under way arrive.
    void Settle()
    {
        for (int i = 0; i < 25; ++i)
            PumpUntil([] { return true; }), MultiplayerNetwork::Service(),
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
        for (mp::Event& e : peer.Service(0))
            if (e.kind == mp::EventKind::kRemoteCall && e.call.viewId == MnHostMenu::kViewId)
                calls.push_back({e.call.method, e.call.arguments});
    }
    Strings Methods() const
    {
        Strings out;
        for (const Call& c : calls)
            out.push_back(c.method);
        return out;
    }
    void PeerSends(const std::string& method, std::vector<mp::Value> arguments, mp::Protocol::Target target)
    {
        ASSERT_TRUE(peer.SendRemoteCall(MnHostMenu::kViewId, method, target, 0, arguments)) << peer.LastError();
    }
    // This device and the peer in one room; `weOwn`: this device creates it.
    void Meet(bool weOwn)
    {
        MultiplayerNetwork::set_playerName("ada"_s);
        peer.SetPlayerName("bo");
        ASSERT_TRUE(MultiplayerNetwork::ConnectUsingSettings("1"_s));
        ASSERT_TRUE(PumpUntil([] { return MultiplayerNetwork::get_connectedAndReady(); }));
        ASSERT_TRUE(peer.Connect("127.0.0.1", server.Port(), "Quellin", "1"));
        ASSERT_TRUE(PumpUntil([&] { return peer.ConnectedAndReady(); }));
        const std::string room = "harbour-room";
        if (weOwn)
        {
            ASSERT_TRUE(MultiplayerNetwork::CreateRoom(String::FromUTF8(room), Multiplayer::RoomOptions::New()));
            ASSERT_TRUE(PumpUntil([] { return MultiplayerNetwork::get_inRoom(); }));
            ASSERT_TRUE(peer.JoinRoom(room));
            ASSERT_TRUE(PumpUntil([&] { return peer.InRoom(); }));
        }
        else
        {
            ASSERT_TRUE(peer.CreateRoom(&room, mp::RoomOptions{}));
            ASSERT_TRUE(PumpUntil([&] { return peer.InRoom(); }));
            ASSERT_TRUE(MultiplayerNetwork::JoinRoom(String::FromUTF8(room)));
            ASSERT_TRUE(PumpUntil([] { return MultiplayerNetwork::get_inRoom(); }));
        }
        ASSERT_TRUE(PumpUntil([] { return MultiplayerNetwork::get_playerList()->get_Length() == 2; }));
        ASSERT_EQ(MultiplayerNetwork::get_isMasterClient(), weOwn);
        Settle();
        calls.clear();
    }

    mp::RoomServer server;
    mp::Client peer;
    std::vector<Call> calls;
    static inline Ref<MnHostMenu> host;
    static inline Ref<Game::RoomPlayersService> roomPlayers;
    static inline Ref<Game::CensorService> censor;
    static inline Ref<System::Collections::Generic::List<Ref<Game::PlayerRecord>>> savedPlayers;
    static inline Ref<Game::MatchInfo> savedMatch;
    int32_t savedMode = 0;
};

TEST_F(MnHostMenuLoopbackTest, TheOwnersChoicesReachTheOtherPlayer)
{
    Meet(true);
    Ref<Game::ILevelInfo> narrows = levelService->GetLevel("narrows"_s);
    struct Row
    {
        const char* what;
        std::function<void()> act;
        const char* method;
        std::function<void(const Call&)> check;
    };
    const Row rows[] = {
        // Setting the room up clears the chat, so it comes first. A room entered from the list
        // (the lobby's notice) is set up too: without its ready request the owner's Start was
        // refused for ever.
        {"room entered from the list",
         [] {
             Game::AppBootstrap::get_Instance()->gameMode = 1;
             Ref<Game::LobbyFlagNotice> entered = Game::LobbyFlagNotice::New();
             entered->flag = true;
             host->OnRoomEntered(entered);
         },
         "OnReadyRequest",
         [](const Call& c) {
             EXPECT_TRUE(c.arguments.empty());
             EXPECT_EQ(Game::AppBootstrap::get_Instance()->gameMode, 3) << "an online match is set up";
             EXPECT_TRUE(host->get_IsRoomOwner());
         }},
        {"ready request", [] { host->HostSetUp(Game::LobbyFlagNotice::New()); }, "OnReadyRequest",
         [](const Call& c) { EXPECT_TRUE(c.arguments.empty()); }},
        {"budget", [] { host->set_Budget(800); }, "ReceiveBudget",
         [](const Call& c) { EXPECT_EQ(*c.arguments.at(0).AsInt32(), 800); }},
        {"rule flag", [] { host->set_RuleFlag(false); }, "ReceiveRuleFlag",
         [](const Call& c) { EXPECT_FALSE(*c.arguments.at(0).AsBool()); }},
        {"turn time", [] { host->set_TurnTimeText("45 s"_s); }, "ReceiveTurnTime",
         [](const Call& c) { EXPECT_EQ(*c.arguments.at(0).AsText(), "45 s"); }},
        {"level", [&] { host->set_SelectedLevel(narrows); }, "ReceiveLevel",
         [](const Call& c) { EXPECT_EQ(*c.arguments.at(0).AsText(), "narrows"); }},
        {"typing", [] { host->set_ChatInput("he"_s); }, "ReceiveTyping",
         [](const Call& c) { EXPECT_TRUE(*c.arguments.at(0).AsBool()); }},
        {"chat", [] { host->set_ChatInput("hello"_s), host->SendChatCommand(); }, "ReceiveChat",
         [](const Call& c) { EXPECT_EQ(*c.arguments.at(1).AsText(), "hello"); }},
        {"kick", [] { host->KickCommand((*host->get_Players())[1]); }, "ReceiveKick",
         [](const Call& c) { EXPECT_EQ(*c.arguments.at(0).AsText(), "bo"); }},
    };
    host->RefreshPlayers();
    ASSERT_EQ(host->get_Players()->get_Length(), 2);
    for (const Row& row : rows)
    {
        calls.clear();
        row.act();
        const Call* c = Await(row.method);
        ASSERT_NE(c, nullptr) << row.what;
        row.check(*c);
    }
    // The chat line went to everybody: it shows here too, and the input is empty again.
    EXPECT_EQ(scriptrt::Cast<Game::HostChatLine>((*host->get_ChatLines()->ItemsAsObjects())[0])->Text->ToUTF8(),
              "hello");
    EXPECT_EQ(host->get_ChatInput()->ToUTF8(), "");
}

TEST_F(MnHostMenuLoopbackTest, TheOtherPlayersCallsArriveCheckedAndTheStartGoesToBoth)
{
    Meet(true);
    host->RefreshPlayers();
    host->RebuildPlayers();
    ASSERT_EQ(state->players->get_Count(), 2);
    // A chat line with a listed word arrives masked.
    PeerSends("ReceiveChat", {std::string("bo"), std::string("you FOOL")}, mp::Protocol::Target::kOthers);
    ASSERT_TRUE(PumpUntil([] { return host->get_ChatLines()->ItemsAsObjects()->get_Length() == 1; }));
    EXPECT_EQ(scriptrt::Cast<Game::HostChatLine>((*host->get_ChatLines()->ItemsAsObjects())[0])->Text->ToUTF8(),
              "you f***");
    // The guest's ready request reaches the master client.
    PeerSends("OnReadyRequest", {}, mp::Protocol::Target::kMasterClient);
    ASSERT_TRUE(PumpUntil([] { return host->ReadyRequests == 1; }));
    // A fleet that is no list and a level this game has not change nothing, with one error each.
    {
        LogRecorder log;
        PeerSends("ReceiveFleet", {int32_t(1), std::string("[{\"typeId\":")}, mp::Protocol::Target::kOthers);
        PeerSends("ReceiveLevel", {std::string("Menu")}, mp::Protocol::Target::kOthers);
        ASSERT_TRUE(PumpUntil([&] { return log.Count(kLogTypeError, "") >= 2; }));
        Settle();
        EXPECT_EQ(log.Count(kLogTypeError, ""), 2u);
        EXPECT_EQ(state->players->get_Item(1)->battleShips, nullptr);
        EXPECT_EQ(host->StartVotes, 0);
    }
    // Everybody is ready: the owner's start reaches both devices, and this one opens its fleet menu.
    calls.clear();
    host->StartMatchCommand();
    ASSERT_NE(Await("ReceiveStart"), nullptr);
    ASSERT_TRUE(PumpUntil([] { return fleetMenu->get_IsVisible(); }));
    EXPECT_EQ(fleetMenu->get_EditorMode(), MnHostMenu::kOwnerEditor);
    fleetMenu->Close();
    Frame();
}

// Both fleets in on a guest's device: the match manager takes the room over for the battle with
// the host menu's numbering (the owner 0, this guest 1), so the battle set-up finds its opponent;
// one fleet in hands nothing over.
TEST_F(MnHostMenuLoopbackTest, BothFleetsInHandTheRoomToTheMatchManagerWithTheHostMenusNumbering)
{
    Meet(false);
    host->RefreshPlayers();
    host->RebuildPlayers();
    ASSERT_EQ(state->players->get_Count(), 2);
    Ref<Game::BackendClient> backend = Game::BackendClient::get_Instance();
    backend->MatchPlayers = nullptr;
    backend->LocalPlayerInfo = nullptr;
    host->TryStartMatch();
    EXPECT_EQ(backend->LocalPlayerInfo, nullptr) << "one fleet in is no battle yet";
    LogRecorder log;
    host->TryStartMatch();
    EXPECT_EQ(log.Count("this device plays player 1 of 2"), 1u);
    ASSERT_NE(backend->LocalPlayerInfo, nullptr);
    EXPECT_EQ(backend->LocalPlayerInfo->Index, 1);
    EXPECT_EQ(backend->MatchPlayers->get_Count(), 2);
    EXPECT_TRUE(backend->MatchPlayers->get_Item(0)->IsMaster);
    EXPECT_NE(state->matchNetwork, nullptr) << "the battle set-up finds the match";
    EXPECT_EQ(log.Count(kLogTypeError, ""), 0u);
    QuellinEngine::Object::DestroyImmediate(Game::MatchNetworkManager::get_Instance()->get_gameObject());
    backend->MatchPlayers = nullptr;
    backend->LocalPlayerInfo = nullptr;
}

// Back at the menus (state 2) after the battle of the room, still in it: the owner's room comes
// up again over the online menu, as its owner and without readiness, instead of the home screen,
// and only once. A device that left the room before it came back stays on the home screen.
TEST_F(MnHostMenuLoopbackTest, BackFromTheRoomsBattleTheRoomComesUpAgainOnlyWhileThisDeviceIsInIt)
{
    Meet(true);
    host->RefreshPlayers();
    host->RebuildPlayers();
    Ref<Game::MatchNetworkManager> match = Game::MatchNetworkManager::get_Instance();
    auto backAtTheMenus = [&] {
        host->Close();
        navigator->ShowScreen(0, false, true); // the home screen the menu scene starts on
        Game::BoundBehaviour::SetApplicationState(2);
        Frame();
    };
    LogRecorder log;
    ASSERT_TRUE(match->TakeOverRoom());
    backAtTheMenus();
    EXPECT_TRUE(host->get_IsVisible());
    EXPECT_EQ(navigator->currentScreen, MnHostMenu::kOnlineMenuScreen);
    ASSERT_TRUE(FramesUntil([] { return host->get_IsInRoom(); }));
    EXPECT_TRUE(host->get_IsRoomOwner());
    EXPECT_FALSE(host->get_IsFleetReady());
    EXPECT_EQ(log.Count("view host: room set up as its owner"), 1u);

    backAtTheMenus(); // no battle since: the home screen stays
    EXPECT_FALSE(host->get_IsVisible());
    EXPECT_EQ(navigator->currentScreen, 0);
    EXPECT_EQ(log.Count(kLogTypeError, ""), 0u);

    ASSERT_TRUE(match->TakeOverRoom());
    ASSERT_TRUE(MultiplayerNetwork::LeaveRoom());
    ASSERT_TRUE(PumpUntil([] { return !MultiplayerNetwork::get_inRoom(); }));
    backAtTheMenus();
    EXPECT_FALSE(host->get_IsVisible()) << "no room to show";
    EXPECT_EQ(navigator->currentScreen, 0);
    EXPECT_EQ(log.Count("view host: back from the room's battle, in the room"), 1u);
    QuellinEngine::Object::DestroyImmediate(match->get_gameObject());
    Ref<Game::BackendClient> backend = Game::BackendClient::get_Instance();
    backend->MatchPlayers = nullptr;
    backend->LocalPlayerInfo = nullptr;
}

// The package tells every active object by the name OnLeftRoom, without an argument, that this
// device left its room; the host menu's own leave steps come with the network service's room-left
// message. Both arrive, and neither may log an error.
TEST_F(MnHostMenuLoopbackTest, LeavingTheRoomRunsTheLeaveStepsOnceAndLogsNoError)
{
    Meet(true);
    host->set_IsInRoom(true);
    host->set_IsRoomOwner(true);
    LogRecorder log;
    ASSERT_TRUE(MultiplayerNetwork::LeaveRoom());
    ASSERT_TRUE(PumpUntil([] { return !MultiplayerNetwork::get_inRoom(); }));
    Settle();
    Game::EventAggregator::Publish(Game::LeftRoomMessage::New());
    EXPECT_FALSE(host->get_IsInRoom());
    EXPECT_FALSE(host->get_IsRoomOwner());
    EXPECT_EQ(log.Count("view host: left the room"), 1u);
    EXPECT_EQ(log.Count(kLogTypeError, ""), 0u) << testing::PrintToString(log.Messages());
}

TEST_F(MnHostMenuLoopbackTest, AGuestAppliesTheOwnersSettingsAndKeepsItsOwn)
{
    Meet(false);
    host->RefreshPlayers();
    // The owner's settings.
    PeerSends("ReceiveBudget", {int32_t(700)}, mp::Protocol::Target::kOthers);
    PeerSends("ReceiveTurnTime", {std::string("99999999999")}, mp::Protocol::Target::kOthers);
    {
        LogRecorder log;
        PeerSends("ReceiveLevel", {std::string("atlantis")}, mp::Protocol::Target::kOthers);
        ASSERT_TRUE(PumpUntil([] { return host->get_Budget() == 700; }));
        ASSERT_TRUE(PumpUntil([&] { return log.Count(kLogTypeError, "atlantis") == 1; }));
        ASSERT_TRUE(PumpUntil([&] { return state->turnTimeLimit == float(2147483647); }));
        EXPECT_EQ(log.Count(kLogTypeWarning, "turn time"), 1u);
    }
    // The guest answers the owner's ready request to the master client.
    PeerSends("OnReadyRequest", {}, mp::Protocol::Target::kOthers);
    ASSERT_NE(Await("OnReadyRequest"), nullptr);
    EXPECT_EQ(host->ReadyRequests, 1);
    // A guest's own choices stay here.
    calls.clear();
    host->set_Budget(900);
    host->set_TurnTimeText("30"_s);
    Settle();
    EXPECT_EQ(Methods(), Strings{});
    // Everybody ready, the guest still cannot start.
    TakeNotices();
    host->StartMatchCommand();
    Frame();
    EXPECT_EQ(TakeNotices(), Strings{"3:viewmenu_host_only_owner_starts"});
    Settle();
    EXPECT_EQ(Methods(), Strings{});
}
} // namespace
