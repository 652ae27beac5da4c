#pragma once
// MenuViewBase: the base of every menu view and view model. It carries the flags a menu's prefab
// binds to (IsVisible, IsLoading, IsReady, IsBusy, ErrorMessage, StatusText), runs the show and
// hide hooks, and offers ShowAndWait for a modal step:
//
//     co_yield dialog->ShowAndWait();   // shows the dialog, ends in the first frame it is hidden
//
// Every non-empty ErrorMessage is also published as an error notice. Application state 4 stops
// the view's coroutines and clears IsVisible, IsLoading and IsBusy.
#include "Game/DataBinding/BoundBehaviour.h"

namespace Game
{
class MenuViewBase : public BoundBehaviour
{
    SCRIPT_CLASS(MenuViewBase, BoundBehaviour);

public:
    bool get_IsVisible() { return isVisible; }
    void set_IsVisible(bool value);
    bool get_IsLoading() { return isLoading; }
    void set_IsLoading(bool value);
    bool get_IsReady() { return isVisible && !isLoading; }
    bool get_IsBusy() { return isBusy; }
    void set_IsBusy(bool value);
    Ref<System::String> get_ErrorMessage() { return errorMessage; }
    void set_ErrorMessage(Ref<System::String> value);
    Ref<System::String> get_StatusText() { return statusText; }
    void set_StatusText(Ref<System::String> value);

    virtual void OnShow() {}
    // Default: waits one frame.
    virtual Ref<System::Collections::IEnumerator> ShowRoutine();
    virtual void OnHide() {}
    // After every change of IsVisible, IsLoading and IsBusy.
    virtual void OnUiStateChanged() {}
    virtual void Close();
    virtual void Open();
    // [Handler] State 4 stops the view's coroutines and clears its flags.
    virtual void OnMenuStateChanged(Ref<ApplicationStateMessage> message);

    Ref<System::Collections::IEnumerator> ShowAndWait();

private:
    void NotifyFlag(const char* name, bool value);

    bool isVisible;
    bool isLoading;
    bool isBusy;
    Ref<System::String> errorMessage;
    Ref<System::String> statusText;
};
} // namespace Game
