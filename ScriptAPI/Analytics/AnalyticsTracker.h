#pragma once
// QuellinEngine.Analytics.AnalyticsTracker: a component that sends one custom event with values
// read from other objects by dotted member paths (TrackedPropertyPath), at the life-cycle
// message its trigger names or on request. Every tracked value is sent as its text.
//
//     tracker->set_eventName("fleet_state"_s);
//     tracker->m_Trigger = AnalyticsTracker::kStart;     // 1 Awake ... 6 OnDestroy, 0 on request
//     tracker->TriggerEvent();                             // read the values and send now
#include <cstdint>

#include "ScriptAPI/Analytics/Analytics.h"
#include "ScriptAPI/CodeBehaviour.h"
#include "ScriptAPI/Object.h"
#include "scriptrt/Collections.h"

namespace QuellinEngine::Analytics
{
// TrackedPropertyPath.FieldWithTarget: one value sent under a parameter name.
class FieldWithTarget : public System::Object
{
    SCRIPT_CLASS(FieldWithTarget, System::Object);

public:
    // The static value when doStatic is set; else the member at the path from the target (a
    // property of that name, else a field; a missing member raises NullReferenceException).
    Ref<System::Object> GetValue();

    Ref<System::String> get_paramName() { return m_ParamName; }
    void set_paramName(Ref<System::String> value) { m_ParamName = value; }
    Ref<QuellinEngine::Object> get_target() { return m_Target; }
    void set_target(Ref<QuellinEngine::Object> value) { m_Target = value; }
    Ref<System::String> get_fieldPath() { return m_FieldPath; }
    void set_fieldPath(Ref<System::String> value) { m_FieldPath = value; }
    Ref<System::String> get_typeString() { return m_TypeString; }
    void set_typeString(Ref<System::String> value) { m_TypeString = value; }
    bool get_doStatic() { return m_DoStatic; }
    void set_doStatic(bool value) { m_DoStatic = value; }
    Ref<System::Object> get_staticString() { return m_StaticString; }
    void set_staticString(Ref<System::Object> value) { m_StaticString = value; }

    Ref<System::String> m_ParamName;
    Ref<QuellinEngine::Object> m_Target;
    Ref<System::String> m_FieldPath;
    Ref<System::String> m_TypeString;
    bool m_DoStatic;
    Ref<System::Object> m_StaticString;
};

class TrackedPropertyPath : public System::Object
{
    SCRIPT_CLASS(TrackedPropertyPath, System::Object);

public:
    using FieldList = System::Collections::Generic::List<Ref<FieldWithTarget>>;

    void ctor();
    // 17, then hash * 23 + each parameter name's hash: it changes only with the list of names.
    int32_t GetHashCode() override;
    Ref<FieldList> get_fieldPaths() { return m_Fields; }
    void set_fieldPaths(Ref<FieldList> value) { m_Fields = value; }

    Ref<FieldList> m_Fields;
};

class AnalyticsTracker : public CodeBehaviour
{
    SCRIPT_CLASS(AnalyticsTracker, CodeBehaviour);

public:
    enum Trigger : int32_t
    {
        kExternal = 0,
        kAwake = 1,
        kStart = 2,
        kOnEnable = 3,
        kOnDisable = 4,
        kOnApplicationPause = 5,
        kOnDestroy = 6,
    };

    void ctor();

    void Awake() { TriggerOn(kAwake); }
    void Start() { TriggerOn(kStart); }
    void OnEnable() { TriggerOn(kOnEnable); }
    void OnDisable() { TriggerOn(kOnDisable); }
    // On pausing and on resuming alike.
    void OnApplicationPause(bool) { TriggerOn(kOnApplicationPause); }
    void OnDestroy() { TriggerOn(kOnDestroy); }

    // Reads the tracked values into the parameters and sends the event.
    void TriggerEvent();
    // Sends the event with the parameters as they are.
    void SendEvent();
    // The parameters start again when the list of parameter names changed; a value whose target
    // is gone keeps its last text.
    void BuildParameters();

    Ref<System::String> get_eventName() { return m_EventName; }
    void set_eventName(Ref<System::String> value) { m_EventName = value; }
    Ref<TrackedPropertyPath> get_TP() { return m_TrackableProperty; }
    void set_TP(Ref<TrackedPropertyPath> value) { m_TrackableProperty = value; }

    Ref<System::String> m_EventName;
    Ref<EventDictionary> m_Dict;
    int32_t m_PrevDictHash;
    Ref<TrackedPropertyPath> m_TrackableProperty;
    int32_t m_Trigger;

private:
    void TriggerOn(int32_t trigger);
};
} // namespace QuellinEngine::Analytics
