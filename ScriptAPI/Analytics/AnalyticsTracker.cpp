#include "ScriptAPI/Analytics/AnalyticsTracker.h"

#include <string>

#include "ScriptAPI/ComponentAttributes.h"
#include "scriptrt/Corlib.h"
#include "scriptrt/Exception.h"
#include "scriptrt/Reflect.h"
#include "scriptrt/Reflection.h"

namespace QuellinEngine::Analytics
{
Ref<System::Object> FieldWithTarget::GetValue()
{
    if (m_DoStatic)
        return m_StaticString;
    Ref<System::Object> current = m_Target;
    const std::string path = m_FieldPath != nullptr ? m_FieldPath->ToUTF8() : std::string();
    size_t start = 0;
    while (start <= path.size())
    {
        size_t end = path.find('.', start);
        if (end == std::string::npos)
            end = path.size();
        Ref<System::String> part = System::String::FromUTF8(path.substr(start, end - start));
        try
        {
            current = current->GetType()->GetProperty(part)->GetValue(current, nullptr);
        }
        catch (scriptrt::Catch<System::Exception>)
        {
            current = current->GetType()->GetField(part)->GetValue(current);
        }
        start = end + 1;
    }
    return current;
}

void TrackedPropertyPath::ctor()
{
    m_Fields = FieldList::New();
}

int32_t TrackedPropertyPath::GetHashCode()
{
    uint32_t hash = 17;
    for (int32_t i = 0; i < m_Fields->get_Count(); ++i)
    {
        Ref<System::String> name = m_Fields->get_Item(i)->m_ParamName;
        hash = hash * 23u + static_cast<uint32_t>(name != nullptr ? name->GetHashCode() : 0);
    }
    return static_cast<int32_t>(hash);
}

void AnalyticsTracker::ctor()
{
    m_Dict = EventDictionary::New();
    m_TrackableProperty = TrackedPropertyPath::New();
}

void AnalyticsTracker::TriggerOn(int32_t trigger)
{
    if (m_Trigger == trigger)
        TriggerEvent();
}

void AnalyticsTracker::TriggerEvent()
{
    BuildParameters();
    SendEvent();
}

void AnalyticsTracker::SendEvent()
{
    Analytics::CustomEvent(m_EventName, m_Dict);
}

void AnalyticsTracker::BuildParameters()
{
    const int32_t hash = m_TrackableProperty->GetHashCode();
    if (hash != m_PrevDictHash)
        m_Dict->Clear();
    m_PrevDictHash = hash;
    Ref<TrackedPropertyPath::FieldList> fields = m_TrackableProperty->m_Fields;
    for (int32_t i = 0; i < fields->get_Count(); ++i)
    {
        Ref<FieldWithTarget> field = fields->get_Item(i);
        if (!QuellinEngine::Object::op_Implicit(field->m_Target) && !field->m_DoStatic)
            continue;
        Ref<System::Object> value = field->GetValue();
        m_Dict->set_Item(field->m_ParamName, Ref<System::Object>(value->ToString()));
    }
}
} // namespace QuellinEngine::Analytics

SCRIPT_REFLECT(QuellinEngine::Analytics::FieldWithTarget, "QuellinEngine.Analytics", SCRIPT_FIELD(m_ParamName),
               SCRIPT_FIELD(m_Target), SCRIPT_FIELD(m_FieldPath), SCRIPT_FIELD(m_TypeString), SCRIPT_FIELD(m_DoStatic),
               SCRIPT_FIELD(m_StaticString), SCRIPT_METHOD(GetValue), SCRIPT_PROPERTY(paramName),
               SCRIPT_PROPERTY(target), SCRIPT_PROPERTY(fieldPath), SCRIPT_PROPERTY(typeString),
               SCRIPT_PROPERTY(doStatic), SCRIPT_PROPERTY(staticString),
               SCRIPT_NESTED_IN(QuellinEngine::Analytics::TrackedPropertyPath), SCRIPT_SERIALIZABLE);
SCRIPT_REFLECT(QuellinEngine::Analytics::TrackedPropertyPath, "QuellinEngine.Analytics", SCRIPT_FIELD(m_Fields),
               SCRIPT_METHOD(GetHashCode), SCRIPT_PROPERTY(fieldPaths), SCRIPT_SERIALIZABLE);
SCRIPT_REFLECT(QuellinEngine::Analytics::AnalyticsTracker, "QuellinEngine.Analytics", SCRIPT_FIELD(m_EventName),
               SCRIPT_FIELD(m_Dict), SCRIPT_FIELD(m_PrevDictHash), SCRIPT_FIELD(m_TrackableProperty),
               SCRIPT_FIELD(m_Trigger), SCRIPT_METHOD(TriggerEvent), SCRIPT_METHOD(SendEvent),
               SCRIPT_METHOD(BuildParameters), SCRIPT_PROPERTY(eventName), SCRIPT_PROPERTY(TP),
               SCRIPT_ATTR(QuellinEngine::ComponentMenuPathAttribute, "Analytics/AnalyticsTracker"_s));
