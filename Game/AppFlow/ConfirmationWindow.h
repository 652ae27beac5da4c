#pragma once
// ConfirmationWindow: the game's modal question: a title, a message and a confirm button, with a
// cancel button when two are asked for; each button runs its own callback and then hides the
// window. An empty caption takes the translated default term of its button.
//
//     ConfirmationWindow::get_Instance()->Show(true, title, question, ""_s, ""_s,
//                                             scriptrt::Bind<&OnlineFlowController::Quit>(flow), nullptr, true);
//
// A callback runs before the window hides, so a callback that opens the window again is closed
// by that hide; open a follow-up question after the button's call has returned.
#include "Game/Foundation/Singletons.h"
#include "ScriptAPI/GameObject.h"
#include "scriptrt/SystemDelegates.h"

namespace QuellinEngine::UI
{
class Text;
}

namespace Game
{
class ConfirmationWindow : public SceneSingleton<ConfirmationWindow>
{
    SCRIPT_CLASS(ConfirmationWindow, SceneSingleton<ConfirmationWindow>);

public:
    Ref<QuellinEngine::GameObject> windowRoot;
    Ref<QuellinEngine::GameObject> cancelButtonObject;
    Ref<QuellinEngine::UI::Text> titleText;
    Ref<QuellinEngine::UI::Text> messageText;
    Ref<QuellinEngine::UI::Text> confirmLabelText;
    Ref<QuellinEngine::UI::Text> cancelLabelText;
    Ref<System::String> defaultConfirmTerm;
    Ref<System::String> defaultCancelTerm;
    Ref<System::Action> onConfirm;
    Ref<System::Action> onCancel;

    void ctor();
    void Show(bool show, Ref<System::String> title, Ref<System::String> message, Ref<System::String> confirmLabel,
              Ref<System::String> cancelLabel, Ref<System::Action> confirmAction, Ref<System::Action> cancelAction,
              bool twoButtons);
    void OnConfirmClicked();
    void OnCancelClicked();
    bool IsShown();

private:
    void Close();
    static void SetText(const Ref<QuellinEngine::UI::Text>& text, const Ref<System::String>& value);
};
} // namespace Game
