#pragma once
// MatchNetworkManager: keeps the two devices of an online match in step. One persistent object
// with the match's network view (identifier 1 on every device): it answers the multiplayer
// client's events, runs the room phase (roster, settings from host to guest, chat, start, the
// fleet exchange), relays every battle action of the player holding the turn to the other device
// (it is the battle manager's IBattleRelay), sends the whole battle state at each turn hand-over
// and checks and adopts the state it receives, and watches the connection during a battle
// (keep-alive, recovery, giving up).
//
//     Ref<MatchNetworkManager> match = MatchNetworkManager::get_Instance();  // wakes: view id 1
//     match->RefreshRoster();                                               // the room's players
//     ... battle: BattleManager::NextTurn -> SendBattleState, SendNextTurn  // peer: OnBattleState
//
// Index of the implementation: [Core] [Client events] [Battle relay] [State check] [Room]
// [Fleets] [Chat] [Connection watch].
//
// What arrives from the peer is outside input: every index, kind, owner, count and text is
// checked, and a bad record is dropped with one warning. Main thread only.
#include <cstdint>

#include "Game/BattleFlow/IBattleRelay.h"
#include "Game/BattleFlow/Online/OnlineBattle.h"
#include "Game/Foundation/Singletons.h"
#include "Game/Online/BackendRecords.h"
#include "Game/Online/RoomServices.h"
#include "Kits/Packages/Backend/Backend.h"
#include "Game/Records/IMatchNetwork.h"
#include "Kits/Packages/Multiplayer/Multiplayer.h"
#include "ScriptAPI/Quaternion.h"
#include "ScriptAPI/SceneManagement/SceneManager.h"
#include "ScriptAPI/Vector3.h"
#include "scriptrt/Collections.h"
#include "scriptrt/Coroutine.h"

namespace Game
{
class PlayerRecord;

// A chat line of the room and who wrote it (null when the writer is not in the roster).
class ChatEntry : public System::Object
{
    SCRIPT_CLASS(ChatEntry, System::Object);

public:
    Ref<System::String> text;
    Ref<OnlinePlayerInfo> sender;
    void ctor() {}
};

// The state check's turret record: the units' turrets in unit then mount order.
class TurretStateRecord : public System::Object
{
    SCRIPT_CLASS(TurretStateRecord, System::Object);

public:
    static constexpr int32_t kMissing = 2;
    int32_t state;   // the turret data's condition; kMissing for a turret that is gone
    int32_t counter; // salvos left
    void ctor() {}
};

class MatchNetworkManager : public PersistentSingleton<MatchNetworkManager>, public IBattleRelay, public IMatchNetwork
{
    SCRIPT_CLASS(MatchNetworkManager, PersistentSingleton<MatchNetworkManager>);

public:
    template<class T>
    using List = System::Collections::Generic::List<T>;
    using Vector3 = QuellinEngine::Vector3;
    using Quaternion = QuellinEngine::Quaternion;
    using IEnumerator = Ref<System::Collections::IEnumerator>;

    static constexpr int32_t kViewId = 1;
    static constexpr float kKeepAlivePeriod = 3.0f; // scaled seconds
    static constexpr double kSilenceLimit = 6.0;    // unscaled seconds
    static constexpr int32_t kDefaultRecoveryAttempts = 50;
    static constexpr float kMenuWaitLimit = 25.0f;
    static constexpr int32_t kTypingSeconds = 5;
    // The starting value of a player entry built from the roster, and its kind (a player of this device).
    static constexpr int32_t kEntryMoney = 600;

    // ---- Fields ----
    bool BattleLoadRequested;
    Ref<Multiplayer::MultiplayerView> View;
    bool CanStartMatch;
    Ref<System::String> RoomName;
    double LastHeardTime;
    bool ConnectFailed;
    bool JoinFailed;
    // The room joined is one this flow asked for (its room phase runs only there).
    bool OwnRoom;
    // The host menu's room was taken over for its battle (TakeOverRoom) and its room phase has not
    // gone back to the host menu yet (ResumeTakenOverRoom); leaving the room clears it.
    bool RoomTakenOver;
    bool IgnoreKeepAlive;
    bool OpponentHeard;
    int32_t FleetsReceived;
    bool OpponentTyping;
    int32_t TypingSeconds;
    Ref<List<Ref<ChatEntry>>> ChatLines;
    int32_t BattleSyncStep;
    bool BattleSyncDone;
    Ref<List<int32_t>> BattleSyncList; // the rounds whose ready message came from the peer
    int32_t BattleSyncRound;
    bool KeepAliveRunning;
    bool ConnectionLost;
    // The recovery loop's attempt limit (the -OnlineRecoveryAttempts switch; default 50).
    int32_t RecoveryAttempts;
    // Set while this device waits for the peer's battle-ready message of the current round.
    bool waitingForPeer;
    int32_t recoveryGeneration; // a new recovery loop ends an older one
    // The player list's paging: the next row to load, a load under way, the last page seen.
    int32_t listOffset;
    bool listLoading;
    bool listEnded;
    Ref<List<Ref<PlayerSummary>>> listResults;
    Ref<QuellinEngine::SceneManagement::SceneManager::SceneLoadedHandler> sceneLoaded;

    void ctor();
    void Awake();
    void OnDestroy();

    // ---- Queries ----
    static bool IsMasterClient();
    static bool IsConnectedAndReady();
    static bool IsInRoom();
    static bool IsOnOnlineMenu();
    static int32_t GetRoomPlayerCount();
    static int32_t OppositeSide(int32_t side);
    Ref<Multiplayer::MultiplayerView> get_View();
    bool get_CanStartMatch() override { return CanStartMatch; }
    void set_CanStartMatch(bool value) { CanStartMatch = value; }
    bool get_KeepAliveRunning() { return KeepAliveRunning; }
    bool get_ConnectionLost() override { return ConnectionLost; }
    bool get_BattleLoadRequested() override { return BattleLoadRequested; }
    void set_BattleLoadRequested(bool value) override { BattleLoadRequested = value; }
    void JoinGame(Ref<System::String> roomName);
    void RememberOpponents();
    // The hand-shake from round 1 with nothing heard (ClearBattleSync), then StartBattleSync.
    void ResetBattleSync();
    void ClearBattleSync();
    void StartBattleSync() override;
    // The unscaled clock the silence rule reads (seconds).
    static double Now();

    // ---- Client events (the multiplayer dispatcher's messages) ----
    void OnConnectedToMaster();
    void OnFailedToConnectToRoomServer(int32_t cause);
    void OnConnectionFail(int32_t cause);
    void OnDisconnectedFromRoomServer();
    void OnLeftRoom();
    void OnRandomJoinFailed(Ref<Multiplayer::ObjectArray> codeAndMessage);
    void OnJoinRoomFailed(Ref<Multiplayer::ObjectArray> codeAndMessage);
    void OnCreateRoomFailed(Ref<Multiplayer::ObjectArray> codeAndMessage);
    void OnMasterClientSwitched(Ref<Multiplayer::MultiplayerPlayer> player);
    void OnJoinedRoom();
    void OnPlayerEnteredRoom(Ref<Multiplayer::MultiplayerPlayer> player);
    void OnPlayerLeftRoom(Ref<Multiplayer::MultiplayerPlayer> player);

    // ---- Battle relay: senders (IBattleRelay) ----
    void SendBattleState() override;
    void SendNextTurn() override;
    void SendShot(OrderPackage order) override;
    void SendDamage(DamagePackage package) override;
    void SendSelectTurret(int32_t index) override;
    void SendSelectSecondary(int32_t index) override;
    void SendSelectPowerUp(int32_t index) override;
    void SendPickUp(int32_t crateIndex) override;
    void SendSelectionAction(int32_t which) override;
    void SendSelectObject(int32_t unitIndex);
    void SendPickupLayout() override;
    IEnumerator SendPickupLayoutLater();
    void SendHudMessage(Ref<System::String> text);
    void SendSurrender();
    void Surrender() override { SendSurrender(); }
    void SendBattleReady();

    // ---- Battle relay: receivers (remote calls) ----
    void OnNextTurn();
    void OnShot(int32_t kind, float heading, float power, float elevation, Vector3 targetPosition, Vector3 viewPosition,
                Vector3 aimPoint, bool extraFlag, int32_t targetIndex, Ref<System::String> shellOffsets,
                int32_t extraValue);
    void OnDamage(int32_t amount, Vector3 hitPoint, int32_t targetKind, bool showDamageText, bool showHitEffect,
                  int32_t targetIndex, int32_t damageKind);
    void OnSelectTurret(int32_t index);
    void OnSelectSecondary(int32_t index);
    void OnSelectPowerUp(int32_t index);
    void OnPickUp(int32_t crateIndex);
    void OnSelectionAction1();
    void OnSelectionAction2();
    void OnSelectionAction3();
    void OnSelectObject(int32_t unitIndex);
    void OnPickupLayout(Ref<System::String> json);
    void OnHudMessage(Ref<System::String> text);
    void OnSurrender(int32_t actorNumber);
    void OnBattleReady(int32_t round);

    // ---- State check ----
    void OnBattleState(Ref<System::String> managerState, Ref<System::String> units, Ref<System::String> turrets,
                       Ref<System::String> crateOwners, Ref<System::String> heldPowerUps, Ref<System::String> scores);
    // The six texts SendBattleState sends, of this device's battle.
    static Ref<scriptrt::Array<Ref<System::String>>> CaptureBattleState();

    // ---- Room ----
    void RefreshRoster();
    void SetUpRoom();
    void PublishOpenRoom();
    void RebuildPlayerEntries();
    void SendRoomSettings();
    void RefreshRoomState();
    void SendGamerId();
    void SendGuestGamerId();
    void SendSides();
    void SendRoomFlag(bool on) override;
    void SendMatchOption(int32_t option) override;
    void SendMatchValue(int32_t value) override;
    void SendLevelName(Ref<System::String> levelName) override;
    void SendMatchId(Ref<System::String> id);
    void SendMatchIdFromGuid();
    void SendPlayerSide(int32_t index, int32_t side);
    void SendLocalSide();
    void SendKick(int32_t actorNumber);
    void SendPrepareMatch();
    void StartMatch();
    void OnGamerId(int32_t actorNumber, Ref<System::String> gamerId);
    void OnGuestGamerId(Ref<System::String> gamerId);
    void OnSides(int32_t side0, Ref<System::String> gamer0, int32_t side1, Ref<System::String> gamer1);
    void OnRoomFlag(bool on);
    void OnMatchOption(int32_t option);
    void OnMatchValue(int32_t value);
    void OnLevelName(Ref<System::String> levelName);
    void OnMatchId(Ref<System::String> id);
    void OnPlayerSideAll(int32_t index, int32_t side);
    void OnPlayerSide(int32_t index, int32_t side);
    void OnKick(int32_t actorNumber);
    void OnPrepareMatch();
    void OnStartMatch();
    void AnswerAll();
    void OnAnswer() {}
    void LeaveRoom();
    // The host menu's room becomes this match's for its battle: the roster is the room's players
    // in the order of the central state's entries the host menu built (their index, side and actor
    // number), the battle hand-shake starts afresh, and a RoomBattleWatcher follows the battle
    // (its turn log, and with "OnlineAutoplay" the computer on this device's side). The room phase
    // stays the host menu's. False, with one error and nothing changed, when this device is not in
    // a room or the entries and the room's players do not match one to one.
    bool TakeOverRoom();
    // Back at the menus after the battle of a room taken over from the host menu: true, once, when
    // this device is still connected and in that room, whose room phase is then the host menu's
    // again (the menus show it instead of the home screen). False, and forgotten, when the room
    // was left or the connection dropped meanwhile.
    bool ResumeTakenOverRoom();
    void ResetRoomChat();
    void LeaveToLobby() override;
    bool ResumeInMenu() override;

    // ---- IMatchNetwork: the battle's steps ----
    bool get_ConnectedAndReady() override { return IsConnectedAndReady(); }
    bool get_IsHost() override { return IsMasterClient(); }
    bool get_WaitingForPeer() override { return waitingForPeer; }
    int32_t get_RoomPlayerCount() override { return GetRoomPlayerCount(); }
    int32_t get_ResultSide() override;

    // ---- The online player list and challenges ----
    static constexpr int32_t kListPage = 20;
    // The list from its first page again (the results emptied), or its next page; a load under way
    // is not started twice. Each page reaches the player list panel as PlayerSummary rows.
    void RestartListLoading() override;
    void ContinueListLoading() override;
    void JoinChallenge(Ref<System::String> matchKey) override;
    // Turns a page of leaderboard rows into the panel's rows (also for tests).
    static Ref<List<Ref<PlayerSummary>>> Summaries(Ref<List<Ref<Backend::LeaderboardEntry>>> entries,
                                                   Ref<System::String> ownGamerId);

    // ---- Fleets ----
    void SendFleet(Ref<PlayerRecord> entry) override;
    void OnFleet(int32_t index, Ref<System::String> json);
    void CountFleet();

    // ---- Chat ----
    void SendChatLine(Ref<System::String> text);
    void SendTyping(bool typing);
    void OnChatLine(int32_t actorNumber, Ref<System::String> text);
    void OnTyping(bool typing);
    IEnumerator TypingCountdown();
    void ClearChat();

    // ---- Connection watch ----
    void SetKeepAliveRunning(bool on);
    void SetConnectionLost(bool lost);
    void OnKeepAlive();
    // The scene set-up's step (also the engine's scene-loaded message).
    void OnSceneSetUp();
    void OnSceneLoaded(QuellinEngine::SceneManagement::Scene scene, QuellinEngine::SceneManagement::LoadSceneMode mode)
    {
        OnSceneSetUp();
    }
    bool EndIfBattleOver();
    void GiveUpRecovery();
    IEnumerator KeepAliveLoop();
    IEnumerator RecoveryLoop(int32_t generation);
    IEnumerator WaitForMenuThenSetUpRoom();

private:
    // The peer's remote call running now: its sender's actor, or 0 for a call of this device (its
    // own copy of an all-clients call, or a call made here directly).
    int32_t PeerSender();
    // Whether the peer's call may act: a battle order or state only while the peer holds the turn
    // (in this device's turn it would move this device's units); a record naming an actor only when
    // that actor is its sender; a room setting or the pickup layout only from the master client.
    // Each refusal is one warning.
    bool PeerHoldsTheTurn(const char* what);
    bool SentByActor(int32_t actorNumber, const char* what);
    bool SentByHost(const char* what);
    // Sends `method` to `target` when the client is in a state to; false when dropped.
    void Send(const char* method, Multiplayer::CallTarget target, Ref<Multiplayer::ObjectArray> args);
    static void Log(const std::string& line);
    static void Warn(const std::string& line);
    static int32_t Mode();
    static Ref<System::String> Text(const std::string& text);
    Ref<OnlinePlayerInfo> NewRecord(Ref<Multiplayer::MultiplayerPlayer> player,
                                    Ref<List<Ref<OnlinePlayerInfo>>> previous);
};

class BattleControlRelay : public System::Object
{
    SCRIPT_CLASS(BattleControlRelay, System::Object);

public:
    // The registered battle controls live with the battle (OnlineBattle::S().controls).
    using Statics = OnlineBattle::Statics;
    static Statics& S() { return OnlineBattle::S(); }
    static void Fire();
    static void SelectTurret(int32_t index);
    static void SelectSecondary(int32_t index);
    static void SelectionAction(int32_t which);
    static void SelectUnit(int32_t unitIndex);
    static void Surrender();
    // The host's crates replace this device's: through the controls' SpawnNetworkObjects, else
    // with the battle set-up's power-up prefab (OnlineBattle::ApplyPickupLayout).
    static void PlacePickups(Ref<scriptrt::Array<Ref<PickupLayoutRecord>>> records);
};
} // namespace Game
