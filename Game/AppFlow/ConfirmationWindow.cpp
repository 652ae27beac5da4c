#include "Game/AppFlow/ConfirmationWindow.h"

#include "Game/AppFlow/MenuNavigator.h"
#include "Game/AppFlow/MenuTerms.h"
#include "Game/Foundation/PlatformFlags.h"
#include "ScriptAPI/Transform.h"
#include "ScriptUI/Core/Text.h"
#include "scriptrt/Reflect.h"

namespace Game
{
using System::String;

void ConfirmationWindow::ctor()
{
    defaultConfirmTerm = MenuTerms::ConfirmLabel();
    defaultCancelTerm = MenuTerms::CancelLabel();
}

void ConfirmationWindow::SetText(const Ref<QuellinEngine::UI::Text>& text, const Ref<String>& value)
{
    if (text != nullptr)
        text->set_text(value);
}

void ConfirmationWindow::Show(bool show, Ref<String> title, Ref<String> message, Ref<String> confirmLabel,
                              Ref<String> cancelLabel, Ref<System::Action> confirmAction,
                              Ref<System::Action> cancelAction, bool twoButtons)
{
    if (windowRoot != nullptr)
        windowRoot->SetActive(show);
    if (!show)
    {
        onConfirm = confirmAction;
        onCancel = cancelAction;
        return;
    }
    if (PlatformFlags::get_Instance()->IsVrBuild() && windowRoot != nullptr)
    {
        windowRoot->get_transform()->set_localEulerAngles(QuellinEngine::Vector3{0, 180, 0});
        MenuNavigator::get_Instance()->PlaceInFrontOfViewer(windowRoot);
    }
    SetText(titleText, title);
    SetText(messageText, message);
    // Only the empty caption takes the default; a null one leaves the caption without text.
    const bool confirmDefault = confirmLabel != nullptr && confirmLabel->get_Length() == 0;
    const bool cancelDefault = cancelLabel != nullptr && cancelLabel->get_Length() == 0;
    SetText(confirmLabelText, confirmDefault ? MenuTerms::Translate(defaultConfirmTerm) : confirmLabel);
    SetText(cancelLabelText, cancelDefault ? MenuTerms::Translate(defaultCancelTerm) : cancelLabel);
    if (cancelButtonObject != nullptr)
        cancelButtonObject->SetActive(twoButtons);
    onConfirm = confirmAction;
    onCancel = cancelAction;
}

void ConfirmationWindow::Close()
{
    Show(false, String::Empty(), String::Empty(), String::Empty(), String::Empty(), nullptr, nullptr, true);
}

void ConfirmationWindow::OnConfirmClicked()
{
    if (Ref<System::Action> action = onConfirm)
        action->Invoke();
    Close();
}

void ConfirmationWindow::OnCancelClicked()
{
    if (Ref<System::Action> action = onCancel)
        action->Invoke();
    Close();
}

bool ConfirmationWindow::IsShown()
{
    return windowRoot != nullptr && windowRoot->get_activeSelf();
}
} // namespace Game

SCRIPT_REFLECT(Game::ConfirmationWindow, "Game", SCRIPT_FIELD(windowRoot), SCRIPT_FIELD(cancelButtonObject),
               SCRIPT_FIELD(titleText), SCRIPT_FIELD(messageText), SCRIPT_FIELD(confirmLabelText),
               SCRIPT_FIELD(cancelLabelText), SCRIPT_FIELD(defaultConfirmTerm), SCRIPT_FIELD(defaultCancelTerm),
               SCRIPT_FIELD(onConfirm), SCRIPT_FIELD(onCancel), SCRIPT_METHOD(Show), SCRIPT_METHOD(OnConfirmClicked),
               SCRIPT_METHOD(OnCancelClicked), SCRIPT_METHOD(IsShown));
