#pragma once
// Called by name from native code only: one coroutine step, and a call by name through
// reflection when the native side cannot convert a value itself.
#include "scriptrt/Coroutine.h"
#include "scriptrt/String.h"

namespace QuellinEngine
{
using scriptrt::Ref;

class SetupCoroutine : public System::Object
{
    SCRIPT_CLASS(SetupCoroutine, System::Object);

public:
    // Stores MoveNext's result (one byte, 1 or 0) at `returnValueAddress`; a null address raises
    // ArgumentException.
    static void InvokeMoveNext(Ref<System::Collections::IEnumerator> enumerator, void* returnValueAddress);
    // Type.InvokeMember on the object's run-time class with binding flags 308 (an instance method,
    // public or not; a base's private methods stay hidden): the parameterless overload when `value`
    // is null, else the one-parameter overload that takes `value` with the least widening. A
    // missing member raises MissingMethodException; what the method raises passes on unwrapped.
    static Ref<System::Object> InvokeMember(Ref<System::Object> behaviour, Ref<System::String> name,
                                            Ref<System::Object> value);
};
} // namespace QuellinEngine
