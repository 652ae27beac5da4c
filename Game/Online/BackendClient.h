#pragma once
// BackendClient: the persistent connection to the game backend. It signs the player in (by a
// remembered e-mail account, else by device), keeps the profile's cloud copy, the public player
// card, the score and match results, the friends and recent players, and the player's match entry,
// and polls for challenges and open games that it offers through the challenge dialog.
//
//     BackendClient::get_Instance()->Initialize(onReady);      // the profile store, after loading
//     client->AddFriendByName("Ab c"_s, onDone, onNotFound);
//     client->PublishOpenGame("room-7"_s);                    // others' polls offer it
//     client->EnableChallenges();                             // the poll loop
//
// Every operation is asynchronous and ends in exactly one of its actions (null actions are
// skipped); signed out, an operation sends nothing. Answers arrive in a later frame through the
// backend package's dispatcher, never inside the call. The session token and the remembered
// password live only in the credential store (OnlineServices); without one nothing is remembered
// and one warning says so. It is the profile store's backend service once it wakes.
#include <cstdint>

#include "Game/Foundation/ProfileServices.h"
#include "Game/Foundation/Singletons.h"
#include "Game/Online/BackendRecords.h"
#include "Kits/Packages/Backend/Backend.h"
#include "ScriptAPI/Coroutine.h"
#include "ScriptAPI/WaitForSeconds.h"
#include "scriptrt/Collections.h"
#include "scriptrt/Coroutine.h"

namespace Game
{
SCRIPT_DELEGATE(BackendAction, "Game", void());
SCRIPT_DELEGATE(BackendErrorAction, "Game", void(int32_t, Ref<System::String>));
SCRIPT_DELEGATE(LeaderboardPageAction, "Game",
                void(Ref<System::Collections::Generic::List<Ref<Backend::LeaderboardEntry>>>));

class BackendClient : public PersistentSingleton<BackendClient>, public IProfileBackend
{
    SCRIPT_CLASS(BackendClient, PersistentSingleton<BackendClient>);

public:
    template<class T>
    using List = System::Collections::Generic::List<T>;
    using Action = Ref<BackendAction>;
    using StringArray = scriptrt::Array<Ref<System::String>>;

    // Entries whose time lies within this many milliseconds count as fresh.
    static constexpr int64_t kFreshMs = 30000;
    // The achievement whose unlock ends the challenge search.
    static constexpr int32_t kSearchEndingAchievement = 4;
    static constexpr int32_t kSafeTextLimit = 34;
    static constexpr int32_t kDeviceIdMinLength = 32;

    void ctor();

    // ---- Fields, in declaration order ----
    Ref<List<Ref<FriendEntry>>> Friends;
    int32_t IdentityFlags; // 2: a device identity, 4: an e-mail identity
    bool SignOutAtStart;
    bool OnlineDisabled;
    bool UseTestDeviceId;
    Ref<System::String> TestDeviceId;
    bool ResetDeviceId;
    bool ResetRememberedPassword;
    Ref<System::String> ReplacementPassword; // what ResetRememberedPassword stores
    Ref<System::String> ApiKey;
    Ref<Backend::SessionClient> Session;
    Ref<System::String> AccountEmail;
    Ref<Backend::ErrorAction> DefaultErrorHandler;
    bool Reconnecting;
    int64_t OnlineCount;
    float ChallengeTimeout;
    Ref<System::String> PendingChallengeTarget;
    Ref<System::String> PendingRoomName;
    Ref<System::String> GamerId;
    Ref<MatchEntry> OwnEntry;
    Ref<System::Collections::Generic::Dictionary<Ref<System::String>, Ref<System::String>>> HandledOwners;
    // Challengers the player chose to ignore: their offers never reach the challenge dialog.
    Ref<System::Collections::Generic::Dictionary<Ref<System::String>, Ref<System::String>>> IgnoredSenders;
    int32_t PendingRoomAction;
    // Set when the match flow's room action asks for a room, cleared when another menu (the
    // lobby's host menu) asks for one: the match manager takes only rooms that were its own.
    bool RoomForMatch;
    Ref<OnlinePlayerInfo> LocalPlayerInfo;
    Ref<List<Ref<OnlinePlayerInfo>>> MatchPlayers;
    bool Searching;
    bool Polling;
    Ref<QuellinEngine::WaitForSeconds> PollWait;
    float PollInterval;
    int32_t FailedPolls;
    int32_t MaxFailedPolls;
    Ref<QuellinEngine::Coroutine> PollRoutine;
    Ref<List<Ref<FriendEntry>>> RecentPlayers;
    int32_t MaxRecentPlayers;
    // Load generations: card answers of an earlier load are ignored once a newer one rebuilt the list.
    int32_t FriendLoads;
    int32_t RecentLoads;
    bool stopReconnect;

    // ---- Life cycle and sign-in ----
    void Awake();
    void Initialize(Action onReady);
    void SignIn(Action onEmailSignedIn, Action onDeviceSignedIn, Action onFailed);
    void SignInWithEmail(Ref<System::String> email, Ref<System::String> password, Action onSignedIn, Action onFailed,
                         Action onBadCredentials);
    void SignInWithDevice(Action onSignedIn, Action onFailed);
    // The profile panel's two-text sign-in: `onSignedIn` after a sign-in, `onFailed` after any
    // refusal (bad texts included). The texts are never logged.
    void Login(Ref<System::String> account, Ref<System::String> password, Action onSignedIn, Action onFailed);
    // The home screen's refresh: signed in, the count of players online is read again (the online
    // menu's status line shows it); signed out nothing happens.
    void Refresh();
    // The name the profile shows for `playerId`: signed in, the player's name at the backend (the
    // profile's player id once the gamer record came); null signed out or without a name.
    Ref<System::String> DisplayNameFor(Ref<System::String> playerId);
    Ref<System::String> GetDeviceId();
    void SetSession(Ref<Backend::SessionClient> session);
    Ref<Backend::SessionClient> LoadStoredSession();
    bool FetchGamer(Action onSuccess, Action onFailed);
    void ApplyIdentityFlags(Ref<List<Ref<Backend::GamerIdentity>>> identities);
    bool get_IsSignedIn() { return !OnlineDisabled && Session != nullptr; }
    Ref<System::String> get_GamerId() { return GamerId; }
    static Ref<System::String> get_GameVersion();
    void SignOut();
    void ResetSignIn();
    void ClearStoredCredentials();
    void HandleServerError();
    Ref<System::Collections::IEnumerator> ReconnectLoop();
    Ref<System::Collections::IEnumerator> CompleteSignIn(Ref<Backend::SessionClient> session, Action onSignedIn,
                                                         Action onFailed);
    // Ends a running reconnect loop at its next step.
    void StopReconnecting() { stopReconnect = true; }

    Ref<System::String> get_RememberedEmail();
    void set_RememberedEmail(Ref<System::String> value);
    Ref<System::String> get_RememberedPassword();
    void set_RememberedPassword(Ref<System::String> value);
    Ref<System::String> get_StoredPlayerId();
    void set_StoredPlayerId(Ref<System::String> value);
    bool get_PreferenceFlag();
    void set_PreferenceFlag(bool value);

    static int64_t UnixTimeMs();
    static int64_t UnixTimeMsMinutesAgo(int32_t minutes) { return UnixTimeMs() - int64_t(minutes) * 60000; }
    static int64_t UnixTimeMsSecondsAgo(int32_t seconds) { return UnixTimeMs() - int64_t(seconds) * 1000; }
    static Ref<System::String> MakeKeySafe(Ref<System::String> text);
    static Ref<System::String> MakeNameSafe(Ref<System::String> text);
    static Ref<System::String> GetSafePlayerId();
    static Ref<System::String> GetOwnerId();
    static Ref<System::String> GeneratePlayerId();

    // ---- Accounts and push registration ----
    void CreateAccount(Ref<System::String> extra, Ref<System::String> nickname, Ref<System::String> email,
                       Ref<System::String> password, Ref<System::String> confirmation, Action onSuccess,
                       Action onFailed);
    void RegisterAccount(bool link, Ref<System::String> extra, Ref<System::String> nickname, Ref<System::String> email,
                         Ref<System::String> password, Ref<System::String> confirmation, Action onSuccess,
                         Action onFailed);
    void LinkEmail(Ref<System::String> email, Action onSuccess, Action onFailed, Action onNoEmail);
    void LinkEmailCore(Ref<System::String> email, bool force, Action onSuccess, Action onFailed, Action onNoEmail);
    void ChangeName(Ref<System::String> name, Action onSuccess, Action onNameFailed, Action onSessionFailed);
    void ResumeSession(Ref<Backend::SessionClient> session, Action onSuccess, Action onFailed);
    void RegisterPushToken(Ref<System::String> tokenText, Ref<StringArray> segmentNames, Action onSuccess,
                           Ref<BackendErrorAction> onError);

    // ---- Profile storage, player card and scores ----
    void LoadProfile(Action onDone, Action onFailed);
    void SaveProfile(Action onDone, Action onFailed);
    void PublishPlayerCard(Action onDone, Action onFailed);
    void LoadPlayerCard(Action onDone, Action onFailed);
    void SubmitScore();
    // `record`'s first text member is its key.
    void StoreMatchResult(Ref<System::Object> record, Action onDone, Action onFailed);
    void LoadRemoteSettings();
    void LoadRemoteTextList();

    // ---- Friends and recent players ----
    void AddFriendByName(Ref<System::String> name, Action onDone, Action onNotFound);
    void AddFriend(Ref<System::String> gamerId, Action onDone, Action onFailed);
    void RemoveFriend(Ref<System::String> gamerId, Action onDone, Action onFailed);
    void RefreshFriends(bool delayed, Action onDone, Action onFailed);
    Ref<System::Collections::IEnumerator> RefreshFriendsLater(Action onDone, Action onFailed);
    void LoadFriends(Action onDone, Action onFailed);
    void RememberRecentPlayers(Ref<List<Ref<OnlinePlayerInfo>>> players);
    void StoreRecentPlayers(Ref<List<Ref<System::String>>> gamerIds);
    void StoreRecentPlayer(Ref<System::String> gamerId);
    void TrimRecentPlayers();
    void DeleteOldRecentPlayers(Ref<Backend::Response> result);
    void LoadRecentPlayers(Action onDone, Action onFailed);

    // ---- Match entries and challenge polling ----
    void StoreEntry(Ref<MatchEntry> entry, Action onDone);
    void PublishOwnEntry();
    void WithdrawEntry();
    void CloseEntry();
    void MarkEntryInGame();
    void PublishOpenGame(Ref<System::String> room);
    void PublishChallenge(Ref<System::String> targetGamerId, Ref<System::String> room);
    void SearchChallenges();
    void SearchOpenGames();
    void AcceptEntry(Ref<MatchEntry> entry);
    void CountOnlinePlayers();
    void CheckPlayerOnline(Ref<System::String> gamerId, Action onOnline, Action onOffline);
    void MarkEntryHandled(Ref<System::String> ownerId);
    void ResetHandledEntries();
    void StartPolling();
    Ref<System::Collections::IEnumerator> PollLoop(float interval);
    void StopPolling() { Polling = false; }
    void EnableChallenges();
    void DisableChallenges();
    // Later offers from `sender` (the offer's owner id) are dropped before the dialog.
    void IgnoreSender(Ref<System::String> sender);
    bool IsIgnored(Ref<System::String> sender);
    void set_PollInterval(float seconds);
    bool ShouldStopPolling();
    bool CanSearchNow();
    void PublishAndSearch();

    // ---- Multiplayer room actions ----
    // Pending room actions: what RunPendingRoomAction does once the multiplayer client is ready.
    static constexpr int32_t kNoRoomAction = 0;
    static constexpr int32_t kHostGame = 1;
    static constexpr int32_t kJoinRandomGame = 2;
    static constexpr int32_t kJoinNamedGame = 3;
    static constexpr int32_t kChallengeFriend = 4;
    // The multiplayer player properties that carry the profile's level and points.
    static Ref<System::String> LevelPropertyKey();
    static Ref<System::String> PointsPropertyKey();
    void HostGame();
    void JoinRandomGame();
    void JoinGame(Ref<System::String> roomName);
    void ChallengeFriend(Ref<System::String> friendGamerId);
    void ConnectMultiplayer();
    void RunPendingRoomAction();
    void LeaveOnline();
    // LeaveOnline on the singleton.
    static void LeaveOnlineNow();
    Ref<OnlinePlayerInfo> FindPlayerInfo(int32_t actorNumber);
    // `count` rows of the score leaderboard from `offset` (0 the best); signed out, onFailed at once.
    void LoadLeaderboardPage(int32_t offset, int32_t count, Ref<LeaderboardPageAction> onPage, Action onFailed);

    // ---- The profile store's backend service ----
    void Connect(Ref<ProfileCallback> onSuccess, Ref<ProfileCallback> onFailure) override;
    void RequestFollowUps() override;
    void UploadPlayerRecord(Ref<ProfilePlayerRecord> record) override;
    void UploadStatistics(Ref<System::String> storedText) override;
    void DownloadStatistics(Ref<ProfileCallback> onSuccess, Ref<ProfileCallback> onFailure) override;
    void DownloadPlayerRecord(Ref<ProfileCallback> onFailure) override;
    void StartPeriodicRequests() override { StartPolling(); }
    void ClearPeriodicRequests() override { StopPolling(); }

    // The challenge option (accept challenges), kept by the application bootstrap.
    static bool ChallengeOption();
    static void SetChallengeOption(bool on);

private:
    Ref<Backend::ErrorAction> Logged(const char* what);
    Ref<Backend::Query> FreshSameVersionQuery();
    void OfferFromSearch(Ref<Backend::Response> response);
    void OfferOpenGame(Ref<Backend::Response> response);
    void PublishStored(Ref<MatchEntry> entry, Ref<System::String> term, Ref<Backend::Gamer> gamer);
    void CompleteCards(Ref<List<Ref<FriendEntry>>> list, bool recent, int32_t generation, Action onDone);
    void RequestRoomAction(int32_t action);
};
} // namespace Game
