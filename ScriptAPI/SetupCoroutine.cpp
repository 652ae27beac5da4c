#include "ScriptAPI/SetupCoroutine.h"

#include <cstdint>
#include <string>

#include "scriptrt/Exception.h"
#include "scriptrt/Invoke.h"
#include "scriptrt/Reflect.h"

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
    const std::string methodName = name->ToUTF8();
    const scriptrt::ClassInfo* klass = behaviour->GetClassInfo();
    const int count = value.object() ? 1 : 0;
    const scriptrt::MethodInfo* method =
        scriptrt::FindMethodWithFlags(klass, methodName.c_str(), count, scriptrt::kSearchInstanceOnly);
    if (method == nullptr)
        scriptrt::RaiseException("System", "MissingMethodException", "Method '%s.%s' not found.",
                                 scriptrt::ClassGetFullName(klass), methodName.c_str());
    System::Object* arguments[1] = {value.object()};
    System::Object* thrown = nullptr;
    System::Object* result = scriptrt::RuntimeInvokeBoxed(method, behaviour.object(), arguments, &thrown);
    if (thrown)
        scriptrt::Throw(Ref<System::Exception>(static_cast<System::Exception*>(thrown)));
    return Ref<System::Object>(result);
}
} // namespace QuellinEngine

SCRIPT_REFLECT(QuellinEngine::SetupCoroutine, "QuellinEngine", SCRIPT_METHOD(InvokeMoveNext),
               SCRIPT_METHOD(InvokeMember));
