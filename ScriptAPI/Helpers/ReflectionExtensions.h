#pragma once
// QuellinEngine.Helpers.ReflectionExtensions: delegates made from reflected methods, and the method
// a delegate calls.
//
//     Ref<Delegate> d = ReflectionExtensions::CreateDelegate(method, typeObject, target);
//     Ref<MethodInfo> m = ReflectionExtensions::GetMethodInfo(d);
#include "scriptrt/Delegate.h"
#include "scriptrt/Reflection.h"

namespace QuellinEngine::Helpers
{
class ReflectionExtensions : public System::Object
{
    SCRIPT_CLASS(ReflectionExtensions, System::Object);

public:
    // A delegate of `delegateType` over a static method; a method that does not fit raises
    // ArgumentException.
    static scriptrt::Ref<System::Delegate> CreateDelegate(scriptrt::Ref<System::Reflection::MethodInfo> method,
                                                          scriptrt::Ref<System::Type> delegateType);
    // The same bound to `target`.
    static scriptrt::Ref<System::Delegate> CreateDelegate(scriptrt::Ref<System::Reflection::MethodInfo> method,
                                                          scriptrt::Ref<System::Type> delegateType,
                                                          scriptrt::Ref<System::Object> target);
    static scriptrt::Ref<System::Reflection::MethodInfo> GetMethodInfo(scriptrt::Ref<System::Delegate> d);
};
} // namespace QuellinEngine::Helpers
