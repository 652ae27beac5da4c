#pragma once
// Registration helpers for the class library's members whose managed names C++ cannot spell:
// constructors (".ctor") and members registered under a name other than the C++ one.
//
//   SCRIPTRT_METHOD_AS(".ctor", New, scriptrt::Ref<System::String>(CharArray))
#include "scriptrt/Reflect.h"

#define SCRIPTRT_METHOD_AS(name, m, Sig)                     \
    ::scriptrt::detail::Member<::scriptrt::detail::kMethod>( \
        name, [](auto* p) { return ::scriptrt::detail::Pick<Sig>::Of(&std::remove_pointer_t<decltype(p)>::m); })
