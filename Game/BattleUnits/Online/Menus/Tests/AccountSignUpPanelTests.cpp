// The account sign-up screen over the menus' test scene: an empty password asks for it and sends
// nothing; a sign-up and its failure never write what was typed to the log or a popup.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "Game/AppFlow/MenuTerms.h"
#include "Game/AppFlow/Tests/MenuFixture.h"
#include "Game/BattleUnits/Online/Menus/AccountSignUpPanel.h"
#include "Game/Online/BackendClient.h"
#include "Game/Online/BackendNames.h"
#include "Game/Online/OnlineServices.h"
#include "Kits/Packages/Backend/Backend.h"
#include "ScriptAPI/Transform.h"
#include "ScriptUI/Controls/InputField.h"
#include "Tests/Support/LogRecorder.h"

namespace SignUpTest
{
using Game::AccountSignUpPanel;
using QuellinEngine::GameObject;
using scriptrt::Ref;
using System::String;

class AccountSignUpPanelTest : public MenuTest::MenuScene
{
protected:
    void SetUp() override
    {
        MenuScene::SetUp();
        panelObject = GameObject::New("SignUp"_s);
        panel = panelObject->AddComponent<AccountSignUpPanel>();
        auto field = [](const char* name) {
            Ref<GameObject> object = GameObject::New(String::FromUTF8(name));
            object->get_transform()->SetParent(panelObject->get_transform(), false);
            return object->AddComponent<QuellinEngine::UI::InputField>();
        };
        panel->firstField = field("Name");
        panel->secondField = field("Email");
        panel->thirdField = field("Password");
    }
    void TearDown() override
    {
        QuellinEngine::Object::DestroyImmediate(panelObject);
        panelObject = nullptr;
        panel = nullptr;
        MenuScene::TearDown();
    }
    static std::string Term(const Ref<String>& term) { return Game::MenuTerms::Translate(term)->ToUTF8(); }

    static inline Ref<AccountSignUpPanel> panel;
    static inline Ref<GameObject> panelObject;
};

TEST_F(AccountSignUpPanelTest, AnEmptyPasswordAsksForItAndSendsNothing)
{
    panel->firstField->set_text("Skipper"_s);
    panel->secondField->set_text("skipper@example.org"_s);
    for (const bool missingField : {false, true})
    {
        SCOPED_TRACE(missingField ? "no password field" : "an empty password");
        if (missingField)
            panel->thirdField = nullptr;
        const bool loadingBefore = loading->IsShown();
        LogRecorder log;
        panel->SubmitSignUp();
        EXPECT_EQ(log.Count("popup: " + Term(AccountSignUpPanel::PasswordMissingTerm())), 1u);
        EXPECT_FALSE(panel->submitting);
        EXPECT_EQ(loading->IsShown(), loadingBefore) << "nothing is under way";
        EXPECT_EQ(log.Count("account"), 0u) << "no account is asked for";
        // Pressed again and again, the form's message is one: the latest takes the place of the last.
        EXPECT_EQ(popup->entries->get_Count(), 1);
    }
}

TEST_F(AccountSignUpPanelTest, ASignUpAndItsFailureNeverShowWhatWasTyped)
{
    const char* secrets[] = {"Skipper-7f3", "skipper-7f3@example.org", "pw-Qx9!zz"};
    panel->firstField->set_text(String::FromUTF8(secrets[0]));
    panel->secondField->set_text(String::FromUTF8(secrets[1]));
    panel->thirdField->set_text(String::FromUTF8(secrets[2]));
    // A backend service of the test's own, where the address already has an account: the request
    // is refused and the panel hears so.
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("quellin-signuppanel-" + std::to_string(getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    Game::OnlineServices::S().noSystemCredentials = true;
    Backend::Client::SetApiKey(Game::BackendNames::ApiKey());
    ASSERT_TRUE(Backend::Client::Open(String::FromUTF8((folder / "backend.sqlite").string()), 1000) == nullptr);
    bool taken = false;
    Backend::Client::CreateEmailAccount(String::FromUTF8(secrets[1]), "other-secret"_s, "other-secret"_s,
                                        String::Empty(), "Other"_s,
                                        scriptrt::Lambda([&taken](Ref<Backend::SessionClient>) { taken = true; }),
                                        scriptrt::Lambda([](int32_t, Ref<String>) {}));
    for (int i = 0; i < 10000 && !taken; ++i)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        Backend::Client::Dispatch();
    }
    ASSERT_TRUE(taken);
    // First sent without its password: the form asks for it; put right, the request goes and
    // the message about the password goes with it.
    panel->thirdField->set_text(String::Empty());
    panel->SubmitSignUp();
    ASSERT_EQ(popup->entries->get_Count(), 1);
    panel->thirdField->set_text(String::FromUTF8(secrets[2]));
    LogRecorder log;
    panel->SubmitSignUp();
    EXPECT_EQ(popup->entries->get_Count(), 0) << "the password's message outstays the fix";
    for (int i = 0; i < 5000 && panel->submitting; ++i)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        Frame(0.001);
    }
    Run(0.5);
    Backend::Client::Close();
    std::filesystem::remove_all(folder);
    Game::OnlineServices::S().noSystemCredentials = false;
    EXPECT_FALSE(panel->submitting);
    EXPECT_EQ(log.Count("popup: " + Term(AccountSignUpPanel::SignUpFailedTerm())), 1u);
    EXPECT_EQ(popup->entries->get_Count(), 1);
    EXPECT_GE(log.Count(kLogTypeWarning, "sign-up failed"), 1u);
    for (const std::string& line : log.Messages())
        for (const char* secret : secrets)
            EXPECT_EQ(line.find(secret), std::string::npos) << line;
}
} // namespace SignUpTest
