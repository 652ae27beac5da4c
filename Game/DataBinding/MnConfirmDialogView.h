#pragma once
// MnConfirmDialogView: the dialog that answers ConfirmRequests. A published request is shown at
// once (a newer one replaces the shown one without answering it); the two buttons answer the
// shown request when it allows them, then hide the dialog. Empty button labels get the dialog's
// localized defaults.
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

private:
    Ref<ConfirmRequest> request;
};
} // namespace Game
