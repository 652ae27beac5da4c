#pragma once
// The online screens' fakes: a recording backend (every call a line of Calls(), every answer held
// until the test gives it) and a recording chat transport. Both are installed in place of the
// backend client and the match manager for one test.
#include <string>
#include <vector>

#include "Game/Online/Screens/OnlineScreenServices.h"
#include "scriptrt/Collections.h"

namespace OnlineScreensTest
{
using scriptrt::Ref;
using Entries = System::Collections::Generic::List<Ref<Game::FriendEntry>>;
using Actions = System::Collections::Generic::List<Ref<Game::BackendAction>>;
using Texts = System::Collections::Generic::List<Ref<System::String>>;

// Every backend or transport call, in order: "LoadFriends", "AddFriend g2", "SendTyping 1".
std::vector<std::string>& Calls();
std::vector<std::string> TakeCalls();

Ref<Game::FriendEntry> Entry(const char* playerId, const char* gamerId, int64_t time, int32_t level = 1);

class FakeFriends : public System::Object, public Game::IFriendsBackend
{
    SCRIPT_CLASS(FakeFriends, System::Object);

public:
    bool signedIn;
    bool internet;
    int64_t onlineCount;
    Ref<Entries> friends;
    Ref<Entries> recent;
    // The held answers of the last call of each kind.
    Action signInDone, recentDone, recentFailed, friendsDone, friendsFailed, addDone, addFailed, nameDone, nameNotFound;
    // The online checks, in call order: gamer id, online answer, offline answer.
    Ref<Texts> checkedIds;
    Ref<Actions> onlineAnswers;
    Ref<Actions> offlineAnswers;

    void ctor();
    // Answers the online check of `gamerId` (the last one asked).
    void AnswerOnline(const char* gamerId, bool online);

    bool get_IsSignedIn() override { return signedIn; }
    bool get_HasInternet() override { return internet; }
    void SignIn(Action onDone) override;
    int64_t get_OnlineCount() override { return onlineCount; }
    Ref<Entries> get_Friends() override { return friends; }
    Ref<Entries> get_RecentPlayers() override { return recent; }
    void set_RecentPlayers(Ref<Entries> list) override { recent = list; }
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

class FakeAccounts : public System::Object, public Game::IAccountBackend
{
    SCRIPT_CLASS(FakeAccounts, System::Object);

public:
    bool signedIn;
    bool internet;
    int32_t identityFlags;
    Ref<System::String> email;
    Ref<System::String> playerId;
    Ref<System::String> rememberedName, rememberedEmail, rememberedPassword;
    // The held answers of the last operation.
    Action done, failed, sessionFailed;

    void ctor();
    bool get_IsSignedIn() override { return signedIn; }
    bool get_HasInternet() override { return internet; }
    int32_t get_IdentityFlags() override { return identityFlags; }
    Ref<System::String> get_AccountEmail() override { return email; }
    Ref<System::String> get_PlayerId() override { return playerId; }
    void SignInWithEmail(Ref<System::String> address, Ref<System::String> password, Action onSignedIn,
                         Action onFailed) override;
    void CreateAccount(Ref<System::String> nickname, Ref<System::String> address, Ref<System::String> password,
                       Action onSuccess, Action onFailed) override;
    void LinkEmail(Ref<System::String> address, Action onSuccess, Action onFailed) override;
    void ChangeName(Ref<System::String> name, Action onSuccess, Action onNameFailed, Action onSessionFailed) override;
    void SignOut() override;
    void ForgetPassword() override;
    Ref<System::String> get_RememberedName() override { return rememberedName; }
    Ref<System::String> get_RememberedEmail() override { return rememberedEmail; }
    Ref<System::String> get_RememberedPassword() override { return rememberedPassword; }
};

class FakeChat : public System::Object, public Game::IChatTransport
{
    SCRIPT_CLASS(FakeChat, System::Object);

public:
    bool opponentTyping;
    void ctor() {}
    void SendChatLine(Ref<System::String> text) override;
    void SendTyping(bool typing) override;
    bool get_OpponentTyping() override { return opponentTyping; }
};
} // namespace OnlineScreensTest
