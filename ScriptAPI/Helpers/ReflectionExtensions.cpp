#include "ScriptAPI/Helpers/ReflectionExtensions.h"

#include "scriptrt/Reflect.h"

namespace QuellinEngine::Helpers
{
scriptrt::Ref<System::Delegate> ReflectionExtensions::CreateDelegate(
    scriptrt::Ref<System::Reflection::MethodInfo> method, scriptrt::Ref<System::Type> delegateType)
{
    return System::Delegate::CreateDelegate(delegateType, method);
}

scriptrt::Ref<System::Delegate> ReflectionExtensions::CreateDelegate(
    scriptrt::Ref<System::Reflection::MethodInfo> method, scriptrt::Ref<System::Type> delegateType,
    scriptrt::Ref<System::Object> target)
{
    return System::Delegate::CreateDelegate(delegateType, target, method);
}

scriptrt::Ref<System::Reflection::MethodInfo> ReflectionExtensions::GetMethodInfo(scriptrt::Ref<System::Delegate> d)
{
    return d->get_Method();
}
} // namespace QuellinEngine::Helpers

SCRIPT_REFLECT(
    QuellinEngine::Helpers::ReflectionExtensions, "QuellinEngine.Helpers",
    SCRIPT_METHOD_SIG(CreateDelegate, scriptrt::Ref<System::Delegate>(scriptrt::Ref<System::Reflection::MethodInfo>,
                                                                      scriptrt::Ref<System::Type>)),
    SCRIPT_METHOD_SIG(CreateDelegate,
                      scriptrt::Ref<System::Delegate>(scriptrt::Ref<System::Reflection::MethodInfo>,
                                                      scriptrt::Ref<System::Type>, scriptrt::Ref<System::Object>)),
    SCRIPT_METHOD(GetMethodInfo));
