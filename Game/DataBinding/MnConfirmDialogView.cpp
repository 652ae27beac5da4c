#include "Game/DataBinding/MnConfirmDialogView.h"

#include "Game/DataBinding/LocalizationService.h"
#include "Game/Foundation/ReflectionUtility.h"
#include "Kits/Packages/Console/CommandConsole.h"
#include "ScriptAPI/Debug.h"
#include "Generated/DataBindingTexts.h"
#include "ScriptAPI/ComponentAttributes.h"
#include "scriptrt/Reflect.h"

namespace Game
{
using System::String;

void MnConfirmDialogView::ctor()
{
    // Shown until the localization service fills them.
    DefaultConfirmLabel = DataBindingTexts::ConfirmDefaultLabel();
    DefaultCancelLabel = DataBindingTexts::CancelDefaultLabel();
}

void MnConfirmDialogView::Awake()
{
    BoundBehaviour::Awake();
    CommandConsole::Console::Register(Ref<System::Object>(this));
}

void MnConfirmDialogView::OnDestroy()
{
    CommandConsole::Console::Unregister(Ref<System::Object>(this));
    BoundBehaviour::OnDestroy();
}

Ref<System::Collections::IEnumerator> MnConfirmDialogView::CommandAsk(Ref<String> title, Ref<String> message)
{
    Ref<ConfirmRequest> ask = ConfirmRequest::New();
    ask->Title = title;
    ask->Message = message;
    co_yield ask->Wait();
    QuellinEngine::Debug::Log(String::Format(DataBindingTexts::ConfirmAnswerFormat(), Ref<System::Object>(title),
                                             Ref<System::Object>(scriptrt::Box(ask->IsConfirmed))));
}

void MnConfirmDialogView::set_Request(Ref<ConfirmRequest> value)
{
    if (request.object() == value.object())
        return;
    request = value;
    OnPropertyChanged("Request"_s, Ref<System::Object>(value));
}

void MnConfirmDialogView::ShowRequest(Ref<ConfirmRequest> shown)
{
    if (shown == nullptr)
        return;
    if (String::IsNullOrEmpty(shown->ConfirmLabel))
        shown->ConfirmLabel = DefaultConfirmLabel;
    if (String::IsNullOrEmpty(shown->CancelLabel))
        shown->CancelLabel = DefaultCancelLabel;
    set_Request(shown);
    set_IsVisible(true);
}

void MnConfirmDialogView::ConfirmCommand()
{
    Ref<ConfirmRequest> shown = request;
    if (shown == nullptr || !shown->AllowConfirm)
        return;
    shown->Confirm();
    set_Request(nullptr);
    set_IsVisible(false);
}

void MnConfirmDialogView::CancelCommand()
{
    Ref<ConfirmRequest> shown = request;
    if (shown == nullptr || !shown->AllowCancel)
        return;
    shown->Cancel();
    set_Request(nullptr);
    set_IsVisible(false);
}
} // namespace Game

SCRIPT_REFLECT(Game::MnConfirmDialogView, "Game",
               SCRIPT_ATTR(QuellinEngine::ComponentMenuPathAttribute, "Foundation/Views/MnConfirmDialogView"_s),
               SCRIPT_METHOD(ctor), SCRIPT_FIELD(DefaultConfirmLabel, SCRIPT_ATTR(Game::LocalizedAttribute, "bOk"_s)),
               SCRIPT_FIELD(DefaultCancelLabel, SCRIPT_ATTR(Game::LocalizedAttribute, "bCancel"_s)),
               SCRIPT_PRIVATE_FIELD(request), SCRIPT_PROPERTY(Request),
               SCRIPT_METHOD(ShowRequest, SCRIPT_ATTR(Game::HandlerAttribute)), SCRIPT_METHOD(ConfirmCommand),
               SCRIPT_METHOD(CancelCommand),
               SCRIPT_METHOD(CommandAsk, SCRIPT_ATTR(CommandConsole::ConsoleCommandAttribute, "ask"_s,
                                                     "a yes/no question to the dialog; logs the answer"_s)));
