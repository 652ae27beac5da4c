#include "Game/Foundation/ServiceResult.h"

#include "scriptrt/Exception.h"
#include "scriptrt/Reflect.h"

namespace Game
{
GAME_GENERIC_DEFINITION(ServiceResultDefinition1, "ServiceResult`1", Game::ServiceResult)

void ServiceResult::Clear()
{
    failed = false;
    message = System::String::Empty();
    data = nullptr;
    pending = false;
}

void ServiceResult::Fail(Ref<System::String> text)
{
    message = text;
    failed = true;
    pending = false;
}

void ServiceResult::Fail()
{
    failed = true;
    pending = false;
}

void ServiceResult::Complete(Ref<System::Object> payload)
{
    data = payload;
    pending = false;
}

Ref<System::Collections::IEnumerator> ServiceResult::Wait()
{
    return ServiceResultWaitIterator::New(Ref<ServiceResult>(this));
}

bool ServiceResult::MoveNext()
{
    return ServiceResultWaitIterator::New(Ref<ServiceResult>(this))->MoveNext();
}

Ref<System::Object> ServiceResult::get_Current()
{
    return ServiceResultWaitIterator::New(Ref<ServiceResult>(this))->get_Current();
}

void ServiceResult::Reset()
{
    ServiceResultWaitIterator::New(Ref<ServiceResult>(this))->Reset();
}

bool ServiceResultWaitIterator::MoveNext()
{
    const int32_t previous = state;
    state = -1;
    if (previous != 0 && previous != 1)
        return false;
    if (!owner->get_Pending())
        return false;
    current = scriptrt::Box(int32_t(1));
    if (!disposing)
        state = 1;
    return true;
}

void ServiceResultWaitIterator::Reset()
{
    scriptrt::Throw(System::NotSupportedException::New());
}
} // namespace Game

SCRIPT_REFLECT(Game::ServiceResult, "Game", SCRIPT_PRIVATE_FIELD(failed), SCRIPT_PRIVATE_FIELD(message),
               SCRIPT_PRIVATE_FIELD(data), SCRIPT_PRIVATE_FIELD(pending),
               SCRIPT_IMPLEMENTS(System::Collections::IEnumerator), SCRIPT_PROPERTY(Failed), SCRIPT_PROPERTY(Message),
               SCRIPT_PROPERTY(Data), SCRIPT_PROPERTY(Pending), SCRIPT_PROPERTY(Done), SCRIPT_METHOD(Clear),
               SCRIPT_METHOD_SIG(Fail, void(scriptrt::Ref<System::String>)),
               SCRIPT_METHOD_SIG(Complete, void(scriptrt::Ref<System::Object>)), SCRIPT_METHOD(Wait),
               SCRIPT_METHOD(MoveNext), SCRIPT_METHOD(get_Current), SCRIPT_METHOD(Reset));
SCRIPT_REFLECT(Game::ServiceResultWaitIterator, "Game", SCRIPT_PRIVATE_FIELD(owner), SCRIPT_PRIVATE_FIELD(current),
               SCRIPT_PRIVATE_FIELD(disposing), SCRIPT_PRIVATE_FIELD(state),
               SCRIPT_IMPLEMENTS(System::Collections::IEnumerator), SCRIPT_METHOD(MoveNext), SCRIPT_METHOD(get_Current),
               SCRIPT_METHOD(Reset), SCRIPT_METHOD(Dispose), SCRIPT_NESTED_IN(Game::ServiceResult));
