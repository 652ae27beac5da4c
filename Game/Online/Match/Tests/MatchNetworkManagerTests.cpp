// The match manager on one device of an online battle, with the room server in this process and a
// kit client standing for the other device: what each battle operation of the turn holder sends
// (and that a replayed one sends nothing back), what each received message does to the battle,
// the peer's bad records (dropped with one warning), the state check on identical and drifted
// battles, the battle-start hand-shake in both arrival orders, the roster and sides, chat, the
// keep-alive's silence limit and the recovery's outcomes, and the backend client's room actions.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "Game/BattleFlow/BattleSnapshot.h"
#include "Game/BattleUnits/BattleUnit.h"
#include "Game/BattleFlow/Tests/BattleFixture.h"
#include "Game/Foundation/PlatformFlags.h"
#include "Game/Online/AchievementManager.h"
#include "Game/Online/BackendClient.h"
#include "Game/Online/Match/MatchNetworkManager.h"
#include "Game/Online/Match/RoomBattleWatcher.h"
#include "Game/Online/OnlineServices.h"
#include "Game/Records/PlayerRecord.h"
#include "Kits/Multiplayer/Client.h"
#include "Kits/Multiplayer/RoomServer.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "ScriptAPI/JsonUtility.h"
#include "ScriptAPI/PlayerPrefs.h"
#include "ScriptAPI/Time.h"
#include "ScriptAPI/Transform.h"
#include "Tests/Support/LogRecorder.h"
#include "Tools/Fuzz/MatchMessageReader.h"
#include "scriptrt/Reflect.h"

namespace MatchTest
{
using namespace BattleTest;
using Game::BackendClient;
using Game::BattleManager;
using Game::MatchNetworkManager;
using Game::OnlinePlayerInfo;
using Multiplayer::MultiplayerNetwork;
using QuellinEngine::GameObject;
using QuellinEngine::Vector3;
using scriptrt::Ref;
using System::String;

// Records the connection panel and the notices the manager shows through the battle's views.
class PanelView : public System::Object, public Game::IBattleView
{
    SCRIPT_CLASS(PanelView, System::Object);

public:
    void ShowConnectionPanel(bool shown, Ref<String> title, Ref<String> text) override
    {
        Trace().push_back(std::string("panel(") + (shown ? "1," : "0,") + (title == nullptr ? "" : title->ToUTF8()) +
                          ")");
    }
    void ShowNotice(Ref<String> text) override { Trace().push_back("notice(" + text->ToUTF8() + ")"); }
    void ShowMessage(Ref<String> text, bool shown) override { Trace().push_back("message(" + text->ToUTF8() + ")"); }
};

// The navigator on the online menu (screen 10), recording each screen shown.
class ScreenRecorder : public System::Object, public Game::IMenuScreens
{
    SCRIPT_CLASS(ScreenRecorder, System::Object);

public:
    void ShowScreen(int32_t screen, bool, bool) override { Shown().push_back(screen); }
    int32_t get_CurrentScreen() override { return 10; }
    static std::vector<int32_t>& Shown()
    {
        static std::vector<int32_t> shown;
        return shown;
    }
};

// Records the chat panel's lines.
class ChatRecorder : public System::Object, public Game::IChatPanel
{
    SCRIPT_CLASS(ChatRecorder, System::Object);

public:
    void AddLine(Ref<String> text, Ref<String> nickname, bool local) override
    {
        Trace().push_back("chat(" + nickname->ToUTF8() + ":" + text->ToUTF8() + (local ? ",local)" : ")"));
    }
    void ClearLines() override { Trace().push_back("chat.clear"); }
    void Show(bool shown) override {}
    void SetVisible(bool) override {}
};
} // namespace MatchTest

SCRIPT_REFLECT(MatchTest::PanelView, "MatchTest", SCRIPT_IMPLEMENTS(Game::IBattleView));
SCRIPT_REFLECT(MatchTest::ChatRecorder, "MatchTest", SCRIPT_IMPLEMENTS(Game::IChatPanel));
SCRIPT_REFLECT(MatchTest::ScreenRecorder, "MatchTest", SCRIPT_IMPLEMENTS(Game::IMenuScreens));

namespace MatchTest
{
namespace
{
constexpr int32_t kView = MatchNetworkManager::kViewId;

// A tag manager for the scene (hits read their target's tag), when none is loaded.
struct SceneTags
{
    TagManager* tags = nullptr;
    SceneTags()
    {
        if (GetGlobalManager(ManagerContext::kTagManager))
            return;
        tags = static_cast<TagManager*>(Object::Produce(TypeOf<TagManager>(), 0, kMemBaseObject, kCreateObjectDefault));
        SetManagerPtrInContext(ManagerContext::kTagManager, tags);
        tags->RegisterDefaultTag(TagManager::kFirstUserTag, "LocalOnly");
    }
    ~SceneTags()
    {
        if (!tags)
            return;
        SetManagerPtrInContext(ManagerContext::kTagManager, nullptr);
        Object::Destroy(tags);
    }
};

struct Call
{
    std::string method;
    std::vector<mp::Value> arguments;
};

// The other device: a kit client in the same room, with the calls it received.
struct Peer
{
    mp::Client client;
    std::vector<Call> calls;
    void Pump()
    {
        for (mp::Event& e : client.Service(0))
            if (e.kind == mp::EventKind::kRemoteCall && e.call.viewId == kView)
                calls.push_back({e.call.method, e.call.arguments});
    }
    std::vector<std::string> Methods() const
    {
        std::vector<std::string> out;
        for (const Call& c : calls)
            if (c.method != "OnKeepAlive" && c.method != "OnBattleReady")
                out.push_back(c.method);
        return out;
    }
    const Call* Find(const std::string& method) const
    {
        for (const Call& c : calls)
            if (c.method == method)
                return &c;
        return nullptr;
    }
    void Send(const std::string& method, std::vector<mp::Value> arguments)
    {
        ASSERT_TRUE(client.SendRemoteCall(kView, method, mp::Protocol::Target::kOthers, 0, arguments))
            << client.LastError();
    }
};

class MatchNetworkManagerTest : public BattleScene
{
protected:
    void SetUp() override
    {
        BattleScene::SetUp();
        std::string error;
        ASSERT_TRUE(server.Start("127.0.0.1", 0, &error)) << error;
        MultiplayerNetwork::SetServerAddress("127.0.0.1"_s, server.Port(), "Quellin"_s);
        MultiplayerNetwork::SetHandlerInt(1, 0);
        Game::OnlineServices::Clear();
        Game::OnlineServices::S().noSystemCredentials = true;
        match = GameObject::New("Match"_s)->AddComponent<MatchNetworkManager>();
        panel = PanelView::New();
        manager->AddView(Ref<Game::IBattleView>(panel));
        state->gameMode = 3;
        manager->onlinePlayerIndex = 0;
        manager->currentPlayer = 0;
        manager->UpdateInteractive();
        alpha = AddUnit(0, 50, "Alpha", 2);
        bravo = AddUnit(1, 40, "Bravo", 1);
        backend = BackendClient::get_Instance();
        backend->MatchPlayers = nullptr;
        backend->LocalPlayerInfo = nullptr;
        backend->PendingRoomAction = 0;
        backend->PendingRoomName = nullptr;
    }
    void TearDown() override
    {
        MultiplayerNetwork::Disconnect();
        EXPECT_TRUE(
            PumpUntil([] { return !MultiplayerNetwork::get_connected() && !MultiplayerNetwork::get_connecting(); }));
        peer.client.Disconnect();
        server.Stop();
        QuellinEngine::Object::DestroyImmediate(match->get_gameObject());
        match = nullptr;
        panel = nullptr;
        alpha = nullptr;
        bravo = nullptr;
        backend->MatchPlayers = nullptr;
        backend->LocalPlayerInfo = nullptr;
        backend = nullptr;
        Game::OnlineServices::Clear();
        BattleScene::TearDown();
    }

    // Services the facade and the peer until `done` holds; false after 5 s.
    bool PumpUntil(const std::function<bool()>& done)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!done())
        {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            MultiplayerNetwork::Service();
            peer.Pump();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }
    // Lets what is under way arrive.
    void Settle()
    {
        for (int i = 0; i < 20; ++i)
        {
            MultiplayerNetwork::Service();
            peer.Pump();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    // This device hosts a public game (the backend client's room action, run once the client is
    // ready); the peer joins its room.
    void Meet()
    {
        // Rooms are joined from the online menu (joined during a battle, the battle would end).
        const int32_t mode = Game::PlatformModeHolder::get_Instance()->get_Mode();
        SetPhase(Game::PlatformMode::kMenu);
        backend->HostGame();
        ASSERT_EQ(backend->PendingRoomAction, BackendClient::kHostGame);
        ASSERT_TRUE(PumpUntil([] { return MultiplayerNetwork::get_inRoom(); }));
        EXPECT_EQ(backend->PendingRoomAction, 0);
        const std::string room = MultiplayerNetwork::get_room()->get_name()->ToUTF8();
        ASSERT_TRUE(
            peer.client.Connect("127.0.0.1", server.Port(), "Quellin", BackendClient::get_GameVersion()->ToUTF8()));
        ASSERT_TRUE(PumpUntil([&] { return peer.client.ConnectedAndReady(); }));
        ASSERT_TRUE(peer.client.JoinRoom(room));
        ASSERT_TRUE(PumpUntil([&] { return peer.client.InRoom(); }));
        ASSERT_TRUE(PumpUntil([] { return MultiplayerNetwork::get_playerList()->get_Length() == 2; }));
        Settle();
        SetPhase(mode);
        peer.calls.clear();
    }
    // The host menu's lobby opens a room of its own while the client is connected and no room
    // action of the match flow waits (the lobby's own request leaves the match flag clear); the
    // peer joins it.
    void MeetInAHostMenuRoom()
    {
        backend->PendingRoomAction = 9; // an action that does nothing keeps the connection
        ASSERT_TRUE(MultiplayerNetwork::ConnectUsingSettings(BackendClient::get_GameVersion()));
        ASSERT_TRUE(PumpUntil([] { return MultiplayerNetwork::get_connectedAndReady(); }));
        ASSERT_TRUE(PumpUntil([] { return backend->PendingRoomAction == 0; }));
        backend->RoomForMatch = false;
        Ref<Multiplayer::RoomOptions> options = Multiplayer::RoomOptions::New();
        options->maxPlayers = 2;
        options->isOpen = true;
        ASSERT_TRUE(MultiplayerNetwork::CreateRoom("HostMenuRoom"_s, options));
        ASSERT_TRUE(PumpUntil([] { return MultiplayerNetwork::get_inRoom(); }));
        ASSERT_TRUE(
            peer.client.Connect("127.0.0.1", server.Port(), "Quellin", BackendClient::get_GameVersion()->ToUTF8()));
        ASSERT_TRUE(PumpUntil([&] { return peer.client.ConnectedAndReady(); }));
        ASSERT_TRUE(peer.client.JoinRoom("HostMenuRoom"));
        ASSERT_TRUE(PumpUntil([] { return MultiplayerNetwork::get_playerList()->get_Length() == 2; }));
        Settle();
    }
    // Waits for the peer to have received `method`.
    bool PeerGot(const std::string& method)
    {
        return PumpUntil([&] { return peer.Find(method) != nullptr; });
    }
    // The peer sends `method`; waits until this device ran it (a later marker call arrived).
    void Deliver(const std::string& method, std::vector<mp::Value> arguments)
    {
        peer.Send(method, std::move(arguments));
        peer.Send("AnswerAll", {});
        ASSERT_TRUE(PeerGot("OnAnswer")) << method;
        peer.calls.clear();
    }
    void SetPhase(int32_t mode) { Game::PlatformModeHolder::get_Instance()->set_Mode(mode); }

    SceneTags sceneTags;
    mp::RoomServer server;
    Peer peer;
    static inline Ref<MatchNetworkManager> match;
    static inline Ref<PanelView> panel;
    static inline Ref<FakeUnit> alpha;
    static inline Ref<FakeUnit> bravo;
    static inline Ref<BackendClient> backend;
};

// ---- Core ----

TEST(MatchNetworkManagerSides, OppositeSidePairsOneWithThreeAndTwoWithFour)
{
    const struct
    {
        int32_t side, opposite;
    } cases[] = {{0, 1}, {1, 3}, {2, 4}, {3, 1}, {4, 2}, {5, 0}, {-1, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(MatchNetworkManager::OppositeSide(c.side), c.opposite) << c.side;
}

TEST_F(MatchNetworkManagerTest, AwakeGivesTheViewIdentifierOneAndRegistersTheManager)
{
    EXPECT_EQ(match->get_View()->get_viewID(), 1);
    EXPECT_TRUE(state->matchNetwork.object() == match.object());
    EXPECT_TRUE(BattleManager::S().relay.object() == match.object());
}

// ---- Battle relay: the sending side ----

TEST_F(MatchNetworkManagerTest, EachOperationOfTheTurnHolderReachesThePeerWithItsArguments)
{
    Meet();
    manager->activeUnit = alpha->get_gameObject();
    manager->selectedUnit = Ref<Game::BattleUnit>(alpha);
    const struct
    {
        const char* what;
        std::function<void()> act;
        std::string method;
        std::function<void(const Call&)> check;
    } cases[] = {
        {"turret", [] { manager->SelectTurret(1); }, "OnSelectTurret",
         [](const Call& c) { EXPECT_EQ(*c.arguments.at(0).AsInt32(), 1); }},
        {"unit hit",
         [] {
             Game::DamagePackage hit{};
             hit.damage = 40;
             hit.damageObject = bravo->get_gameObject();
             hit.targetKind = 0;
             BattleManager::ApplyDamage(hit);
         },
         "OnDamage",
         [](const Call& c) {
             EXPECT_EQ(*c.arguments.at(0).AsInt32(), 40);
             EXPECT_EQ(*c.arguments.at(2).AsInt32(), 0);
             EXPECT_EQ(*c.arguments.at(5).AsInt32(), 1) << "Bravo is unit 1";
         }},
        {"turret hit",
         [] {
             Game::DamagePackage hit{};
             hit.damage = 5;
             hit.damageObject = (*bravo->weapons)[0]->get_gameObject();
             hit.targetKind = 1;
             BattleManager::ApplyDamage(hit);
         },
         "OnDamage",
         [](const Call& c) {
             EXPECT_EQ(*c.arguments.at(2).AsInt32(), 1);
             EXPECT_EQ(*c.arguments.at(5).AsInt32(), 2) << "Alpha's two turrets come first";
         }},
        {"turn", [] { manager->NextTurn(); }, "OnNextTurn", [](const Call&) {}},
    };
    for (const auto& c : cases)
    {
        peer.calls.clear();
        c.act();
        ASSERT_TRUE(PeerGot(c.method)) << c.what;
        c.check(*peer.Find(c.method));
    }
}

TEST_F(MatchNetworkManagerTest, TheHandOverSendsTheStateBeforeTheTurnAndBeforeTheCountersChange)
{
    Meet();
    manager->NextTurn();
    ASSERT_TRUE(PeerGot("OnNextTurn"));
    EXPECT_EQ(peer.Methods(), (std::vector<std::string>{"OnBattleState", "OnNextTurn"}));
    const Call* sent = peer.Find("OnBattleState");
    ASSERT_EQ(sent->arguments.size(), 6u);
    EXPECT_NE(sent->arguments[0].AsText()->find("\"currentPlayer\":0"), std::string::npos)
        << "the state is the one before the turn changed: " << *sent->arguments[0].AsText();
}

TEST_F(MatchNetworkManagerTest, AShotCarriesTheElevenOrderValuesAndEmptyOffsetsStayEmpty)
{
    Meet();
    manager->activeUnit = alpha->get_gameObject();
    manager->order.kind = Game::OrderPackage::kShipMove;
    manager->order.heading = 90;
    manager->order.power = 0.5f;
    manager->order.elevation = 3;
    manager->order.extraValue = 2;
    manager->order.shellOffsets = scriptrt::Array<QuellinEngine::Vector2>::New(0);
    manager->FireSelectedWeapon();
    ASSERT_TRUE(PeerGot("OnShot"));
    const Call sent = *peer.Find("OnShot");
    const Call* shot = &sent;
    ASSERT_EQ(shot->arguments.size(), 11u);
    EXPECT_EQ(*shot->arguments[0].AsInt32(), Game::OrderPackage::kShipMove);
    EXPECT_FLOAT_EQ(*shot->arguments[1].AsFloat(), 90);
    EXPECT_FLOAT_EQ(*shot->arguments[2].AsFloat(), 0.5f);
    EXPECT_FLOAT_EQ(*shot->arguments[3].AsFloat(), 3);
    EXPECT_EQ(*shot->arguments[10].AsInt32(), 2);

    // The same values replayed here, as the peer's shot: an empty offsets list arrives empty.
    manager->onlinePlayerIndex = 1;
    manager->UpdateInteractive();
    manager->order = Game::OrderPackage::Zeroed(3);
    peer.calls.clear();
    Deliver("OnShot", shot->arguments);
    EXPECT_EQ(manager->order.kind, Game::OrderPackage::kShipMove);
    EXPECT_FLOAT_EQ(manager->order.heading, 90);
    ASSERT_NE(manager->order.shellOffsets, nullptr);
    EXPECT_EQ(manager->order.shellOffsets->get_Length(), 0);
}

TEST_F(MatchNetworkManagerTest, AReplayedActionIsNotSentBack)
{
    Meet();
    manager->onlinePlayerIndex = 1; // the peer holds the turn
    manager->UpdateInteractive();
    manager->activeUnit = alpha->get_gameObject();
    Deliver("OnSelectTurret", {int32_t(1)});
    EXPECT_EQ(manager->selectedWeapon, (*alpha->weapons)[1]->get_gameObject()) << "the turret was chosen here";
    Deliver("OnNextTurn", {});
    Settle();
    EXPECT_EQ(peer.Methods(), std::vector<std::string>{}) << "nothing came back";
}

// The end of a replayed action (a move that stops, a unit that is gone) asks for the next turn on
// this device too; the peer's turn goes on until the peer hands it over.
TEST_F(MatchNetworkManagerTest, ThePeersTurnEndsOnlyByItsHandOver)
{
    Meet();
    manager->onlinePlayerIndex = 1; // the peer holds the turn
    manager->UpdateInteractive();
    manager->activeUnit = alpha->get_gameObject();
    const int32_t player = manager->currentPlayer;
    manager->NextTurn();
    EXPECT_EQ(manager->currentPlayer, player);
    EXPECT_EQ(manager->activeUnit, alpha->get_gameObject());
    Deliver("OnNextTurn", {});
    EXPECT_NE(manager->currentPlayer, player) << "the hand-over ends the turn";
}

TEST_F(MatchNetworkManagerTest, ABattleMessageWhileDisconnectedIsDroppedWithoutAnError)
{
    LogRecorder log;
    manager->SelectTurret(0);
    manager->NextTurn();
    EXPECT_EQ(log.Count(kLogTypeError, ""), 0u);
    EXPECT_EQ(log.Count(kLogTypeWarning, "[online]"), 0u);
}

// ---- Battle relay: the receiving side ----

TEST_F(MatchNetworkManagerTest, AReceivedHitReachesItsTargetAndTheViewsLikeALocalOne)
{
    Meet();
    manager->onlinePlayerIndex = 1;
    manager->UpdateInteractive();
    TakeTrace();
    const mp::Vector3 at{1, 0, 2};
    Deliver("OnDamage", {int32_t(30), at, int32_t(0), true, true, int32_t(1), int32_t(0)});
    std::vector<std::string> trace = TakeTrace();
    EXPECT_EQ(Starting(trace, "Bravo.TakeDamage"), std::vector<std::string>{"Bravo.TakeDamage(30)"});
    EXPECT_EQ(Starting(trace, "view.DamageRelayed"), std::vector<std::string>{"view.DamageRelayed(Bravo,30)"});
}

TEST_F(MatchNetworkManagerTest, BadRecordsOfThePeerAreDroppedWithOneWarningEach)
{
    Meet();
    manager->activeUnit = alpha->get_gameObject();
    manager->onlinePlayerIndex = 1;
    manager->UpdateInteractive();
    const mp::Vector3 zero{0, 0, 0};
    const struct
    {
        const char* what;
        std::string method;
        std::vector<mp::Value> arguments;
    } cases[] = {
        {"negative target", "OnDamage", {int32_t(30), zero, int32_t(0), true, true, int32_t(-1), int32_t(0)}},
        {"unknown kind", "OnDamage", {int32_t(30), zero, int32_t(2), true, true, int32_t(0), int32_t(0)}},
        {"unit beyond the list", "OnDamage", {int32_t(30), zero, int32_t(0), true, true, int32_t(9), int32_t(0)}},
        {"turret beyond the list", "OnDamage", {int32_t(30), zero, int32_t(1), true, true, int32_t(3), int32_t(0)}},
        {"shot kind",
         "OnShot",
         {int32_t(42), 0.0f, 0.5f, 0.0f, zero, zero, zero, false, int32_t(0), "{\"items\":[]}", int32_t(0)}},
        {"shot offsets not JSON",
         "OnShot",
         {int32_t(3), 0.0f, 0.5f, 0.0f, zero, zero, zero, false, int32_t(0), "offsets", int32_t(0)}},
        {"crate beyond the list", "OnPickUp", {int32_t(7)}},
        {"power-up not held", "OnSelectPowerUp", {int32_t(0)}},
        {"turret of no unit", "OnSelectTurret", {int32_t(-4)}},
        {"unit to select", "OnSelectObject", {int32_t(12)}},
        {"state not JSON", "OnBattleState", {"x", "x", "x", "x", "x", "x"}},
        {"fleet entry", "OnFleet", {int32_t(5), "{\"items\":[]}"}},
        {"match id", "OnMatchId", {"not-hex"}},
    };
    for (const auto& c : cases)
    {
        TakeTrace();
        LogRecorder log;
        Deliver(c.method, c.arguments);
        EXPECT_EQ(log.Count(kLogTypeWarning, ""), 1u) << c.what;
        EXPECT_EQ(Starting(TakeTrace(), "Bravo.TakeDamage"), std::vector<std::string>{}) << c.what;
    }
    EXPECT_EQ(bravo->data->health, 100);
}

TEST_F(MatchNetworkManagerTest, ASurrenderOfAnActorNoRecordHasChangesNothing)
{
    Meet();
    match->RefreshRoster();
    Deliver("OnSurrender", {int32_t(77)});
    EXPECT_FALSE(manager->gameOver);
    Deliver("OnSurrender", {int32_t(peer.client.LocalActor())});
    EXPECT_TRUE(manager->gameOver) << "the opponent's surrender ends the battle";
}

// The peer acts for itself and in its own turn only: in this device's turn its battle orders
// would move this device's units (and its state would hand it the turn), a record naming this
// device's player would speak for it, and the pickup layout is the host's to send. Each is
// dropped with one warning; in the peer's own turn its orders run as before.
TEST_F(MatchNetworkManagerTest, ThePeersOrdersInThisDevicesTurnAndItsRecordsInThisPlayersNameAreDropped)
{
    Meet();
    SetPhase(Game::PlatformMode::kMenu);
    match->RefreshRoster();
    Game::OnlineServices::S().chat = Ref<Game::IChatPanel>(ChatRecorder::New());
    manager->activeUnit = alpha->get_gameObject();
    manager->selectedUnit = Ref<Game::BattleUnit>(alpha);
    ASSERT_EQ(manager->currentPlayer, manager->onlinePlayerIndex) << "this device holds the turn";
    const int32_t self = MultiplayerNetwork::get_player()->get_ID();
    Ref<OnlinePlayerInfo> own = backend->FindPlayerInfo(self);
    ASSERT_NE(own, nullptr);
    Ref<String> ownGamerId = own->GamerId;
    const Ref<GameObject> weapon = manager->selectedWeapon;
    const mp::Vector3 at{1, 0, 2};
    // This battle's own state, but naming the peer's player as the current one.
    Ref<scriptrt::Array<Ref<String>>> state = MatchNetworkManager::CaptureBattleState();
    std::string turnTaken = (*state)[0]->ToUTF8();
    const size_t current = turnTaken.find("\"currentPlayer\":0");
    ASSERT_NE(current, std::string::npos) << turnTaken;
    turnTaken.replace(current, 17, "\"currentPlayer\":1");
    const struct
    {
        const char* what;
        std::string method;
        std::vector<mp::Value> arguments;
    } cases[] = {
        {"turn hand-over", "OnNextTurn", {}},
        {"turret", "OnSelectTurret", {int32_t(1)}},
        {"hit", "OnDamage", {int32_t(30), at, int32_t(0), true, true, int32_t(1), int32_t(0)}},
        {"shot", "OnShot", {int32_t(3), 0.0f, 0.5f, 0.0f, at, at, at, false, int32_t(0), "{\"items\":[]}", int32_t(0)}},
        {"unit selection", "OnSelectObject", {int32_t(1)}},
        {"chat line", "OnChatLine", {self, "I give up"}},
        {"gamer id", "OnGamerId", {self, "someone-else"}},
        {"battle state",
         "OnBattleState",
         {turnTaken, (*state)[1]->ToUTF8(), (*state)[2]->ToUTF8(), (*state)[3]->ToUTF8(), (*state)[4]->ToUTF8(),
          (*state)[5]->ToUTF8()}},
        {"pickup layout", "OnPickupLayout", {"{\"items\":[]}"}},
    };
    for (const auto& c : cases)
    {
        TakeTrace();
        LogRecorder log;
        Deliver(c.method, c.arguments);
        EXPECT_EQ(log.Count(kLogTypeWarning, "[online]"), 1u) << c.what;
        EXPECT_EQ(Starting(TakeTrace(), "Bravo.TakeDamage"), std::vector<std::string>{}) << c.what;
    }
    EXPECT_EQ(manager->currentPlayer, manager->onlinePlayerIndex) << "the turn is still this device's";
    EXPECT_EQ(manager->selectedWeapon, weapon);
    EXPECT_EQ(manager->activeUnit, alpha->get_gameObject());
    EXPECT_EQ(bravo->data->health, 100);
    EXPECT_EQ(match->ChatLines == nullptr ? 0 : match->ChatLines->get_Count(), 0);
    EXPECT_TRUE(String::Equals(own->GamerId, ownGamerId));

    // In its own turn the peer's order runs.
    manager->onlinePlayerIndex = 1;
    manager->UpdateInteractive();
    Deliver("OnSelectTurret", {int32_t(1)});
    EXPECT_EQ(manager->selectedWeapon, (*alpha->weapons)[1]->get_gameObject());
}

// The readers of the peer's calls, as the fuzz target fuzz_match_messages feeds them: each of its
// seeds and a fixed set of their mutations (a byte changed, the message cut short there), read on
// this device's battle. What does not read or fit is dropped; nothing crashes, throws past its
// receiver or takes a unit out of the battle's lists.
TEST_F(MatchNetworkManagerTest, EverySeedOfTheMessageReadersAndItsMutationsIsReadWithoutHarm)
{
    Ref<Multiplayer::MultiplayerView> view = match->get_View();
    LogRecorder log;
    size_t read = 0;
    for (const auto& [name, bytes] : MatchMessageReader::Seeds())
    {
        EXPECT_TRUE(MatchMessageReader::Read(view.get(), bytes.data(), bytes.size())) << name;
        for (uint32_t k = 0; k < 200; ++k)
        {
            std::vector<uint8_t> mutated = bytes;
            const size_t at = (k * 7919u) % mutated.size();
            mutated[at] ^= uint8_t(k * 31 + 1);
            if (k % 5 == 4)
                mutated.resize(at + 1);
            read += MatchMessageReader::Read(view.get(), mutated.data(), mutated.size()) ? 1 : 0;
        }
    }
    EXPECT_GT(read, 1000u) << "most mutations still name a receiver and reach it";
    EXPECT_EQ(manager->units->get_Count(), 2);
    EXPECT_EQ(manager->unitComponents->get_Count(), 2);
}

// ---- State check ----

TEST_F(MatchNetworkManagerTest, AnIdenticalStateWarnsOfNothingAndChangesNothing)
{
    Ref<scriptrt::Array<Ref<String>>> texts = MatchNetworkManager::CaptureBattleState();
    LogRecorder log;
    match->OnBattleState((*texts)[0], (*texts)[1], (*texts)[2], (*texts)[3], (*texts)[4], (*texts)[5]);
    EXPECT_EQ(log.Count(kLogTypeWarning, ""), 0u);
    EXPECT_EQ(alpha->data->health, 100);
}

TEST_F(MatchNetworkManagerTest, ADriftedStateIsAdoptedFieldByField)
{
    // The sender's battle: Bravo sunk, Alpha hit and moved, a score, a selection.
    alpha->data->health = 55;
    alpha->get_transform()->set_position(Vector3{10, 0, 20});
    (*manager->scores)[1] = 300;
    manager->SetSelectedObject(bravo->get_gameObject());
    bravo->state = Game::BattleUnit::kDestroyed;
    Ref<scriptrt::Array<Ref<String>>> sent = MatchNetworkManager::CaptureBattleState();
    // This device's battle before the check.
    alpha->data->health = 100;
    alpha->get_transform()->set_position(Vector3{10, 0, 20.000001f});
    (*manager->scores)[1] = 0;
    manager->SetSelectedObject(nullptr);
    bravo->state = 0;
    LogRecorder log;
    match->OnBattleState((*sent)[0], (*sent)[1], (*sent)[2], (*sent)[3], (*sent)[4], (*sent)[5]);
    EXPECT_EQ(alpha->data->health, 55);
    EXPECT_EQ(log.Count(kLogTypeWarning, "position"), 0u) << "a squared distance below 1e-10 is the same position";
    EXPECT_EQ(bravo->state, Game::BattleUnit::kDestroyed);
    EXPECT_EQ(bravo->data->health, 0);
    EXPECT_FALSE(bravo->get_gameObject()->get_activeSelf()) << "the sunk unit is out of play";
    EXPECT_EQ((*manager->scores)[1], 300);
    EXPECT_EQ(manager->get_SelectedObject(), bravo->get_gameObject());

    // A moved unit is moved back; selection -1 leaves the local selection alone.
    alpha->get_transform()->set_position(Vector3{50, 0, 0});
    manager->SetSelectedObject(alpha->get_gameObject());
    Ref<Game::BattleManagerState> none = Game::BattleSnapshot::CaptureManagerState();
    none->selectedIndex = -1;
    match->OnBattleState(QuellinEngine::JsonUtility::ToJson(none), (*sent)[1], (*sent)[2], (*sent)[3], (*sent)[4],
                         (*sent)[5]);
    EXPECT_EQ(alpha->get_transform()->get_position(), (Vector3{10, 0, 20}));
    EXPECT_EQ(manager->get_SelectedObject(), alpha->get_gameObject());
}

TEST_F(MatchNetworkManagerTest, AStateWithLongerListsAppliesTheMatchingPartAndWarns)
{
    alpha->data->health = 70;
    Ref<FakeUnit> extra = AddUnit(1, 10, "Extra", 0);
    Ref<scriptrt::Array<Ref<String>>> sent = MatchNetworkManager::CaptureBattleState();
    alpha->data->health = 100;
    QuellinEngine::Object::DestroyImmediate(extra->get_gameObject());
    manager->units->RemoveAt(2);
    manager->unitComponents->RemoveAt(2);
    manager->initiatives->RemoveAt(2);
    LogRecorder log;
    match->OnBattleState((*sent)[0], (*sent)[1], (*sent)[2], (*sent)[3], (*sent)[4], (*sent)[5]);
    EXPECT_EQ(alpha->data->health, 70);
    EXPECT_EQ(log.Count(kLogTypeWarning, "only the matching part"), 1u);
}

// ---- Battle-start hand-shake ----

TEST_F(MatchNetworkManagerTest, TheBattleStartsOnceBothDevicesAreReadyWhicheverCameFirst)
{
    Meet();
    // The peer's ready first: kept until this device starts its own.
    Deliver("OnBattleReady", {int32_t(1)});
    EXPECT_FALSE(match->BattleSyncDone);
    match->StartBattleSync();
    EXPECT_TRUE(match->BattleSyncDone);
    EXPECT_FALSE(match->waitingForPeer);

    // This device first: it waits for the peer's ready of the same round.
    match->ResetBattleSync();
    EXPECT_TRUE(match->waitingForPeer);
    ASSERT_TRUE(PeerGot("OnBattleReady"));
    Deliver("OnBattleReady", {int32_t(2)});
    EXPECT_TRUE(match->waitingForPeer) << "a ready of another round does not count";
    Deliver("OnBattleReady", {int32_t(1)});
    EXPECT_FALSE(match->waitingForPeer);
    EXPECT_TRUE(match->BattleSyncDone);
}

// ---- Room ----

TEST_F(MatchNetworkManagerTest, TheRosterSortsByActorGivesTheHostSideOneAndTheGuestThree)
{
    Meet();
    SetPhase(Game::PlatformMode::kMenu);
    match->RefreshRoster();
    ASSERT_EQ(backend->MatchPlayers->get_Count(), 2);
    Ref<OnlinePlayerInfo> host = backend->MatchPlayers->get_Item(0);
    Ref<OnlinePlayerInfo> guest = backend->MatchPlayers->get_Item(1);
    EXPECT_TRUE(host->IsLocal);
    EXPECT_EQ(host->Side, 1);
    EXPECT_EQ(guest->Side, 3);
    EXPECT_EQ(guest->Index, 1);
    ASSERT_TRUE(PeerGot("OnSides")) << "the host sends the sides of a two-player roster";

    // A refresh keeps the remote data of a player still there under the same nickname.
    guest->GamerId = "g-2"_s;
    guest->Points = 40;
    match->RefreshRoster();
    EXPECT_EQ(backend->MatchPlayers->get_Item(1)->GamerId->ToUTF8(), "g-2");
    EXPECT_EQ(backend->MatchPlayers->get_Item(1)->Points, 40);
    EXPECT_EQ(backend->FindPlayerInfo(99), nullptr);
}

TEST_F(MatchNetworkManagerTest, TheGuestTakesTheSideOppositeTheHosts)
{
    Meet();
    SetPhase(Game::PlatformMode::kMenu);
    match->RefreshRoster();
    Ref<OnlinePlayerInfo> local = backend->LocalPlayerInfo;
    // Seen as a guest: the host's side 2 makes this player's 4. (This device is the master client
    // here, so the guest's step is run on a roster whose local record is not the host.)
    local->IsMaster = false;
    const int32_t other = local->Index == 0 ? 1 : 0;
    match->OnPlayerSide(other, 2);
    EXPECT_EQ(backend->MatchPlayers->get_Item(other)->Side, 2);
    LogRecorder log;
    match->OnPlayerSide(local->Index, 3);
    EXPECT_EQ(log.Count(kLogTypeError, "refused"), 1u) << "the peer cannot set this player's side";
}

TEST_F(MatchNetworkManagerTest, ChatShowsTheSendersOwnLineOnceAndSendsNoEmptyLine)
{
    Meet();
    SetPhase(Game::PlatformMode::kMenu);
    match->RefreshRoster();
    Game::OnlineServices::S().chat = Ref<Game::IChatPanel>(ChatRecorder::New());
    TakeTrace();
    match->SendChatLine(""_s);
    match->SendChatLine("ahoy"_s);
    ASSERT_TRUE(PeerGot("OnChatLine"));
    Settle();
    int lines = 0;
    for (const Call& c : peer.calls)
        lines += c.method == "OnChatLine";
    EXPECT_EQ(lines, 1) << "the empty line went nowhere";
    const std::string me = MultiplayerNetwork::get_player()->get_name()->ToUTF8();
    EXPECT_EQ(Starting(TakeTrace(), "chat("), std::vector<std::string>{"chat(" + me + ":ahoy,local)"});
    EXPECT_EQ(match->ChatLines->get_Count(), 1);
}

TEST_F(MatchNetworkManagerTest, EveryFleetCountsTheLocalOneTooAndTheLastLoadsTheLevel)
{
    Meet();
    SetPhase(Game::PlatformMode::kMenu);
    match->RefreshRoster();
    match->RebuildPlayerEntries();
    ASSERT_EQ(state->players->get_Count(), 2);
    state->players->get_Item(0)->battleShips = System::Collections::Generic::List<Ref<Game::ShipData>>::New();
    match->FleetsReceived = 0;
    match->SendFleet(state->players->get_Item(0));
    ASSERT_TRUE(PeerGot("OnFleet"));
    EXPECT_EQ(*peer.Find("OnFleet")->arguments.at(0).AsInt32(), 0);
    EXPECT_EQ(match->FleetsReceived, 1);
    EXPECT_FALSE(match->BattleLoadRequested);
    Deliver("OnFleet", {int32_t(1), "[]"});
    EXPECT_EQ(match->FleetsReceived, 2);
    EXPECT_TRUE(match->BattleLoadRequested) << "both fleets are in";
}

TEST_F(MatchNetworkManagerTest, TheTypingFlagClearsFiveSecondsAfterTheLastKeystroke)
{
    match->OnTyping(true);
    EXPECT_TRUE(match->OpponentTyping);
    Run(3.0);
    match->OnTyping(true); // a new keystroke restarts the five seconds
    Run(4.0);
    EXPECT_TRUE(match->OpponentTyping);
    Run(2.0);
    EXPECT_FALSE(match->OpponentTyping);
}

// ---- Connection watch ----

TEST_F(MatchNetworkManagerTest, SixSecondsOfSilenceAreNotLostMoreAre)
{
    SetPhase(Game::PlatformMode::kBattleRunning);
    match->RecoveryAttempts = 1000;
    match->SetKeepAliveRunning(true); // stamps the time now
    const double start = match->LastHeardTime;
    TakeTrace();
    // The loop checks every 3 s of game time; the silence rule reads the unscaled clock.
    Run(3.05);
    EXPECT_FALSE(match->ConnectionLost) << "3 s after the stamp";
    Run(3.0);
    EXPECT_LE(MatchNetworkManager::Now() - start, 6.1);
    Run(3.0);
    EXPECT_TRUE(match->ConnectionLost) << "9 s of silence";
    EXPECT_EQ(Starting(TakeTrace(), "panel(1"), std::vector<std::string>{"panel(1,WaitingForOpponentTitle)"})
        << "never heard: the panel says it waits";
    match->OnKeepAlive();
    EXPECT_FALSE(match->ConnectionLost);
    EXPECT_TRUE(match->OpponentHeard);
    match->SetKeepAliveRunning(false);
}

TEST_F(MatchNetworkManagerTest, ASilentPeerShowsThePanelAtOnceHidesItAtThreeSecondsAndShowsItAgainAfterSix)
{
    Meet();
    match->RefreshRoster();
    SetPhase(Game::PlatformMode::kBattleRunning);
    match->RecoveryAttempts = 1000;
    TakeTrace();
    match->OnSceneSetUp();
    EXPECT_TRUE(match->KeepAliveRunning);
    EXPECT_EQ(Starting(TakeTrace(), "panel("), std::vector<std::string>{"panel(1,WaitingForOpponentTitle)"});
    Run(3.05);
    EXPECT_EQ(Starting(TakeTrace(), "panel("), std::vector<std::string>{"panel(0,WaitingForOpponentTitle)"});
    Run(6.0);
    EXPECT_EQ(Starting(TakeTrace(), "panel("), std::vector<std::string>{"panel(1,WaitingForOpponentTitle)"})
        << "the first check that finds more than 6 s";
    EXPECT_TRUE(match->ConnectionLost);
    EXPECT_TRUE(manager->connectionInterrupted);
    match->SetKeepAliveRunning(false);
    match->SetConnectionLost(false);
}

TEST_F(MatchNetworkManagerTest, PausingStretchesTheKeepAlivePeriodButNotTheSilenceLimit)
{
    SetPhase(Game::PlatformMode::kBattleRunning);
    match->RecoveryAttempts = 1000;
    match->SetKeepAliveRunning(true);
    QuellinEngine::Time::set_timeScale(0);
    Run(10.0);
    EXPECT_FALSE(match->ConnectionLost) << "paused, the loop waits and nothing is checked";
    QuellinEngine::Time::set_timeScale(1);
    Run(3.1);
    EXPECT_TRUE(match->ConnectionLost) << "the first check after the pause finds 13 s of silence";
    match->SetKeepAliveRunning(false);
    match->SetConnectionLost(false);
}

TEST_F(MatchNetworkManagerTest, RecoveryGivesUpAfterItsAttemptsAndThisPlayerWins)
{
    Meet();
    match->RefreshRoster();
    SetPhase(Game::PlatformMode::kBattleRunning);
    state->players->get_Item(0)->kind = Game::PlayerRecord::kHuman;
    match->RecoveryAttempts = 3;
    LogRecorder log;
    match->SetConnectionLost(true);
    Run(30.0);
    EXPECT_EQ(log.Count(kLogTypeLog, "recovery attempt"), 3u);
    EXPECT_TRUE(manager->gameOver);
    EXPECT_FALSE(match->ConnectionLost);
    EXPECT_FALSE(match->KeepAliveRunning);
}

TEST_F(MatchNetworkManagerTest, RecoveryEndsWithoutGivingUpWhenThePeerIsHeardAgain)
{
    Meet();
    match->RefreshRoster();
    SetPhase(Game::PlatformMode::kBattleRunning);
    match->RecoveryAttempts = 3;
    match->SetConnectionLost(true);
    Run(2.0);
    match->OnKeepAlive();
    Run(30.0);
    EXPECT_FALSE(manager->gameOver);
    EXPECT_FALSE(match->ConnectionLost);
}

// A room the recovery rejoins by name is still the match's own: back at the menus it resumes there.
TEST_F(MatchNetworkManagerTest, ARoomTheRecoveryRejoinsIsStillTheMatchsOwn)
{
    Meet();
    ASSERT_TRUE(match->OwnRoom);
    match->RoomName = MultiplayerNetwork::get_room()->get_name();
    SetPhase(Game::PlatformMode::kBattleRunning);
    match->RecoveryAttempts = 5;
    match->SetConnectionLost(true);
    MultiplayerNetwork::LeaveRoom();
    ASSERT_TRUE(PumpUntil([] { return !MultiplayerNetwork::get_inRoom(); }));
    EXPECT_FALSE(match->OwnRoom);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!MultiplayerNetwork::get_inRoom() && std::chrono::steady_clock::now() < deadline)
    {
        Run(0.05);
        MultiplayerNetwork::Service();
        peer.Pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_TRUE(MultiplayerNetwork::get_inRoom()) << "the recovery rejoined the room";
    EXPECT_TRUE(match->OwnRoom);
}

TEST_F(MatchNetworkManagerTest, ABattleSceneWithoutARoomLeavesTheWatchOff)
{
    SetPhase(Game::PlatformMode::kBattleRunning);
    match->OnSceneSetUp();
    EXPECT_FALSE(match->KeepAliveRunning);
    EXPECT_FALSE(match->ConnectionLost);
}

// ---- The online player list ----

TEST(MatchNetworkManagerList, LeaderboardRowsBecomeSummariesWithLevelRankAndOwnFlag)
{
    Game::AchievementManager::get_Instance()->LoadDefinitions();
    auto entries = System::Collections::Generic::List<Ref<Backend::LeaderboardEntry>>::New();
    const struct
    {
        const char* gamer;
        const char* name;
        int64_t score;
    } rows[] = {{"g-1", "Ann", 5000}, {"g-2", "Bo", 0}, {"g-3", nullptr, int64_t(1) << 40}};
    for (const auto& r : rows)
    {
        Ref<Backend::LeaderboardEntry> e = Backend::LeaderboardEntry::New();
        e->GamerId = String::FromUTF8(r.gamer);
        e->Nickname = r.name == nullptr ? nullptr : String::FromUTF8(r.name);
        e->Score = r.score;
        entries->Add(e);
    }
    auto page = MatchNetworkManager::Summaries(entries, "g-2"_s);
    ASSERT_EQ(page->get_Count(), 3);
    EXPECT_EQ(page->get_Item(0)->name->ToUTF8(), "Ann");
    EXPECT_EQ(page->get_Item(0)->points, 5000);
    EXPECT_EQ(page->get_Item(0)->level, Game::AchievementManager::GetLevelForPoints(5000));
    EXPECT_NE(page->get_Item(0)->rankTitle, nullptr);
    EXPECT_FALSE(page->get_Item(0)->own);
    EXPECT_TRUE(page->get_Item(1)->own);
    EXPECT_EQ(page->get_Item(2)->name->ToUTF8(), "") << "a row without a name shows none";
    EXPECT_EQ(page->get_Item(2)->points, INT32_MAX) << "a score past the points' range is held at the most";
}

TEST_F(MatchNetworkManagerTest, SignedOutTheListLoadsNothingAndCanBeAskedAgain)
{
    LogRecorder log;
    match->RestartListLoading();
    EXPECT_FALSE(match->listLoading) << "the failed load is over";
    EXPECT_EQ(match->listResults->get_Count(), 0);
    match->ContinueListLoading();
    EXPECT_EQ(log.Count(kLogTypeWarning, "the player list is not loaded"), 2u);
}

// ---- Room actions ----

// With the manager alive (after an online battle, say), the host menu's lobby joins a room of its
// own: that room's phase is the host menu's. The manager opens no screen 11 behind it, sets up no
// room (no open game, no settings) and sends its players nothing, and its leaving shows no screen
// 10; a room the match flow hosts is still set up on screen 11.
TEST_F(MatchNetworkManagerTest, ARoomAnotherMenuAskedForIsLeftToThatMenu)
{
    ScreenRecorder::Shown().clear();
    Game::OnlineServices::S().menus = Ref<Game::IMenuScreens>(ScreenRecorder::New());
    SetPhase(Game::PlatformMode::kMenu);
    LogRecorder log;
    ASSERT_NO_FATAL_FAILURE(MeetInAHostMenuRoom());
    EXPECT_EQ(ScreenRecorder::Shown(), std::vector<int32_t>{}) << "no screen 11 behind the host menu";
    EXPECT_FALSE(match->OwnRoom);
    EXPECT_EQ(log.Count("another menu asked for"), 1u);
    EXPECT_EQ(log.Count("room set up"), 0u);
    EXPECT_EQ(peer.Methods(), std::vector<std::string>{}) << "the host menu's players get nothing of the manager";
    EXPECT_FALSE(match->ResumeInMenu()) << "a menu started in the host menu's room leaves it to the host menu";
    MultiplayerNetwork::LeaveRoom();
    ASSERT_TRUE(PumpUntil([] { return !MultiplayerNetwork::get_inRoom(); }));
    Settle();
    EXPECT_EQ(ScreenRecorder::Shown(), std::vector<int32_t>{}) << "its leaving is the host menu's too";

    // The match flow's own room: screen 11.
    ASSERT_TRUE(PumpUntil([] { return MultiplayerNetwork::get_connectedAndReady(); }));
    backend->HostGame();
    ASSERT_TRUE(PumpUntil([] { return MultiplayerNetwork::get_inRoom(); }));
    Settle();
    EXPECT_TRUE(match->OwnRoom);
    EXPECT_EQ(ScreenRecorder::Shown(), std::vector<int32_t>{11});
    // Back at the menus in it: the room resumes (the flow controller then shows screen 11).
    log.Clear();
    EXPECT_TRUE(match->ResumeInMenu());
    EXPECT_EQ(log.Count("resumes in the menu"), 1u);
    EXPECT_FALSE(match->KeepAliveRunning);
    EXPECT_FALSE(match->ConnectionLost);
}

// The host menu's room handed over for its battle: the roster takes the host menu's numbering
// (here the room's owner, this device, is entry 1, as after the owner's place changed hands) and
// its sides, nothing is sent and no screen shown (the room phase stays the host menu's), and a
// set of entries that does not match the room's players changes nothing.
TEST_F(MatchNetworkManagerTest, AHostMenuRoomHandedOverTakesTheHostMenusNumberingOrIsRefused)
{
    ScreenRecorder::Shown().clear();
    Game::OnlineServices::S().menus = Ref<Game::IMenuScreens>(ScreenRecorder::New());
    SetPhase(Game::PlatformMode::kMenu);
    {
        LogRecorder log;
        EXPECT_FALSE(match->TakeOverRoom()) << "outside a room there is nothing to take over";
        EXPECT_EQ(log.Count(kLogTypeError, "only in a room"), 1u);
    }
    ASSERT_NO_FATAL_FAILURE(MeetInAHostMenuRoom());
    peer.calls.clear();
    const int32_t own = MultiplayerNetwork::get_player()->get_ID();
    int32_t other = -1;
    for (const Ref<Multiplayer::MultiplayerPlayer>& p : *MultiplayerNetwork::get_playerList())
        if (p->get_ID() != own)
            other = p->get_ID();
    ASSERT_NE(other, -1);
    auto entries = [](std::vector<std::array<int32_t, 3>> rows) { // index, slot, faction
        auto list = System::Collections::Generic::List<Ref<Game::PlayerRecord>>::New();
        for (const auto& row : rows)
        {
            Ref<Game::PlayerRecord> entry = Game::PlayerRecord::New();
            entry->index = row[0];
            entry->side = row[0];
            entry->slot = row[1];
            entry->faction = row[2];
            list->Add(entry);
        }
        return list;
    };

    const struct
    {
        const char* what;
        std::vector<std::array<int32_t, 3>> rows;
        const char* error;
    } refused[] = {
        {"one entry for two players", {{0, own, 1}}, "2 players and the battle 1 entries"},
        {"an entry for an actor not in the room", {{0, own, 1}, {1, other + 40, 3}}, "has no battle entry"},
        {"two entries numbered alike", {{0, own, 1}, {0, other, 3}}, "not numbered 0 to 1"},
    };
    for (const auto& c : refused)
    {
        state->players = entries(c.rows);
        backend->MatchPlayers = nullptr;
        backend->LocalPlayerInfo = nullptr;
        LogRecorder log;
        EXPECT_FALSE(match->TakeOverRoom()) << c.what;
        EXPECT_EQ(log.Count(kLogTypeError, c.error), 1u) << c.what;
        EXPECT_EQ(backend->MatchPlayers, nullptr) << c.what << ": the roster stays as it was";
        EXPECT_EQ(match->GetComponent<Game::RoomBattleWatcher>(), nullptr) << c.what;
    }

    state->players = entries({{1, own, 3}, {0, other, 1}});
    match->BattleSyncDone = true;
    LogRecorder log;
    ASSERT_TRUE(match->TakeOverRoom());
    EXPECT_EQ(log.Count("this device plays player 1 of 2"), 1u);
    ASSERT_EQ(backend->MatchPlayers->get_Count(), 2);
    for (int32_t i = 0; i < 2; ++i)
        EXPECT_EQ(backend->MatchPlayers->get_Item(i)->Index, i) << "the roster is in the entries' order";
    EXPECT_EQ(backend->MatchPlayers->get_Item(0)->ActorNumber, other);
    EXPECT_EQ(backend->MatchPlayers->get_Item(0)->Side, 1);
    EXPECT_FALSE(backend->MatchPlayers->get_Item(0)->IsLocal);
    EXPECT_EQ(backend->LocalPlayerInfo->ActorNumber, own);
    EXPECT_EQ(backend->LocalPlayerInfo->Index, 1);
    EXPECT_EQ(backend->LocalPlayerInfo->Side, 3);
    EXPECT_EQ(state->gameMode, 3);
    EXPECT_FALSE(match->BattleSyncDone) << "the hand-shake starts afresh for the battle";
    EXPECT_FALSE(match->OwnRoom) << "the room phase stays the host menu's";
    ASSERT_NE(match->GetComponent<Game::RoomBattleWatcher>(), nullptr);
    EXPECT_TRUE(match->GetComponent<Game::RoomBattleWatcher>()->watching);
    Settle();
    EXPECT_EQ(ScreenRecorder::Shown(), std::vector<int32_t>{});
    EXPECT_EQ(peer.Methods(), std::vector<std::string>{}) << "the hand-over sends the other device nothing";
    MultiplayerNetwork::LeaveRoom();
    ASSERT_TRUE(PumpUntil([] { return !MultiplayerNetwork::get_inRoom(); }));
}

// The watcher of a handed-over battle: its turn log from the start, and with "OnlineAutoplay" the
// computer on this device's player once both devices are ready, until the game over.
TEST_F(MatchNetworkManagerTest, TheHandedOverBattlesWatcherLogsItAndWithAutoplayHandsThisSideToTheComputer)
{
    const struct
    {
        const char* autoplay;
        int32_t owner; // while the battle runs
    } cases[] = {{nullptr, -1}, {"0", -1}, {"1", 1}};
    for (const auto& c : cases)
    {
        const std::string name = c.autoplay == nullptr ? "no switch" : c.autoplay;
        if (c.autoplay == nullptr)
            QuellinEngine::PlayerPrefs::DeleteKey("OnlineAutoplay"_s);
        else
            QuellinEngine::PlayerPrefs::SetString("OnlineAutoplay"_s, String::FromUTF8(c.autoplay));
        backend->LocalPlayerInfo = OnlinePlayerInfo::New();
        backend->LocalPlayerInfo->Index = 1;
        manager->gameOver = false;
        manager->currentPlayer = 0;
        match->BattleSyncDone = false;
        Ref<Game::RoomBattleWatcher> watcher = match->get_gameObject()->AddComponent<Game::RoomBattleWatcher>();
        watcher->Follow();
        ASSERT_NE(watcher->log, nullptr) << name << ": the battle stands, so its log is written";
        Frame();
        EXPECT_EQ(Game::BattleUnit::S().autoplayOwner, -1) << name << ": nothing before both devices are ready";
        match->BattleSyncDone = true;
        Frame();
        EXPECT_EQ(Game::BattleUnit::S().autoplayOwner, c.owner) << name;
        EXPECT_EQ(watcher->autoplay, c.owner != -1) << name;
        manager->gameOver = true;
        Frame();
        EXPECT_EQ(Game::BattleUnit::S().autoplayOwner, -1) << name << ": the game over ends the computer's part";
        EXPECT_TRUE(watcher->watching) << name << ": the log lasts as long as the battle scene";
        QuellinEngine::Object::DestroyImmediate(watcher);
    }
    QuellinEngine::PlayerPrefs::DeleteKey("OnlineAutoplay"_s);
}

// The host menu's room comes back after its battle only while this device is still in it, and
// once: outside a room (left during the battle, or the connection dropped) the taken-over room is
// forgotten, and leaving a room forgets it too.
TEST_F(MatchNetworkManagerTest, ATakenOverRoomResumesInTheHostMenuOnlyWhileThisDeviceIsStillInIt)
{
    SetPhase(Game::PlatformMode::kMenu);
    EXPECT_FALSE(match->ResumeTakenOverRoom()) << "no room was taken over";
    match->RoomTakenOver = true;
    EXPECT_FALSE(match->ResumeTakenOverRoom()) << "outside a room";
    EXPECT_FALSE(match->RoomTakenOver);
    match->RoomTakenOver = true;
    match->OnLeftRoom();
    EXPECT_FALSE(match->RoomTakenOver);
}

TEST_F(MatchNetworkManagerTest, PendingRoomActionsRunOnceAndAreCleared)
{
    const struct
    {
        const char* what;
        int32_t action;
        const char* roomName;
    } cases[] = {
        {"named room without a name", BackendClient::kJoinNamedGame, ""},
        {"nothing", BackendClient::kNoRoomAction, nullptr},
        {"unknown action", 9, nullptr},
    };
    for (const auto& c : cases)
    {
        backend->PendingRoomAction = c.action;
        backend->PendingRoomName = c.roomName == nullptr ? nullptr : String::FromUTF8(c.roomName);
        backend->RunPendingRoomAction();
        EXPECT_EQ(backend->PendingRoomAction, 0) << c.what;
        EXPECT_FALSE(MultiplayerNetwork::get_inRoom()) << c.what;
    }
}

TEST_F(MatchNetworkManagerTest, HostingAwayFromTheOnlineMenuReconnectsAndThenHosts)
{
    backend->PendingRoomAction = 9; // an action that does nothing keeps the first connection
    ASSERT_TRUE(MultiplayerNetwork::ConnectUsingSettings(BackendClient::get_GameVersion()));
    ASSERT_TRUE(PumpUntil([] { return MultiplayerNetwork::get_connectedAndReady(); }));
    ASSERT_TRUE(PumpUntil([this] { return backend->PendingRoomAction == 0; }));
    SetPhase(Game::PlatformMode::kBattleRunning);
    backend->HostGame();
    EXPECT_EQ(backend->PendingRoomAction, BackendClient::kHostGame) << "kept for the new connection";
    EXPECT_TRUE(PumpUntil([] { return MultiplayerNetwork::get_inRoom(); })) << "the new connection hosts";
    EXPECT_EQ(backend->PendingRoomAction, 0);
}

TEST_F(MatchNetworkManagerTest, JoinGameAwayFromTheOnlineMenuAndOutsideARoomJoinsNothing)
{
    // A connection made for a request that is gone: ready without a pending action, it is dropped.
    ASSERT_TRUE(MultiplayerNetwork::ConnectUsingSettings("1"_s));
    EXPECT_TRUE(PumpUntil([] { return MultiplayerNetwork::get_connectedAndReady(); }));
    EXPECT_TRUE(PumpUntil([] { return !MultiplayerNetwork::get_connected(); }));
    backend->PendingRoomAction = 9; // an action that does nothing keeps the next connection
    ASSERT_TRUE(MultiplayerNetwork::ConnectUsingSettings("1"_s));
    ASSERT_TRUE(PumpUntil([] { return MultiplayerNetwork::get_connectedAndReady(); }));
    ASSERT_TRUE(PumpUntil([this] { return backend->PendingRoomAction == 0; }));
    SetPhase(Game::PlatformMode::kBattleRunning);
    backend->JoinGame("Strait"_s);
    EXPECT_EQ(backend->PendingRoomName, nullptr);
    EXPECT_EQ(backend->PendingRoomAction, 0);
    EXPECT_TRUE(PumpUntil([] { return !MultiplayerNetwork::get_connected(); })) << "the client was disconnected";
}
} // namespace
} // namespace MatchTest
