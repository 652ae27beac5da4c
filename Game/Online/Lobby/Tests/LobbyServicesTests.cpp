// The menus' account and leaderboard services over the backend client: signed out every routine
// answers a failure with its text at once, a password reset goes to the backend's outbox (and no
// further), signed in the account routines and the leaderboard pages answer from the test's own
// backend service, and the room-player service answers offline as this device's own player.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>
#include <utility>
#include <vector>

#include "Game/DataBinding/ServiceContainer.h"
#include "Game/Foundation/Tests/FoundationTestEnvironment.h"
#include "Game/Online/BackendClient.h"
#include "Game/Online/BackendNames.h"
#include "Game/Online/Lobby/LobbyServices.h"
#include "Game/Online/OnlineServices.h"
#include "Kits/BackendStore/Store.h"
#include "Kits/Packages/Backend/Backend.h"
#include "ScriptAPI/GameObject.h"
#include "ScriptAPI/PlayerPrefs.h"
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
        QuellinEngine::PlayerPrefs::DeleteKey(Game::BackendNames::RememberedEmailKey());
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
        // The client remembers the last e-mail in the preferences, which outlive the test.
        for (const Ref<Game::BackendClient>& c : *QuellinEngine::Object::FindObjectsOfType<Game::BackendClient>())
        {
            c->ClearStoredCredentials();
            QuellinEngine::Object::DestroyImmediate(c->get_gameObject());
        }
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

TEST_F(AccountServiceTest, SignedInTheAccountRoutinesAnswerFromTheBackend)
{
    Ref<Game::BackendClient> backend = Game::BackendClient::get_Instance();
    account->set_UserName("Ines"_s);
    account->set_Email("ines@harbour.test"_s);
    account->set_Password("ines-secret"_s);
    Ref<ServiceResult> made = account->Register();
    ASSERT_TRUE(Finished(made));
    EXPECT_FALSE(made->get_Failed()) << Utf8(made->get_Message());
    EXPECT_TRUE(backend->get_IsSignedIn()) << "a new account is signed in";
    ASSERT_TRUE(Finished(account->RefreshAccount()));
    EXPECT_EQ(Utf8(account->get_DisplayName()), "Ines") << "the backend's name";

    account->Logout();
    EXPECT_FALSE(backend->get_IsSignedIn());
    EXPECT_TRUE(account->RefreshAccount()->get_Failed()) << "signed out again";

    struct Case
    {
        const char* password;
        bool signedIn;
        Ref<String> message;
    };
    const Case cases[] = {{"wrong-secret", false, AccountService::BadCredentialsText()},
                          {"ines-secret", true, nullptr}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.password);
        account->set_Password(String::FromUTF8(c.password));
        Ref<ServiceResult> login = account->Login();
        EXPECT_TRUE(login->get_Pending()) << "the answer comes in a later frame";
        ASSERT_TRUE(Finished(login));
        EXPECT_EQ(login->get_Failed(), !c.signedIn);
        if (c.message != nullptr)
        {
            EXPECT_EQ(Utf8(login->get_Message()), Utf8(c.message));
        }
        EXPECT_EQ(backend->get_IsSignedIn(), c.signedIn);
    }
    Ref<ServiceResult> refresh = account->RefreshAccount();
    ASSERT_TRUE(Finished(refresh));
    EXPECT_FALSE(refresh->get_Failed()) << Utf8(refresh->get_Message());
    EXPECT_EQ(Utf8(backend->AccountEmail), "ines@harbour.test");

    // The same address again is refused.
    Ref<ServiceResult> again = account->Register();
    ASSERT_TRUE(Finished(again));
    EXPECT_TRUE(again->get_Failed());
    EXPECT_EQ(Utf8(again->get_Message()), Utf8(AccountService::RegisterFailedText()));
}

TEST_F(AccountServiceTest, SignedInTheLeaderboardPagesComeInRankOrder)
{
    // Three gamers with their scores, each through a device sign-in of its own.
    const std::pair<const char*, int64_t> scores[] = {{"Gull", 300}, {"Tern", 900}, {"Skua", 600}};
    for (const auto& [name, score] : scores)
    {
        bool done = false;
        const Ref<String> nickname = String::FromUTF8(name);
        const int64_t points = score;
        Backend::Client::SignInWithDevice(
            String::FromUTF8(std::string("device-") + name + "-0123456789abcdef0123456789"),
            scriptrt::Lambda([&done, nickname, points](Ref<Backend::SessionClient> session) {
                session->SetNickname(nickname, scriptrt::Lambda([]() {}),
                                     scriptrt::Lambda([](int32_t, Ref<String>) {}));
                session->SubmitScore(Game::BackendNames::Leaderboard(), points,
                                     scriptrt::Lambda([&done](Ref<Backend::Response>) { done = true; }),
                                     scriptrt::Lambda([&done](int32_t, Ref<String>) { done = true; }));
            }),
            scriptrt::Lambda([&done](int32_t, Ref<String>) { done = true; }));
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done && std::chrono::steady_clock::now() < deadline)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            Frame();
        }
        ASSERT_TRUE(done) << name;
    }
    Ref<Game::BackendClient> backend = Game::BackendClient::get_Instance();
    account->set_UserName("Ines"_s);
    account->set_Email("ines@harbour.test"_s);
    account->set_Password("ines-secret"_s);
    ASSERT_TRUE(Finished(account->Register()));
    ASSERT_TRUE(backend->get_IsSignedIn());

    struct Case
    {
        int32_t count;
        int32_t offset;
        std::vector<std::string> rows; // rank, name, score
    };
    const Case cases[] = {
        {10, 0, {"1 Tern 900", "2 Skua 600", "3 Gull 300"}},
        {2, 0, {"1 Tern 900", "2 Skua 600"}},
        {2, 2, {"3 Gull 300"}}, // ranks go on across pages
        {2, 3, {}},             // past the end: an empty page, no failure
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.count) + " from " + std::to_string(c.offset));
        Ref<ServiceResult> page = leaderboard->LoadDefaultPage(c.count, c.offset);
        ASSERT_TRUE(Finished(page));
        ASSERT_FALSE(page->get_Failed()) << Utf8(page->get_Message());
        auto entries =
            scriptrt::Cast<System::Collections::Generic::List<Ref<Backend::LeaderboardEntry>>>(page->get_Data());
        ASSERT_TRUE(entries != nullptr);
        std::vector<std::string> rows;
        for (int32_t i = 0; i < entries->get_Count(); ++i)
        {
            Ref<Backend::LeaderboardEntry> e = entries->get_Item(i);
            rows.push_back(std::to_string(e->Rank) + " " + Utf8(e->Nickname) + " " + std::to_string(e->Score));
        }
        EXPECT_EQ(rows, c.rows);
    }
    // A board nobody scored on is empty.
    Ref<ServiceResult> other = leaderboard->LoadPage("weekly"_s, 10, 0);
    ASSERT_TRUE(Finished(other));
    EXPECT_FALSE(other->get_Failed());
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
