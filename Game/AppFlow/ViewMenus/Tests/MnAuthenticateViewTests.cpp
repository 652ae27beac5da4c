// The authentication view over a fake secure store and a fake account service: what is remembered
// where (the texts only in the secure store, never the preferences), forgetting with RememberMe
// off, a machine without a secure store (nothing remembered, one warning), the e-mail blanked on
// every show, the commands' success and failure, the subscription after registering, and that no
// password reaches the log.
#include <gtest/gtest.h>

#include <map>

#include "Game/AppFlow/ViewMenus/MnAuthenticateView.h"
#include "Game/AppFlow/ViewMenus/ViewMenuTexts.h"
#include "Game/AppFlow/ViewMenus/MnSubscribeView.h"
#include "Game/AppFlow/ViewMenus/Tests/ViewMenuFixture.h"
#include "Game/Online/OnlineServices.h"
#include "ScriptAPI/PlayerPrefs.h"
#include "Tests/Support/LogRecorder.h"
#include "scriptrt/Reflect.h"

namespace AuthTest
{
using Game::ServiceResult;
using QuellinEngine::PlayerPrefs;
using scriptrt::Ref;
using System::String;

// The secure store: texts by key, or (unavailable) nothing kept at all.
class FakeStore : public System::Object, public Game::ICredentialStore
{
    SCRIPT_CLASS(FakeStore, System::Object);

public:
    bool available;
    static std::map<std::string, std::string>& Kept()
    {
        static std::map<std::string, std::string> kept;
        return kept;
    }
    Ref<String> Get(Ref<String> key) override
    {
        auto it = Kept().find(key->ToUTF8());
        return it == Kept().end() ? String::Empty() : String::FromUTF8(it->second);
    }
    bool Set(Ref<String> key, Ref<String> value) override
    {
        if (!available)
            return false;
        Kept()[key->ToUTF8()] = value->ToUTF8();
        return true;
    }
    void Delete(Ref<String> key) override { Kept().erase(key->ToUTF8()); }
};

// The account service: what it was given, and results the test answers.
class FakeAccount : public System::Object, public Game::IAccountService
{
    SCRIPT_CLASS(FakeAccount, System::Object);

public:
    Ref<String> user;
    Ref<String> password;
    Ref<String> email;
    Ref<ServiceResult> result;
    Ref<String> failure; // null: the operations succeed
    static std::vector<std::string>& Calls()
    {
        static std::vector<std::string> calls;
        return calls;
    }

    void set_UserName(Ref<String> v) override { user = v; }
    void set_Password(Ref<String> v) override { password = v; }
    void set_Email(Ref<String> v) override { email = v; }
    Ref<ServiceResult> Answer(const char* call)
    {
        Calls().push_back(call);
        result = ServiceResult::New();
        if (failure != nullptr)
            result->Fail(failure);
        result->Complete();
        return result;
    }
    Ref<ServiceResult> Login() override { return Answer("login"); }
    Ref<ServiceResult> RefreshAccount() override { return Answer("refresh"); }
    Ref<ServiceResult> Register() override { return Answer("register"); }
    Ref<ServiceResult> RequestPasswordReset(Ref<String> e) override { return Answer(("reset " + e->ToUTF8()).c_str()); }
    void Logout() override { Calls().push_back("logout"); }
};
} // namespace AuthTest

SCRIPT_REFLECT(AuthTest::FakeStore, "AuthTest", SCRIPT_IMPLEMENTS(Game::ICredentialStore), SCRIPT_FIELD(available));
SCRIPT_REFLECT(AuthTest::FakeAccount, "AuthTest", SCRIPT_IMPLEMENTS(Game::IAccountService), SCRIPT_FIELD(user),
               SCRIPT_FIELD(password), SCRIPT_FIELD(email), SCRIPT_FIELD(result), SCRIPT_FIELD(failure));

namespace AuthTest
{
namespace
{
using Strings = std::vector<std::string>;
std::string NoStoreText()
{
    return Game::ViewMenuTexts::Term(Game::ViewMenuTexts::AuthNoStore)->ToUTF8();
}
using View = Game::MnAuthenticateView;

class MnAuthenticateViewTest : public ViewMenuTest::ViewMenuScene
{
protected:
    void SetUp() override
    {
        ViewMenuScene::SetUp();
        FakeStore::Kept().clear();
        FakeAccount::Calls().clear();
        store = FakeStore::New();
        store->available = true;
        Game::OnlineServices::S().credentials = Ref<Game::ICredentialStore>(store);
        account = FakeAccount::New();
        for (Ref<String> key : {View::AccountOptionKey(), View::RememberMeKey(), View::SubscribeKey()})
            PlayerPrefs::DeleteKey(key);
        view = Make();
    }
    void TearDown() override
    {
        Game::OnlineServices::S().credentials = nullptr;
        view = nullptr;
        store = nullptr;
        account = nullptr;
        subscribe = nullptr;
        ViewMenuScene::TearDown();
    }
    static Ref<View> Make()
    {
        Ref<View> v = QuellinEngine::GameObject::New("Account"_s)->AddComponent<View>();
        v->AccountService = Ref<Game::IAccountService>(account);
        return v;
    }
    // Shows and hides the view once with these fields typed.
    void TypeAndHide(const char* user, const char* password, const char* email, int32_t option = 0)
    {
        view->Open();
        Frame();
        if (option != 0)
            view->set_AccountOption(option);
        view->set_UserName(String::FromUTF8(user));
        view->set_Password(String::FromUTF8(password));
        view->set_Email(String::FromUTF8(email));
        view->Close();
        Frame();
    }
    static bool InPreferences(const char* text)
    {
        for (Ref<String> key : {"UserName"_s, "Password"_s, "Email"_s})
            if (PlayerPrefs::HasKey(key) && PlayerPrefs::GetString(key, ""_s)->ToUTF8() == text)
                return true;
        return false;
    }

    static inline Ref<FakeStore> store;
    static inline Ref<FakeAccount> account;
    static inline Ref<View> view;
    static inline Ref<Game::MnSubscribeView> subscribe;
};

TEST_F(MnAuthenticateViewTest, TheTypedAccountIsRememberedOnlyInTheSecureStore)
{
    TypeAndHide("ada", "s3cret!", "ada@example.org", 3);
    EXPECT_EQ(FakeStore::Kept(), (std::map<std::string, std::string>{
                                     {"Email", "ada@example.org"}, {"Password", "s3cret!"}, {"UserName", "ada"}}));
    EXPECT_FALSE(InPreferences("s3cret!"));
    EXPECT_FALSE(InPreferences("ada"));
    EXPECT_EQ(PlayerPrefs::GetInt(View::AccountOptionKey(), -1), 3);

    // The next view (the next run) finds name and password again; the e-mail is blanked.
    view = Make();
    view->Open();
    Frame();
    EXPECT_EQ(view->get_UserName()->ToUTF8(), "ada");
    EXPECT_EQ(view->get_Password()->ToUTF8(), "s3cret!");
    EXPECT_EQ(view->get_Email()->ToUTF8(), "");
    EXPECT_EQ(view->get_AccountOption(), 3);
}

TEST_F(MnAuthenticateViewTest, WithRememberMeOffHidingForgetsAllSixEntries)
{
    TypeAndHide("ada", "s3cret!", "ada@example.org", 2);
    view->Open();
    Frame();
    view->set_RememberMe(false);
    view->Close();
    Frame();
    EXPECT_TRUE(FakeStore::Kept().empty());
    for (Ref<String> key : {View::AccountOptionKey(), View::RememberMeKey(), View::SubscribeKey()})
        EXPECT_FALSE(PlayerPrefs::HasKey(key)) << key->ToUTF8();
    view = Make();
    view->Open();
    Frame();
    EXPECT_EQ(view->get_UserName()->ToUTF8(), "");
    EXPECT_EQ(view->get_Password()->ToUTF8(), "");
    EXPECT_EQ(view->get_AccountOption(), 1);
    EXPECT_TRUE(view->get_RememberMe());
    EXPECT_TRUE(view->get_SubscribeAfterRegister());
}

// Without a store that keeps the account (none on a desktop without a keyring, or one that
// refuses), nothing is written in the clear; the form says so in its own line, not a notice over
// it (the log's one warning is the developer's); what was typed stays for the run, so the account
// still signs in.
TEST_F(MnAuthenticateViewTest, WithoutASecureStoreNothingIsRememberedAndTheFormSaysSoInItsOwnLine)
{
    view->Open();
    Frame();
    EXPECT_EQ(view->get_StoreNote()->ToUTF8(), "") << "a store that keeps the account";
    view->Close();
    Frame();
    for (bool registered : {true, false})
    {
        SCOPED_TRACE(registered ? "a store that refuses" : "none");
        FakeStore::Kept().clear();
        FakeAccount::Calls().clear();
        store->available = false;
        Game::OnlineServices::S().credentials = registered ? Ref<Game::ICredentialStore>(store) : nullptr;
        view = Make();
        LogRecorder log;
        TypeAndHide("ada", "s3cret!", "ada@example.org");
        TypeAndHide("ada", "s3cret!", "ada@example.org");
        EXPECT_TRUE(FakeStore::Kept().empty());
        EXPECT_FALSE(InPreferences("s3cret!"));
        EXPECT_EQ(log.Count(kLogTypeWarning, "not remembered"), 1u);
        EXPECT_EQ(view->get_StoreNote()->ToUTF8(), NoStoreText());
        // Opened again in the same run: the typed account is still there and signs in.
        view->Open();
        Frame();
        EXPECT_EQ(view->get_StoreNote()->ToUTF8(), NoStoreText());
        EXPECT_EQ(view->get_UserName()->ToUTF8(), "ada");
        EXPECT_EQ(view->get_Password()->ToUTF8(), "s3cret!");
        view->LoginCommand();
        Frame();
        EXPECT_EQ(FakeAccount::Calls().size(), 1u);
        view->Close();
        Frame();
    }
}

TEST_F(MnAuthenticateViewTest, CommandsCloseOnSuccessAndKeepTheViewOnFailure)
{
    struct Row
    {
        const char* command;
        bool fails;
        Strings calls;
        bool staysOpen;
    };
    const Row rows[] = {
        {"login", false, {"login"}, false},
        {"login", true, {"login"}, true},
        {"register", false, {"register"}, false},
        {"register", true, {"register"}, true},
        {"reset", false, {"reset ada@example.org"}, true},
        {"refresh", true, {"refresh"}, true},
        {"logout", false, {"logout"}, false},
    };
    for (const Row& row : rows)
    {
        view->Open();
        Frame();
        view->set_SubscribeAfterRegister(false);
        view->set_UserName("ada"_s);
        view->set_Password("s3cret!"_s);
        view->set_Email("ada@example.org"_s);
        account->failure = row.fails ? "wrong password"_s : nullptr;
        FakeAccount::Calls().clear();
        TakeNotices();
        LogRecorder log;
        const std::string c = row.command;
        if (c == "login")
            view->LoginCommand();
        else if (c == "register")
            view->RegisterCommand();
        else if (c == "reset")
            view->ResetPasswordCommand();
        else if (c == "refresh")
            view->RefreshAccountCommand();
        else
            view->LogoutCommand();
        Frame();
        Frame();
        EXPECT_EQ(FakeAccount::Calls(), row.calls) << c;
        EXPECT_EQ(view->get_IsVisible(), row.staysOpen) << c << (row.fails ? " failing" : "");
        EXPECT_FALSE(view->get_IsBusy()) << c;
        EXPECT_EQ(TakeNotices(), row.fails ? Strings{"3:wrong password"} : Strings{}) << c;
        EXPECT_EQ(log.Count("s3cret!"), 0u) << "the password never reaches the log";
        if (c == "login" || c == "register")
        {
            EXPECT_EQ(account->user->ToUTF8(), "ada");
            EXPECT_EQ(account->password->ToUTF8(), "s3cret!");
        }
        view->Close();
        Frame();
    }
    EXPECT_EQ(account->email->ToUTF8(), "ada@example.org") << "the registration's e-mail";
}

TEST_F(MnAuthenticateViewTest, RegisteringSubscribesTheAddressOnlyWhenAsked)
{
    subscribe = QuellinEngine::GameObject::New("Subscribe"_s)->AddComponent<Game::MnSubscribeView>();
    for (bool asked : {false, true})
    {
        subscribe->set_Email(""_s);
        view->Open();
        Frame();
        view->set_SubscribeAfterRegister(asked);
        view->set_UserName("ada"_s);
        view->set_Email("ada@example.org"_s);
        view->RegisterCommand();
        Frame();
        EXPECT_FALSE(view->get_IsVisible());
        EXPECT_EQ(subscribe->get_Email()->ToUTF8(), asked ? "ada@example.org" : "") << asked;
        if (asked)
        {
            EXPECT_EQ(subscribe->get_FirstName()->ToUTF8(), "ada");
        }
        Frame();
    }
}
} // namespace
} // namespace AuthTest
