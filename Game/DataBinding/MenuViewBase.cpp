#include "Game/DataBinding/MenuViewBase.h"

#include "Game/DataBinding/NoticeMessage.h"
#include "Game/Foundation/ReflectionUtility.h"
#include "scriptrt/Box.h"
#include "scriptrt/Reflect.h"

namespace Game
{
using System::String;

void MenuViewBase::NotifyFlag(const char* name, bool value)
{
    OnPropertyChanged(String::FromUTF8(name), scriptrt::Box(value));
}

void MenuViewBase::set_IsVisible(bool value)
{
    if (value == isVisible)
        return;
    isVisible = value;
    if (value)
    {
        OnShow();
        StartCoroutine(ShowRoutine());
    }
    else
    {
        OnHide();
    }
    OnUiStateChanged();
    NotifyFlag("IsVisible", isVisible);
    NotifyFlag("IsReady", get_IsReady());
}

void MenuViewBase::set_IsLoading(bool value)
{
    if (value == isLoading)
        return;
    isLoading = value;
    OnUiStateChanged();
    NotifyFlag("IsLoading", isLoading);
    NotifyFlag("IsReady", get_IsReady());
}

void MenuViewBase::set_IsBusy(bool value)
{
    if (value == isBusy)
        return;
    isBusy = value;
    OnUiStateChanged();
    NotifyFlag("IsBusy", isBusy);
}

void MenuViewBase::set_ErrorMessage(Ref<String> value)
{
    // Always notified and published, so the same error reported twice is shown twice.
    errorMessage = value;
    OnPropertyChanged("ErrorMessage"_s, Ref<System::Object>(value));
    if (!String::IsNullOrEmpty(value))
        NoticeMessage::Error(value);
}

void MenuViewBase::set_StatusText(Ref<String> value)
{
    if (String::Equals(statusText, value))
        return;
    statusText = value;
    OnPropertyChanged("StatusText"_s, Ref<System::Object>(value));
}

Ref<System::Collections::IEnumerator> MenuViewBase::ShowRoutine()
{
    return OneFrame();
}

void MenuViewBase::Close()
{
    set_IsVisible(false);
}

void MenuViewBase::Open()
{
    set_IsVisible(true);
}

void MenuViewBase::OnMenuStateChanged(Ref<ApplicationStateMessage> message)
{
    if (message == nullptr || message->State != 4)
        return;
    StopAllCoroutines();
    set_IsVisible(false);
    set_IsLoading(false);
    set_IsBusy(false);
}

Ref<System::Collections::IEnumerator> MenuViewBase::ShowAndWait()
{
    Ref<MenuViewBase> self(this);
    self->set_IsVisible(true);
    while (self->get_IsVisible())
        co_yield scriptrt::Box(int32_t(1));
}
} // namespace Game

SCRIPT_REFLECT(Game::MenuViewBase, "Game", SCRIPT_PRIVATE_FIELD(isVisible), SCRIPT_PRIVATE_FIELD(isLoading),
               SCRIPT_PRIVATE_FIELD(isBusy), SCRIPT_PRIVATE_FIELD(errorMessage), SCRIPT_PRIVATE_FIELD(statusText),
               SCRIPT_PROPERTY(IsVisible), SCRIPT_PROPERTY(IsLoading), SCRIPT_PROPERTY(IsReady),
               SCRIPT_PROPERTY(IsBusy), SCRIPT_PROPERTY(ErrorMessage), SCRIPT_PROPERTY(StatusText),
               SCRIPT_METHOD(OnShow), SCRIPT_METHOD(ShowRoutine), SCRIPT_METHOD(OnHide),
               SCRIPT_METHOD(OnUiStateChanged), SCRIPT_METHOD(Close), SCRIPT_METHOD(Open),
               SCRIPT_METHOD(OnMenuStateChanged, SCRIPT_ATTR(Game::HandlerAttribute)), SCRIPT_METHOD(ShowAndWait));
