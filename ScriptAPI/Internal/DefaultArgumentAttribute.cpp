#include "ScriptAPI/Internal/DefaultArgumentAttribute.h"

#include "scriptrt/Reflect.h"

namespace QuellinEngine::Internal
{
void DefaultArgumentAttribute::ctor(scriptrt::Ref<System::Object> value)
{
    scriptrt::RunBaseConstructors(this);
    m_Value = value;
}

bool DefaultArgumentAttribute::Equals(scriptrt::Ref<System::Object> other)
{
    scriptrt::Ref<DefaultArgumentAttribute> that = scriptrt::As<DefaultArgumentAttribute>(other);
    if (!that)
        return false;
    if (!m_Value)
        return !that->m_Value;
    return m_Value->Equals(that->m_Value);
}

int32_t DefaultArgumentAttribute::GetHashCode()
{
    return m_Value ? m_Value->GetHashCode() : System::Attribute::GetHashCode();
}

void UndocumentedAttribute::ctor()
{
    scriptrt::RunBaseConstructors(this);
}
} // namespace QuellinEngine::Internal

SCRIPT_REFLECT(QuellinEngine::Internal::DefaultArgumentAttribute, "QuellinEngine.Internal",
               SCRIPT_PRIVATE_FIELD(m_Value), SCRIPT_METHOD(ctor), SCRIPT_PROPERTY(Value), SCRIPT_METHOD(Equals),
               SCRIPT_METHOD(GetHashCode));
SCRIPT_REFLECT(QuellinEngine::Internal::UndocumentedAttribute, "QuellinEngine.Internal", SCRIPT_METHOD(ctor));
