#pragma once
// Registration helpers for the core library's classes defined outside Corlib.cpp: a class of
// image "mscorlib.dll" and constructors under their managed name ".ctor".
//
//   SCRIPTRT_REFLECT_CORLIB(System::Guid, "System", SCRIPTRT_CTOR_SIG(void(Ref<String>)), SCRIPT_METHOD(NewGuid));
#include "scriptrt/Reflect.h"

// A constructor overload `void ctor(args...)` registered as ".ctor(args...)".
#define SCRIPTRT_CTOR_SIG(Sig)                               \
    ::scriptrt::detail::Member<::scriptrt::detail::kMethod>( \
        ".ctor", [](auto* p) { return ::scriptrt::detail::Pick<Sig>::Of(&std::remove_pointer_t<decltype(p)>::ctor); })

// A method registered under another name than its C++ one (operators, keywords).
#define SCRIPTRT_METHOD_AS(Name, m, Sig)                     \
    ::scriptrt::detail::Member<::scriptrt::detail::kMethod>( \
        Name, [](auto* p) { return ::scriptrt::detail::Pick<Sig>::Of(&std::remove_pointer_t<decltype(p)>::m); })

#define SCRIPTRT_REFLECT_CORLIB(T, NS, ...)                                   \
    SCRIPTRT_REFLECT_CORE(T, NS __VA_OPT__(, ) __VA_ARGS__);                  \
    static ::scriptrt::Registrar SCRIPTRT_CAT(scriptrt_corlib_, __COUNTER__)( \
        &T::s_scriptClass, &::scriptrt::Reflect<T>::Build, "mscorlib.dll")

// A free function registered as a static method `Name` of the class being described.
#define SCRIPTRT_STATIC_AS(Name, fn) \
    ::scriptrt::detail::Member<::scriptrt::detail::kMethod>(Name, [](auto*) { return fn; })
