// The host menu on one device out of any room (the multiplayer client offline, so this device
// counts as the master client and calls to everybody run here): the turn-time digits and the
// player-limit slider, the typing countdown, the fleets' start votes, the peer's hostile fleet and
// level texts, the chat through the censor, the start's refusals, the room's player records and
// the room list's failure.
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

#include "Game/AppFlow/ViewMenus/MnHostMenu.h"
#include "Game/AppFlow/ViewMenus/Tests/ViewMenuFixture.h"
#include "Game/BattleUnits/ShipFactory.h"
#include "Game/BattleUnits/ShipTransfer.h"
#include "Game/DataBinding/BindingContext.h"
#include "Game/DataBinding/Bindings.h"
#include "Game/DataBinding/CensorService.h"
#include "Game/DataBinding/ElementArgument.h"
#include "Game/Online/Lobby/LobbyRecords.h"
#include "Game/Records/MatchInfo.h"
#include "ScriptAPI/Transform.h"
#include "Tests/Support/LogRecorder.h"
#include "scriptrt/Reflect.h"

namespace HostMenuTest
{
using Game::INetworkService;
using Game::RoomPlayer;
using Game::ServiceResult;
using scriptrt::Ref;
using System::String;

// The network service as the host menu sees it: a room of `count` players, owned or not, and a
// recorded trail of what the menu and the level service asked for.
class FakeNetwork : public System::Object, public INetworkService
{
    SCRIPT_CLASS(FakeNetwork, System::Object);

public:
    bool inRoom;
    bool owner;
    int32_t count;
    Ref<ServiceResult> roomList;
    static std::vector<std::string>& Trail()
    {
        static std::vector<std::string> trail;
        return trail;
    }
    void Note(const std::string& s) { Trail().push_back(s); }
    bool get_IsConnected() override { return true; }
    void SetMessageQueueRunning(bool) override {}
    void PrepareLevelChange() override {}
    void RequestLevelChange(Ref<Game::LevelChangeRequest> request, bool) override
    {
        Note("load " + request->LevelName->ToUTF8());
    }
    void PrepareLocalLevelChange() override {}
    void LevelLoaded() override {}
    bool get_IsHost() override { return owner; }
    int32_t get_LocalPlayerNumber() override { return 1; }
    bool get_InRoom() override { return inRoom; }
    bool get_IsRoomOwner() override { return inRoom && owner; }
    int32_t get_PlayerCount() override { return count; }
    void Send(int32_t, Ref<System::Object>) override {}
    void SendTo(int32_t, Ref<System::Object>) override {}
    Ref<ServiceResult> RefreshRoomList() override
    {
        Note("list");
        return roomList;
    }
    Ref<ServiceResult> JoinRoom(Ref<System::Object>) override { return Done(); }
    Ref<ServiceResult> QuickMatch() override { return Done(); }
    Ref<ServiceResult> CreateRoom() override { return Done(); }
    void LeaveRoom() override { Note("leave"); }
    void OpenRoomLater() override { Note("settings"); }
    void SetRegion(int32_t region) override { Note("region " + std::to_string(region)); }

    static Ref<ServiceResult> Done()
    {
        Ref<ServiceResult> r = ServiceResult::New();
        r->Complete();
        return r;
    }
};

class FakeRoomPlayers : public System::Object, public Game::IRoomPlayersService
{
    SCRIPT_CLASS(FakeRoomPlayers, System::Object);

public:
    Ref<Players> players;
    Ref<RoomPlayer> GetLocalPlayer() override
    {
        for (const Ref<RoomPlayer>& p : *players)
            if (p->IsLocal)
                return p;
        return nullptr;
    }
    Ref<Players> GetPlayers() override { return players; }
    Ref<RoomPlayer> GetPlayer(Ref<String> name) override
    {
        for (const Ref<RoomPlayer>& p : *players)
            if (String::Equals(p->Name, name))
                return p;
        return nullptr;
    }
};
} // namespace HostMenuTest

SCRIPT_REFLECT(HostMenuTest::FakeNetwork, "HostMenuTest", SCRIPT_IMPLEMENTS(Game::INetworkService),
               SCRIPT_FIELD(inRoom), SCRIPT_FIELD(owner), SCRIPT_FIELD(count), SCRIPT_FIELD(roomList));
SCRIPT_REFLECT(HostMenuTest::FakeRoomPlayers, "HostMenuTest", SCRIPT_IMPLEMENTS(Game::IRoomPlayersService),
               SCRIPT_FIELD(players));

namespace HostMenuTest
{
namespace
{
using Strings = std::vector<std::string>;

Ref<RoomPlayer> Player(const char* name, int32_t number, bool master, bool local)
{
    Ref<RoomPlayer> p = RoomPlayer::New();
    p->Name = String::FromUTF8(name);
    p->DisplayName = String::FromUTF8(std::string("Captain ") + name);
    p->Number = number;
    p->IsMasterClient = master;
    p->IsLocal = local;
    return p;
}

class MnHostMenuTest : public ViewMenuTest::ViewMenuScene
{
protected:
    void SetUp() override
    {
        ViewMenuScene::SetUp();
        trail.clear();
        network = FakeNetwork::New();
        network->count = 2;
        network->inRoom = true;
        network->owner = true;
        roomPlayers = FakeRoomPlayers::New();
        roomPlayers->players = RoomPlayer_Array({Player("guest", 2, false, false), Player("owner", 1, true, true)});
        levelService->networkService = Ref<INetworkService>(network);
        Ref<QuellinEngine::GameObject> object = QuellinEngine::GameObject::New("HostMenu"_s);
        object->SetActive(false);
        host = object->AddComponent<Game::MnHostMenu>();
        object->SetActive(true);
        host->NetworkService = Ref<INetworkService>(network);
        host->RoomPlayers = Ref<Game::IRoomPlayersService>(roomPlayers);
        host->LevelService = levelService;
        savedMax = state->maxShipsPerTerritory;
        savedPlayers = state->players;
        savedMatch = state->matchInfo;
        savedMode = state->gameMode;
        state->maxShipsPerTerritory = 6;
        Game::BoundBehaviour::set_ApplicationState(2);
    }
    void TearDown() override
    {
        state->maxShipsPerTerritory = savedMax;
        state->players = savedPlayers;
        state->matchInfo = savedMatch;
        state->gameMode = savedMode;
        host = nullptr;
        network = nullptr;
        roomPlayers = nullptr;
        censor = nullptr;
        savedPlayers = nullptr;
        savedMatch = nullptr;
        ViewMenuScene::TearDown();
    }
    static Ref<Game::IRoomPlayersService::Players> RoomPlayer_Array(scriptrt::vector<Ref<RoomPlayer>> list)
    {
        auto array = Game::IRoomPlayersService::Players::New(int32_t(list.size()));
        for (size_t i = 0; i < list.size(); ++i)
            (*array)[int32_t(i)] = list[i];
        return array;
    }
    // The room's player records, as RebuildPlayers makes them.
    void SeatPlayers()
    {
        host->RefreshPlayers();
        host->RebuildPlayers();
        ASSERT_EQ(state->players->get_Count(), 2);
    }
    static Ref<Game::ShipData> Ship(int32_t type, const char* name)
    {
        Ref<Game::ShipData> ship = Game::ShipFactory::get_Instance()->CreateShipData(type, false, 1);
        ship->name = String::FromUTF8(name);
        return ship;
    }
    static Ref<String> FleetText(scriptrt::vector<Ref<Game::ShipData>> ships)
    {
        auto list = System::Collections::Generic::List<Ref<Game::ShipData>>::New();
        for (auto& s : ships)
            list->Add(s);
        Game::ShipTransfer::AssignStartSlots(list, 6);
        return Game::ShipTransfer::WriteFleet(list, true);
    }

    std::vector<std::string>& trail = FakeNetwork::Trail();
    static inline Ref<Game::MnHostMenu> host;
    static inline Ref<FakeNetwork> network;
    static inline Ref<FakeRoomPlayers> roomPlayers;
    static inline Ref<Game::CensorService> censor;
    static inline Ref<System::Collections::Generic::List<Ref<Game::PlayerRecord>>> savedPlayers;
    static inline Ref<Game::MatchInfo> savedMatch;
    int32_t savedMax = 0;
    int32_t savedMode = 0;
};

TEST_F(MnHostMenuTest, TurnTimeTextKeepsItsDigitsAsTheTurnTimeLimit)
{
    struct Row
    {
        const char* text;
        int32_t limit;
        size_t warnings;
    };
    const Row rows[] = {
        {"1a2", 12, 0},
        {"abc", 0, 0},
        {"90 s", 90, 0},
        {"", 0, 0},
        {"2147483647", 2147483647, 0},
        {"99999999999", std::numeric_limits<int32_t>::max(), 1},
        {"0x99999999999999999999", std::numeric_limits<int32_t>::max(), 1},
    };
    for (const Row& row : rows)
    {
        host->set_TurnTimeText("seed"_s);
        {
            LogRecorder quiet;
            EXPECT_EQ(Game::MnHostMenu::ParseDigits(String::FromUTF8(row.text)), row.limit) << row.text;
        }
        LogRecorder log;
        host->set_TurnTimeText(String::FromUTF8(row.text));
        EXPECT_EQ(state->turnTimeLimit, float(row.limit)) << row.text;
        EXPECT_EQ(log.Count(kLogTypeWarning, "turn time"), row.warnings) << row.text;
        EXPECT_EQ(host->get_TurnTimeText()->ToUTF8(), row.text);
    }
}

TEST_F(MnHostMenuTest, TheSliderGivesThePlayerLimitHalvesToEven)
{
    struct Row
    {
        int32_t option;
        float slider;
        int32_t players;
    };
    const Row rows[] = {{2, 0.0f, 2}, {2, 1.0f, 3}, {2, 0.5f, 2},  {2, -3.0f, 2}, {2, 7.0f, 3},
                        {4, 0.5f, 4}, {4, 1.0f, 5}, {3, 0.25f, 2}, {3, 0.5f, 3},  {3, 0.75f, 4}};
    for (const Row& row : rows)
        EXPECT_EQ(Game::MnHostMenu::PlayersForSlider(row.slider, row.option), row.players)
            << row.option << " at " << row.slider;
    host->set_MaxPlayersSlider(0.0f);
    EXPECT_EQ(host->get_MaxPlayers(), 2);
    host->set_MaxPlayersSlider(1.0f);
    EXPECT_EQ(host->get_MaxPlayers(), 3);
    host->set_MaxPlayersSlider(0.5f);
    EXPECT_EQ(host->get_MaxPlayers(), 2);
}

// The scene sets the option after construction, as a loaded field: the limit follows it when the
// menu wakes (a two-player room read "1 / 3" on its owner's screen).
TEST_F(MnHostMenuTest, ThePlayerLimitFollowsTheOptionTheSceneGives)
{
    for (const int32_t option : {1, 2, 4})
    {
        Ref<QuellinEngine::GameObject> object = QuellinEngine::GameObject::New("LoadedHostMenu"_s);
        object->SetActive(false);
        Ref<Game::MnHostMenu> loaded = object->AddComponent<Game::MnHostMenu>();
        loaded->MaxPlayersOption = option;
        object->SetActive(true);
        EXPECT_EQ(loaded->get_MaxPlayers(), option + 1) << option;
        QuellinEngine::Object::DestroyImmediate(object);
    }
}

TEST_F(MnHostMenuTest, ASecondTypingCallKeepsTheIndicatorFiveSecondsAfterIt)
{
    host->ReceiveTyping(true);
    EXPECT_TRUE(host->get_IsOtherTyping());
    Run(3.0);
    EXPECT_TRUE(host->get_IsOtherTyping());
    host->ReceiveTyping(true);
    Run(4.9);
    EXPECT_TRUE(host->get_IsOtherTyping()) << "7.9 s after the first call, 4.9 s after the second";
    Run(0.2);
    EXPECT_FALSE(host->get_IsOtherTyping());
    EXPECT_EQ(host->TypingSeconds, 0);
    // A false call clears the indicator at once; the countdown is not restarted by it.
    host->ReceiveTyping(true);
    host->ReceiveTyping(false);
    EXPECT_FALSE(host->get_IsOtherTyping());
}

TEST_F(MnHostMenuTest, TheLevelLoadsOnTheSecondFleetAndOnlyOnTheOwnersDevice)
{
    host->RefreshPlayers();
    Ref<Game::ILevelInfo> narrows = levelService->GetLevel("narrows"_s);
    host->set_SelectedLevel(narrows);
    trail.clear();
    host->TryStartMatch();
    Frame();
    EXPECT_EQ(trail, Strings{}) << "the first fleet waits for the second";
    host->TryStartMatch();
    Frame();
    Frame();
    EXPECT_EQ(trail, Strings{"load narrows"});

    trail.clear();
    network->owner = false;
    host->StartVotes = 0;
    host->TryStartMatch();
    host->TryStartMatch();
    Frame();
    Frame();
    EXPECT_EQ(trail, Strings{}) << "a guest's device waits for the owner's load";
}

TEST_F(MnHostMenuTest, AFleetFromThePeerArrivesWholeOrNotAtAll)
{
    SeatPlayers();
    const Ref<String> good = FleetText({Ship(2, "Ajax"), Ship(3, "Brest")});
    struct Row
    {
        const char* what;
        int32_t index;
        std::string text;
        bool accepted;
    };
    std::string unknownType = good->ToUTF8();
    unknownType.replace(unknownType.find("\"typeId\":2"), 10, "\"typeId\":99");
    const Row rows[] = {
        {"not JSON", 1, "{{{", false},
        {"not a list", 1, "{\"typeId\":2}", false},
        {"cut short", 1, good->ToUTF8().substr(0, good->get_Length() / 2), false},
        {"an unknown ship type", 1, unknownType, false},
        {"a player the room has not", 2, good->ToUTF8(), false},
        {"a negative player", -1, good->ToUTF8(), false},
        {"the guest's fleet", 1, good->ToUTF8(), true},
    };
    for (const Row& row : rows)
    {
        Ref<Game::PlayerRecord> guest = state->players->get_Item(1);
        guest->battleShips = nullptr;
        host->StartVotes = 0;
        TakeNotices();
        LogRecorder log;
        host->ReceiveFleet(row.index, String::FromUTF8(row.text));
        if (!row.accepted)
        {
            EXPECT_EQ(log.Count(kLogTypeError, ""), 1u) << row.what;
            EXPECT_EQ(guest->battleShips, nullptr) << row.what;
            EXPECT_EQ(host->StartVotes, 0) << row.what;
            continue;
        }
        EXPECT_EQ(log.Count(kLogTypeError, ""), 0u) << row.what;
        ASSERT_NE(guest->battleShips, nullptr);
        ASSERT_EQ(guest->battleShips->get_Count(), 2);
        EXPECT_EQ(guest->battleShips->get_Item(0)->name->ToUTF8(), "Ajax");
        EXPECT_EQ(guest->battleShips->get_Item(1)->owner, 1);
        EXPECT_EQ(host->StartVotes, 1);
        EXPECT_EQ(TakeNotices(), Strings{"2:Captain guest has chosen a fleet"});
    }
    // An empty text is no fleet at all: nothing happens and nothing is said.
    LogRecorder log;
    host->ReceiveFleet(1, ""_s);
    EXPECT_EQ(log.Count(kLogTypeError, ""), 0u);
}

TEST_F(MnHostMenuTest, AnOverLongFleetSendsItsFirstShipsWithOneWarning)
{
    SeatPlayers();
    Ref<Game::PlayerRecord> owner = state->players->get_Item(0);
    owner->battleShips = System::Collections::Generic::List<Ref<Game::ShipData>>::New();
    for (int i = 0; i < 8; ++i)
        owner->battleShips->Add(Ship(1 + i % 3, ("Ship " + std::to_string(i)).c_str()));
    LogRecorder log;
    host->SendFleet(owner);
    EXPECT_EQ(log.Count(kLogTypeWarning, "the first 6 are sent"), 1u);
    EXPECT_EQ(log.Count(kLogTypeError, ""), 0u) << "every sent ship has a start slot";
    std::vector<int32_t> slots;
    for (int i = 0; i < 6; ++i)
        slots.push_back(owner->battleShips->get_Item(i)->startSlot);
    std::sort(slots.begin(), slots.end());
    EXPECT_EQ(slots, (std::vector<int32_t>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(host->StartVotes, 1);
}

TEST_F(MnHostMenuTest, ALevelNameTheGameDoesNotKnowKeepsTheChoice)
{
    Ref<Game::ILevelInfo> harbour = levelService->GetLevel("harbour"_s);
    host->set_SelectedLevel(harbour);
    struct Row
    {
        const char* name;
        const char* selected;
        size_t errors;
    };
    const Row rows[] = {{"atlantis", "harbour", 1},
                        {"", "harbour", 1},
                        {"menu", "harbour", 1},
                        {"Narrows", "harbour", 1},
                        {"narrows", "narrows", 0}};
    for (const Row& row : rows)
    {
        LogRecorder log;
        host->ReceiveLevel(String::FromUTF8(row.name));
        EXPECT_EQ(host->get_SelectedLevel()->get_LevelName()->ToUTF8(), row.selected) << row.name;
        EXPECT_EQ(log.Count(kLogTypeError, ""), row.errors) << row.name;
    }
    EXPECT_TRUE(host->get_HasLevel());
}

TEST_F(MnHostMenuTest, ChatLinesArriveCleanedNewestFirst)
{
    censor = QuellinEngine::GameObject::New("Censor"_s)->AddComponent<Game::CensorService>();
    auto words = Game::MaskedWordList::Words::New(2);
    (*words)[0] = "idiot"_s;
    (*words)[1] = "fool"_s;
    censor->set_Words(words);
    host->CensorService = censor;
    host->ReceiveChat("guest"_s, "hello"_s);
    host->ReceiveChat("guest"_s, "you IDIOT, fool"_s);
    Ref<scriptrt::Array<Ref<System::Object>>> lines = host->get_ChatLines()->ItemsAsObjects();
    ASSERT_EQ(lines->get_Length(), 2);
    auto top = scriptrt::Cast<Game::HostChatLine>((*lines)[0]);
    EXPECT_EQ(top->Text->ToUTF8(), "you i****, f***") << "the listed words masked whatever their case";
    EXPECT_EQ(top->Sender->ToUTF8(), "guest");
    EXPECT_EQ(scriptrt::Cast<Game::HostChatLine>((*lines)[1])->Text->ToUTF8(), "hello");

    // Without a censor service the text stands as written.
    host->CensorService = nullptr;
    host->ReceiveChat("guest"_s, "fool"_s);
    EXPECT_EQ(scriptrt::Cast<Game::HostChatLine>((*host->get_ChatLines()->ItemsAsObjects())[0])->Text->ToUTF8(),
              "fool");
}

TEST_F(MnHostMenuTest, StartingNeedsAnOpponentAndEveryReadyRequest)
{
    struct Row
    {
        int32_t players;
        int32_t readyRequests;
        const char* notice; // empty: the start call goes out (offline it runs here: the fleet menu opens)
    };
    const Row rows[] = {
        {1, 1, "3:viewmenu_host_waiting_for_opponent"},
        {2, 0, "3:viewmenu_host_not_everybody_ready"},
        {3, 1, "3:viewmenu_host_not_everybody_ready"},
        {2, 1, ""},
    };
    for (const Row& row : rows)
    {
        network->count = row.players;
        host->ReadyRequests = row.readyRequests;
        TakeNotices();
        host->StartMatchCommand();
        Frame();
        if (row.notice[0] != '\0')
        {
            EXPECT_EQ(TakeNotices(), Strings{row.notice}) << row.players << "/" << row.readyRequests;
            EXPECT_FALSE(fleetMenu->get_IsVisible());
        }
        else
        {
            EXPECT_EQ(TakeNotices(), Strings{});
            EXPECT_TRUE(fleetMenu->get_IsVisible()) << "the start call opens the fleet menu";
            EXPECT_EQ(fleetMenu->get_Budget(), host->get_Budget());
            EXPECT_EQ(fleetMenu->get_EditorMode(), Game::MnHostMenu::kOwnerEditor);
            fleetMenu->Close();
            Frame();
        }
    }
}

TEST_F(MnHostMenuTest, TheRoomsPlayersBecomeTheMatchsPlayerRecords)
{
    host->set_Budget(750);
    SeatPlayers();
    EXPECT_EQ(host->get_PlayerCount(), 2);
    Ref<Game::PlayerRecord> owner = state->players->get_Item(0);
    Ref<Game::PlayerRecord> guest = state->players->get_Item(1);
    EXPECT_EQ(owner->label->ToUTF8(), "owner") << "ordered by the player number";
    EXPECT_EQ(owner->index, 0);
    EXPECT_EQ(owner->faction, 1);
    EXPECT_EQ(owner->slot, 1);
    EXPECT_EQ(guest->index, 1);
    EXPECT_EQ(guest->faction, 3);
    EXPECT_EQ(guest->side, 1);
    EXPECT_EQ(guest->money, 750);
    EXPECT_EQ(guest->kind, Game::PlayerRecord::kHuman);
    EXPECT_EQ(guest->name->ToUTF8(), "Captain guest");
    EXPECT_EQ((*host->get_Players())[1]->PlayerIndex, 1);
    // The budget the owner sends reaches every record.
    host->ApplyBudget(300);
    EXPECT_EQ(owner->money, 300);
    EXPECT_EQ(guest->money, 300);
}

TEST_F(MnHostMenuTest, EnteringARoomSetsTheOnlineMatchUp)
{
    host->set_RuleFlag(false);
    host->Open();
    Frame();
    Frame();
    EXPECT_TRUE(host->get_IsInRoom());
    EXPECT_TRUE(host->get_IsRoomOwner());
    EXPECT_EQ(host->get_SelectedLevel()->get_LevelName()->ToUTF8(), "harbour");
    EXPECT_EQ(host->get_Levels()->get_Length(), 2);
    EXPECT_EQ(state->gameMode, 3);
    ASSERT_NE(state->matchInfo, nullptr);
    EXPECT_EQ(state->matchInfo->matchType, 2);
    EXPECT_EQ((*state->matchInfo->factions)[1], 3);
    EXPECT_FALSE(state->matchInfo->flagA);
    EXPECT_EQ(host->get_TitleText()->ToUTF8(), "viewmenu_host_title_room");
    // Offline the owner's ready request to the others reaches nobody.
    EXPECT_EQ(host->ReadyRequests, 0);
    host->set_RuleFlag(true);
    EXPECT_TRUE(state->matchInfo->flagA);
}

TEST_F(MnHostMenuTest, AFailedRoomListLogsOutAndCloses)
{
    network->inRoom = false;
    network->roomList = ServiceResult::New();
    network->roomList->Fail("the lobby is gone"_s);
    host->Open();
    Run(1.5);
    EXPECT_FALSE(host->get_IsVisible());
    EXPECT_EQ(host->get_ErrorMessage()->ToUTF8(), "the lobby is gone");
    EXPECT_EQ(trail, (Strings{"settings", "list"})) << "the first level is chosen, then the rooms are listed";

    // A good list fills the rooms.
    auto rooms = Game::MnHostMenu::Rooms::New(0);
    network->roomList = ServiceResult::New();
    network->roomList->Complete(Ref<System::Object>(rooms));
    host->Open();
    Run(1.5);
    EXPECT_TRUE(host->get_IsVisible());
    EXPECT_TRUE(host->get_HasNoRooms());
    EXPECT_EQ(host->get_TitleText()->ToUTF8(), "viewmenu_host_title_lobby");
}
} // namespace
} // namespace HostMenuTest

namespace HostMenuTest
{
namespace
{
// A list row's button hands the row's element to the host menu it finds among the services.
TEST_F(MnHostMenuTest, ARowsButtonHandsItsElementToTheHostMenu)
{
    Ref<Game::RoomEntryModel> open = Game::RoomEntryModel::New();
    open->set_isOpenFlag(true);
    Ref<QuellinEngine::GameObject> row = QuellinEngine::GameObject::New("Row"_s);
    // As a list binding makes its rows: a type-only context holding the element.
    Ref<Game::BindingContext> rowContext = row->AddComponent<Game::BindingContext>();
    rowContext->Mode = Game::BindingContextMode::TypeOnly;
    rowContext->SetModel(Ref<System::Object>(open));
    Ref<QuellinEngine::GameObject> button = QuellinEngine::GameObject::New("Join"_s);
    button->get_transform()->SetParent(row->get_transform(), false);
    button->SetActive(false);
    Ref<Game::BindingContext> context = button->AddComponent<Game::BindingContext>();
    context->Mode = Game::BindingContextMode::Service;
    context->Namespace = "Game"_s;
    context->FullName = "Game.MnHostMenu"_s;
    Ref<Game::MethodBinding> binding = button->AddComponent<Game::MethodBinding>();
    binding->set_MethodName("SelectRoomCommand"_s);
    Ref<Game::ElementArgument> argument = button->AddComponent<Game::ElementArgument>();
    button->SetActive(true);
    Frame();
    Frame();
    EXPECT_EQ(argument->Element().object(), open.object());
    argument->Call();
    EXPECT_EQ(host->get_SelectedRoom().object(), open.object());
    QuellinEngine::Object::DestroyImmediate(row);
}
} // namespace
} // namespace HostMenuTest

namespace HostMenuTest
{
namespace
{
// The owner's arrows in the room (offline this device counts as the owner): the level goes round
// the offered levels both ways, the budget stays within the range the other device accepts.
TEST_F(MnHostMenuTest, TheOwnersArrowsGoRoundTheLevelsAndKeepTheBudgetInItsRange)
{
    host->Open();
    Frame();
    Frame();
    ASSERT_EQ(host->get_Levels()->get_Length(), 2);
    const std::string first = (*host->get_Levels())[0]->get_LevelName()->ToUTF8();
    const std::string second = (*host->get_Levels())[1]->get_LevelName()->ToUTF8();
    struct LevelRow
    {
        int32_t step;
        std::string selected;
    };
    for (const LevelRow& row :
         {LevelRow{1, second}, LevelRow{1, first}, LevelRow{-1, second}, LevelRow{-1, first}, LevelRow{3, second}})
    {
        host->StepLevelCommand(row.step);
        EXPECT_EQ(host->get_SelectedLevel()->get_LevelName()->ToUTF8(), row.selected) << row.step;
    }
    struct BudgetRow
    {
        int32_t step;
        int32_t budget;
    };
    host->set_Budget(400);
    for (const BudgetRow& row : {BudgetRow{100, 500}, BudgetRow{-1000, Game::MnHostMenu::kLeastBudget},
                                 BudgetRow{std::numeric_limits<int32_t>::max(), Game::MnHostMenu::kMostBudget},
                                 BudgetRow{std::numeric_limits<int32_t>::min(), Game::MnHostMenu::kLeastBudget}})
    {
        host->StepBudgetCommand(row.step);
        EXPECT_EQ(host->get_Budget(), row.budget) << row.step;
    }
}
} // namespace
} // namespace HostMenuTest
