#pragma once
// MnHostMenu: the view-model screen for a battle between two devices. Out of a room it lists the
// open rooms and creates, joins or quick-joins one; in a room it shows the players, lets the room
// owner choose the level, the fleet budget, the turn time and the rule switch (each choice is sent
// to the other players), carries a chat with a typing indicator, and runs the match's start: every
// player picks a fleet in the fleet menu, the fleets are exchanged and the owner loads the level.
//
//     host->Open();                         // the lobby's rooms, or the room when already in one
//     host->set_Budget(800);                // the owner's choice reaches the guest's Budget
//     host->StartMatchCommand();            // the owner, once everybody sent a ready request
//
// Messages between the players are remote calls of this object's own multiplayer view (kViewId):
// typing, rule flag, budget, turn time and level go to the others; a guest's ready request goes
// to the master client, the owner's to the others; chat, kick and start go to everybody.
// What arrives from the peer is outside input: a fleet text that cannot be read, that names
// unknown ship types or an index outside the central state's players changes nothing (one error);
// a level name the level service does not know is refused (one error); turn-time digits beyond
// the 32-bit range read as the largest value (one warning). A fleet longer than the state's
// maxShipsPerTerritory sends its first ships only (one warning). Main thread only.
#include <cstdint>

#include "Game/DataBinding/LevelService.h"
#include "Game/DataBinding/MenuViewBase.h"
#include "Game/DataBinding/ObservableList.h"
#include "Game/Online/Lobby/LobbyServices.h"
#include "Game/Records/PlayerRecord.h"
#include "Kits/Packages/Multiplayer/Multiplayer.h"
#include "scriptrt/Array.h"

namespace Game
{
class CensorService;
class RoomEntryModel;

// One line of the host menu's chat: the (cleaned) text and who wrote it.
class HostChatLine : public System::Object
{
    SCRIPT_CLASS(HostChatLine, System::Object);

public:
    Ref<System::String> Sender;
    Ref<System::String> Text;
};

class MnHostMenu : public MenuViewBase
{
    SCRIPT_CLASS(MnHostMenu, MenuViewBase);

public:
    using IEnumerator = Ref<System::Collections::IEnumerator>;
    using Rooms = scriptrt::Array<Ref<RoomEntryModel>>;
    using Players = scriptrt::Array<Ref<RoomPlayer>>;
    using LevelArray = scriptrt::Array<Ref<ILevelInfo>>;

    // The view's network view: the match manager's is 1, the network service's 2.
    static constexpr int32_t kViewId = 3;
    static constexpr int32_t kTypingSeconds = 5;
    static constexpr int32_t kDefaultBudget = 400;
    // The owner's budget steps stay within what the other device accepts from a room.
    static constexpr int32_t kLeastBudget = 100;
    static constexpr int32_t kMostBudget = 100000;
    // The owner's fleet editor side and the guest's (the fleet menu's modes).
    static constexpr int32_t kOwnerEditor = 1;
    static constexpr int32_t kGuestEditor = 3;
    // The online menu's screen, whose battle-rooms button opens this screen.
    static constexpr int32_t kOnlineMenuScreen = 10;

    void ctor();
    void Awake();

    // ---- Bound properties ----
    Ref<QuellinEngine::Object> ChatSoundSource; // not notifying
    int32_t MaxPlayersOption;                   // not notifying
    Ref<ObservableList<Ref<HostChatLine>>> get_ChatLines() { return chatLines; }
    Ref<System::String> get_ChatInput() { return chatInput; }
    void set_ChatInput(Ref<System::String> value);
    Ref<System::String> get_TurnTimeText() { return turnTimeText; }
    void set_TurnTimeText(Ref<System::String> value);
    bool get_IsSwitchOn() { return isSwitchOn; }
    void set_IsSwitchOn(bool value);
    bool get_HasNoRooms() { return hasNoRooms; }
    void set_HasNoRooms(bool value);
    Ref<System::String> get_TitleText() { return titleText != nullptr ? titleText : IdleTitle(); }
    void set_TitleText(Ref<System::String> value);
    bool get_IsInRoom() { return isInRoom; }
    void set_IsInRoom(bool value);
    bool get_IsRoomOwner() { return isRoomOwner; }
    void set_IsRoomOwner(bool value);
    int32_t get_MaxPlayers() { return maxPlayers; }
    float get_MaxPlayersSlider() { return maxPlayersSlider; }
    void set_MaxPlayersSlider(float value);
    Ref<Rooms> get_Rooms() { return rooms; }
    void set_Rooms(Ref<Rooms> value);
    Ref<System::String> get_PlayersText() { return playersText; }
    int32_t get_PlayerCount() { return playerCount; }
    Ref<System::String> get_RoomName() { return roomName; }
    void set_RoomName(Ref<System::String> value);
    int32_t get_RoomCount() { return roomCount; }
    void set_RoomCount(int32_t value);
    Ref<Players> get_Players() { return players; }
    Ref<RoomEntryModel> get_SelectedRoom() { return selectedRoom; }
    void set_SelectedRoom(Ref<RoomEntryModel> value);
    Ref<RoomEntryModel> JoinedRoom; // not notifying
    int32_t get_Budget() { return budget; }
    void set_Budget(int32_t value);
    bool get_RuleFlag() { return ruleFlag; }
    void set_RuleFlag(bool value);
    Ref<ILevelInfo> get_SelectedLevel() { return selectedLevel; }
    void set_SelectedLevel(Ref<ILevelInfo> value);
    bool get_HasLevel() { return hasLevel; }
    Ref<LevelArray> get_Levels() { return levels; }
    bool get_IsFleetReady() { return isFleetReady; }
    void set_IsFleetReady(bool value);
    bool get_IsOtherTyping() { return isOtherTyping; }
    void set_IsOtherTyping(bool value);

    // ---- Injected services ----
    Ref<INetworkService> NetworkService;
    Ref<IRoomPlayersService> RoomPlayers;
    Ref<Game::LevelService> LevelService;
    Ref<Game::CensorService> CensorService;

    // ---- Counters (not bound) ----
    int32_t StartVotes;
    int32_t ReadyRequests;
    int32_t TypingSeconds;

    // ---- MenuViewBase ----
    IEnumerator ShowRoutine() override;
    void OnUiStateChanged() override;
    // Back at the menus (state 2) after the battle of this screen's room, still in that room: the
    // room comes up again, over the online menu it was opened from, rather than the home screen,
    // so the players see the room they are in (and that it is open to joiners again).
    void OnMenuStateChanged(Ref<ApplicationStateMessage> message) override;

    // ---- Commands ----
    void ListRoomsCommand();
    void JoinRoomCommand(Ref<RoomEntryModel> room);
    void LeaveRoomCommand();
    void CreateRoomCommand();
    void QuickJoinCommand();
    void ShowLeaderboardsCommand();
    void StartMatchCommand();
    void ChooseFleetCommand();
    void SendChatCommand();
    void KickCommand(Ref<RoomPlayer> entry);
    void SelectLevelCommand(Ref<ILevelInfo> level);
    // The owner's arrows: the next (+1) or previous (-1) of `Levels`, round the ends; the budget
    // by `step`, kept within kLeastBudget..kMostBudget. A guest's device changes nothing: the
    // owner's choices are the room's.
    void StepLevelCommand(int32_t step);
    void StepBudgetCommand(int32_t step);
    void SelectRoomCommand(Ref<RoomEntryModel> room);
    void CloseRoomCommand();

    // ---- Routines ----
    IEnumerator EnterRoutine();
    IEnumerator ListRoomsRoutine();
    IEnumerator JoinRoomRoutine(Ref<RoomEntryModel> room);
    IEnumerator CreateRoomRoutine();
    IEnumerator QuickJoinRoutine();
    IEnumerator StartMatchRoutine();
    IEnumerator ChooseFleetRoutine();
    IEnumerator ShowLeaderboardsRoutine();
    IEnumerator TypingCountdown();

    // ---- Room state ----
    void HostSetUp(Ref<LobbyFlagNotice> message);
    void RefreshPlayers();
    void RebuildPlayers();
    void SendFleet(Ref<PlayerRecord> player);
    void TryStartMatch();
    void ApplyBudget(int32_t value);
    void SetOtherTyping(bool typing);

    // ---- Handlers of the multiplayer flow ----
    void OnRoomEntered(Ref<LobbyFlagNotice> message);
    void OnPlayerListChanged(Ref<PlayerEnteredNotice> notice);
    void OnPlayerLeftList(Ref<LobbyPlayerNotice> notice);
    void OnMasterSwitched(Ref<LobbyPlayerStateNotice> notice);
    void OnPlayersChanged();
    // Not named OnLeftRoom: the multiplayer package sends that name, without an argument, to every
    // active object when this device leaves a room, and a handler of that name taking the message
    // would be called without one (an error each time).
    void OnLeftRoomMessage(Ref<LeftRoomMessage> message);

    // ---- Remote calls (receivers) ----
    void ReceiveTyping(bool typing) { SetOtherTyping(typing); }
    void ReceiveRuleFlag(bool value) { set_RuleFlag(value); }
    void ReceiveBudget(int32_t value) { ApplyBudget(value); }
    void ReceiveTurnTime(Ref<System::String> text) { set_TurnTimeText(text); }
    void ReceiveLevel(Ref<System::String> levelName);
    void ReceiveFleet(int32_t index, Ref<System::String> json);
    void OnReadyRequest();
    void ReceiveChat(Ref<System::String> sender, Ref<System::String> text);
    void ReceiveKick(Ref<System::String> name);
    void ReceiveStart() { ChooseFleetCommand(); }

    // The digits of a turn-time text as a number: 0 without any, the largest 32-bit value (with
    // one warning) for more than it holds.
    static int32_t ParseDigits(Ref<System::String> text);
    // The player limit of a room for a slider position: 2 to option + 1, halves to even.
    static int32_t PlayersForSlider(float slider, int32_t option);
    // The levels offered for online play: flagged, not menu levels, by number (stable).
    static Ref<LevelArray> OnlineLevels(Ref<Game::LevelService> service);

    Ref<Multiplayer::MultiplayerView> get_View();

    // The fixed texts.
    static Ref<System::String> IdleTitle();
    static Ref<System::String> LobbyTitle();
    static Ref<System::String> RoomTitle();
    static Ref<System::String> CountOfLimit(int32_t count, int32_t limit);

private:
    void Send(const char* method, Multiplayer::CallTarget target, Ref<Multiplayer::ObjectArray> args);
    bool IsMaster();
    void ClearCounters();

    Ref<ObservableList<Ref<HostChatLine>>> chatLines;
    Ref<System::String> chatInput;
    Ref<System::String> turnTimeText;
    bool isSwitchOn;
    bool hasNoRooms;
    Ref<System::String> titleText;
    bool isInRoom;
    bool isRoomOwner;
    int32_t maxPlayers;
    float maxPlayersSlider;
    Ref<Rooms> rooms;
    Ref<System::String> playersText;
    int32_t playerCount;
    Ref<System::String> roomName;
    int32_t roomCount;
    Ref<Players> players;
    Ref<RoomEntryModel> selectedRoom;
    int32_t budget;
    bool ruleFlag;
    Ref<ILevelInfo> selectedLevel;
    bool hasLevel;
    Ref<LevelArray> levels;
    bool isFleetReady;
    bool isOtherTyping;
    Ref<Multiplayer::MultiplayerView> view;
    float typingUntil; // game time at which the other player's typing indicator goes out
};
} // namespace Game
