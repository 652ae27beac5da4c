#pragma once
// Registration helpers for the class library's members whose managed names C++ cannot spell:
// constructors made by static factories (registered as "ctor", the name constructors have in
// reflection) and members registered under a name other than the C++ one.
//
//   SCRIPTRT_METHOD_AS("ctor", New, scriptrt::Ref<System::String>(CharArray))   // a constructor
#include "scriptrt/Reflect.h"

#define SCRIPTRT_METHOD_AS(Name, m, Sig)                     \
    ::scriptrt::detail::Member<::scriptrt::detail::kMethod>( \
        Name, [](auto* p) { return ::scriptrt::detail::Pick<Sig>::Of(&std::remove_pointer_t<decltype(p)>::m); })
