// The account sign-up screen.
#include "Game/BattleUnits/Online/Menus/AccountSignUpPanel.h"

#include "Game/AppFlow/MenuNavigator.h"
#include "Game/AppFlow/MenuTerms.h"
#include "Game/AppFlow/OnlineFlowController.h"
#include "Game/AppFlow/PopupPanel.h"
#include "Game/Online/BackendClient.h"
#include "Game/Widgets/LoadingIndicator.h"
#include "ScriptAPI/Debug.h"
#include "ScriptUI/Controls/InputField.h"
#include "scriptrt/Reflect.h"

namespace Game
{
using System::String;

namespace
{
Ref<String> FieldText(const Ref<QuellinEngine::UI::InputField>& field)
{
    return field == nullptr || field->get_text() == nullptr ? String::Empty() : field->get_text();
}
} // namespace

Ref<String> AccountSignUpPanel::PasswordMissingTerm()
{
    return "SignUp_PasswordMissing"_s;
}
Ref<String> AccountSignUpPanel::SignedUpTerm()
{
    return "SignUp_Done"_s;
}
Ref<String> AccountSignUpPanel::SignUpFailedTerm()
{
    return "SignUp_Failed"_s;
}

void AccountSignUpPanel::SetVisible(bool visible, int32_t code)
{
    MenuScreenPanel::SetVisible(visible, code);
}

void AccountSignUpPanel::Back()
{
    MenuNavigator::get_Instance()->Back();
}

void AccountSignUpPanel::SubmitSignUp()
{
    if (submitting)
        return;
    Ref<String> password = FieldText(thirdField);
    if (password->get_Length() == 0)
    {
        PopupPanel::get_Instance()->Show(true, MenuTerms::Translate(PasswordMissingTerm()), true);
        return;
    }
    // The form is right now: a message about the missing password no longer holds.
    PopupPanel::ClearLive();
    submitting = true;
    LoadingIndicator::get_Instance()->Show(true, false);
    Ref<AccountSignUpPanel> self(this);
    BackendClient::get_Instance()->CreateAccount(nullptr, FieldText(firstField), FieldText(secondField), password,
                                                 password, scriptrt::Lambda([self]() { self->OnSignUpDone(true); }),
                                                 scriptrt::Lambda([self]() { self->OnSignUpDone(false); }));
}

void AccountSignUpPanel::OnSignUpDone(bool succeeded)
{
    submitting = false;
    LoadingIndicator::get_Instance()->Show(false, false);
    if (!succeeded)
    {
        // Which step failed, never what was typed.
        QuellinEngine::Debug::LogWarning("[menu] the account sign-up failed"_s);
        PopupPanel::get_Instance()->Show(true, MenuTerms::Translate(SignUpFailedTerm()), true);
        return;
    }
    // What was typed is not kept on screen once the account stands.
    if (thirdField != nullptr)
        thirdField->set_text(String::Empty());
    // Said on the screen the player goes back to: a message belongs to the screen shown.
    Back();
    PopupPanel::get_Instance()->Show(true, MenuTerms::Translate(SignedUpTerm()), true);
}

void AccountSignUpPanel::OpenLinkA()
{
    OnlineFlowController::get_Instance()->OpenLinkA();
}

void AccountSignUpPanel::OpenLinkB()
{
    OnlineFlowController::get_Instance()->OpenLinkB();
}
} // namespace Game

// The fields are not serialized text of the panel's own: the input fields hold them.
SCRIPT_REFLECT(Game::AccountSignUpPanel, "Game", SCRIPT_FIELD(firstField), SCRIPT_FIELD(secondField),
               SCRIPT_FIELD(thirdField), SCRIPT_FIELD(submitting), SCRIPT_METHOD(Back), SCRIPT_METHOD(SubmitSignUp),
               SCRIPT_METHOD(OpenLinkA), SCRIPT_METHOD(OpenLinkB), SCRIPT_METHOD(OnSignUpDone));
