// The account views on a small scene: the register checks in their order, the form of each
// identity, showing without internet, signed in and out, signing in (and the sign-out a refused
// remembered sign-in leaves pending), the quick and preset sign-ins, e-mail attachment, the name's
// button, change and refusal, and the form to return to. The backend is a recording fake.
#include <gtest/gtest.h>

#include <map>

#include "Game/AppFlow/Tests/MenuFixture.h"
#include "Game/Online/BackendClient.h"
#include "Game/Online/OnlineServices.h"
#include "Game/Online/Screens/OnlineScreenServices.h"
#include "Game/Online/Screens/AccountViews.h"
#include "Game/Online/Screens/Tests/OnlineScreensFixture.h"
#include "ScriptAPI/Transform.h"
#include "ScriptUI/Controls/Button.h"
#include "ScriptUI/Controls/InputField.h"
#include "ScriptUI/Controls/Toggle.h"
#include "ScriptUI/Core/Text.h"

namespace
{
using namespace MenuTest;
using namespace OnlineScreensTest;
using Game::AccountViews;
using QuellinEngine::GameObject;
using QuellinEngine::UI::InputField;
using System::String;

Ref<GameObject> Child(const char* name, const Ref<GameObject>& parent)
{
    Ref<GameObject> object = GameObject::New(String::FromUTF8(name));
    if (parent != nullptr)
        object->get_transform()->SetParent(parent->get_transform(), false);
    return object;
}

Ref<InputField> NewField(const char* name, const Ref<GameObject>& parent)
{
    return Child(name, parent)->AddComponent<InputField>();
}

class AccountViewsTest : public MenuScene
{
protected:
    void SetUp() override
    {
        MenuScene::SetUp();
        accounts = FakeAccounts::New();
        Game::OnlineScreenServices::S().accounts = Ref<Game::IAccountBackend>(accounts);

        Ref<GameObject> object = GameObject::New("Account"_s);
        object->SetActive(false);
        views = object->AddComponent<AccountViews>();
        views->root = Child("Root", object);
        views->root->SetActive(false);
        views->loginForm = Child("Login", views->root);
        views->loginEmail = NewField("LoginEmail", views->loginForm);
        views->loginPassword = NewField("LoginPassword", views->loginForm);
        views->registerForm = Child("Register", views->root);
        views->registerName = NewField("RegisterName", views->registerForm);
        views->registerEmail = NewField("RegisterEmail", views->registerForm);
        views->registerPassword = NewField("RegisterPassword", views->registerForm);
        views->subscribeToggle = Child("Subscribe", views->registerForm)->AddComponent<QuellinEngine::UI::Toggle>();
        views->accountForm = Child("AccountForm", views->root);
        views->accountPlayerId = NewField("PlayerId", views->accountForm);
        views->accountEmail = NewField("Email", views->accountForm);
        views->changeNameButton = Child("ChangeName", views->accountForm)->AddComponent<QuellinEngine::UI::Button>();
        views->linkForm = Child("Link", views->root);
        views->linkEmail = NewField("LinkEmail", views->linkForm);
        views->quickStatus = NewText("QuickStatus", views->root);
        views->quickEmail = NewField("QuickEmail", views->root);
        views->quickPassword = NewField("QuickPassword", views->root);
        views->extraA = Child("ExtraA", views->root);
        views->extraB = Child("ExtraB", views->root);
        for (const Ref<GameObject>& form : {views->loginForm, views->registerForm, views->accountForm, views->linkForm})
            form->SetActive(false);
        object->SetActive(true);

        Ref<scriptrt::Array<Ref<Game::MenuScreenPanel>>> panels =
            scriptrt::Array<Ref<Game::MenuScreenPanel>>::New(navigator->panels->get_Length() + 1);
        for (int32_t i = 0; i < navigator->panels->get_Length(); ++i)
            (*panels)[i] = (*navigator->panels)[i];
        (*panels)[navigator->panels->get_Length()] = views;
        navigator->panels = panels;
        loading->Show(false, false); // the flow controller's wake-up shows it
        TakeCalls();
    }
    void TearDown() override
    {
        Game::OnlineScreenServices::S().accounts = nullptr;
        accounts = nullptr;
        views = nullptr;
        Calls().clear();
        MenuScene::TearDown();
    }

    // Screen 9 over the home screen, so a close goes back home.
    void Open()
    {
        navigator->ShowScreen(0, false);
        navigator->ShowScreen(9, true);
        TakeCalls();
    }
    bool Closed() { return navigator->currentScreen == 0; }
    std::vector<std::string> ShownForms()
    {
        std::vector<std::string> shown;
        for (const Ref<GameObject>& form : {views->loginForm, views->registerForm, views->accountForm, views->linkForm})
            if (form->get_activeSelf())
                shown.push_back(Utf8(form->get_name()));
        return shown;
    }
    static std::string PopupText()
    {
        Ref<Game::PopupPanel> panel = Game::PopupPanel::get_Instance();
        if (panel->entries->get_Count() == 0)
            return "<none>";
        Ref<GameObject> entry = panel->entries->get_Item(panel->entries->get_Count() - 1);
        return TextOf(entry->GetComponent<Game::PopupEntry>()->label);
    }
    static void Type(const Ref<InputField>& field, const char* text) { field->set_text(String::FromUTF8(text)); }

    static inline Ref<FakeAccounts> accounts;
    static inline Ref<AccountViews> views;
};

TEST_F(AccountViewsTest, RegisteringChecksNameEmailAndPasswordInThatOrder)
{
    struct Case
    {
        const char* name;
        const char* email;
        const char* password;
        const char* popup; // null: the request is sent
    };
    const Case cases[] = {
        {"A", "ann.example.org", "12345678", "Online/EmailInvalid"},
        {"", "", "", "Online/NameMissing"},
        {"Ann", "", "1", "Online/EmailInvalid"},
        {"Ann", "no-at-sign", "", "Online/EmailInvalid"},
        {"Ann", "ann@example.org", "1234567", "Online/PasswordTooShort"},
        {"Ann", "ann@example.org", "", "Online/PasswordTooShort"},
        {"Ann", "ann@example.org", "12345678", nullptr},
        {"A", "@example.org", "abcdefgh", nullptr},
    };
    Open();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.name) + " " + c.email + " " + c.password);
        Game::PopupPanel::get_Instance()->ClearAll();
        Type(views->registerName, c.name);
        Type(views->registerEmail, c.email);
        Type(views->registerPassword, c.password);
        views->Register();
        if (c.popup != nullptr)
        {
            EXPECT_EQ(PopupText(), c.popup);
            EXPECT_TRUE(TakeCalls().empty());
            EXPECT_FALSE(loading->IsShown());
        }
        else
        {
            EXPECT_EQ(PopupText(), "<none>");
            EXPECT_EQ(TakeCalls(), std::vector<std::string>{std::string("CreateAccount ") + c.name + " " + c.email +
                                                            " " + c.password});
            EXPECT_TRUE(loading->IsShown());
            accounts->failed->Invoke();
            EXPECT_EQ(PopupText(), "Online/RegisterFailed") << "the failure names no typed text";
            EXPECT_FALSE(loading->IsShown());
        }
    }
}

// Register pressed again and again on a form still wrong shows one message, the latest check's
// (they used to pile up); once the form is put right and sent, no message about it stays.
TEST_F(AccountViewsTest, TheFormsMessagesReplaceEachOtherAndGoOnceItIsRight)
{
    struct Step
    {
        const char* name;
        const char* email;
        const char* password;
        const char* popup;
    };
    const Step steps[] = {
        {"", "", "", "Online/NameMissing"},
        {"", "", "", "Online/NameMissing"},
        {"Ann", "", "", "Online/EmailInvalid"},
        {"Ann", "ann@example.org", "123", "Online/PasswordTooShort"},
        {"Ann", "ann@example.org", "12345678", "<none>"},
    };
    Open();
    Game::PopupPanel::get_Instance()->ClearAll();
    for (const Step& s : steps)
    {
        SCOPED_TRACE(std::string(s.name) + " " + s.email + " " + s.password);
        Type(views->registerName, s.name);
        Type(views->registerEmail, s.email);
        Type(views->registerPassword, s.password);
        views->Register();
        EXPECT_EQ(Game::PopupPanel::get_Instance()->entries->get_Count(), std::string(s.popup) == "<none>" ? 0 : 1);
        EXPECT_EQ(PopupText(), s.popup);
    }
    EXPECT_EQ(TakeCalls(), std::vector<std::string>{"CreateAccount Ann ann@example.org 12345678"});
}

TEST_F(AccountViewsTest, ACreatedAccountClosesTheScreenAndFillsTheAccountForm)
{
    Open();
    Type(views->registerName, "Ann");
    Type(views->registerEmail, "ann@example.org");
    Type(views->registerPassword, "12345678");
    views->Register();
    accounts->playerId = "Ann2"_s;
    accounts->done->Invoke();
    EXPECT_TRUE(Closed());
    EXPECT_FALSE(loading->IsShown());
    EXPECT_EQ(Utf8(views->accountEmail->get_text()), "ann@example.org");
    EXPECT_EQ(Utf8(views->accountPlayerId->get_text()), "Ann2");
}

TEST_F(AccountViewsTest, TheIdentityChoosesTheForm)
{
    struct Case
    {
        int32_t flags;
        std::vector<std::string> forms;
        bool closed;
    };
    const Case cases[] = {
        {6, {"AccountForm"}, false}, {4, {"AccountForm"}, false}, {2, {"Register"}, false}, {0, {}, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.flags);
        Open();
        views->ShowForIdentity(c.flags);
        EXPECT_EQ(ShownForms(), c.forms);
        EXPECT_EQ(Closed(), c.closed);
    }
}

TEST_F(AccountViewsTest, ShowingFollowsReachabilityAndSignIn)
{
    struct Case
    {
        bool internet;
        bool signedIn;
        int32_t flags;
        bool extras;
        std::vector<std::string> forms;
        bool closed;
    };
    const Case cases[] = {{false, true, 4, true, {}, true},
                          {true, false, 4, false, {"Register"}, false},
                          {true, true, 4, true, {"AccountForm"}, false},
                          {true, true, 2, false, {"Register"}, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.internet << c.signedIn << c.flags);
        Game::PopupPanel::get_Instance()->ClearAll();
        views->HideForms();
        accounts->internet = c.internet;
        accounts->signedIn = c.signedIn;
        accounts->identityFlags = c.flags;
        views->ShowExtras = c.extras;
        Open();
        EXPECT_EQ(ShownForms(), c.forms);
        EXPECT_EQ(Closed(), c.closed);
        EXPECT_EQ(PopupText(), c.internet ? "<none>" : "Online/NoConnection");
        if (!c.closed)
        {
            EXPECT_EQ(views->extraA->get_activeSelf(), c.extras);
            EXPECT_EQ(views->extraB->get_activeSelf(), c.extras);
        }
    }
    EXPECT_EQ(Utf8(views->accountEmail->get_text()), "ann@example.org");
    EXPECT_EQ(Utf8(views->accountPlayerId->get_text()), "Ann");
    EXPECT_NE(views->identityAction, nullptr) << "made at the first show";
    EXPECT_NE(views->closeAction, nullptr);
}

TEST_F(AccountViewsTest, SigningInClosesAndARefusalForgetsThePassword)
{
    struct Case
    {
        bool fromRegister;
        bool succeeds;
    };
    for (const Case c : {Case{false, true}, Case{false, false}, Case{true, true}})
    {
        SCOPED_TRACE(testing::Message() << c.fromRegister << c.succeeds);
        Open();
        Type(views->loginEmail, "login@example.org");
        Type(views->loginPassword, "loginpass");
        Type(views->registerEmail, "reg@example.org");
        Type(views->registerPassword, "regpass12");
        views->SignOutOnClose = true;
        views->SignIn(c.fromRegister);
        EXPECT_EQ(TakeCalls(),
                  std::vector<std::string>{c.fromRegister ? "SignInWithEmail reg@example.org regpass12"
                                                          : "SignInWithEmail login@example.org loginpass"});
        EXPECT_TRUE(loading->IsShown());
        (c.succeeds ? accounts->done : accounts->failed)->Invoke();
        EXPECT_FALSE(loading->IsShown());
        EXPECT_EQ(Closed(), c.succeeds);
        if (c.succeeds)
            EXPECT_TRUE(TakeCalls().empty()) << "a successful sign-in clears the pending sign-out";
        else
        {
            EXPECT_EQ(TakeCalls(), std::vector<std::string>{"ForgetPassword"});
            EXPECT_EQ(PopupText(), "Online/SignInFailed");
        }
    }
}

TEST_F(AccountViewsTest, TheClientsLoginFormSignsOutWhenLeftWithoutSigningIn)
{
    EXPECT_EQ(Game::OnlineServices::S().login.object(), static_cast<System::Object*>(views.get()));
    EXPECT_EQ(views->loginPassword->get_contentKind(), QuellinEngine::UI::InputContentKind::Hidden);
    EXPECT_EQ(views->registerPassword->get_contentKind(), QuellinEngine::UI::InputContentKind::Hidden);
    Open();
    Game::OnlineServices::S().login->ShowLogin("ann@example.org"_s, ""_s, true);
    EXPECT_EQ(ShownForms(), std::vector<std::string>{"Login"});
    EXPECT_EQ(Utf8(views->loginEmail->get_text()), "ann@example.org");
    views->Close();
    EXPECT_EQ(TakeCalls(), std::vector<std::string>{"SignOut"});
    EXPECT_FALSE(views->SignOutOnClose);
    EXPECT_TRUE(Closed());
}

TEST_F(AccountViewsTest, QuickAndPresetSignInsGoToTheOnlineMenu)
{
    views->presetEmailB = "dev@example.org"_s;
    views->presetPasswordB = "devpass12"_s;
    Open();
    views->PresetSignInB();
    EXPECT_EQ(TakeCalls(), std::vector<std::string>{"SignInWithEmail dev@example.org devpass12"});
    EXPECT_EQ(TextOf(views->quickStatus), "Preset account");
    accounts->done->Invoke();
    EXPECT_EQ(navigator->currentScreen, 10);
    EXPECT_TRUE(History().empty());
    EXPECT_FALSE(loading->IsShown());
}

TEST_F(AccountViewsTest, AttachingAnEmailAsksToSignInWithIt)
{
    Open();
    views->LinkEmail(views->linkEmail);
    EXPECT_EQ(PopupText(), "Online/EnterEmail");
    EXPECT_TRUE(TakeCalls().empty());

    Type(views->linkEmail, "new@example.org");
    views->LinkEmail(views->linkEmail);
    EXPECT_EQ(TakeCalls(), std::vector<std::string>{"LinkEmail new@example.org"});
    EXPECT_EQ(PopupText(), "Online/LinkRequestSent");
    accounts->email = "new@example.org"_s;
    accounts->done->Invoke();
    EXPECT_EQ(ShownForms(), std::vector<std::string>{"Login"});
    EXPECT_EQ(Utf8(views->loginEmail->get_text()), "new@example.org");
    EXPECT_EQ(PopupText(), "Online/PleaseSignIn");
    EXPECT_FALSE(views->SignOutOnClose);
}

TEST_F(AccountViewsTest, TheNameButtonWaitsForANewNameAndARefusalPutsTheOldOneBack)
{
    accounts->identityFlags = 4;
    Open();
    struct Case
    {
        const char* typed;
        bool interactable;
    };
    for (const Case& c : {Case{"Ann", false}, Case{"Anne", true}, Case{"", true}})
    {
        SCOPED_TRACE(c.typed);
        Type(views->accountPlayerId, c.typed);
        views->UpdateNameButton(views->accountPlayerId);
        EXPECT_EQ(views->changeNameButton->get_interactable(), c.interactable);
    }

    Type(views->accountPlayerId, "Bob");
    views->ChangeName(views->accountPlayerId);
    EXPECT_EQ(TakeCalls(), std::vector<std::string>{"ChangeName Bob"});
    accounts->failed->Invoke();
    EXPECT_EQ(PopupText(), "Online/NameRefused");
    EXPECT_EQ(Utf8(views->accountPlayerId->get_text()), "Ann");

    views->ChangeName(views->accountPlayerId);
    accounts->sessionFailed->Invoke();
    EXPECT_EQ(PopupText(), "Online/SessionInvalid");

    Type(views->accountPlayerId, "Bob");
    views->ChangeName(views->accountPlayerId);
    accounts->playerId = "Bob"_s;
    accounts->done->Invoke();
    EXPECT_EQ(Utf8(views->accountPlayerId->get_text()), "Bob");
    EXPECT_EQ(PopupText(), "Online/NameChangedBob");
    EXPECT_FALSE(views->changeNameButton->get_interactable());
    EXPECT_FALSE(loading->IsShown());

    Type(views->accountPlayerId, "Bo b!");
    views->SanitizeName(views->accountPlayerId);
    EXPECT_EQ(Utf8(views->accountPlayerId->get_text()),
              Utf8(Game::BackendClient::MakeNameSafe(Game::BackendClient::MakeKeySafe("Bo b!"_s))));
}

TEST_F(AccountViewsTest, AButtonOpenedFormReturnsToTheFormBeforeIt)
{
    Open();
    EXPECT_EQ(ShownForms(), std::vector<std::string>{"Register"});
    views->OpenLoginForm();
    EXPECT_EQ(ShownForms(), std::vector<std::string>{"Login"});
    views->ReturnToActiveForm();
    EXPECT_EQ(ShownForms(), std::vector<std::string>{"Register"});

    views->HideForms();
    views->OpenLinkForm();
    EXPECT_EQ(ShownForms(), std::vector<std::string>{"Link"});
    views->ReturnToActiveForm();
    EXPECT_TRUE(ShownForms().empty());
    EXPECT_TRUE(Closed()) << "nothing to return to";
}

TEST_F(AccountViewsTest, TheFormsStartFromTheRememberedAccountAndKeepWhatWasTyped)
{
    struct Case
    {
        const char* what;
        const char* name;
        const char* email;
        const char* password;
        const char* typedEmail; // typed into both e-mail fields before the form opens
        const char* loginEmail;
        const char* loginPassword;
        const char* registerName;
        const char* registerEmail;
    };
    const Case cases[] = {
        {"remembered", "Captain", "captain@harbour.test", "kept-secret", "", "captain@harbour.test", "kept-secret",
         "Captain", "captain@harbour.test"},
        {"typed text stays", "Captain", "captain@harbour.test", "kept-secret", "typed@harbour.test",
         "typed@harbour.test", "kept-secret", "Captain", "typed@harbour.test"},
        {"nothing remembered", "", "", "", "", "", "", "", ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        accounts->rememberedName = String::FromUTF8(c.name);
        accounts->rememberedEmail = String::FromUTF8(c.email);
        accounts->rememberedPassword = String::FromUTF8(c.password);
        for (const Ref<InputField>& field : {views->loginEmail, views->loginPassword, views->registerName,
                                             views->registerEmail, views->registerPassword})
            field->set_text(String::Empty());
        Type(views->loginEmail, c.typedEmail);
        Type(views->registerEmail, c.typedEmail);
        Open();
        views->OpenLoginForm();
        EXPECT_EQ(Utf8(views->loginEmail->get_text()), c.loginEmail);
        EXPECT_EQ(Utf8(views->loginPassword->get_text()), c.loginPassword);
        views->ShowRegister();
        EXPECT_EQ(Utf8(views->registerName->get_text()), c.registerName);
        EXPECT_EQ(Utf8(views->registerEmail->get_text()), c.registerEmail);
        EXPECT_EQ(Utf8(views->registerPassword->get_text()), "") << "a new account's password is never filled in";
    }
    // The client's own login form names the account it asks for: that wins over the memory.
    accounts->rememberedEmail = "captain@harbour.test"_s;
    views->loginEmail->set_text(String::Empty());
    views->ShowLogin("other@harbour.test"_s, nullptr, false);
    EXPECT_EQ(Utf8(views->loginEmail->get_text()), "other@harbour.test");
}
} // namespace

namespace AccountViewsStoreTest
{
// A credential store holding what the view-model menus' account screen remembered.
class AccountScreenStore : public System::Object, public Game::ICredentialStore
{
    SCRIPT_CLASS(AccountScreenStore, System::Object);

public:
    // The account views' three entries at first; what the client keeps (its e-mail) is kept too.
    Ref<String> Get(Ref<String> key) override
    {
        const std::string k = key != nullptr ? key->ToUTF8() : std::string();
        if (const auto kept = Kept().find(k); kept != Kept().end())
            return String::FromUTF8(kept->second);
        return k == "UserName"   ? "Bosun"_s
               : k == "Email"    ? "bosun@harbour.test"_s
               : k == "Password" ? "bosun-secret"_s
                                 : nullptr;
    }
    bool Set(Ref<String> key, Ref<String> value) override
    {
        Kept()[key->ToUTF8()] = value->ToUTF8();
        return true;
    }
    void Delete(Ref<String> key) override { Kept().erase(key->ToUTF8()); }
    static std::map<std::string, std::string>& Kept()
    {
        static std::map<std::string, std::string> kept;
        return kept;
    }
};
} // namespace AccountViewsStoreTest

namespace
{
TEST_F(AccountViewsTest, TheBackendClientsAccountsReadTheRememberedAccountFromTheStore)
{
    Game::OnlineServices::Statics& services = Game::OnlineServices::S();
    Ref<Game::ICredentialStore> saved = services.credentials;
    Ref<Game::BackendClient> client = Game::BackendClient::get_Instance();
    const Ref<String> email = client->get_RememberedEmail();
    Ref<Game::BackendClientFriends> backend = Game::BackendClientFriends::New();

    // No store: nothing is remembered.
    services.credentials = nullptr;
    client->set_RememberedEmail(String::Empty());
    EXPECT_EQ(Utf8(backend->get_RememberedName()), "");
    EXPECT_EQ(Utf8(backend->get_RememberedEmail()), "");
    EXPECT_EQ(Utf8(backend->get_RememberedPassword()), "");

    services.credentials = Ref<Game::ICredentialStore>(AccountViewsStoreTest::AccountScreenStore::New());
    EXPECT_EQ(Utf8(backend->get_RememberedName()), "Bosun");
    EXPECT_EQ(Utf8(backend->get_RememberedEmail()), "bosun@harbour.test");
    EXPECT_EQ(Utf8(backend->get_RememberedPassword()), "bosun-secret");
    // The client's own memory of its last sign-in comes first.
    client->set_RememberedEmail("captain@harbour.test"_s);
    EXPECT_EQ(Utf8(backend->get_RememberedEmail()), "captain@harbour.test");

    client->set_RememberedEmail(email);
    AccountViewsStoreTest::AccountScreenStore::Kept().clear();
    services.credentials = saved;
}
} // namespace

SCRIPT_REFLECT(AccountViewsStoreTest::AccountScreenStore, "AccountViewsStoreTest",
               SCRIPT_IMPLEMENTS(Game::ICredentialStore));
