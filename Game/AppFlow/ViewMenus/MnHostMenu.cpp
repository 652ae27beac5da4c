#include "Game/AppFlow/ViewMenus/MnHostMenu.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Game/AppFlow/MenuLog.h"
#include "Game/AppFlow/MenuNavigator.h"
#include "Game/AppFlow/ViewMenus/MnFleetMenu.h"
#include "Game/AppFlow/ViewMenus/MnLeaderboardMenu.h"
#include "Game/AppFlow/ViewMenus/MnLevelMenu.h"
#include "Game/AppFlow/ViewMenus/MnMainMenu.h"
#include "Game/AppFlow/ViewMenus/ViewMenuTexts.h"
#include "Game/BattleUnits/ShipTransfer.h"
#include "Game/DataBinding/CensorService.h"
#include "Game/DataBinding/NoticeMessage.h"
#include "Game/DataBinding/ServiceContainer.h"
#include "Game/Foundation/AnalyticsManager.h"
#include "Game/Foundation/ReflectionUtility.h"
#include "Game/Online/Lobby/LobbyRecords.h"
#include "Game/Online/Match/MatchNetworkManager.h"
#include "Game/Records/AppBootstrap.h"
#include "Game/Records/MatchInfo.h"
#include "Kits/Packages/SoundGroups/SoundGroups.h"
#include "ScriptAPI/Application.h"
#include "ScriptAPI/ComponentAttributes.h"
#include "ScriptAPI/Debug.h"
#include "ScriptAPI/Random.h"
#include "ScriptAPI/RequireComponent.h"
#include "ScriptAPI/SocialPlatforms/Social.h"
#include "ScriptAPI/Time.h"
#include "ScriptAPI/WaitForSeconds.h"
#include "scriptrt/Box.h"
#include "scriptrt/Reflect.h"

namespace Game
{
using Multiplayer::CallTarget;
using Multiplayer::MultiplayerNetwork;
using Multiplayer::ObjectArray;
using QuellinEngine::Debug;
using System::String;

namespace
{
// Remote-call arguments, boxed in order.
inline Ref<System::Object> Arg(bool v)
{
    return scriptrt::Box(v);
}
inline Ref<System::Object> Arg(int32_t v)
{
    return scriptrt::Box(v);
}
inline Ref<System::Object> Arg(Ref<String> v)
{
    return Ref<System::Object>(v == nullptr ? String::Empty() : v);
}
template<class... T>
Ref<ObjectArray> Args(T... values)
{
    Ref<ObjectArray> args = ObjectArray::New(int32_t(sizeof...(T)));
    int32_t i = 0;
    (((*args)[i++] = Arg(values)), ...);
    return args;
}

Ref<System::Object> BoxedBool(bool v)
{
    return scriptrt::Box(v);
}
Ref<System::Object> BoxedInt(int32_t v)
{
    return scriptrt::Box(v);
}

bool ConnectedAndReady()
{
    return MultiplayerNetwork::get_connectedAndReady();
}

Ref<AppBootstrap> State()
{
    return AppBootstrap::get_Instance();
}

int32_t CountOf(Ref<System::Collections::Generic::List<Ref<PlayerRecord>>> list)
{
    return list == nullptr ? 0 : list->get_Count();
}
} // namespace

// ---- Construction ----

void MnHostMenu::ctor()
{
    MaxPlayersOption = 2;
    chatLines = ObservableList<Ref<HostChatLine>>::Make();
    chatInput = String::Empty();
    turnTimeText = String::Empty();
    // The idle title is read when first asked for: terms cannot be translated while the scene loads.
    titleText = nullptr;
    maxPlayersSlider = 1.0f;
    maxPlayers = PlayersForSlider(maxPlayersSlider, MaxPlayersOption);
    rooms = Rooms::New(0);
    players = Players::New(0);
    playersText = String::Empty();
    roomName = String::Empty();
    budget = kDefaultBudget;
    ruleFlag = true;
    levels = LevelArray::New(0);
}

void MnHostMenu::Awake()
{
    MenuViewBase::Awake();
    // The scene's option arrives after construction: the limit follows it, or a room of two
    // would read "1 / 3".
    maxPlayers = PlayersForSlider(maxPlayersSlider, MaxPlayersOption);
    get_View();
}

Ref<Multiplayer::MultiplayerView> MnHostMenu::get_View()
{
    if (view == nullptr)
    {
        view = GetComponent<Multiplayer::MultiplayerView>();
        if (view == nullptr)
            view = get_gameObject()->AddComponent<Multiplayer::MultiplayerView>();
        view->set_viewID(kViewId);
    }
    return view;
}

void MnHostMenu::Send(const char* method, CallTarget target, Ref<ObjectArray> args)
{
    get_View()->RPC(String::FromUTF8(method), target, args);
}

bool MnHostMenu::IsMaster()
{
    return MultiplayerNetwork::get_isMasterClient();
}

// ---- Fixed texts ----

Ref<String> MnHostMenu::IdleTitle()
{
    return ViewMenuTexts::Term(ViewMenuTexts::HostIdleTitle);
}

Ref<String> MnHostMenu::LobbyTitle()
{
    return ViewMenuTexts::Term(ViewMenuTexts::HostLobbyTitle);
}

Ref<String> MnHostMenu::RoomTitle()
{
    return ViewMenuTexts::Term(ViewMenuTexts::HostRoomTitle);
}

Ref<String> MnHostMenu::CountOfLimit(int32_t count, int32_t limit)
{
    return String::FromUTF8(std::to_string(count) + " / " + std::to_string(limit));
}

// ---- Properties ----

int32_t MnHostMenu::PlayersForSlider(float slider, int32_t option)
{
    const float t = slider < 0.0f ? 0.0f : (slider > 1.0f ? 1.0f : slider);
    const float value = 2.0f + (float(option + 1) - 2.0f) * t;
    // Halves to even, as the engine's rounding does.
    return int32_t(std::nearbyint(value));
}

int32_t MnHostMenu::ParseDigits(Ref<String> text)
{
    int64_t value = 0;
    bool overflow = false;
    for (int32_t i = 0; text != nullptr && i < text->get_Length(); ++i)
    {
        const char16_t c = text->get_Chars(i);
        if (c < u'0' || c > u'9')
            continue;
        value = value * 10 + (c - u'0');
        if (value > std::numeric_limits<int32_t>::max())
        {
            overflow = true;
            value = std::numeric_limits<int32_t>::max();
        }
    }
    if (overflow)
        Debug::LogWarning(String::FromUTF8("[menu] the turn time \"" + Utf8(text) +
                                           "\" is beyond the largest limit; it reads as " +
                                           std::to_string(std::numeric_limits<int32_t>::max())));
    return int32_t(value);
}

void MnHostMenu::set_ChatInput(Ref<String> value)
{
    if (value == nullptr)
        value = String::Empty();
    if (String::Equals(chatInput, value))
        return;
    chatInput = value;
    OnPropertyChanged("ChatInput"_s, value);
    if (ConnectedAndReady() && MultiplayerNetwork::get_inRoom())
        Send("ReceiveTyping", CallTarget::Others, Args(value->get_Length() > 0));
}

void MnHostMenu::set_TurnTimeText(Ref<String> value)
{
    if (value == nullptr)
        value = String::Empty();
    if (String::Equals(turnTimeText, value))
        return;
    turnTimeText = value;
    const int32_t limit = ParseDigits(value);
    State()->turnTimeLimit = float(limit);
    OnPropertyChanged("TurnTimeText"_s, value);
    if (IsMaster())
        Send("ReceiveTurnTime", CallTarget::Others, Args(value));
    MenuLine("view host: turn time " + std::to_string(limit) + " s");
}

void MnHostMenu::set_IsSwitchOn(bool value)
{
    if (value == isSwitchOn)
        return;
    isSwitchOn = value;
    OnPropertyChanged("IsSwitchOn"_s, BoxedBool(value));
}

void MnHostMenu::set_HasNoRooms(bool value)
{
    if (value == hasNoRooms)
        return;
    hasNoRooms = value;
    OnPropertyChanged("HasNoRooms"_s, BoxedBool(value));
}

void MnHostMenu::set_TitleText(Ref<String> value)
{
    if (String::Equals(titleText, value))
        return;
    titleText = value;
    OnPropertyChanged("TitleText"_s, value);
}

void MnHostMenu::set_IsInRoom(bool value)
{
    if (value == isInRoom)
        return;
    isInRoom = value;
    OnPropertyChanged("IsInRoom"_s, BoxedBool(value));
    OnUiStateChanged();
}

void MnHostMenu::set_IsRoomOwner(bool value)
{
    if (value == isRoomOwner)
        return;
    isRoomOwner = value;
    OnPropertyChanged("IsRoomOwner"_s, BoxedBool(value));
}

void MnHostMenu::set_MaxPlayersSlider(float value)
{
    if (value == maxPlayersSlider)
        return;
    maxPlayersSlider = value;
    OnPropertyChanged("MaxPlayersSlider"_s, scriptrt::Box(value));
    const int32_t limit = PlayersForSlider(value, MaxPlayersOption);
    if (limit != maxPlayers)
    {
        maxPlayers = limit;
        OnPropertyChanged("MaxPlayers"_s, BoxedInt(limit));
    }
}

void MnHostMenu::set_Rooms(Ref<Rooms> value)
{
    if (value == nullptr)
        value = Rooms::New(0);
    rooms = value;
    OnPropertyChanged("Rooms"_s, Ref<System::Object>(value));
}

void MnHostMenu::set_RoomName(Ref<String> value)
{
    if (String::Equals(roomName, value))
        return;
    roomName = value;
    OnPropertyChanged("RoomName"_s, value);
}

void MnHostMenu::set_RoomCount(int32_t value)
{
    if (value == roomCount)
        return;
    roomCount = value;
    OnPropertyChanged("RoomCount"_s, BoxedInt(value));
}

void MnHostMenu::set_SelectedRoom(Ref<RoomEntryModel> value)
{
    if (value == selectedRoom)
        return;
    selectedRoom = value;
    OnPropertyChanged("SelectedRoom"_s, Ref<System::Object>(value));
}

void MnHostMenu::set_Budget(int32_t value)
{
    if (value == budget)
        return;
    budget = value;
    OnPropertyChanged("Budget"_s, BoxedInt(value));
    MenuLine("view host: budget " + std::to_string(value));
    if (IsMaster())
    {
        if (NetworkService != nullptr)
            NetworkService->OpenRoomLater();
        Send("ReceiveBudget", CallTarget::Others, Args(value));
    }
}

void MnHostMenu::ApplyBudget(int32_t value)
{
    set_Budget(value);
    Ref<System::Collections::Generic::List<Ref<PlayerRecord>>> list = State()->players;
    for (int32_t i = 0; i < CountOf(list); ++i)
        if (Ref<PlayerRecord> player = list->get_Item(i))
            player->money = value;
}

void MnHostMenu::set_RuleFlag(bool value)
{
    if (value == ruleFlag)
        return;
    ruleFlag = value;
    OnPropertyChanged("RuleFlag"_s, BoxedBool(value));
    if (Ref<MatchInfo> match = State()->matchInfo)
        match->flagA = value;
    if (IsMaster())
        Send("ReceiveRuleFlag", CallTarget::Others, Args(value));
}

void MnHostMenu::set_SelectedLevel(Ref<ILevelInfo> value)
{
    if (value == selectedLevel)
        return;
    selectedLevel = value;
    OnPropertyChanged("SelectedLevel"_s, Ref<System::Object>(value));
    MenuLine("view host: level " + (value != nullptr ? Utf8(value->get_LevelName()) : std::string("none")));
    if (hasLevel != (value != nullptr))
    {
        hasLevel = value != nullptr;
        OnPropertyChanged("HasLevel"_s, BoxedBool(hasLevel));
    }
    if (IsMaster())
    {
        if (NetworkService != nullptr)
            NetworkService->OpenRoomLater();
        Send("ReceiveLevel", CallTarget::Others, Args(value == nullptr ? String::Empty() : value->get_LevelName()));
    }
}

void MnHostMenu::set_IsFleetReady(bool value)
{
    if (value == isFleetReady)
        return;
    isFleetReady = value;
    OnPropertyChanged("IsFleetReady"_s, BoxedBool(value));
}

void MnHostMenu::set_IsOtherTyping(bool value)
{
    if (value == isOtherTyping)
        return;
    isOtherTyping = value;
    OnPropertyChanged("IsOtherTyping"_s, BoxedBool(value));
    // When the mark shows and goes, for a walk to find the frames that show it.
    if (get_ApplicationState() == 2)
        MenuLine(value ? "view host: the other player is typing" : "view host: the other player stopped typing");
}

// ---- MenuViewBase ----

void MnHostMenu::OnUiStateChanged()
{
    if (!get_IsVisible() || get_IsLoading())
        set_TitleText(IdleTitle());
    else
        set_TitleText(isInRoom ? RoomTitle() : LobbyTitle());
}

void MnHostMenu::OnMenuStateChanged(Ref<ApplicationStateMessage> message)
{
    MenuViewBase::OnMenuStateChanged(message);
    if (message == nullptr || message->State != 2)
        return;
    Ref<MatchNetworkManager> match = QuellinEngine::Object::FindObjectOfType<MatchNetworkManager>();
    if (match == nullptr || !match->ResumeTakenOverRoom())
        return;
    MenuLine("view host: back from the room's battle, in the room");
    if (Ref<MenuNavigator> navigator = QuellinEngine::Object::FindObjectOfType<MenuNavigator>())
        navigator->ShowScreen(kOnlineMenuScreen, false, true);
    Open();
}

MnHostMenu::IEnumerator MnHostMenu::ShowRoutine()
{
    return EnterRoutine();
}

Ref<MnHostMenu::LevelArray> MnHostMenu::OnlineLevels(Ref<Game::LevelService> service)
{
    return MnLevelMenu::OfferedLevels(service != nullptr ? service->get_Levels() : nullptr);
}

MnHostMenu::IEnumerator MnHostMenu::EnterRoutine()
{
    Ref<MnHostMenu> self(this);
    self->set_HasNoRooms(false);
    self->levels = OnlineLevels(self->LevelService);
    self->OnPropertyChanged("Levels"_s, Ref<System::Object>(self->levels));
    if (self->levels->get_Length() > 0)
        self->set_SelectedLevel((*self->levels)[0]);
    else
        Debug::LogError(ViewMenuTexts::Text(ViewMenuTexts::NoLevels));
    if (self->NetworkService == nullptr || !self->NetworkService->get_InRoom())
        co_yield self->ListRoomsRoutine();
    else
    {
        Ref<LobbyFlagNotice> entered = LobbyFlagNotice::New();
        entered->flag = self->NetworkService->get_IsRoomOwner();
        self->HostSetUp(entered);
    }
    self->chatLines->Clear();
}

// ---- Room state ----

void MnHostMenu::ClearCounters()
{
    StartVotes = 0;
    ReadyRequests = 0;
}

void MnHostMenu::HostSetUp(Ref<LobbyFlagNotice> message)
{
    set_IsBusy(false);
    set_IsFleetReady(false);
    set_IsInRoom(true);
    set_IsRoomOwner(message != nullptr && message->flag);
    set_Rooms(Rooms::New(0));
    set_RoomCount(0);
    RefreshPlayers();
    ClearCounters();
    if (get_ApplicationState() != 2)
        return;
    MenuLine(std::string("view host: room set up") + (isRoomOwner ? " as its owner" : ""));
    Ref<MatchInfo> match = MatchInfo::New();
    match->matchType = 2;
    match->factions = scriptrt::Array<int32_t>::New(2);
    (*match->factions)[0] = 1;
    (*match->factions)[1] = 3;
    match->sides = scriptrt::Array<int32_t>::New(2);
    (*match->sides)[0] = 0;
    (*match->sides)[1] = 1;
    match->flagA = ruleFlag;
    match->kind = true;
    match->sidesEnabled = scriptrt::Array<bool>::New(2);
    Ref<AppBootstrap> state = State();
    state->matchInfo = match;
    state->gameMode = 3;
    if (IsMaster())
        Send("OnReadyRequest", CallTarget::Others, Args());
    else
        Send("OnReadyRequest", CallTarget::MasterClient, Args());
    chatLines->Clear();
}

void MnHostMenu::RefreshPlayers()
{
    Ref<Players> all = RoomPlayers != nullptr ? RoomPlayers->GetPlayers() : nullptr;
    if (all == nullptr)
        all = Players::New(0);
    // The room's order key is the player number (the order in which players entered the room).
    auto ordered = System::Collections::Generic::List<Ref<RoomPlayer>>::New();
    for (const Ref<RoomPlayer>& p : *all)
    {
        if (p == nullptr)
            continue;
        int32_t at = ordered->get_Count();
        while (at > 0 && ordered->get_Item(at - 1)->Number > p->Number)
            --at;
        ordered->Insert(at, p);
    }
    players = ordered->ToArray();
    OnPropertyChanged("Players"_s, Ref<System::Object>(players));
    Ref<String> text;
    if (JoinedRoom != nullptr)
    {
        set_RoomName(JoinedRoom->get_titleText());
        text = CountOfLimit(players->get_Length(), JoinedRoom->maxPlayers);
    }
    else
    {
        Ref<RoomPlayer> local = RoomPlayers != nullptr ? RoomPlayers->GetLocalPlayer() : nullptr;
        set_RoomName(local != nullptr ? local->DisplayName : String::Empty());
        text = CountOfLimit(all->get_Length(), maxPlayers);
    }
    if (!String::Equals(playersText, text))
    {
        playersText = text;
        OnPropertyChanged("PlayersText"_s, text);
    }
    if (playerCount != players->get_Length())
    {
        playerCount = players->get_Length();
        OnPropertyChanged("PlayerCount"_s, BoxedInt(playerCount));
    }
}

void MnHostMenu::RebuildPlayers()
{
    if (get_ApplicationState() != 2)
        return;
    Ref<AppBootstrap> state = State();
    if (state->players == nullptr)
        state->players = System::Collections::Generic::List<Ref<PlayerRecord>>::New();
    state->players->Clear();
    for (const Ref<RoomPlayer>& entry : *players)
    {
        Ref<PlayerRecord> record = PlayerRecord::New();
        record->index = entry->IsMasterClient ? 0 : 1;
        record->faction = entry->IsMasterClient ? 1 : 3;
        record->side = record->index;
        record->kind = PlayerRecord::kHuman;
        record->inBattle = true;
        record->money = budget;
        record->label = entry->Name;
        record->slot = entry->Number;
        record->name = entry->DisplayName;
        record->shipTypeStats = PlayerRecord::NewShipTypeStats();
        record->powerUps = System::Collections::Generic::List<Ref<QuellinEngine::CodeBehaviour>>::New();
        state->players->Add(record);
        entry->PlayerIndex = record->index;
        MenuLine("view host: player " + std::to_string(record->index) + " " + Utf8(entry->DisplayName));
    }
    if (IsMaster())
    {
        Send("ReceiveRuleFlag", CallTarget::Others, Args(ruleFlag));
        Send("ReceiveBudget", CallTarget::Others, Args(budget));
        Send("ReceiveTurnTime", CallTarget::Others, Args(turnTimeText));
        Send("ReceiveLevel", CallTarget::Others,
             Args(selectedLevel == nullptr ? String::Empty() : selectedLevel->get_LevelName()));
    }
}

// ---- Lobby ----

void MnHostMenu::ListRoomsCommand()
{
    StartCoroutine(ListRoomsRoutine());
}

MnHostMenu::IEnumerator MnHostMenu::ListRoomsRoutine()
{
    Ref<MnHostMenu> self(this);
    self->set_IsBusy(true);
    Ref<ServiceResult> result = self->NetworkService != nullptr ? self->NetworkService->RefreshRoomList() : nullptr;
    if (result == nullptr)
    {
        self->set_IsBusy(false);
        Debug::LogError("[menu] the host menu has no network service"_s);
        co_return;
    }
    co_yield result->Wait();
    co_yield QuellinEngine::WaitForSeconds::New(1.0f);
    self->set_IsBusy(false);
    self->set_ErrorMessage(result->get_Message());
    Ref<Rooms> listed = scriptrt::Cast<Rooms>(result->get_Data());
    self->set_Rooms(listed);
    self->set_RoomCount(self->rooms->get_Length());
    self->set_HasNoRooms(self->rooms->get_Length() == 0);
    if (!result->get_Failed())
        co_return;
    MenuLine("view host: the room list failed; back to the main menu");
    if (Ref<IAccountService> account = ServiceContainer::Resolve<IAccountService>())
        account->Logout();
    self->Close();
    if (Ref<MnMainMenu> main = ServiceContainer::Resolve<MnMainMenu>())
        self->StartCoroutine(main->MainMenuFlow());
}

void MnHostMenu::JoinRoomCommand(Ref<RoomEntryModel> room)
{
    StartCoroutine(JoinRoomRoutine(room));
}

MnHostMenu::IEnumerator MnHostMenu::JoinRoomRoutine(Ref<RoomEntryModel> room)
{
    Ref<MnHostMenu> self(this);
    if (self->NetworkService == nullptr)
        co_return;
    self->set_IsBusy(true);
    self->JoinedRoom = room;
    Ref<ServiceResult> result = self->NetworkService->JoinRoom(Ref<System::Object>(room));
    co_yield result->Wait();
    self->set_IsBusy(false);
    if (result->get_Failed())
        NoticeMessage::Error(result->get_Message());
    self->RefreshPlayers();
}

void MnHostMenu::CreateRoomCommand()
{
    StartCoroutine(CreateRoomRoutine());
}

MnHostMenu::IEnumerator MnHostMenu::CreateRoomRoutine()
{
    Ref<MnHostMenu> self(this);
    if (self->NetworkService == nullptr)
        co_return;
    self->set_IsBusy(true);
    Ref<ServiceResult> result = self->NetworkService->CreateRoom();
    co_yield result->Wait();
    self->set_IsBusy(false);
    self->set_ErrorMessage(result->get_Message());
    if (result->get_Failed())
        co_return;
    self->set_IsInRoom(true);
    self->set_IsRoomOwner(true);
}

void MnHostMenu::QuickJoinCommand()
{
    StartCoroutine(QuickJoinRoutine());
}

MnHostMenu::IEnumerator MnHostMenu::QuickJoinRoutine()
{
    Ref<MnHostMenu> self(this);
    if (self->NetworkService == nullptr)
        co_return;
    self->set_IsBusy(true);
    Ref<ServiceResult> result = self->NetworkService->QuickMatch();
    co_yield result->Wait();
    self->set_IsBusy(false);
    self->set_ErrorMessage(result->get_Message());
}

void MnHostMenu::LeaveRoomCommand()
{
    set_IsBusy(true);
    set_IsFleetReady(false);
    if (NetworkService != nullptr)
        NetworkService->LeaveRoom();
    set_IsInRoom(false);
    set_RoomName(String::Empty());
    StartCoroutine(ListRoomsRoutine());
}

void MnHostMenu::CloseRoomCommand()
{
    if (NetworkService != nullptr)
        NetworkService->LeaveRoom();
    Close();
}

void MnHostMenu::SelectRoomCommand(Ref<RoomEntryModel> room)
{
    if (room != nullptr && room->get_isOpenFlag())
        set_SelectedRoom(room);
}

void MnHostMenu::SelectLevelCommand(Ref<ILevelInfo> level)
{
    set_SelectedLevel(level);
}

void MnHostMenu::StepLevelCommand(int32_t step)
{
    const int32_t count = levels == nullptr ? 0 : levels->get_Length();
    if (!IsMaster() || count == 0)
        return;
    int32_t at = 0;
    while (at < count && (*levels)[at] != selectedLevel)
        ++at;
    // A choice outside the list (none yet) starts from the first level.
    const int32_t next = at == count ? 0 : ((at + step) % count + count) % count;
    set_SelectedLevel((*levels)[next]);
}

void MnHostMenu::StepBudgetCommand(int32_t step)
{
    if (!IsMaster())
        return;
    const int64_t wanted = int64_t(budget) + step;
    set_Budget(int32_t(std::clamp<int64_t>(wanted, kLeastBudget, kMostBudget)));
}

// ---- Handlers of the multiplayer flow ----

void MnHostMenu::OnRoomEntered(Ref<LobbyFlagNotice> message)
{
    // A room joined or made from the list is set up as one the menu opened in: the online match
    // information and the ready request. With the flags alone the owner's Start was refused
    // for ever ("not everybody is ready": no ready request was ever sent).
    HostSetUp(message);
}

void MnHostMenu::OnPlayerListChanged(Ref<PlayerEnteredNotice> notice)
{
    RefreshPlayers();
    if (NetworkService != nullptr && NetworkService->get_InRoom())
        RebuildPlayers();
}

void MnHostMenu::OnPlayerLeftList(Ref<LobbyPlayerNotice> notice)
{
    // This device's own leaving is OnLeftRoomMessage's.
    if (notice != nullptr && notice->isLocal)
        return;
    OnPlayersChanged();
}

void MnHostMenu::OnMasterSwitched(Ref<LobbyPlayerStateNotice> notice)
{
    set_IsRoomOwner(notice != nullptr && notice->flag);
    OnPlayersChanged();
}

void MnHostMenu::OnPlayersChanged()
{
    RefreshPlayers();
    RebuildPlayers();
    if (Ref<MnFleetMenu> fleet = ServiceContainer::Resolve<MnFleetMenu>())
        if (fleet->get_IsReady())
            fleet->Close();
    if (isFleetReady)
    {
        set_IsBusy(false);
        set_IsFleetReady(false);
    }
}

void MnHostMenu::OnLeftRoomMessage(Ref<LeftRoomMessage> message)
{
    set_IsBusy(false);
    set_IsFleetReady(false);
    set_IsInRoom(false);
    set_IsRoomOwner(false);
    set_Rooms(Rooms::New(0));
    set_RoomCount(0);
    JoinedRoom = nullptr;
    RefreshPlayers();
    TypingSeconds = 0;
    set_IsOtherTyping(false);
    ClearCounters();
    MenuLine("view host: left the room");
    if (get_ApplicationState() != 2)
        return;
    if (State()->players != nullptr)
        State()->players->Clear();
    chatLines->Clear();
}

// ---- Typing ----

void MnHostMenu::SetOtherTyping(bool typing)
{
    set_IsOtherTyping(typing);
    if (!typing)
        return;
    // Each call gives the indicator its full five seconds from now.
    typingUntil = QuellinEngine::Time::get_time() + float(kTypingSeconds);
    if (TypingSeconds != 0)
    {
        TypingSeconds = kTypingSeconds;
        return;
    }
    StartCoroutine(TypingCountdown());
    TypingSeconds = kTypingSeconds;
}

MnHostMenu::IEnumerator MnHostMenu::TypingCountdown()
{
    Ref<MnHostMenu> self(this);
    co_yield Ref<System::Object>();
    // TypingSeconds counts the whole seconds left; set to 0 from outside it ends the countdown.
    while (self->TypingSeconds > 0)
    {
        const float left = self->typingUntil - QuellinEngine::Time::get_time();
        if (left <= 0.0f)
            break;
        self->TypingSeconds = int32_t(std::ceil(left));
        co_yield Ref<System::Object>();
    }
    self->TypingSeconds = 0;
    self->set_IsOtherTyping(false);
}

// ---- Chat and kick ----

void MnHostMenu::SendChatCommand()
{
    if (String::IsNullOrEmpty(chatInput))
        return;
    if (ConnectedAndReady())
    {
        Ref<RoomPlayer> local = RoomPlayers != nullptr ? RoomPlayers->GetLocalPlayer() : nullptr;
        Send("ReceiveChat", CallTarget::All, Args(local != nullptr ? local->Name : String::Empty(), chatInput));
    }
    set_ChatInput(String::Empty());
}

void MnHostMenu::ReceiveChat(Ref<String> sender, Ref<String> text)
{
    Ref<RoomPlayer> local = RoomPlayers != nullptr ? RoomPlayers->GetLocalPlayer() : nullptr;
    if (ChatSoundSource != nullptr && !String::Equals(sender, local != nullptr ? local->Name : nullptr))
        SoundGroups::SoundGroupHub::Play("ChatMessage"_s, 1.0f);
    Ref<HostChatLine> line = HostChatLine::New();
    line->Sender = sender;
    line->Text = CensorService != nullptr ? CensorService->Censor(text) : text;
    chatLines->Insert(0, line);
    // The line as the screen shows it, masked words and all.
    MenuLine("view host: chat " + Utf8(sender) + ": " + Utf8(line->Text));
}

void MnHostMenu::KickCommand(Ref<RoomPlayer> entry)
{
    if (entry != nullptr && ConnectedAndReady())
        Send("ReceiveKick", CallTarget::All, Args(entry->Name));
}

void MnHostMenu::ReceiveKick(Ref<String> name)
{
    Ref<RoomPlayer> player = RoomPlayers != nullptr ? RoomPlayers->GetPlayer(name) : nullptr;
    if (player == nullptr)
    {
        Debug::LogError(String::FromUTF8("[menu] a kick names \"" + Utf8(name) + "\", who is not in the room"));
        return;
    }
    MenuLine("view host: kick " + Utf8(player->DisplayName));
    if (player->IsLocal && !player->IsMasterClient)
    {
        MenuLine("view host: this player was kicked; leaving the room");
        if (NetworkService != nullptr)
            NetworkService->LeaveRoom();
    }
}

// ---- Level ----

void MnHostMenu::ReceiveLevel(Ref<String> levelName)
{
    Ref<ILevelInfo> level = LevelService != nullptr ? LevelService->GetLevel(levelName) : nullptr;
    // The level service answers its main level for a name it does not know; the match would load
    // the menu, so such a name is refused.
    if (level == nullptr || !String::Equals(level->get_LevelName(), levelName) || level->get_IsMenuLevel())
    {
        Debug::LogError(String::FromUTF8("[menu] the room's level \"" + Utf8(levelName) +
                                         "\" is not a level of this game; the choice stays"));
        return;
    }
    set_SelectedLevel(level);
}

// ---- Start ----

void MnHostMenu::StartMatchCommand()
{
    StartCoroutine(StartMatchRoutine());
}

MnHostMenu::IEnumerator MnHostMenu::StartMatchRoutine()
{
    Ref<MnHostMenu> self(this);
    const int32_t count = self->NetworkService != nullptr ? self->NetworkService->get_PlayerCount() : 0;
    if (count <= 1)
        NoticeMessage::Error(ViewMenuTexts::Term(ViewMenuTexts::HostWaitingForOpponent));
    else if (self->ReadyRequests < count - 1)
        NoticeMessage::Error(ViewMenuTexts::Term(ViewMenuTexts::HostNotEverybodyReady));
    else if (self->IsMaster())
        self->Send("ReceiveStart", CallTarget::All, Args());
    else
        NoticeMessage::Error(ViewMenuTexts::Term(ViewMenuTexts::HostOnlyOwnerStarts));
    co_return;
}

void MnHostMenu::OnReadyRequest()
{
    if (get_ApplicationState() != 2)
        return;
    ReadyRequests += 1;
    if (ConnectedAndReady() && !IsMaster())
        Send("OnReadyRequest", CallTarget::MasterClient, Args());
}

void MnHostMenu::ChooseFleetCommand()
{
    StartCoroutine(ChooseFleetRoutine());
}

MnHostMenu::IEnumerator MnHostMenu::ChooseFleetRoutine()
{
    Ref<MnHostMenu> self(this);
    Ref<MnFleetMenu> fleet = ServiceContainer::Resolve<MnFleetMenu>();
    if (fleet == nullptr)
    {
        Debug::LogError("[menu] the host menu has no fleet menu"_s);
        co_return;
    }
    // The local player as the room's records hold it (its PlayerIndex is the one RebuildPlayers gave).
    Ref<RoomPlayer> local;
    for (const Ref<RoomPlayer>& p : *self->players)
        if (p != nullptr && p->IsLocal)
            local = p;
    if (local == nullptr && self->RoomPlayers != nullptr)
        local = self->RoomPlayers->GetLocalPlayer();
    self->set_IsLoading(true);
    fleet->set_Budget(self->budget);
    fleet->set_EditorMode(local != nullptr && local->IsMasterClient ? kOwnerEditor : kGuestEditor);
    co_yield fleet->ShowAndWait();
    fleet->set_EditorMode(0);
    self->set_IsLoading(false);
    if (!fleet->IsDone || self->players->get_Length() == 1)
        co_return;
    const int32_t index = local != nullptr ? local->PlayerIndex : 0;
    Ref<AppBootstrap> state = State();
    if (index < 0 || index >= CountOf(state->players))
    {
        Debug::LogError(
            String::FromUTF8("[menu] the local player's index " + std::to_string(index) + " has no player record"));
        co_return;
    }
    Ref<PlayerRecord> record = state->players->get_Item(index);
    if (record->powerUps != nullptr)
        record->powerUps->Clear();
    record->battleShips = System::Collections::Generic::List<Ref<ShipData>>::New();
    for (int32_t i = 0; fleet->SelectedShips != nullptr && i < fleet->SelectedShips->get_Length(); ++i)
        if (Ref<ShipData> ship = (*fleet->SelectedShips)[i])
            record->battleShips->Add(ship);
    MenuLine("view host: player " + std::to_string(index) + " chose " +
             std::to_string(record->battleShips->get_Count()) + " ships");
    self->set_StatusText(ViewMenuTexts::Term(ViewMenuTexts::HostWaitingForFleet));
    self->set_IsBusy(true);
    self->set_IsFleetReady(true);
    if (MultiplayerNetwork::get_connected())
        self->SendFleet(record);
}

// ---- Fleets ----

void MnHostMenu::SendFleet(Ref<PlayerRecord> player)
{
    if (player == nullptr)
        return;
    const int32_t limit = State()->maxShipsPerTerritory;
    ShipTransfer::ShipList ships = player->battleShips;
    if (ships != nullptr && ships->get_Count() > limit)
    {
        Debug::LogWarning(String::FromUTF8("[menu] a fleet of " + std::to_string(ships->get_Count()) +
                                           " ships has room for " + std::to_string(limit) + "; the first " +
                                           std::to_string(limit) + " are sent"));
        ShipTransfer::ShipList kept = System::Collections::Generic::List<Ref<ShipData>>::New();
        for (int32_t i = 0; i < limit; ++i)
            kept->Add(ships->get_Item(i));
        ships = kept;
    }
    if (ships == nullptr)
        ships = System::Collections::Generic::List<Ref<ShipData>>::New();
    ShipTransfer::AssignStartSlots(ships, limit);
    Ref<String> json = ShipTransfer::WriteFleet(ships, true);
    if (MultiplayerNetwork::get_connected())
        Send("ReceiveFleet", CallTarget::Others, Args(player->index, json));
    TryStartMatch();
}

void MnHostMenu::ReceiveFleet(int32_t index, Ref<String> json)
{
    if (String::IsNullOrEmpty(json))
        return;
    Ref<AppBootstrap> state = State();
    if (index < 0 || index >= CountOf(state->players) || state->players->get_Item(index) == nullptr)
    {
        Debug::LogError(String::FromUTF8("[menu] a fleet for player " + std::to_string(index) +
                                         ", whom this room has not, was refused"));
        return;
    }
    // Every ship must arrive: a text that is no list, or one whose ships do not all read, is refused.
    ShipTransfer::ShipList fleet = ShipTransfer::ReadWholeFleet(json, index, true);
    if (fleet == nullptr)
        return;
    if (fleet->get_Count() > state->maxShipsPerTerritory)
    {
        Debug::LogError(String::FromUTF8("[menu] a fleet of " + std::to_string(fleet->get_Count()) +
                                         " ships (at most " + std::to_string(state->maxShipsPerTerritory) +
                                         ") was refused"));
        return;
    }
    Ref<PlayerRecord> record = state->players->get_Item(index);
    record->battleShips = fleet;
    Ref<RoomPlayer> entry = RoomPlayers != nullptr ? RoomPlayers->GetPlayer(record->label) : nullptr;
    if (entry != nullptr)
        NoticeMessage::Warning(entry->IsLocal ? ViewMenuTexts::Term(ViewMenuTexts::HostOwnFleetIn)
                                              : String::Concat(entry->DisplayName, " has chosen a fleet"_s));
    MenuLine("view host: the fleet of player " + std::to_string(index) + " arrived, " +
             std::to_string(fleet->get_Count()) + " ships");
    TryStartMatch();
}

void MnHostMenu::TryStartMatch()
{
    const int32_t previous = StartVotes;
    StartVotes += 1;
    if (previous <= 0)
        return;
    // Both fleets are in on this device: the match manager takes the room over for the battle, so
    // that the two devices play one battle (the owner's level load follows on the room's order).
    if (get_ApplicationState() == 2 && MultiplayerNetwork::get_inRoom())
        MatchNetworkManager::get_Instance()->TakeOverRoom();
    if (NetworkService == nullptr || !NetworkService->get_IsRoomOwner())
        return;
    Ref<String> title = selectedLevel != nullptr ? selectedLevel->get_Title() : String::Empty();
    AnalyticsManager::LogEvent(String::Concat("LevelStart_"_s, title), System::Nullable<int32_t>());
    AnalyticsManager::LogEvent("OnlineBudget"_s, System::Nullable<int32_t>(budget));
    MenuLine("view host: both fleets are in; loading " +
             Utf8(selectedLevel != nullptr ? selectedLevel->get_LevelName() : String::Empty()));
    if (LevelService != nullptr)
        LevelService->LoadLevel(selectedLevel);
}

// ---- Leaderboards ----

void MnHostMenu::ShowLeaderboardsCommand()
{
    StartCoroutine(ShowLeaderboardsRoutine());
}

MnHostMenu::IEnumerator MnHostMenu::ShowLeaderboardsRoutine()
{
    Ref<MnHostMenu> self(this);
    constexpr int32_t kAndroid = 11;
    if (QuellinEngine::Application::get_isMobilePlatform() && QuellinEngine::Application::get_platform() != kAndroid)
    {
        QuellinEngine::Social::ShowLeaderboardUI();
        co_yield Ref<System::Object>();
        co_return;
    }
    Ref<MnLeaderboardMenu> board = ServiceContainer::Resolve<MnLeaderboardMenu>();
    if (board == nullptr)
    {
        Debug::LogError("[menu] there is no leaderboard menu"_s);
        co_return;
    }
    self->set_IsLoading(true);
    co_yield board->ShowAndWait();
    self->set_IsLoading(false);
}
} // namespace Game

SCRIPT_REFLECT(Game::HostChatLine, "Game", SCRIPT_FIELD(Sender), SCRIPT_FIELD(Text));

#define REMOTE(name) SCRIPT_METHOD(name, SCRIPT_ATTR(Multiplayer::RemoteCallAttribute))
#define HANDLER(name) SCRIPT_METHOD(name, SCRIPT_ATTR(Game::HandlerAttribute))
SCRIPT_REFLECT(
    Game::MnHostMenu, "Game", SCRIPT_ATTR(QuellinEngine::ComponentMenuPathAttribute, "Foundation/Views/MnHostMenu"_s),
    SCRIPT_ATTR(QuellinEngine::RequireComponent, QuellinEngine::TypeObjectOf<Multiplayer::MultiplayerView>()),
    SCRIPT_METHOD(ctor), SCRIPT_METHOD(Awake), SCRIPT_FIELD(ChatSoundSource), SCRIPT_FIELD(MaxPlayersOption),
    SCRIPT_FIELD(JoinedRoom), SCRIPT_FIELD(NetworkService, SCRIPT_ATTR(Game::InjectAttribute)),
    SCRIPT_FIELD(RoomPlayers, SCRIPT_ATTR(Game::InjectAttribute)),
    SCRIPT_FIELD(LevelService, SCRIPT_ATTR(Game::InjectAttribute)),
    SCRIPT_FIELD(CensorService, SCRIPT_ATTR(Game::InjectAttribute)), SCRIPT_FIELD(StartVotes),
    SCRIPT_FIELD(ReadyRequests), SCRIPT_FIELD(TypingSeconds), SCRIPT_PRIVATE_FIELD(chatLines),
    SCRIPT_PRIVATE_FIELD(chatInput), SCRIPT_PRIVATE_FIELD(turnTimeText), SCRIPT_PRIVATE_FIELD(isSwitchOn),
    SCRIPT_PRIVATE_FIELD(hasNoRooms), SCRIPT_PRIVATE_FIELD(titleText), SCRIPT_PRIVATE_FIELD(isInRoom),
    SCRIPT_PRIVATE_FIELD(isRoomOwner), SCRIPT_PRIVATE_FIELD(maxPlayers), SCRIPT_PRIVATE_FIELD(maxPlayersSlider),
    SCRIPT_PRIVATE_FIELD(rooms), SCRIPT_PRIVATE_FIELD(playersText), SCRIPT_PRIVATE_FIELD(playerCount),
    SCRIPT_PRIVATE_FIELD(roomName), SCRIPT_PRIVATE_FIELD(roomCount), SCRIPT_PRIVATE_FIELD(players),
    SCRIPT_PRIVATE_FIELD(selectedRoom), SCRIPT_PRIVATE_FIELD(budget), SCRIPT_PRIVATE_FIELD(ruleFlag),
    SCRIPT_PRIVATE_FIELD(selectedLevel), SCRIPT_PRIVATE_FIELD(hasLevel), SCRIPT_PRIVATE_FIELD(levels),
    SCRIPT_PRIVATE_FIELD(isFleetReady), SCRIPT_PRIVATE_FIELD(isOtherTyping), SCRIPT_PRIVATE_FIELD(view),
    SCRIPT_PRIVATE_FIELD(typingUntil), SCRIPT_PROPERTY(ChatLines), SCRIPT_PROPERTY(ChatInput),
    SCRIPT_PROPERTY(TurnTimeText), SCRIPT_PROPERTY(IsSwitchOn), SCRIPT_PROPERTY(HasNoRooms), SCRIPT_PROPERTY(TitleText),
    SCRIPT_PROPERTY(IsInRoom), SCRIPT_PROPERTY(IsRoomOwner), SCRIPT_PROPERTY(MaxPlayers),
    SCRIPT_PROPERTY(MaxPlayersSlider), SCRIPT_PROPERTY(Rooms), SCRIPT_PROPERTY(PlayersText),
    SCRIPT_PROPERTY(PlayerCount), SCRIPT_PROPERTY(RoomName), SCRIPT_PROPERTY(RoomCount), SCRIPT_PROPERTY(Players),
    SCRIPT_PROPERTY(SelectedRoom), SCRIPT_PROPERTY(Budget), SCRIPT_PROPERTY(RuleFlag), SCRIPT_PROPERTY(SelectedLevel),
    SCRIPT_PROPERTY(HasLevel), SCRIPT_PROPERTY(Levels), SCRIPT_PROPERTY(IsFleetReady), SCRIPT_PROPERTY(IsOtherTyping),
    SCRIPT_PROPERTY(View), SCRIPT_METHOD(ShowRoutine), SCRIPT_METHOD(OnUiStateChanged), SCRIPT_METHOD(ListRoomsCommand),
    SCRIPT_METHOD(JoinRoomCommand), SCRIPT_METHOD(LeaveRoomCommand), SCRIPT_METHOD(CreateRoomCommand),
    SCRIPT_METHOD(QuickJoinCommand), SCRIPT_METHOD(ShowLeaderboardsCommand), SCRIPT_METHOD(StartMatchCommand),
    SCRIPT_METHOD(ChooseFleetCommand), SCRIPT_METHOD(SendChatCommand), SCRIPT_METHOD(KickCommand),
    SCRIPT_METHOD(SelectLevelCommand), SCRIPT_METHOD(StepLevelCommand), SCRIPT_METHOD(StepBudgetCommand),
    SCRIPT_METHOD(SelectRoomCommand), SCRIPT_METHOD(CloseRoomCommand), SCRIPT_METHOD(EnterRoutine),
    SCRIPT_METHOD(ListRoomsRoutine), SCRIPT_METHOD(JoinRoomRoutine), SCRIPT_METHOD(CreateRoomRoutine),
    SCRIPT_METHOD(QuickJoinRoutine), SCRIPT_METHOD(StartMatchRoutine), SCRIPT_METHOD(ChooseFleetRoutine),
    SCRIPT_METHOD(ShowLeaderboardsRoutine), SCRIPT_METHOD(TypingCountdown), SCRIPT_METHOD(HostSetUp),
    SCRIPT_METHOD(RefreshPlayers), SCRIPT_METHOD(RebuildPlayers), SCRIPT_METHOD(SendFleet),
    SCRIPT_METHOD(TryStartMatch), SCRIPT_METHOD(ApplyBudget), SCRIPT_METHOD(SetOtherTyping), HANDLER(OnRoomEntered),
    HANDLER(OnPlayerListChanged), HANDLER(OnPlayerLeftList), HANDLER(OnMasterSwitched), SCRIPT_METHOD(OnPlayersChanged),
    HANDLER(OnLeftRoomMessage), REMOTE(ReceiveTyping), REMOTE(ReceiveRuleFlag), REMOTE(ReceiveBudget),
    REMOTE(ReceiveTurnTime), REMOTE(ReceiveLevel), REMOTE(ReceiveFleet), REMOTE(OnReadyRequest), REMOTE(ReceiveChat),
    REMOTE(ReceiveKick), REMOTE(ReceiveStart), SCRIPT_METHOD(ParseDigits), SCRIPT_METHOD(PlayersForSlider),
    SCRIPT_METHOD(OnlineLevels), SCRIPT_METHOD(IdleTitle), SCRIPT_METHOD(LobbyTitle), SCRIPT_METHOD(RoomTitle),
    SCRIPT_METHOD(CountOfLimit));
