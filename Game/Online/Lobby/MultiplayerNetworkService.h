#pragma once
// MultiplayerNetworkService: the menus' one component between them and the multiplayer client
// outside a match. It connects and disconnects, lists the lobby's rooms as RoomEntryModels,
// creates and joins rooms and runs the quick match, tracks the room's players and announces
// arrivals, departures and master-client changes as notices on the event aggregator, turns the
// client's failures into texts, opens or closes the host's room as the application state changes,
// and relays typed game messages between the players of a room.
//
//     Ref<INetworkService> net = ServiceContainer::Resolve<INetworkService>();
//     Ref<ServiceResult> rooms = net->RefreshRoomList();      // a view waits: co_yield rooms
//     net->Send(2, update);                                  // the others publish `update`
//     MultiplayerNetworkService::RegisterRelayType<ChatLine>();  // a message type of the game
//
// Relayed messages are outside input: only registered message types are read, a text over 64 KiB
// or malformed JSON is refused with one warning, and a call from a player who is not in the room
// is dropped. Its results: RoomResult (create and join), MatchResult (quick match and joining the
// selected room again; two operations sharing one result must not run together) and
// RoomListResult. Main thread only.
#include <cstdint>

#include "Game/DataBinding/BoundBehaviour.h"
#include "Game/DataBinding/LevelService.h"
#include "Game/Foundation/ServiceResult.h"
#include "Game/Online/Lobby/LobbyRecords.h"
#include "Kits/Packages/Multiplayer/Multiplayer.h"
#include "ScriptAPI/SceneManagement/SceneManager.h"
#include "scriptrt/Collections.h"
#include "scriptrt/Reflection.h"

namespace Game
{
class MultiplayerNetworkService : public BoundBehaviour, public INetworkService
{
    SCRIPT_CLASS(MultiplayerNetworkService, BoundBehaviour);

public:
    using IEnumerator = Ref<System::Collections::IEnumerator>;
    using Player = Multiplayer::MultiplayerPlayer;
    using Players = System::Collections::Generic::List<Ref<Player>>;
    using Listings = scriptrt::Array<Ref<RoomEntryModel>>;

    // The service's network view: the match manager's is 1.
    static constexpr int32_t kViewId = 2;
    // Relayed texts longer than this are refused.
    static constexpr int32_t kMaxMessageLength = 65536;
    // Message targets of Send.
    static constexpr int32_t kAll = 0;
    static constexpr int32_t kAllKept = 1;
    static constexpr int32_t kOthers = 2;
    static constexpr int32_t kOthersKept = 3;
    static constexpr int32_t kMasterClient = 4;

    void ctor();

    // ---- Fields, in declaration order ----
    int32_t MaxPlayers;
    Ref<scriptrt::Array<int32_t>> ReceiveGroups;
    Ref<System::String> ConnectionFailureText;   // [Localized]
    Ref<System::String> MasterServerFailureText; // [Localized]
    Ref<System::String> HostFullText;            // [Localized]
    Ref<System::String> MaxUsersText;            // [Localized]
    bool DisconnectRequested;
    Ref<ServiceResult> RoomResult;
    Ref<ServiceResult> MatchResult;
    Ref<ServiceResult> RoomListResult; // data: the Listings of the last refresh
    Ref<LobbyFlagNotice> JoinedRoomNotice;
    Ref<LeftRoomMessage> LeftRoomNotice;
    Ref<PlayerEnteredNotice> PlayerJoinedNotice;
    Ref<LobbyPlayerNotice> PlayerLeftNotice;
    Ref<LobbyPlayerStateNotice> MasterSwitchedNotice;
    Ref<Players> TrackedPlayers;
    Ref<LevelService> LevelCatalog;       // [Inject]
    Ref<ILobbyProfile> PlayerProfiles;    // [Inject]
    Ref<ILobbyRoomSettings> RoomSettings; // [Inject]
    Ref<RoomEntryModel> SelectedListing;
    Ref<Multiplayer::MultiplayerView> View;
    bool RoomRequested; // the pending create has asked the client for its room
    int32_t RoomActor;  // this device's player id in the room it is in; the client forgets it first
    // A relayed level change took this room's players into a battle: leaving the menu keeps the
    // room for the match (hidden from the lists, still open for a player who drops and returns).
    bool MatchUnderWay;
    // Messages were paused for a level change and wait for its scene to load.
    bool MessagesAwaitLevel;

    void Awake();
    void OnDestroy();
    void OnApplicationQuit() { Shutdown(); }
    void Shutdown();

    // ---- Queries ----
    bool get_IsAuthority();
    int32_t get_MasterClientId();
    int32_t get_LocalPlayerId();
    Ref<scriptrt::Array<int32_t>> get_PlayerIds();
    bool get_IsGuest();
    Ref<Player> get_LocalPlayer();
    Ref<Player> get_MasterClient();
    Ref<Player> FindPlayer(int32_t id);

    // ---- Operations ----
    void Disconnect();
    void Send(int32_t target, Ref<System::Object> message) override;
    void SendTo(int32_t playerId, Ref<System::Object> message) override;
    static Multiplayer::CallTarget MapTarget(int32_t target);
    // [RemoteCall] The one receiver of relayed messages.
    void ReceiveMessage(Ref<System::String> typeName, Ref<System::String> json);
    void PauseMessages();
    void ResumeMessages();
    void RemoveBufferedCalls();
    void OnAppStateChanged(int32_t state);
    void OnApplicationStateChanged(Ref<ApplicationStateMessage> message) override;
    void CloseRoom();
    void OpenRoomLater() override;
    IEnumerator OpenRoomRoutine();
    static void SetLevelPrefix(int32_t prefix);
    static void UseCloudRegion(int32_t region);
    static Ref<System::String> GetGameVersion();
    Ref<System::String> GetDisconnectText(int32_t cause);

    // Message types ReceiveMessage reads, by full name; the lobby's own are registered at start.
    static void RegisterRelayType(Ref<System::Type> type);
    template<class T>
    static void RegisterRelayType()
    {
        RegisterRelayType(scriptrt::typeof<T>());
    }
    static bool IsRelayType(Ref<System::String> fullName);

    // ---- Room listings and matchmaking ----
    Ref<ServiceResult> RefreshRoomList() override;
    Ref<ServiceResult> CreateRoom() override;
    Ref<ServiceResult> JoinRoom(Ref<RoomEntryModel> listing);
    Ref<ServiceResult> QuickMatch() override;
    Ref<ServiceResult> JoinSelectedRoom();
    Ref<Multiplayer::PropertyTable> BuildRoomProperties();
    void CreatePendingRoom();
    void HandleRoomListUpdated();
    // One listing per visible room, in the list's order.
    Ref<Listings> ListingsOf(Ref<scriptrt::Array<Ref<Multiplayer::RoomInfo>>> rooms);
    Ref<RoomEntryModel> CreateListing(Ref<Multiplayer::RoomInfo> room);
    // The name of the first level of the catalogue whose flag is clear; empty without one.
    Ref<System::String> FallbackLevelName();
    IEnumerator RefreshRoutine();
    IEnumerator CreateRoutine();
    IEnumerator JoinRoutine(Ref<RoomEntryModel> listing);
    IEnumerator QuickMatchRoutine();
    IEnumerator JoinSelectedRoutine();
    // The four room property keys, which the lobby lists in this order: level, open, setting, host.
    static Ref<System::String> HostNameKey() { return "HostName"_s; }
    static Ref<System::String> LevelNameKey() { return "LevelName"_s; }
    static Ref<System::String> IsOpenForJoinKey() { return "IsOpenForJoin"_s; }
    static Ref<System::String> MatchSettingKey() { return "MatchSetting"_s; }

    // ---- Player tracking ----
    void HandleJoinedRoom();
    void HandlePlayerJoined(Ref<Player> player);
    void HandlePlayerLeft(Ref<Player> player);
    void HandleLeftRoom();
    void HandleMasterClientSwitched(Ref<Player> player);
    void ApplyNickName();

    // ---- The client's events ----
    void OnConnectedToRoomServer();
    void OnConnectedToMaster();
    void OnJoinedLobby();
    void OnFailedToConnectToRoomServer(int32_t cause);
    void OnConnectionFail(int32_t cause);
    void OnDisconnectedFromRoomServer();
    void OnReceivedRoomListUpdate();
    void OnLeftRoom();
    void OnMasterClientSwitched(Ref<Player> player);
    void OnCreateRoomFailed(Ref<Multiplayer::ObjectArray> codeAndMessage);
    void OnJoinRoomFailed(Ref<Multiplayer::ObjectArray> codeAndMessage);
    void OnRandomJoinFailed(Ref<Multiplayer::ObjectArray> codeAndMessage);
    void OnJoinedRoom();
    void OnPlayerEnteredRoom(Ref<Player> player);
    void OnPlayerLeftRoom(Ref<Player> player);
    void OnPlayerPropertiesChanged(Ref<Multiplayer::ObjectArray> playerAndChanges);

    // ---- The level service's side (INetworkService) ----
    bool get_IsConnected() override;
    void SetMessageQueueRunning(bool running) override;
    void PrepareLevelChange() override;
    void RequestLevelChange(Ref<LevelChangeRequest> request, bool flag) override;
    void PrepareLocalLevelChange() override;
    void LevelLoaded() override;
    // A scene has loaded: messages paused for a level change run again a frame later, even when
    // the level service that asked for the change went with the menu scene.
    void OnLevelSceneLoaded();
    IEnumerator ResumeAfterLoadRoutine();
    // [Handler] A relayed level change: messages wait, the level service changes here.
    void ApplyLevelChange(Ref<LevelChangeRequest> request);
    bool get_IsHost() override { return get_IsAuthority(); }
    int32_t get_LocalPlayerNumber() override { return get_LocalPlayerId(); }
    bool get_InRoom() override;
    bool get_IsRoomOwner() override;
    int32_t get_PlayerCount() override;
    Ref<ServiceResult> JoinRoom(Ref<System::Object> listing) override;
    void LeaveRoom() override;
    void SetRegion(int32_t region) override { UseCloudRegion(region); }

    // The fixed texts.
    static Ref<System::String> NoRoomSelectedText();
    static Ref<System::String> CreateFailedText();
    static Ref<System::String> JoinFailedText();
    static Ref<System::String> RandomJoinFailedText();

    struct Statics
    {
        Ref<System::Collections::Generic::Dictionary<Ref<System::String>, Ref<System::Type>>> relayTypes;
        int32_t levelPrefix;
    };
    static Statics& S()
    {
        static Statics s;
        return s;
    }

private:
    // Both receive groups forwarded and the message queue run, or both held (connected only).
    void SetMessagesRunning(bool running);
    void Connect(bool joinLobby);
    void FailConnectionResults(Ref<System::String> text);
    void PublishLocally(Ref<System::Object> message);
    Ref<Multiplayer::ObjectArray> Arguments(Ref<System::Object> message);
    bool CanChangeRoom();
    void OnSceneLoaded(QuellinEngine::SceneManagement::Scene scene, QuellinEngine::SceneManagement::LoadSceneMode mode);
    Ref<QuellinEngine::SceneManagement::SceneManager::SceneLoadedHandler> sceneLoaded;
};
} // namespace Game
