#include "Game/Online/Screens/OnlineScreenServices.h"

#include "Game/Foundation/ProfileStore.h"
#include "Game/Online/Match/MatchNetworkManager.h"
#include "Kits/Packages/Localization/LocalizationManager.h"
#include "ScriptAPI/Application.h"
#include "scriptrt/Reflect.h"

namespace Game
{
using System::String;

namespace
{
Ref<BackendClient> Client()
{
    return BackendClient::get_Instance();
}
} // namespace

bool BackendClientFriends::get_IsSignedIn()
{
    Ref<BackendClient> client = Client();
    return client != nullptr && client->get_IsSignedIn();
}

bool BackendClientFriends::get_HasInternet()
{
    return QuellinEngine::Application::get_internetReachability() != QuellinEngine::NetworkReachability::NotReachable;
}

int64_t BackendClientFriends::get_OnlineCount()
{
    Ref<BackendClient> client = Client();
    return client != nullptr ? client->OnlineCount : 0;
}

Ref<IFriendsBackend::Entries> BackendClientFriends::get_Friends()
{
    Ref<BackendClient> client = Client();
    return client != nullptr ? client->Friends : nullptr;
}

Ref<IFriendsBackend::Entries> BackendClientFriends::get_RecentPlayers()
{
    Ref<BackendClient> client = Client();
    return client != nullptr ? client->RecentPlayers : nullptr;
}

void BackendClientFriends::set_RecentPlayers(Ref<Entries> list)
{
    if (Ref<BackendClient> client = Client())
        client->RecentPlayers = list;
}

void BackendClientFriends::LoadRecentPlayers(Action onDone, Action onFailed)
{
    Client()->LoadRecentPlayers(onDone, onFailed);
}

void BackendClientFriends::LoadFriends(Action onDone, Action onFailed)
{
    Client()->LoadFriends(onDone, onFailed);
}

void BackendClientFriends::TrimRecentPlayers()
{
    Client()->TrimRecentPlayers();
}

void BackendClientFriends::AddFriend(Ref<String> gamerId, Action onDone, Action onFailed)
{
    Client()->AddFriend(gamerId, onDone, onFailed);
}

void BackendClientFriends::RemoveFriend(Ref<String> gamerId, Action onDone, Action onFailed)
{
    Client()->RemoveFriend(gamerId, onDone, onFailed);
}

void BackendClientFriends::AddFriendByName(Ref<String> name, Action onDone, Action onNotFound)
{
    Client()->AddFriendByName(name, onDone, onNotFound);
}

void BackendClientFriends::RefreshFriends(bool delayed, Action onDone, Action onFailed)
{
    Client()->RefreshFriends(delayed, onDone, onFailed);
}

void BackendClientFriends::CountOnlinePlayers()
{
    Client()->CountOnlinePlayers();
}

void BackendClientFriends::CheckPlayerOnline(Ref<String> gamerId, Action onOnline, Action onOffline)
{
    Client()->CheckPlayerOnline(gamerId, onOnline, onOffline);
}

void BackendClientFriends::SignIn(Action onDone)
{
    Client()->Initialize(onDone);
}

void BackendClientFriends::JoinRandomGame()
{
    Client()->JoinRandomGame();
}

void BackendClientFriends::ChallengeFriend(Ref<String> gamerId)
{
    Client()->ChallengeFriend(gamerId);
}

void BackendClientFriends::LeaveOnline()
{
    Client()->LeaveOnline();
}

void BackendClientFriends::StoreRecentPlayer(Ref<String> gamerId)
{
    Client()->StoreRecentPlayer(gamerId);
}

int32_t BackendClientFriends::get_IdentityFlags()
{
    Ref<BackendClient> client = Client();
    return client != nullptr ? client->IdentityFlags : 0;
}

Ref<String> BackendClientFriends::get_AccountEmail()
{
    Ref<BackendClient> client = Client();
    return client != nullptr ? client->AccountEmail : nullptr;
}

Ref<String> BackendClientFriends::get_PlayerId()
{
    return ProfileStore::get_Instance()->get_PlayerId();
}

void BackendClientFriends::SignInWithEmail(Ref<String> email, Ref<String> password, Action onSignedIn, Action onFailed)
{
    Client()->SignInWithEmail(email, password, onSignedIn, onFailed, nullptr);
}

void BackendClientFriends::CreateAccount(Ref<String> nickname, Ref<String> email, Ref<String> password,
                                         Action onSuccess, Action onFailed)
{
    Client()->CreateAccount(String::Empty(), nickname, email, password, password, onSuccess, onFailed);
}

void BackendClientFriends::LinkEmail(Ref<String> email, Action onSuccess, Action onFailed)
{
    Client()->LinkEmail(email, onSuccess, onFailed, onFailed);
}

void BackendClientFriends::ChangeName(Ref<String> name, Action onSuccess, Action onNameFailed, Action onSessionFailed)
{
    Client()->ChangeName(name, onSuccess, onNameFailed, onSessionFailed);
}

void BackendClientFriends::SignOut()
{
    Client()->SignOut();
}

void BackendClientFriends::ForgetPassword()
{
    Client()->set_RememberedPassword(String::Empty());
}

namespace
{
// The account screens' entry of the credential store under `key`; empty without one.
Ref<String> RememberedEntry(const char* key)
{
    Ref<ICredentialStore> store = OnlineServices::S().credentials;
    Ref<String> value = store != nullptr ? store->Get(String::FromUTF8(key)) : nullptr;
    return value != nullptr ? value : String::Empty();
}

Ref<String> FirstOf(Ref<String> a, Ref<String> b)
{
    return a != nullptr && a->get_Length() > 0 ? a : (b != nullptr ? b : String::Empty());
}
} // namespace

// The backend client's own memory of the last sign-in first, then what the account screen of the
// view-model menus remembered.
Ref<String> BackendClientFriends::get_RememberedName()
{
    return RememberedEntry("UserName");
}

Ref<String> BackendClientFriends::get_RememberedEmail()
{
    Ref<BackendClient> client = Client();
    return FirstOf(client != nullptr ? client->get_RememberedEmail() : nullptr, RememberedEntry("Email"));
}

Ref<String> BackendClientFriends::get_RememberedPassword()
{
    Ref<BackendClient> client = Client();
    return FirstOf(client != nullptr ? client->get_RememberedPassword() : nullptr, RememberedEntry("Password"));
}

Ref<IAccountBackend> OnlineScreenServices::Accounts()
{
    Statics& s = S();
    if (s.accounts == nullptr)
        s.accounts = Ref<IAccountBackend>(BackendClientFriends::New());
    return s.accounts;
}

Ref<IFriendsBackend> OnlineScreenServices::Backend()
{
    Statics& s = S();
    if (s.backend == nullptr)
        s.backend = Ref<IFriendsBackend>(BackendClientFriends::New());
    return s.backend;
}

void MatchChatTransport::SendChatLine(Ref<String> text)
{
    MatchNetworkManager::get_Instance()->SendChatLine(text);
}

void MatchChatTransport::SendTyping(bool typing)
{
    MatchNetworkManager::get_Instance()->SendTyping(typing);
}

bool MatchChatTransport::get_OpponentTyping()
{
    Ref<MatchNetworkManager> match = MatchNetworkManager::get_Instance();
    return match != nullptr && match->OpponentTyping;
}

Ref<IChatTransport> OnlineScreenServices::Chat()
{
    Statics& s = S();
    if (s.chat == nullptr)
        s.chat = Ref<IChatTransport>(MatchChatTransport::New());
    return s.chat;
}

// ---- Terms ----

Ref<String> OnlineScreenTerms::Translate(Ref<String> term)
{
    if (term == nullptr)
        return nullptr;
    return Localization::LocalizationManager::GetTranslation(term);
}

Ref<String> OnlineScreenTerms::PlayersOnline()
{
    return "Online/PlayersOnline"_s;
}
Ref<String> OnlineScreenTerms::Online()
{
    return "Online/StatusOnline"_s;
}
Ref<String> OnlineScreenTerms::Offline()
{
    return "Online/StatusOffline"_s;
}
Ref<String> OnlineScreenTerms::SignInFirst()
{
    return "Online/SignInFirst"_s;
}
Ref<String> OnlineScreenTerms::FriendAddedBefore()
{
    return "Online/FriendAddedBefore"_s;
}
Ref<String> OnlineScreenTerms::FriendAddedAfter()
{
    return "Online/FriendAddedAfter"_s;
}
Ref<String> OnlineScreenTerms::FriendNotFoundBefore()
{
    return "Online/FriendNotFoundBefore"_s;
}
Ref<String> OnlineScreenTerms::FriendNotFoundAfter()
{
    return "Online/FriendNotFoundAfter"_s;
}
Ref<String> OnlineScreenTerms::NoChallengeTarget()
{
    return "Online/NoChallengeTarget"_s;
}
Ref<String> OnlineScreenTerms::ChallengeTitle()
{
    return "Online/ChallengeTitle"_s;
}
Ref<String> OnlineScreenTerms::ChallengeQuestion()
{
    return "Online/ChallengeQuestion"_s;
}
Ref<String> OnlineScreenTerms::ChallengeYes()
{
    return "Online/ChallengeYes"_s;
}
Ref<String> OnlineScreenTerms::ChallengeNo()
{
    return "Online/ChallengeNo"_s;
}
Ref<String> OnlineScreenTerms::ChatDefaultText()
{
    return "Online/ChatDefaultText"_s;
}
Ref<String> OnlineScreenTerms::NoConnection()
{
    return "Online/NoConnection"_s;
}
Ref<String> OnlineScreenTerms::NameMissing()
{
    return "Online/NameMissing"_s;
}
Ref<String> OnlineScreenTerms::EmailInvalid()
{
    return "Online/EmailInvalid"_s;
}
Ref<String> OnlineScreenTerms::PasswordTooShort()
{
    return "Online/PasswordTooShort"_s;
}
Ref<String> OnlineScreenTerms::EnterEmail()
{
    return "Online/EnterEmail"_s;
}
Ref<String> OnlineScreenTerms::LinkRequestSent()
{
    return "Online/LinkRequestSent"_s;
}
Ref<String> OnlineScreenTerms::SignInFailed()
{
    return "Online/SignInFailed"_s;
}
Ref<String> OnlineScreenTerms::RegisterFailed()
{
    return "Online/RegisterFailed"_s;
}
Ref<String> OnlineScreenTerms::LinkFailed()
{
    return "Online/LinkFailed"_s;
}
Ref<String> OnlineScreenTerms::PleaseSignIn()
{
    return "Online/PleaseSignIn"_s;
}
Ref<String> OnlineScreenTerms::NameChanged()
{
    return "Online/NameChanged"_s;
}
Ref<String> OnlineScreenTerms::NameRefused()
{
    return "Online/NameRefused"_s;
}
Ref<String> OnlineScreenTerms::SessionInvalid()
{
    return "Online/SessionInvalid"_s;
}
Ref<String> OnlineScreenTerms::AccountClosed()
{
    return "Online/AccountClosed"_s;
}
} // namespace Game

SCRIPT_REFLECT(Game::IFriendsBackend, "Game");
SCRIPT_REFLECT(Game::IAccountBackend, "Game");
SCRIPT_REFLECT(Game::BackendClientFriends, "Game", SCRIPT_IMPLEMENTS(Game::IFriendsBackend),
               SCRIPT_IMPLEMENTS(Game::IAccountBackend));
SCRIPT_REFLECT(Game::IChatTransport, "Game");
SCRIPT_REFLECT(Game::MatchChatTransport, "Game", SCRIPT_IMPLEMENTS(Game::IChatTransport));
SCRIPT_REFLECT(Game::OnlineScreenServices, "Game");
SCRIPT_REFLECT(Game::OnlineScreenTerms, "Game", SCRIPT_METHOD(Translate));
