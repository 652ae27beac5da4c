// Internal calls of QuellinEngine.Analytics.CustomEventData (a native custom event owned by the
// script object) and QuellinEngine.Analytics.QuellinAnalyticsHandler (one reference on the
// analytics session), and of QuellinEngine.RemoteSettings over the connect client's store of
// remote preferences. The analytics objects keep their native pointer in their first field and
// test it themselves.
#include "Runtime/Bindings/RegisterInternalCalls.h"
#include "Runtime/CloudServices/ConnectConfig.h"
#include "Runtime/CloudServices/QuellinAnalytics.h"
#include "Runtime/Scripting/InternalCallConventions.h"
#include "Runtime/Scripting/ScriptingExceptionRaisers.h"

using QuellinEngine::Analytics::QuellinAnalytics;
using QuellinEngine::Analytics::UserCustomEvent;

namespace
{
const int32_t kNoSession = QuellinEngine::Analytics::kAnalyticsResultNotInitialized;

UserCustomEvent& EventOrRaise(ScriptingObjectPtr self)
{
    UserCustomEvent* event =
        self != nullptr ? static_cast<UserCustomEvent*>(ScriptingObjectGetRecordPtr(self)) : nullptr;
    if (event == nullptr)
        RaiseNullReferenceException("UserCustomEvent has already been destroyed");
    return *event;
}

void CustomEventData_InternalCreate(ScriptingObjectPtr self, ScriptingStringPtr name)
{
    ScriptingObjectSetRecordPtr(self, new UserCustomEvent(ScriptingStringArgument(name).c_str()));
}

void CustomEventData_InternalDestroy(ScriptingObjectPtr self)
{
    UserCustomEvent* event =
        self != nullptr ? static_cast<UserCustomEvent*>(ScriptingObjectGetRecordPtr(self)) : nullptr;
    if (event == nullptr)
        return;
    ScriptingObjectSetRecordPtr(self, nullptr);
    delete event;
}

bool CustomEventData_AddString(ScriptingObjectPtr self, ScriptingStringPtr key, ScriptingStringPtr value)
{
    UserCustomEvent& event = EventOrRaise(self);
    return event.AddString(ScriptingStringArgument(key).c_str(), ScriptingStringArgument(value).c_str());
}

bool CustomEventData_AddBool(ScriptingObjectPtr self, ScriptingStringPtr key, bool value)
{
    UserCustomEvent& event = EventOrRaise(self);
    return event.AddBool(ScriptingStringArgument(key).c_str(), value);
}

template<class T>
bool AddAsInt(ScriptingObjectPtr self, ScriptingStringPtr key, T value)
{
    UserCustomEvent& event = EventOrRaise(self);
    return event.AddInt(ScriptingStringArgument(key).c_str(), static_cast<int32_t>(value));
}

bool CustomEventData_AddChar(ScriptingObjectPtr self, ScriptingStringPtr key, uint16_t value)
{
    return AddAsInt(self, key, value);
}
bool CustomEventData_AddByte(ScriptingObjectPtr self, ScriptingStringPtr key, uint8_t value)
{
    return AddAsInt(self, key, value);
}
bool CustomEventData_AddSByte(ScriptingObjectPtr self, ScriptingStringPtr key, int8_t value)
{
    return AddAsInt(self, key, value);
}
bool CustomEventData_AddInt16(ScriptingObjectPtr self, ScriptingStringPtr key, int16_t value)
{
    return AddAsInt(self, key, value);
}
bool CustomEventData_AddUInt16(ScriptingObjectPtr self, ScriptingStringPtr key, uint16_t value)
{
    return AddAsInt(self, key, value);
}
bool CustomEventData_AddInt32(ScriptingObjectPtr self, ScriptingStringPtr key, int32_t value)
{
    return AddAsInt(self, key, value);
}

bool CustomEventData_AddUInt32(ScriptingObjectPtr self, ScriptingStringPtr key, uint32_t value)
{
    UserCustomEvent& event = EventOrRaise(self);
    return event.AddUInt32(ScriptingStringArgument(key).c_str(), value);
}

bool CustomEventData_AddInt64(ScriptingObjectPtr self, ScriptingStringPtr key, int64_t value)
{
    UserCustomEvent& event = EventOrRaise(self);
    return event.AddInt64(ScriptingStringArgument(key).c_str(), value);
}

// The unsigned value keeps its 64 bits: from 2^63 up it reads as negative.
bool CustomEventData_AddUInt64(ScriptingObjectPtr self, ScriptingStringPtr key, uint64_t value)
{
    UserCustomEvent& event = EventOrRaise(self);
    return event.AddInt64(ScriptingStringArgument(key).c_str(), static_cast<int64_t>(value));
}

bool CustomEventData_AddDouble(ScriptingObjectPtr self, ScriptingStringPtr key, double value)
{
    UserCustomEvent& event = EventOrRaise(self);
    return event.AddDouble(ScriptingStringArgument(key).c_str(), value);
}

QuellinAnalytics* SessionOf(ScriptingObjectPtr self)
{
    return self != nullptr ? static_cast<QuellinAnalytics*>(ScriptingObjectGetRecordPtr(self)) : nullptr;
}

void QuellinAnalyticsHandler_InternalCreate(ScriptingObjectPtr self)
{
    if (GetQuellinAnalyticsManagerPtr() == nullptr)
        return;
    if (QuellinAnalytics* session = GetQuellinAnalyticsManager().GetAnalytics())
    {
        session->Retain();
        ScriptingObjectSetRecordPtr(self, session);
    }
}

void QuellinAnalyticsHandler_InternalDestroy(ScriptingObjectPtr self)
{
    QuellinAnalytics* session = SessionOf(self);
    if (session == nullptr)
        return;
    ScriptingObjectSetRecordPtr(self, nullptr);
    session->Release();
}

int32_t QuellinAnalyticsHandler_SendCustomEventName(ScriptingObjectPtr self, ScriptingStringPtr name)
{
    if (name == nullptr)
        RaiseNullReferenceException("customEventName is null");
    QuellinAnalytics* session = SessionOf(self);
    if (session == nullptr)
        return kNoSession;
    return session->SendCustomEventName(ScriptingStringArgument(name).c_str());
}

int32_t QuellinAnalyticsHandler_SendCustomEvent(ScriptingObjectPtr self, ScriptingObjectPtr eventData)
{
    UserCustomEvent* event =
        eventData != nullptr ? static_cast<UserCustomEvent*>(ScriptingObjectGetRecordPtr(eventData)) : nullptr;
    if (event == nullptr)
        RaiseNullReferenceException("UserCustomEvent is null");
    QuellinAnalytics* session = SessionOf(self);
    if (session == nullptr)
        return kNoSession;
    return session->SendCustomEvent(*event);
}

bool RemoteValue(ScriptingStringPtr key, QuellinEngine::Connect::RemoteSettingValue& value)
{
    QuellinEngine::Connect::RemoteSettingsStore* store = QuellinEngine::Connect::GetRemoteSettingsStore();
    return store != nullptr && store->Get(ScriptingStringArgument(key).c_str(), value);
}

// The stored number as the type asked for; a value of another kind reads as the default.
int32_t RemoteSettings_GetInt(ScriptingStringPtr key, int32_t defaultValue)
{
    QuellinEngine::Connect::RemoteSettingValue value;
    if (!RemoteValue(key, value))
        return defaultValue;
    if (value.type == QuellinEngine::Connect::RemoteSettingValue::kInt)
        return value.intValue;
    return defaultValue;
}

float RemoteSettings_GetFloat(ScriptingStringPtr key, float defaultValue)
{
    QuellinEngine::Connect::RemoteSettingValue value;
    if (!RemoteValue(key, value))
        return defaultValue;
    if (value.type == QuellinEngine::Connect::RemoteSettingValue::kFloat)
        return static_cast<float>(value.floatValue);
    if (value.type == QuellinEngine::Connect::RemoteSettingValue::kInt)
        return static_cast<float>(value.intValue);
    return defaultValue;
}

bool RemoteSettings_GetBool(ScriptingStringPtr key, bool defaultValue)
{
    QuellinEngine::Connect::RemoteSettingValue value;
    if (!RemoteValue(key, value) || value.type != QuellinEngine::Connect::RemoteSettingValue::kBool)
        return defaultValue;
    return value.boolValue;
}

ScriptingStringPtr RemoteSettings_GetString(ScriptingStringPtr key, ScriptingStringPtr defaultValue)
{
    QuellinEngine::Connect::RemoteSettingValue value;
    if (!RemoteValue(key, value) || value.type != QuellinEngine::Connect::RemoteSettingValue::kString)
        return defaultValue;
    return ScriptingStringNew(value.text.c_str());
}

bool RemoteSettings_HasKey(ScriptingStringPtr key)
{
    QuellinEngine::Connect::RemoteSettingValue value;
    return RemoteValue(key, value);
}
} // namespace

void RegisterAnalyticsInternalCalls()
{
    RegisterInternalCall("QuellinEngine.Analytics.CustomEventData::InternalCreate", &CustomEventData_InternalCreate);
    RegisterInternalCall("QuellinEngine.Analytics.CustomEventData::InternalDestroy", &CustomEventData_InternalDestroy);
    RegisterInternalCall("QuellinEngine.Analytics.CustomEventData::AddString", &CustomEventData_AddString);
    RegisterInternalCall("QuellinEngine.Analytics.CustomEventData::AddBool", &CustomEventData_AddBool);
    RegisterInternalCall("QuellinEngine.Analytics.CustomEventData::AddChar", &CustomEventData_AddChar);
    RegisterInternalCall("QuellinEngine.Analytics.CustomEventData::AddByte", &CustomEventData_AddByte);
    RegisterInternalCall("QuellinEngine.Analytics.CustomEventData::AddSByte", &CustomEventData_AddSByte);
    RegisterInternalCall("QuellinEngine.Analytics.CustomEventData::AddInt16", &CustomEventData_AddInt16);
    RegisterInternalCall("QuellinEngine.Analytics.CustomEventData::AddUInt16", &CustomEventData_AddUInt16);
    RegisterInternalCall("QuellinEngine.Analytics.CustomEventData::AddInt32", &CustomEventData_AddInt32);
    RegisterInternalCall("QuellinEngine.Analytics.CustomEventData::AddUInt32", &CustomEventData_AddUInt32);
    RegisterInternalCall("QuellinEngine.Analytics.CustomEventData::AddInt64", &CustomEventData_AddInt64);
    RegisterInternalCall("QuellinEngine.Analytics.CustomEventData::AddUInt64", &CustomEventData_AddUInt64);
    RegisterInternalCall("QuellinEngine.Analytics.CustomEventData::AddDouble", &CustomEventData_AddDouble);
    RegisterInternalCall("QuellinEngine.Analytics.QuellinAnalyticsHandler::InternalCreate",
                         &QuellinAnalyticsHandler_InternalCreate);
    RegisterInternalCall("QuellinEngine.Analytics.QuellinAnalyticsHandler::InternalDestroy",
                         &QuellinAnalyticsHandler_InternalDestroy);
    RegisterInternalCall("QuellinEngine.Analytics.QuellinAnalyticsHandler::SendCustomEventName",
                         &QuellinAnalyticsHandler_SendCustomEventName);
    RegisterInternalCall("QuellinEngine.Analytics.QuellinAnalyticsHandler::SendCustomEvent",
                         &QuellinAnalyticsHandler_SendCustomEvent);
    RegisterInternalCall("QuellinEngine.RemoteSettings::GetInt", &RemoteSettings_GetInt);
    RegisterInternalCall("QuellinEngine.RemoteSettings::GetFloat", &RemoteSettings_GetFloat);
    RegisterInternalCall("QuellinEngine.RemoteSettings::GetBool", &RemoteSettings_GetBool);
    RegisterInternalCall("QuellinEngine.RemoteSettings::GetString", &RemoteSettings_GetString);
    RegisterInternalCall("QuellinEngine.RemoteSettings::HasKey", &RemoteSettings_HasKey);
}
