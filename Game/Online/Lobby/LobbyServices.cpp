#include "Game/Online/Lobby/LobbyServices.h"

#include "Game/Online/BackendClient.h"
#include "Game/Online/BackendNames.h"
#include "Game/Foundation/ProfileStore.h"
#include "Kits/Packages/Backend/Backend.h"
#include "Kits/Packages/Multiplayer/Multiplayer.h"
#include "ScriptAPI/ComponentAttributes.h"
#include "ScriptAPI/Debug.h"
#include "scriptrt/Delegate.h"
#include "scriptrt/Reflect.h"

namespace Game
{
using Multiplayer::MultiplayerNetwork;
using Multiplayer::MultiplayerPlayer;
using QuellinEngine::Debug;
using System::String;

namespace
{
Ref<ServiceResult> Started(Ref<ServiceResult> result)
{
    result->Clear();
    result->set_Pending(true);
    return result;
}

Ref<BackendAction> Completes(Ref<ServiceResult> result)
{
    return scriptrt::Lambda([result]() { result->Complete(); });
}

Ref<BackendAction> Fails(Ref<ServiceResult> result, Ref<String> text)
{
    return scriptrt::Lambda([result, text]() { result->Fail(text); });
}
} // namespace

// ---- RoomPlayersService ----
Ref<RoomPlayer> RoomPlayersService::Describe(Ref<MultiplayerPlayer> player, int32_t index)
{
    Ref<RoomPlayer> record = RoomPlayer::New();
    record->Name = player->get_name();
    record->DisplayName = player->get_name();
    record->Number = player->get_ID();
    record->IsMasterClient = player->get_IsMasterClient();
    record->IsLocal = player->get_isLocal();
    record->PlayerIndex = index;
    return record;
}

Ref<RoomPlayer> RoomPlayersService::GetLocalPlayer()
{
    Ref<scriptrt::Array<Ref<MultiplayerPlayer>>> players = MultiplayerNetwork::get_playerList();
    for (int32_t i = 0; i < players->get_Length(); ++i)
        if ((*players)[i]->get_isLocal())
            return Describe((*players)[i], i);
    return Describe(MultiplayerNetwork::get_player(), -1);
}

Ref<IRoomPlayersService::Players> RoomPlayersService::GetPlayers()
{
    Ref<scriptrt::Array<Ref<MultiplayerPlayer>>> players = MultiplayerNetwork::get_playerList();
    Ref<Players> records = Players::New(players->get_Length());
    for (int32_t i = 0; i < players->get_Length(); ++i)
        (*records)[i] = Describe((*players)[i], i);
    return records;
}

Ref<RoomPlayer> RoomPlayersService::GetPlayer(Ref<String> name)
{
    Ref<scriptrt::Array<Ref<MultiplayerPlayer>>> players = MultiplayerNetwork::get_playerList();
    for (int32_t i = 0; i < players->get_Length(); ++i)
        if (String::op_Equality((*players)[i]->get_name(), name))
            return Describe((*players)[i], i);
    return nullptr;
}

// ---- AccountService ----
void AccountService::ctor()
{
    UserName = String::Empty();
    Password = String::Empty();
    Email = String::Empty();
    LoginResult = ServiceResult::New();
    RefreshResult = ServiceResult::New();
    RegisterResult = ServiceResult::New();
    ResetResult = ServiceResult::New();
}

Ref<String> AccountService::MissingCredentialsText()
{
    return "Enter your e-mail address and your password."_s;
}
Ref<String> AccountService::SignInFailedText()
{
    return "The sign-in failed. Try again later."_s;
}
Ref<String> AccountService::BadCredentialsText()
{
    return "The e-mail address or the password is not right."_s;
}
Ref<String> AccountService::SignedOutText()
{
    return "You are not signed in."_s;
}
Ref<String> AccountService::RefreshFailedText()
{
    return "Your account could not be loaded."_s;
}
Ref<String> AccountService::RegisterFailedText()
{
    return "The account could not be created."_s;
}
Ref<String> AccountService::ResetFailedText()
{
    return "The password reset could not be requested."_s;
}

Ref<String> AccountService::get_DisplayName()
{
    RecallCredentials();
    Ref<BackendClient> backend = BackendClient::get_Instance();
    // Signed in, the gamer's name at the backend (the profile takes it from the gamer record).
    if (backend != nullptr)
        if (Ref<String> name = backend->DisplayNameFor(ProfileStore::get_Instance()->get_PlayerId()))
            return name;
    if (backend != nullptr && backend->LocalPlayerInfo != nullptr &&
        !String::IsNullOrEmpty(backend->LocalPlayerInfo->Nickname))
        return backend->LocalPlayerInfo->Nickname;
    return String::IsNullOrEmpty(UserName) ? nullptr : UserName;
}

void AccountService::Awake()
{
    BoundBehaviour::Awake();
}

void AccountService::RecallCredentials()
{
    // Read when the account is first used, not at wake: without a working store its one warning
    // comes when the player turns to the account, not over the home screen. What was typed in
    // since stays; the account screen's entries of the secure store win over the backend's memory.
    if (credentialsRecalled)
        return;
    credentialsRecalled = true;
    auto fill = [](Ref<String>& field, const Ref<String>& value) {
        if (String::IsNullOrEmpty(field) && !String::IsNullOrEmpty(value))
            field = value;
    };
    if (Ref<ICredentialStore> store = OnlineServices::S().credentials)
    {
        fill(UserName, store->Get("UserName"_s));
        fill(Email, store->Get("Email"_s));
        fill(Password, store->Get("Password"_s));
    }
    if (Ref<BackendClient> backend = BackendClient::get_Instance())
    {
        fill(Email, backend->get_RememberedEmail());
        fill(Password, backend->get_RememberedPassword());
    }
}

Ref<ServiceResult> AccountService::Login()
{
    RecallCredentials();
    Ref<ServiceResult> result = Started(LoginResult);
    if (String::IsNullOrEmpty(Email) || String::IsNullOrEmpty(Password))
    {
        result->Fail(MissingCredentialsText());
        return result;
    }
    BackendClient::get_Instance()->SignInWithEmail(
        Email, Password, Completes(result), Fails(result, SignInFailedText()), Fails(result, BadCredentialsText()));
    return result;
}

Ref<ServiceResult> AccountService::RefreshAccount()
{
    Ref<ServiceResult> result = Started(RefreshResult);
    Ref<BackendClient> backend = BackendClient::get_Instance();
    if (!backend->get_IsSignedIn())
    {
        result->Fail(SignedOutText());
        return result;
    }
    if (!backend->FetchGamer(Completes(result), Fails(result, RefreshFailedText())))
        if (result->get_Pending())
            result->Fail(RefreshFailedText());
    return result;
}

Ref<ServiceResult> AccountService::Register()
{
    RecallCredentials();
    Ref<ServiceResult> result = Started(RegisterResult);
    if (String::IsNullOrEmpty(Email) || String::IsNullOrEmpty(Password))
    {
        result->Fail(MissingCredentialsText());
        return result;
    }
    BackendClient::get_Instance()->CreateAccount(String::Empty(), UserName, Email, Password, Password,
                                                 Completes(result), Fails(result, RegisterFailedText()));
    return result;
}

Ref<ServiceResult> AccountService::RequestPasswordReset(Ref<String> email)
{
    Ref<ServiceResult> result = Started(ResetResult);
    if (String::IsNullOrEmpty(email))
    {
        result->Fail(MissingCredentialsText());
        return result;
    }
    Ref<String> failed = ResetFailedText();
    Backend::Client::SendEmailRequest(email, scriptrt::Lambda([result]() { result->Complete(); }),
                                      scriptrt::Lambda([result, failed](int32_t status, Ref<String> reason) {
                                          Debug::LogWarning(
                                              String::Concat("[lobby] the password reset was refused: "_s, reason));
                                          result->Fail(failed);
                                      }));
    return result;
}

void AccountService::Logout()
{
    // The client's sign-out forgets the remembered account but keeps its session for the device's
    // own sign-in; a menu's log-out ends the session too, so the account routines answer signed out.
    Ref<BackendClient> backend = BackendClient::get_Instance();
    backend->SignOut();
    backend->SetSession(nullptr);
}

// ---- LeaderboardService ----
void LeaderboardService::ctor()
{
    PageResult = ServiceResult::New();
}

Ref<String> LeaderboardService::SignedOutText()
{
    return "Sign in to see the leaderboard."_s;
}
Ref<String> LeaderboardService::LoadFailedText()
{
    return "The leaderboard could not be loaded."_s;
}

Ref<ServiceResult> LeaderboardService::LoadDefaultPage(int32_t count, int32_t offset)
{
    return LoadPage(BackendNames::Leaderboard(), count, offset);
}

Ref<ServiceResult> LeaderboardService::LoadPage(Ref<String> boardId, int32_t count, int32_t offset)
{
    Ref<ServiceResult> result = Started(PageResult);
    Ref<BackendClient> backend = BackendClient::get_Instance();
    if (!backend->get_IsSignedIn())
    {
        result->Fail(SignedOutText());
        return result;
    }
    Ref<String> failed = LoadFailedText();
    backend->Session->GetLeaderboard(
        boardId, count, offset,
        scriptrt::Lambda([result](Ref<Backend::Response> r) { result->Complete(r->get_Entries()); }),
        scriptrt::Lambda([result, failed](int32_t status, Ref<String> reason) {
            Debug::LogWarning(String::Concat("[lobby] the leaderboard could not be loaded: "_s, reason));
            result->Fail(failed);
        }));
    return result;
}
} // namespace Game

SCRIPT_REFLECT(Game::IRoomPlayersService, "Game");
SCRIPT_REFLECT(Game::IAccountService, "Game");
SCRIPT_REFLECT(Game::ILeaderboardService, "Game");
SCRIPT_REFLECT(Game::RoomPlayersService, "Game",
               SCRIPT_ATTR(QuellinEngine::ComponentMenuPathAttribute, "Foundation/Services/RoomPlayersService"_s),
               SCRIPT_IMPLEMENTS(Game::IRoomPlayersService), SCRIPT_METHOD(GetLocalPlayer), SCRIPT_METHOD(GetPlayers),
               SCRIPT_METHOD(GetPlayer), SCRIPT_METHOD(Describe));
SCRIPT_REFLECT(Game::AccountService, "Game",
               SCRIPT_ATTR(QuellinEngine::ComponentMenuPathAttribute, "Foundation/Services/AccountService"_s),
               SCRIPT_IMPLEMENTS(Game::IAccountService), SCRIPT_IMPLEMENTS(Game::ILobbyProfile), SCRIPT_METHOD(ctor),
               SCRIPT_PROPERTY(DisplayName), SCRIPT_FIELD(UserName), SCRIPT_FIELD(Password), SCRIPT_FIELD(Email),
               SCRIPT_FIELD(LoginResult), SCRIPT_FIELD(RefreshResult), SCRIPT_FIELD(RegisterResult),
               SCRIPT_FIELD(ResetResult), SCRIPT_METHOD(Awake), SCRIPT_METHOD(RecallCredentials),
               SCRIPT_FIELD(credentialsRecalled), SCRIPT_METHOD(Login), SCRIPT_METHOD(RefreshAccount),
               SCRIPT_METHOD(Register), SCRIPT_METHOD(RequestPasswordReset), SCRIPT_METHOD(Logout));
SCRIPT_REFLECT(Game::LeaderboardService, "Game",
               SCRIPT_ATTR(QuellinEngine::ComponentMenuPathAttribute, "Foundation/Services/LeaderboardService"_s),
               SCRIPT_IMPLEMENTS(Game::ILeaderboardService), SCRIPT_METHOD(ctor), SCRIPT_FIELD(PageResult),
               SCRIPT_METHOD(LoadDefaultPage), SCRIPT_METHOD(LoadPage));
