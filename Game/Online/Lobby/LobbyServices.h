#pragma once
// The menus' lobby services besides the network service, each registered in the service
// container by its interface: the room's players as RoomPlayer records, the player's account over
// the backend client, and the backend's leaderboard a page at a time.
//
//     Ref<IRoomPlayersService> players = ServiceContainer::Resolve<IRoomPlayersService>();
//     Ref<IAccountService> account = ServiceContainer::Resolve<IAccountService>();
//     account->set_Email(email); account->set_Password(password);
//     Ref<ServiceResult> signedIn = account->Login();        // a view waits: co_yield signedIn
//
// Every routine answers one ServiceResult of its own, reset when it starts; a failure carries a
// text for the player. Main thread only.
#include <cstdint>

#include "Game/DataBinding/BoundBehaviour.h"
#include "Game/Foundation/ServiceResult.h"
#include "Game/Online/Lobby/LobbyRecords.h"
#include "scriptrt/Collections.h"

namespace Game
{
class IRoomPlayersService : public scriptrt::Interface
{
    SCRIPT_INTERFACE(IRoomPlayersService);

public:
    using Players = scriptrt::Array<Ref<RoomPlayer>>;
    // This device's player (out of a room: its offline self, number -1).
    virtual Ref<RoomPlayer> GetLocalPlayer() = 0;
    // The room's players in the room's order; none out of a room.
    virtual Ref<Players> GetPlayers() = 0;
    // The room's player of that name, or null.
    virtual Ref<RoomPlayer> GetPlayer(Ref<System::String> name) = 0;
};

class IAccountService : public scriptrt::Interface
{
    SCRIPT_INTERFACE(IAccountService);

public:
    virtual void set_UserName(Ref<System::String> value) = 0;
    virtual void set_Password(Ref<System::String> value) = 0;
    virtual void set_Email(Ref<System::String> value) = 0;
    virtual Ref<ServiceResult> Login() = 0;
    virtual Ref<ServiceResult> RefreshAccount() = 0;
    virtual Ref<ServiceResult> Register() = 0;
    // No mail leaves the machine: the backend keeps the request in its outbox.
    virtual Ref<ServiceResult> RequestPasswordReset(Ref<System::String> email) = 0;
    virtual void Logout() = 0;
};

class ILeaderboardService : public scriptrt::Interface
{
    SCRIPT_INTERFACE(ILeaderboardService);

public:
    // Data: the page's rows (a list of Backend::LeaderboardEntry), best first from `offset`.
    virtual Ref<ServiceResult> LoadDefaultPage(int32_t count, int32_t offset) = 0;
    virtual Ref<ServiceResult> LoadPage(Ref<System::String> boardId, int32_t count, int32_t offset) = 0;
};

class RoomPlayersService : public BoundBehaviour, public IRoomPlayersService
{
    SCRIPT_CLASS(RoomPlayersService, BoundBehaviour);

public:
    Ref<RoomPlayer> GetLocalPlayer() override;
    Ref<Players> GetPlayers() override;
    Ref<RoomPlayer> GetPlayer(Ref<System::String> name) override;
    static Ref<RoomPlayer> Describe(Ref<Multiplayer::MultiplayerPlayer> player, int32_t index);
};

// Also the lobby's player profile: a room and its listing carry the signed-in player's name.
class AccountService : public BoundBehaviour, public IAccountService, public ILobbyProfile
{
    SCRIPT_CLASS(AccountService, BoundBehaviour);

public:
    void ctor();

    Ref<System::String> UserName;
    Ref<System::String> Password;
    Ref<System::String> Email;
    Ref<ServiceResult> LoginResult;
    Ref<ServiceResult> RefreshResult;
    Ref<ServiceResult> RegisterResult;
    Ref<ServiceResult> ResetResult;

    void Awake();
    // The remembered name, e-mail and password (nothing without a credential store), read once,
    // when the account is first used; fields already filled keep their text.
    void RecallCredentials();
    bool credentialsRecalled;
    void set_UserName(Ref<System::String> value) override { UserName = value; }
    void set_Password(Ref<System::String> value) override { Password = value; }
    void set_Email(Ref<System::String> value) override { Email = value; }
    Ref<ServiceResult> Login() override;
    Ref<ServiceResult> RefreshAccount() override;
    Ref<ServiceResult> Register() override;
    Ref<ServiceResult> RequestPasswordReset(Ref<System::String> email) override;
    void Logout() override;
    // The backend's name for the signed-in player, else the name typed in; null without either.
    Ref<System::String> get_DisplayName() override;

    static Ref<System::String> MissingCredentialsText();
    static Ref<System::String> SignInFailedText();
    static Ref<System::String> BadCredentialsText();
    static Ref<System::String> SignedOutText();
    static Ref<System::String> RefreshFailedText();
    static Ref<System::String> RegisterFailedText();
    static Ref<System::String> ResetFailedText();
};

class LeaderboardService : public BoundBehaviour, public ILeaderboardService
{
    SCRIPT_CLASS(LeaderboardService, BoundBehaviour);

public:
    void ctor();

    Ref<ServiceResult> PageResult;

    Ref<ServiceResult> LoadDefaultPage(int32_t count, int32_t offset) override;
    Ref<ServiceResult> LoadPage(Ref<System::String> boardId, int32_t count, int32_t offset) override;

    static Ref<System::String> SignedOutText();
    static Ref<System::String> LoadFailedText();
};
} // namespace Game
