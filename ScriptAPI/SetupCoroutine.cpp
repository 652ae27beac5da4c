#include "ScriptAPI/SetupCoroutine.h"

#include <cstdint>
#include <string>

#include "scriptrt/Exception.h"
#include "scriptrt/Reflect.h"
#include "scriptrt/Reflection.h"

namespace QuellinEngine
{
void SetupCoroutine::InvokeMoveNext(Ref<System::Collections::IEnumerator> enumerator, void* returnValueAddress)
{
    if (returnValueAddress == nullptr)
        scriptrt::Throw(System::ArgumentException::New(System::String::FromUTF8("Return value address cannot be 0."),
                                                       System::String::FromUTF8("returnValueAddress")));
    *static_cast<uint8_t*>(returnValueAddress) = enumerator->MoveNext() ? 1 : 0;
}

Ref<System::Object> SetupCoroutine::InvokeMember(Ref<System::Object> behaviour, Ref<System::String> name,
                                                 Ref<System::Object> value)
{
    // Invoke a method, instance members, public and non-public: what a message sent by name may
    // reach. The overload choice and the argument's conversion are reflection's.
    constexpr int32_t kInvokeInstanceMethod = 308;
    Ref<scriptrt::Array<Ref<System::Object>>> arguments;
    if (value.object())
    {
        arguments = scriptrt::Array<Ref<System::Object>>::New(1);
        (*arguments)[0] = value;
    }
    return behaviour->GetType()->InvokeMember(name, System::Reflection::BindingFlags(kInvokeInstanceMethod), nullptr,
                                              behaviour, arguments);
}
} // namespace QuellinEngine

SCRIPT_REFLECT(QuellinEngine::SetupCoroutine, "QuellinEngine", SCRIPT_METHOD(InvokeMoveNext),
               SCRIPT_METHOD(InvokeMember));
