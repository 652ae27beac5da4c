#include "Game/Foundation/JsonHelper.h"

#include "Game/Foundation/GameValueConverters.h"
#include "Game/Foundation/ReflectionUtility.h"
#include "ScriptAPI/Debug.h"
#include "scriptrt/Encoding.h"
#include "scriptrt/Reflect.h"
#include "scriptrt/ReflectionEnums.h"

namespace Game
{
GAME_GENERIC_DEFINITION(JsonArrayWrapperDefinition, "JsonArrayWrapper`1", System::Object)

using JsonMapping::JsonMapper;
using System::Object;
using System::String;
using System::Reflection::BindingFlags;

namespace
{
// The converters are registered before the first use, as a static initialiser of this class would.
void Ready()
{
    GameValueConverters::Register();
}

const BindingFlags kPublicInstance = BindingFlags::Public | BindingFlags::Instance;
} // namespace

Ref<String> JsonHelper::PopulateWrongMember()
{
    return "JsonHelper.Populate: only fields and properties can be set from JSON; the member is skipped."_s;
}

Ref<String> JsonHelper::CopyTypeMismatch()
{
    return "JsonHelper.CopyMembers: the source and the target are of different types; nothing is copied."_s;
}

Ref<String> JsonHelper::ToJson(Ref<Object> value)
{
    Ready();
    return JsonMapper::ToJson(value);
}

Ref<Object> JsonHelper::FromJson(Ref<String> json, Ref<System::Type> type)
{
    Ready();
    return JsonMapper::ToObject(json, type);
}

Ref<Object> JsonHelper::FromJsonLike(Ref<Object> target, Ref<String> json)
{
    Ready();
    JsonMapper::Populate(target, json);
    return target;
}

JsonHelper::Bytes JsonHelper::ToJsonBytes(Ref<Object> value)
{
    return TextToBytes(ToJson(value));
}

JsonHelper::Bytes JsonHelper::TextToBytes(Ref<String> text)
{
    return System::Text::Encoding::get_UTF8()->GetBytes(text);
}

Ref<String> JsonHelper::BytesToText(Bytes bytes)
{
    return System::Text::Encoding::get_UTF8()->GetString(bytes);
}

void JsonHelper::Populate(Ref<Object> target, MemberTexts members)
{
    Ready();
    Ref<System::Type> type = target->GetType();
    for (const auto& pair : *members)
    {
        auto found = type->GetMember(pair.Key, kPublicInstance);
        if (found->get_Length() == 0)
            continue;
        Ref<System::Reflection::MemberInfo> member = (*found)[0];
        if (member->IsDefined(scriptrt::typeof<JsonMapping::JsonIgnoreAttribute>(), true))
            continue;
        if (auto field = scriptrt::As<System::Reflection::FieldInfo>(member); field != nullptr)
            field->SetValue(target, JsonMapper::ToObject(pair.Value, field->get_FieldType()));
        else if (auto property = scriptrt::As<System::Reflection::PropertyInfo>(member); property != nullptr)
            property->SetValue(target, JsonMapper::ToObject(pair.Value, property->get_PropertyType()), nullptr);
        else
            QuellinEngine::Debug::LogError(PopulateWrongMember());
    }
}

Ref<String> JsonHelper::ToJsonByMembers(Ref<Object> value)
{
    Ready();
    auto members = JsonMapper::GetMembers(value->GetType());
    auto values = System::Collections::Generic::Dictionary<Ref<String>, Ref<Object>>::New();
    for (const auto& member : *members)
    {
        if (auto field = scriptrt::As<System::Reflection::FieldInfo>(member); field != nullptr)
            values->set_Item(field->get_Name(), field->GetValue(value));
        else
            values->set_Item(member->get_Name(),
                             scriptrt::Cast<System::Reflection::PropertyInfo>(member)->GetValue(value, nullptr));
    }
    return JsonMapper::ToJson(values);
}

Ref<Object> JsonHelper::MemberValue(Ref<String> name, Ref<Object> object)
{
    auto found = object->GetType()->GetMember(name, BindingFlags::Public | BindingFlags::NonPublic |
                                                        BindingFlags::Instance | BindingFlags::Static);
    if (found->get_Length() == 0)
        return nullptr;
    return ReflectionUtility::GetMemberValue((*found)[0], object);
}

void JsonHelper::CopyMemberValues(Ref<Object> target, Ref<Object> source)
{
    if (source == nullptr || target == nullptr)
        scriptrt::RaiseNullReference();
    if (source->GetClassInfo() != target->GetClassInfo())
    {
        QuellinEngine::Debug::LogError(CopyTypeMismatch());
        return;
    }
    auto members = JsonMapper::GetMembers(source->GetType());
    for (const auto& member : *members)
    {
        if (auto field = scriptrt::As<System::Reflection::FieldInfo>(member); field != nullptr)
        {
            field->SetValue(target, field->GetValue(source));
            continue;
        }
        auto property = scriptrt::Cast<System::Reflection::PropertyInfo>(member);
        if (property->get_CanWrite())
            property->SetValue(target, property->GetValue(source, nullptr), nullptr);
    }
}
} // namespace Game

SCRIPT_REFLECT(Game::JsonHelper, "Game", SCRIPT_METHOD(ToJson),
               SCRIPT_METHOD_SIG(FromJson, scriptrt::Ref<System::Object>(scriptrt::Ref<System::String>,
                                                                         scriptrt::Ref<System::Type>)),
               SCRIPT_METHOD(FromJsonLike), SCRIPT_METHOD(ToJsonBytes), SCRIPT_METHOD(TextToBytes),
               SCRIPT_METHOD(BytesToText), SCRIPT_METHOD(Populate), SCRIPT_METHOD(ToJsonByMembers));
