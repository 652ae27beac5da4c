// The account sign-up screen over the menus' test scene: an empty password asks for it and sends
// nothing; a sign-up and its failure never write what was typed to the log or a popup.
#include <gtest/gtest.h>

#include <string>

#include "Game/AppFlow/MenuTerms.h"
#include "Game/AppFlow/Tests/MenuFixture.h"
#include "Game/BattleUnits/Online/Menus/AccountSignUpPanel.h"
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
    }
}

TEST_F(AccountSignUpPanelTest, ASignUpAndItsFailureNeverShowWhatWasTyped)
{
    const char* secrets[] = {"Skipper-7f3", "skipper-7f3@example.org", "pw-Qx9!zz"};
    panel->firstField->set_text(String::FromUTF8(secrets[0]));
    panel->secondField->set_text(String::FromUTF8(secrets[1]));
    panel->thirdField->set_text(String::FromUTF8(secrets[2]));
    LogRecorder log;
    // The test's backend has no server: the account request fails and the panel hears so.
    panel->SubmitSignUp();
    Run(0.5);
    EXPECT_FALSE(panel->submitting);
    EXPECT_EQ(log.Count("popup: " + Term(AccountSignUpPanel::SignUpFailedTerm())), 1u);
    EXPECT_GE(log.Count(kLogTypeWarning, "sign-up failed"), 1u);
    for (const std::string& line : log.Messages())
        for (const char* secret : secrets)
            EXPECT_EQ(line.find(secret), std::string::npos) << line;
}
} // namespace SignUpTest
