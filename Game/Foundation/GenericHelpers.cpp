#include "Game/Foundation/GenericHelpers.h"

#include "Game/Foundation/GameTexts.h"
#include "Game/Foundation/ReflectionUtility.h"
#include "scriptrt/Reflect.h"

namespace Game
{
using System::Reflection::BindingFlags;

void InterfaceQueries::RequireInterface(Ref<System::Type> type)
{
    if (!type->get_IsInterface())
        scriptrt::Throw(System::SystemException::New(GameTexts::NotAnInterface()));
}

Ref<System::Object> TypeUtility::NonPublicMemberValue(Ref<System::Object> object, Ref<System::String> name)
{
    Ref<System::Type> type = object->GetType();
    const BindingFlags flags = BindingFlags::Instance | BindingFlags::NonPublic;
    if (auto field = type->GetField(name, flags); field != nullptr && !field->get_IsPublic())
        return ReflectionUtility::GetMemberValue(field, object);
    if (auto property = type->GetProperty(name, flags); property != nullptr)
        return ReflectionUtility::GetMemberValue(property, object);
    for (const auto& method : *type->GetMethods(flags))
        if (method->get_Name() == name && !method->get_IsPublic() && method->GetParameterTypes()->get_Length() == 0)
            return ReflectionUtility::GetMemberValue(method, object);
    return nullptr;
}
} // namespace Game

SCRIPT_REFLECT(Game::ValueHolder, "Game", SCRIPT_FIELD(value));
