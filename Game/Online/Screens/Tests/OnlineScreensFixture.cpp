#include "Game/Online/Screens/Tests/OnlineScreensFixture.h"

#include <gtest/gtest.h>

#include "scriptrt/Reflect.h"

namespace OnlineScreensTest
{
using System::String;

std::vector<std::string>& Calls()
{
    static std::vector<std::string> calls;
    return calls;
}

std::vector<std::string> TakeCalls()
{
    std::vector<std::string> taken;
    taken.swap(Calls());
    return taken;
}

namespace
{
std::string Utf8(const Ref<String>& text)
{
    return text != nullptr ? text->ToUTF8() : std::string("<null>");
}

void Record(const std::string& line)
{
    Calls().push_back(line);
}
} // namespace

Ref<Game::FriendEntry> Entry(const char* playerId, const char* gamerId, int64_t time, int32_t level)
{
    Ref<Game::FriendEntry> entry = Game::FriendEntry::New();
    entry->SafePlayerId = String::FromUTF8(playerId);
    entry->GamerId = String::FromUTF8(gamerId);
    entry->Time = time;
    entry->Level = level;
    return entry;
}

void FakeFriends::ctor()
{
    signedIn = true;
    internet = true;
    friends = Entries::New();
    recent = Entries::New();
    checkedIds = Texts::New();
    onlineAnswers = Actions::New();
    offlineAnswers = Actions::New();
}

void FakeFriends::AnswerOnline(const char* gamerId, bool online)
{
    for (int32_t i = checkedIds->get_Count() - 1; i >= 0; --i)
        if (Utf8(checkedIds->get_Item(i)) == gamerId)
        {
            Action answer = online ? onlineAnswers->get_Item(i) : offlineAnswers->get_Item(i);
            answer->Invoke();
            return;
        }
    ADD_FAILURE() << "no online check of " << gamerId;
}

void FakeFriends::LoadRecentPlayers(Action onDone, Action onFailed)
{
    Record("LoadRecentPlayers");
    recentDone = onDone;
    recentFailed = onFailed;
}

void FakeFriends::LoadFriends(Action onDone, Action onFailed)
{
    Record("LoadFriends");
    friendsDone = onDone;
    friendsFailed = onFailed;
}

void FakeFriends::TrimRecentPlayers()
{
    Record("TrimRecentPlayers");
}

void FakeFriends::AddFriend(Ref<String> gamerId, Action onDone, Action onFailed)
{
    Record("AddFriend " + Utf8(gamerId));
    addDone = onDone;
    addFailed = onFailed;
}

void FakeFriends::RemoveFriend(Ref<String> gamerId, Action onDone, Action onFailed)
{
    Record("RemoveFriend " + Utf8(gamerId));
    addDone = onDone;
    addFailed = onFailed;
}

void FakeFriends::AddFriendByName(Ref<String> name, Action onDone, Action onNotFound)
{
    Record("AddFriendByName " + Utf8(name));
    nameDone = onDone;
    nameNotFound = onNotFound;
}

void FakeFriends::RefreshFriends(bool delayed, Action onDone, Action onFailed)
{
    Record(std::string("RefreshFriends ") + (delayed ? "delayed" : "now"));
    friendsDone = onDone;
    friendsFailed = onFailed;
}

void FakeFriends::CountOnlinePlayers()
{
    Record("CountOnlinePlayers");
}

void FakeFriends::CheckPlayerOnline(Ref<String> gamerId, Action onOnline, Action onOffline)
{
    Record("CheckPlayerOnline " + Utf8(gamerId));
    checkedIds->Add(gamerId);
    onlineAnswers->Add(onOnline);
    offlineAnswers->Add(onOffline);
}

void FakeFriends::SignIn(Action onDone)
{
    Record("SignIn");
    signInDone = onDone;
}

void FakeFriends::JoinRandomGame()
{
    Record("JoinRandomGame");
}

void FakeFriends::ChallengeFriend(Ref<String> gamerId)
{
    Record("ChallengeFriend " + Utf8(gamerId));
}

void FakeFriends::LeaveOnline()
{
    Record("LeaveOnline");
}

void FakeFriends::StoreRecentPlayer(Ref<String> gamerId)
{
    Record("StoreRecentPlayer " + Utf8(gamerId));
}

void FakeAccounts::ctor()
{
    signedIn = true;
    internet = true;
    identityFlags = 2;
    email = "ann@example.org"_s;
    playerId = "Ann"_s;
}

void FakeAccounts::SignInWithEmail(Ref<String> address, Ref<String> password, Action onSignedIn, Action onFailed)
{
    Record("SignInWithEmail " + Utf8(address) + " " + Utf8(password));
    done = onSignedIn;
    failed = onFailed;
}

void FakeAccounts::CreateAccount(Ref<String> nickname, Ref<String> address, Ref<String> password, Action onSuccess,
                                 Action onFailed)
{
    Record("CreateAccount " + Utf8(nickname) + " " + Utf8(address) + " " + Utf8(password));
    done = onSuccess;
    failed = onFailed;
}

void FakeAccounts::LinkEmail(Ref<String> address, Action onSuccess, Action onFailed)
{
    Record("LinkEmail " + Utf8(address));
    done = onSuccess;
    failed = onFailed;
}

void FakeAccounts::ChangeName(Ref<String> name, Action onSuccess, Action onNameFailed, Action onSessionFailed)
{
    Record("ChangeName " + Utf8(name));
    done = onSuccess;
    failed = onNameFailed;
    sessionFailed = onSessionFailed;
}

void FakeAccounts::SignOut()
{
    Record("SignOut");
}

void FakeAccounts::ForgetPassword()
{
    Record("ForgetPassword");
}

void FakeChat::SendChatLine(Ref<String> text)
{
    Record("SendChatLine " + Utf8(text));
}

void FakeChat::SendTyping(bool typing)
{
    Record(std::string("SendTyping ") + (typing ? "1" : "0"));
}
} // namespace OnlineScreensTest

SCRIPT_REFLECT(OnlineScreensTest::FakeFriends, "OnlineScreensTest", SCRIPT_FIELD(signedIn), SCRIPT_FIELD(internet),
               SCRIPT_FIELD(onlineCount), SCRIPT_FIELD(friends), SCRIPT_FIELD(recent), SCRIPT_FIELD(signInDone),
               SCRIPT_FIELD(recentDone), SCRIPT_FIELD(recentFailed), SCRIPT_FIELD(friendsDone),
               SCRIPT_FIELD(friendsFailed), SCRIPT_FIELD(addDone), SCRIPT_FIELD(addFailed), SCRIPT_FIELD(nameDone),
               SCRIPT_FIELD(nameNotFound), SCRIPT_FIELD(checkedIds), SCRIPT_FIELD(onlineAnswers),
               SCRIPT_FIELD(offlineAnswers), SCRIPT_IMPLEMENTS(Game::IFriendsBackend));
SCRIPT_REFLECT(OnlineScreensTest::FakeAccounts, "OnlineScreensTest", SCRIPT_FIELD(signedIn), SCRIPT_FIELD(internet),
               SCRIPT_FIELD(identityFlags), SCRIPT_FIELD(email), SCRIPT_FIELD(playerId), SCRIPT_FIELD(rememberedName),
               SCRIPT_FIELD(rememberedEmail), SCRIPT_FIELD(rememberedPassword), SCRIPT_FIELD(done),
               SCRIPT_FIELD(failed), SCRIPT_FIELD(sessionFailed), SCRIPT_IMPLEMENTS(Game::IAccountBackend));
SCRIPT_REFLECT(OnlineScreensTest::FakeChat, "OnlineScreensTest", SCRIPT_FIELD(opponentTyping),
               SCRIPT_IMPLEMENTS(Game::IChatTransport));
