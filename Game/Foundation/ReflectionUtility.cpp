#include "Game/Foundation/ReflectionUtility.h"

#include "scriptrt/Reflect.h"

namespace Game
{
using System::Reflection::FieldInfo;
using System::Reflection::MemberInfo;
using System::Reflection::MethodInfo;
using System::Reflection::PropertyInfo;

namespace
{
[[noreturn]] void NotAMemberKind(const Ref<MemberInfo>& member)
{
    scriptrt::RaiseInvalidCast(member.object(), FieldInfo::Class());
}
} // namespace

Ref<System::Type> ReflectionUtility::GetMemberType(Ref<MemberInfo> member)
{
    if (auto method = scriptrt::As<MethodInfo>(member))
        return method->get_ReturnType();
    if (auto property = scriptrt::As<PropertyInfo>(member))
        return property->get_PropertyType();
    if (member.object() == nullptr)
        scriptrt::RaiseNullReference();
    if (auto field = scriptrt::As<FieldInfo>(member))
        return field->get_FieldType();
    NotAMemberKind(member);
}

Ref<System::Type> ReflectionUtility::GetValueType(Ref<MemberInfo> member)
{
    if (auto method = scriptrt::As<MethodInfo>(member))
    {
        auto parameters = method->GetParameterTypes();
        return parameters->get_Length() > 0 ? (*parameters)[0] : Ref<System::Type>();
    }
    if (auto property = scriptrt::As<PropertyInfo>(member))
        return property->get_PropertyType();
    if (auto field = scriptrt::As<FieldInfo>(member))
        return field->get_FieldType();
    return nullptr;
}

void ReflectionUtility::SetMemberValue(Ref<MemberInfo> member, Ref<System::Object> target, Ref<System::Object> value)
{
    if (auto method = scriptrt::As<MethodInfo>(member))
    {
        // One argument whatever the number of parameters: a method of two fails in the call.
        Ref<scriptrt::Array<Ref<System::Object>>> arguments;
        if (method->GetParameterTypes()->get_Length() > 0)
        {
            arguments = scriptrt::Array<Ref<System::Object>>::New(1);
            (*arguments)[0] = value;
        }
        method->Invoke(target, arguments);
        return;
    }
    if (auto property = scriptrt::As<PropertyInfo>(member))
    {
        property->SetValue(target, value, nullptr);
        return;
    }
    if (member.object() == nullptr)
        scriptrt::RaiseNullReference();
    if (auto field = scriptrt::As<FieldInfo>(member))
    {
        field->SetValue(target, value);
        return;
    }
    NotAMemberKind(member);
}

Ref<System::Object> ReflectionUtility::GetMemberValue(Ref<MemberInfo> member, Ref<System::Object> target)
{
    if (auto method = scriptrt::As<MethodInfo>(member))
        return method->Invoke(target, nullptr);
    if (auto property = scriptrt::As<PropertyInfo>(member))
        return property->GetValue(target, nullptr);
    if (member.object() == nullptr)
        scriptrt::RaiseNullReference();
    if (auto field = scriptrt::As<FieldInfo>(member))
        return field->GetValue(target);
    NotAMemberKind(member);
}
} // namespace Game

SCRIPT_REFLECT(Game::ReflectionUtility, "Game", SCRIPT_METHOD(GetMemberType), SCRIPT_METHOD(GetValueType),
               SCRIPT_METHOD(SetMemberValue), SCRIPT_METHOD(GetMemberValue));
SCRIPT_REFLECT(Game::HandlerAttribute, "Game");
