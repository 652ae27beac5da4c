#pragma once
// MnConfirmDialogView: the dialog that answers ConfirmRequests. A published request is shown at
// once (a newer one replaces the shown one without answering it); the two buttons answer the
// shown request when it allows them, then hide the dialog. Empty button labels get the dialog's
// localized defaults. While the dialog lives, the in-game console's "ask TITLE MESSAGE" puts a
// question to it and logs the answer ("[confirm] TITLE: IsConfirmed True").
#include "Game/DataBinding/ConfirmRequest.h"
#include "Game/DataBinding/MenuViewBase.h"

namespace Game
{
class MnConfirmDialogView : public MenuViewBase
{
    SCRIPT_CLASS(MnConfirmDialogView, MenuViewBase);

public:
    void ctor();

    Ref<System::String> DefaultConfirmLabel; // [Localized("bOk")]
    Ref<System::String> DefaultCancelLabel;  // [Localized("bCancel")]

    Ref<ConfirmRequest> get_Request() { return request; }
    void set_Request(Ref<ConfirmRequest> value);

    // [Handler]
    void ShowRequest(Ref<ConfirmRequest> request);
    void ConfirmCommand();
    void CancelCommand();

    void Awake();
    void OnDestroy();
    // The console's "ask": runs until the question is answered or closed, then logs the answer.
    Ref<System::Collections::IEnumerator> CommandAsk(Ref<System::String> title, Ref<System::String> message);

private:
    Ref<ConfirmRequest> request;
};
} // namespace Game
