#pragma once
// What the online screens ask of the backend client, behind one narrow interface, and the texts
// those screens show. The game runs on BackendClientFriends, a thin pass-through to the backend
// client singleton, and on MatchChatTransport over the match manager; tests install recording fakes.
//
//     Ref<IFriendsBackend> backend = OnlineScreenServices::Backend();   // the client unless replaced
//     backend->LoadFriends(onDone, onFailed);
//     label->set_text(OnlineScreenTerms::Translate(OnlineScreenTerms::PlayersOnline()));
#include <cstdint>

#include "Game/Online/BackendClient.h"
#include "Game/Online/BackendRecords.h"
#include "scriptrt/Collections.h"
#include "scriptrt/String.h"

namespace Game
{
using scriptrt::Ref;

class IFriendsBackend : public scriptrt::Interface
{
    SCRIPT_INTERFACE(IFriendsBackend);

public:
    using Entries = System::Collections::Generic::List<Ref<FriendEntry>>;
    using Action = Ref<BackendAction>;

    virtual bool get_IsSignedIn() = 0;
    // Whether the device can reach the internet at all (the platform's reachability).
    virtual bool get_HasInternet() = 0;
    // Signs in with this device's identity (or the remembered account); `onDone` once answered,
    // signed in or not.
    virtual void SignIn(Action onDone) = 0;
    virtual int64_t get_OnlineCount() = 0;
    virtual Ref<Entries> get_Friends() = 0;
    virtual Ref<Entries> get_RecentPlayers() = 0;
    virtual void set_RecentPlayers(Ref<Entries> list) = 0;
    virtual void LoadRecentPlayers(Action onDone, Action onFailed) = 0;
    virtual void LoadFriends(Action onDone, Action onFailed) = 0;
    virtual void TrimRecentPlayers() = 0;
    virtual void AddFriend(Ref<System::String> gamerId, Action onDone, Action onFailed) = 0;
    virtual void RemoveFriend(Ref<System::String> gamerId, Action onDone, Action onFailed) = 0;
    virtual void AddFriendByName(Ref<System::String> name, Action onDone, Action onNotFound) = 0;
    virtual void RefreshFriends(bool delayed, Action onDone, Action onFailed) = 0;
    virtual void CountOnlinePlayers() = 0;
    virtual void CheckPlayerOnline(Ref<System::String> gamerId, Action onOnline, Action onOffline) = 0;
    // Asks for a random online game; the client keeps it as its pending room action.
    virtual void JoinRandomGame() = 0;
    virtual void ChallengeFriend(Ref<System::String> gamerId) = 0;
    virtual void LeaveOnline() = 0;
    virtual void StoreRecentPlayer(Ref<System::String> gamerId) = 0;
};

// What the account views ask of the backend client.
class IAccountBackend : public scriptrt::Interface
{
    SCRIPT_INTERFACE(IAccountBackend);

public:
    using Action = Ref<BackendAction>;

    virtual bool get_IsSignedIn() = 0;
    virtual bool get_HasInternet() = 0;
    virtual int32_t get_IdentityFlags() = 0; // 2: a device identity, 4: an e-mail identity
    virtual Ref<System::String> get_AccountEmail() = 0;
    virtual Ref<System::String> get_PlayerId() = 0;
    virtual void SignInWithEmail(Ref<System::String> email, Ref<System::String> password, Action onSignedIn,
                                 Action onFailed) = 0;
    virtual void CreateAccount(Ref<System::String> nickname, Ref<System::String> email, Ref<System::String> password,
                               Action onSuccess, Action onFailed) = 0;
    virtual void LinkEmail(Ref<System::String> email, Action onSuccess, Action onFailed) = 0;
    virtual void ChangeName(Ref<System::String> name, Action onSuccess, Action onNameFailed,
                            Action onSessionFailed) = 0;
    virtual void SignOut() = 0;
    virtual void ForgetPassword() = 0;
    // The account remembered in the credential store: the forms start from it. Empty when nothing
    // is remembered (or no store answers).
    virtual Ref<System::String> get_RememberedName() = 0;
    virtual Ref<System::String> get_RememberedEmail() = 0;
    virtual Ref<System::String> get_RememberedPassword() = 0;
};

// The backend client singleton behind IFriendsBackend.
class BackendClientFriends : public System::Object, public IFriendsBackend, public IAccountBackend
{
    SCRIPT_CLASS(BackendClientFriends, System::Object);

public:
    using Action = Ref<BackendAction>;
    using Entries = IFriendsBackend::Entries;
    void ctor() {}
    int32_t get_IdentityFlags() override;
    Ref<System::String> get_AccountEmail() override;
    Ref<System::String> get_PlayerId() override;
    void SignInWithEmail(Ref<System::String> email, Ref<System::String> password, Action onSignedIn,
                         Action onFailed) override;
    void CreateAccount(Ref<System::String> nickname, Ref<System::String> email, Ref<System::String> password,
                       Action onSuccess, Action onFailed) override;
    void LinkEmail(Ref<System::String> email, Action onSuccess, Action onFailed) override;
    void ChangeName(Ref<System::String> name, Action onSuccess, Action onNameFailed, Action onSessionFailed) override;
    void SignOut() override;
    void ForgetPassword() override;
    Ref<System::String> get_RememberedName() override;
    Ref<System::String> get_RememberedEmail() override;
    Ref<System::String> get_RememberedPassword() override;
    bool get_IsSignedIn() override;
    bool get_HasInternet() override;
    void SignIn(Action onDone) override;
    int64_t get_OnlineCount() override;
    Ref<Entries> get_Friends() override;
    Ref<Entries> get_RecentPlayers() override;
    void set_RecentPlayers(Ref<Entries> list) override;
    void LoadRecentPlayers(Action onDone, Action onFailed) override;
    void LoadFriends(Action onDone, Action onFailed) override;
    void TrimRecentPlayers() override;
    void AddFriend(Ref<System::String> gamerId, Action onDone, Action onFailed) override;
    void RemoveFriend(Ref<System::String> gamerId, Action onDone, Action onFailed) override;
    void AddFriendByName(Ref<System::String> name, Action onDone, Action onNotFound) override;
    void RefreshFriends(bool delayed, Action onDone, Action onFailed) override;
    void CountOnlinePlayers() override;
    void CheckPlayerOnline(Ref<System::String> gamerId, Action onOnline, Action onOffline) override;
    void JoinRandomGame() override;
    void ChallengeFriend(Ref<System::String> gamerId) override;
    void LeaveOnline() override;
    void StoreRecentPlayer(Ref<System::String> gamerId) override;
};

// How the chat panel reaches the other device: the match manager in the game.
class IChatTransport : public scriptrt::Interface
{
    SCRIPT_INTERFACE(IChatTransport);

public:
    virtual void SendChatLine(Ref<System::String> text) = 0;
    virtual void SendTyping(bool typing) = 0;
    virtual bool get_OpponentTyping() = 0;
};

class MatchChatTransport : public System::Object, public IChatTransport
{
    SCRIPT_CLASS(MatchChatTransport, System::Object);

public:
    void ctor() {}
    void SendChatLine(Ref<System::String> text) override;
    void SendTyping(bool typing) override;
    bool get_OpponentTyping() override;
};

class OnlineScreenServices : public System::Object
{
    SCRIPT_CLASS(OnlineScreenServices, System::Object);

public:
    struct Statics
    {
        Ref<IFriendsBackend> backend;  // null: the backend client
        Ref<IChatTransport> chat;      // null: the match manager
        Ref<IAccountBackend> accounts; // null: the backend client
    };
    static Statics& S()
    {
        static Statics s;
        return s;
    }
    static Ref<IFriendsBackend> Backend();
    static Ref<IChatTransport> Chat();
    static Ref<IAccountBackend> Accounts();
};

// The online screens' terms and their translation in the current language (the term itself when
// no language file has it).
class OnlineScreenTerms : public System::Object
{
    SCRIPT_CLASS(OnlineScreenTerms, System::Object);

public:
    static Ref<System::String> Translate(Ref<System::String> term);

    static Ref<System::String> PlayersOnline();
    static Ref<System::String> Online();
    static Ref<System::String> Offline();
    static Ref<System::String> SignInFirst();
    static Ref<System::String> FriendAddedBefore();
    static Ref<System::String> FriendAddedAfter();
    static Ref<System::String> FriendNotFoundBefore();
    static Ref<System::String> FriendNotFoundAfter();
    static Ref<System::String> NoChallengeTarget();
    static Ref<System::String> ChallengeTitle();
    static Ref<System::String> ChallengeQuestion();
    static Ref<System::String> ChallengeYes();
    static Ref<System::String> ChallengeNo();
    static Ref<System::String> ChatDefaultText();
    static Ref<System::String> NoConnection();
    static Ref<System::String> NameMissing();
    static Ref<System::String> EmailInvalid();
    static Ref<System::String> PasswordTooShort();
    static Ref<System::String> EnterEmail();
    static Ref<System::String> LinkRequestSent();
    static Ref<System::String> SignInFailed();
    static Ref<System::String> RegisterFailed();
    static Ref<System::String> LinkFailed();
    static Ref<System::String> PleaseSignIn();
    static Ref<System::String> NameChanged();
    static Ref<System::String> NameRefused();
    static Ref<System::String> SessionInvalid();
    static Ref<System::String> AccountClosed();
    static Ref<System::String> QuickSignInStatus() { return "Preset account"_s; }

    // The fixed texts around the online count, and the status line without internet.
    static Ref<System::String> CountSeparator() { return ": "_s; }
    static Ref<System::String> OfflineStatus() { return "No internet connection"_s; }
};
} // namespace Game
