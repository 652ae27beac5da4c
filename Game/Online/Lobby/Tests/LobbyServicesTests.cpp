// The menus' account and leaderboard services over the backend client: signed out every routine
// answers a failure with its text at once, a password reset goes to the backend's outbox (and no
// further), and the room-player service answers offline as this device's own player.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

#include "Game/DataBinding/ServiceContainer.h"
#include "Game/Foundation/Tests/FoundationTestEnvironment.h"
#include "Game/Online/BackendClient.h"
#include "Game/Online/BackendNames.h"
#include "Game/Online/Lobby/LobbyServices.h"
#include "Game/Online/OnlineServices.h"
#include "Kits/BackendStore/Store.h"
#include "Kits/Packages/Backend/Backend.h"
#include "ScriptAPI/GameObject.h"
#include "scriptrt/Reflect.h"

namespace LobbyServicesTest
{
using scriptrt::Ref;
using System::String;
// A credential store of three remembered entries.
class RememberingStore : public System::Object, public Game::ICredentialStore
{
    SCRIPT_CLASS(RememberingStore, System::Object);

public:
    Ref<String> Get(Ref<String> key) override
    {
        const std::string k = key != nullptr ? key->ToUTF8() : std::string();
        return k == "UserName"   ? "kept"_s
               : k == "Email"    ? "kept@example.org"_s
               : k == "Password" ? "kept-pass"_s
                                 : nullptr;
    }
    bool Set(Ref<String>, Ref<String>) override { return true; }
    void Delete(Ref<String>) override {}
};

} // namespace LobbyServicesTest

namespace
{
using LobbyServicesTest::RememberingStore;
namespace fs = std::filesystem;
using Game::AccountService;
using Game::LeaderboardService;
using Game::ServiceResult;
using QuellinEngine::GameObject;
using scriptrt::Ref;
using System::String;

std::string Utf8(const Ref<String>& s)
{
    return s == nullptr ? std::string("null") : s->ToUTF8();
}

class AccountServiceTest : public FoundationTest::FrameWorld
{
protected:
    void SetUp() override
    {
        FrameWorld::SetUp();
        folder = fs::temp_directory_path() / ("quellin-lobbyaccount-" + std::to_string(getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder);
        Backend::Client::SetApiKey(Game::BackendNames::ApiKey());
        Ref<String> error = Backend::Client::Open(String::FromUTF8((folder / "backend.sqlite").string()), 1000);
        ASSERT_TRUE(error == nullptr) << Utf8(error);
        Game::OnlineServices::S().noSystemCredentials = true; // never the machine's keyring
        holder = GameObject::New("Account"_s);
        account = holder->AddComponent<AccountService>();
        leaderboard = holder->AddComponent<LeaderboardService>();
    }
    void TearDown() override
    {
        QuellinEngine::Object::DestroyImmediate(holder);
        holder = nullptr;
        account = nullptr;
        leaderboard = nullptr;
        for (const Ref<Game::BackendClient>& c : *QuellinEngine::Object::FindObjectsOfType<Game::BackendClient>())
            QuellinEngine::Object::DestroyImmediate(c->get_gameObject());
        Game::OnlineServices::Clear();
        Backend::Client::Close();
        fs::remove_all(folder);
        FrameWorld::TearDown();
    }
    bool Finished(const Ref<ServiceResult>& result)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (result->get_Pending())
        {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            Frame();
        }
        return true;
    }

    fs::path folder;
    static inline Ref<GameObject> holder;
    static inline Ref<AccountService> account;
    static inline Ref<LeaderboardService> leaderboard;
};

TEST_F(AccountServiceTest, SignedOutEveryRoutineFailsAtOnceWithItsText)
{
    struct Case
    {
        Ref<ServiceResult> (*start)();
        Ref<String> text;
    };
    const Case cases[] = {
        {[] { return account->RefreshAccount(); }, AccountService::SignedOutText()},
        {[] { return leaderboard->LoadDefaultPage(10, 0); }, LeaderboardService::SignedOutText()},
        {[] { return leaderboard->LoadPage("weekly"_s, 10, 0); }, LeaderboardService::SignedOutText()},
        {[] { return account->Login(); }, AccountService::MissingCredentialsText()},
        {[] { return account->Register(); }, AccountService::MissingCredentialsText()},
        {[] { return account->RequestPasswordReset(""_s); }, AccountService::MissingCredentialsText()},
    };
    for (const Case& c : cases)
    {
        Ref<ServiceResult> result = c.start();
        EXPECT_FALSE(result->get_Pending()) << Utf8(c.text);
        EXPECT_TRUE(result->get_Failed()) << Utf8(c.text);
        EXPECT_EQ(Utf8(result->get_Message()), Utf8(c.text));
    }
    EXPECT_EQ(Utf8(account->Email), "") << "without a credential store nothing is remembered";
}

TEST_F(AccountServiceTest, APasswordResetIsKeptInTheBackendsOutbox)
{
    Ref<ServiceResult> reset = account->RequestPasswordReset("ines@example.org"_s);
    EXPECT_TRUE(reset->get_Pending()) << "the answer comes in a later frame";
    ASSERT_TRUE(Finished(reset));
    EXPECT_FALSE(reset->get_Failed()) << Utf8(reset->get_Message());

    backend::Store store;
    std::string error;
    ASSERT_TRUE(store.Open({(folder / "backend.sqlite").string(), Game::BackendNames::ApiKey()->ToUTF8()}, &error))
        << error;
    auto outbox = store.Outbox();
    ASSERT_EQ(outbox.size(), 1u);
    EXPECT_EQ(outbox[0].first, "ines@example.org");

    Ref<ServiceResult> again = account->RequestPasswordReset("ines@example.org"_s);
    EXPECT_TRUE(again->get_Pending()) << "a new start resets the result";
    ASSERT_TRUE(Finished(again));
}

TEST_F(AccountServiceTest, TheAccountNamesThePlayerInRoomsBackendNameFirst)
{
    EXPECT_EQ(Game::ServiceContainer::Resolve<Game::ILobbyProfile>().object(), account.object());
    Ref<Game::BackendClient> backend = Game::BackendClient::get_Instance();
    ASSERT_TRUE(backend != nullptr && backend->LocalPlayerInfo != nullptr);
    backend->LocalPlayerInfo->Nickname = nullptr;
    EXPECT_TRUE(account->get_DisplayName() == nullptr) << "no name at all: the room keeps the client's";
    account->set_UserName("ines"_s);
    EXPECT_EQ(Utf8(account->get_DisplayName()), "ines");
    backend->LocalPlayerInfo->Nickname = ""_s;
    EXPECT_EQ(Utf8(account->get_DisplayName()), "ines") << "an empty backend name is no name";
    backend->LocalPlayerInfo->Nickname = "Ines of Vell"_s;
    EXPECT_EQ(Utf8(account->get_DisplayName()), "Ines of Vell");
}

TEST_F(AccountServiceTest, TheRememberedAccountIsReadWhenFirstUsedAndTypedTextsStay)
{
    // Read at first use, not at wake (no store warning over the home screen).
    Game::OnlineServices::S().credentials = Ref<Game::ICredentialStore>(RememberingStore::New());
    EXPECT_TRUE(String::IsNullOrEmpty(account->Email)) << "nothing is read at wake";
    account->set_UserName("typed"_s);
    Ref<ServiceResult> login = account->Login();
    EXPECT_EQ(Utf8(account->UserName), "typed") << "what the player typed stays";
    EXPECT_EQ(Utf8(account->Email), "kept@example.org");
    EXPECT_EQ(Utf8(account->Password), "kept-pass");
    ASSERT_TRUE(Finished(login));
    Game::OnlineServices::S().credentials = nullptr;
}

TEST_F(AccountServiceTest, OutOfARoomTheRoomPlayersAreThisDeviceAlone)
{
    Ref<Game::RoomPlayersService> players = holder->AddComponent<Game::RoomPlayersService>();
    EXPECT_EQ(players->GetPlayers()->get_Length(), 0);
    Ref<Game::RoomPlayer> local = players->GetLocalPlayer();
    EXPECT_TRUE(local->IsLocal);
    EXPECT_TRUE(local->IsMasterClient) << "offline this device is its own master client";
    EXPECT_EQ(local->Number, -1);
}
} // namespace

SCRIPT_REFLECT(LobbyServicesTest::RememberingStore, "LobbyServicesTest", SCRIPT_IMPLEMENTS(Game::ICredentialStore));
