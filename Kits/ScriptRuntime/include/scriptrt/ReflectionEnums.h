#pragma once
// The reflection API's enums as script types: BindingFlags (declared in Reflection.h) and
// MemberTypes, the kind of member MemberInfo.MemberType answers.
//
//   if (member->get_MemberType() == System::Reflection::MemberTypes::Method) ...
#include "scriptrt/Enum.h"
#include "scriptrt/Reflection.h"

#pragma push_macro("SCRIPTRT_IMAGE")
#undef SCRIPTRT_IMAGE
#define SCRIPTRT_IMAGE "mscorlib.dll"

namespace System::Reflection
{

SCRIPT_ENUM(BindingFlags, "System.Reflection", Default, IgnoreCase, DeclaredOnly, Instance, Static, Public, NonPublic,
            FlattenHierarchy, InvokeMethod, CreateInstance, GetField, SetField, GetProperty, SetProperty);

enum class MemberTypes : int32_t
{
    Constructor = 1,
    Event = 2,
    Field = 4,
    Method = 8,
    Property = 16,
    TypeInfo = 32,
    Custom = 64,
    NestedType = 128,
    All = 191,
};
SCRIPT_ENUM(MemberTypes, "System.Reflection", Constructor, Event, Field, Method, Property, TypeInfo, Custom, NestedType,
            All);

} // namespace System::Reflection

#pragma pop_macro("SCRIPTRT_IMAGE")
