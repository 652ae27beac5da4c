#pragma once
// ConfirmRequest: a yes/no question asked over the event aggregator. The asker keeps the request,
// runs Wait (which publishes it) and reads IsConfirmed once Wait ends; the confirmation dialog
// answers it with Confirm or Cancel. Close abandons it without an answer.
//
//     Ref<ConfirmRequest> ask = ConfirmRequest::New();
//     ask->Title = "Scuttle"_s; ask->Message = "Sink this ship?"_s;
//     co_yield ask->Wait();   // pending until answered or closed
//     if (ask->IsConfirmed) ...
#include "scriptrt/Coroutine.h"
#include "scriptrt/String.h"
#include "scriptrt/SystemDelegates.h"

namespace Game
{
using scriptrt::Ref;

class ConfirmRequest : public System::Object
{
    SCRIPT_CLASS(ConfirmRequest, System::Object);

public:
    void ctor();

    Ref<System::String> Title;
    Ref<System::String> Message;
    bool AllowConfirm;
    bool AllowCancel;
    Ref<System::String> ConfirmLabel;
    Ref<System::String> CancelLabel;
    bool IsConfirmed;
    bool IsPending;
    Ref<System::Action1<bool>> Callback;

    // Answer the request: IsConfirmed and IsPending change together, then the callback hears it.
    void Confirm();
    void Cancel();
    // Give up the question: no answer, no callback.
    void Close();
    // Publishes the request in its first step, then yields once per frame while it is pending.
    Ref<System::Collections::IEnumerator> Wait();

private:
    void Answer(bool confirmed);
};
} // namespace Game
