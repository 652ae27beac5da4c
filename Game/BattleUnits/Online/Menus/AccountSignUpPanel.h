#pragma once
// AccountSignUpPanel: the menu screen on which a player makes an e-mail account: a name, an
// e-mail address and a password, sent to the backend once the password is given. The fields are
// never logged nor shown in an error; a failure says which step failed, not what was typed.
//
//     panel->SubmitSignUp();   // an empty password: the popup asks for it and nothing is sent
//
// The two links open the flow controller's pages. A menu screen panel: the navigator shows and
// hides it through SetVisible. Main thread only.
#include <cstdint>

#include "Game/AppFlow/MenuScreenPanel.h"
#include "scriptrt/String.h"

namespace QuellinEngine::UI
{
class InputField;
}

namespace Game
{
class AccountSignUpPanel : public MenuScreenPanel
{
    SCRIPT_CLASS(AccountSignUpPanel, MenuScreenPanel);

public:
    Ref<QuellinEngine::UI::InputField> firstField;  // the player's name
    Ref<QuellinEngine::UI::InputField> secondField; // the e-mail address
    Ref<QuellinEngine::UI::InputField> thirdField;  // the password
    bool submitting;                                // a sign-up is on its way

    void SetVisible(bool visible, int32_t code) override;
    void Back();
    void SubmitSignUp();
    void OpenLinkA();
    void OpenLinkB();
    // The backend's answer.
    void OnSignUpDone(bool succeeded);

    static Ref<System::String> PasswordMissingTerm();
    static Ref<System::String> SignedUpTerm();
    static Ref<System::String> SignUpFailedTerm();
};
} // namespace Game
