#include "Game/DataBinding/ConfirmRequest.h"

#include "Game/DataBinding/EventAggregator.h"
#include "scriptrt/Box.h"
#include "scriptrt/Reflect.h"

namespace Game
{
void ConfirmRequest::ctor()
{
    AllowConfirm = true;
    AllowCancel = true;
    IsPending = true;
}

void ConfirmRequest::Answer(bool confirmed)
{
    IsConfirmed = confirmed;
    IsPending = false;
    // Read once: a callback that closes or re-answers the request must not change who hears this.
    if (Ref<System::Action1<bool>> callback = Callback; callback != nullptr)
        callback->Invoke(confirmed);
}

void ConfirmRequest::Confirm()
{
    Answer(true);
}

void ConfirmRequest::Cancel()
{
    Answer(false);
}

void ConfirmRequest::Close()
{
    Callback = nullptr;
    IsPending = false;
}

Ref<System::Collections::IEnumerator> ConfirmRequest::Wait()
{
    Ref<ConfirmRequest> self(this);
    EventAggregator::Publish(self);
    while (self->IsPending)
        co_yield scriptrt::Box(int32_t(1));
}
} // namespace Game

SCRIPT_REFLECT(Game::ConfirmRequest, "Game", SCRIPT_METHOD(ctor), SCRIPT_FIELD(Title), SCRIPT_FIELD(Message),
               SCRIPT_FIELD(AllowConfirm), SCRIPT_FIELD(AllowCancel), SCRIPT_FIELD(ConfirmLabel),
               SCRIPT_FIELD(CancelLabel), SCRIPT_FIELD(IsConfirmed), SCRIPT_FIELD(IsPending), SCRIPT_FIELD(Callback),
               SCRIPT_METHOD(Confirm), SCRIPT_METHOD(Cancel), SCRIPT_METHOD(Close), SCRIPT_METHOD(Wait));
