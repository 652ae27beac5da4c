#pragma once
// ReflectionUtility: reads, writes and types a member of any kind (method, property or field, tested
// in that order), as the data-binding framework binds view properties to model members.
//
//     Ref<MemberInfo> member = modelType->GetProperty("Score"_s);
//     ReflectionUtility::SetMemberValue(member, model, Box(12));
//     Ref<Object> now = ReflectionUtility::GetMemberValue(member, model);
//
// A method is read by invoking it without arguments and written by invoking it with the value as
// its one argument (without arguments when it declares none). Another kind of member raises
// InvalidCastException; a null member NullReferenceException (GetValueType gives null instead).
#include "scriptrt/Reflection.h"

namespace Game
{
using scriptrt::Ref;

class ReflectionUtility : public System::Object
{
    SCRIPT_CLASS(ReflectionUtility, System::Object);

public:
    using MemberInfo = System::Reflection::MemberInfo;
    // The method's return type, the property's or the field's type.
    static Ref<System::Type> GetMemberType(Ref<MemberInfo> member);
    // The type a write takes: the method's first parameter type (null without parameters), the
    // property's or the field's type; null for another member or a null one.
    static Ref<System::Type> GetValueType(Ref<MemberInfo> member);
    static void SetMemberValue(Ref<MemberInfo> member, Ref<System::Object> target, Ref<System::Object> value);
    static Ref<System::Object> GetMemberValue(Ref<MemberInfo> member, Ref<System::Object> target);
};

// A parameterless marker the game attaches to its message-handler methods and other members.
class HandlerAttribute : public System::Attribute
{
    SCRIPT_CLASS(HandlerAttribute, System::Attribute);
};
} // namespace Game
