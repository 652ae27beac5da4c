#include "ScriptAPI/Analytics/Analytics.h"

#include <cmath>

#include "ScriptAPI/BaseFinalizer.h"
#include "scriptrt/Box.h"
#include "scriptrt/Decimal.h"
#include "scriptrt/Exception.h"
#include "scriptrt/Numbers.h"
#include "scriptrt/ICall.h"
#include "scriptrt/Reflect.h"
#include "scriptrt/SystemBasics.h"
#include "scriptrt/TypeOf.h"

namespace QuellinEngine::Analytics
{
namespace
{
// A decimal number holds magnitudes up to 2^96.
constexpr double kDecimalLimit = 79228162514264337593543950335.0;

template<class T>
T UnboxAs(System::Object* value)
{
    return *static_cast<T*>(scriptrt::UnboxAddress(value));
}
} // namespace

// ---- CustomEventData ------------------------------------------------------------------------------

void CustomEventData::ctor(Ref<System::String> name)
{
    InternalCreate(name);
}

void CustomEventData::InternalCreate(Ref<System::String> name)
{
    SCRIPT_ICALL("QuellinEngine.Analytics.CustomEventData::InternalCreate(System.String)",
                 void(CustomEventData*, System::String*))
    (this, name.get());
}

void CustomEventData::InternalDestroy()
{
    SCRIPT_ICALL("QuellinEngine.Analytics.CustomEventData::InternalDestroy()", void(CustomEventData*))(this);
}

void CustomEventData::Finalize()
{
    BaseFinalizer base{this};
    InternalDestroy();
}

void CustomEventData::Dispose()
{
    InternalDestroy();
    scriptrt::SuppressFinalizer(this);
}

bool CustomEventData::AddString(Ref<System::String> key, Ref<System::String> value)
{
    return SCRIPT_ICALL("QuellinEngine.Analytics.CustomEventData::AddString(System.String,System.String)",
                        bool(CustomEventData*, System::String*, System::String*))(this, key.get(), value.get());
}

bool CustomEventData::AddBool(Ref<System::String> key, bool value)
{
    return SCRIPT_ICALL("QuellinEngine.Analytics.CustomEventData::AddBool(System.String,System.Boolean)",
                        bool(CustomEventData*, System::String*, bool))(this, key.get(), value);
}

bool CustomEventData::AddChar(Ref<System::String> key, char16_t value)
{
    return SCRIPT_ICALL("QuellinEngine.Analytics.CustomEventData::AddChar(System.String,System.Char)",
                        bool(CustomEventData*, System::String*, char16_t))(this, key.get(), value);
}

bool CustomEventData::AddByte(Ref<System::String> key, uint8_t value)
{
    return SCRIPT_ICALL("QuellinEngine.Analytics.CustomEventData::AddByte(System.String,System.Byte)",
                        bool(CustomEventData*, System::String*, uint8_t))(this, key.get(), value);
}

bool CustomEventData::AddSByte(Ref<System::String> key, int8_t value)
{
    return SCRIPT_ICALL("QuellinEngine.Analytics.CustomEventData::AddSByte(System.String,System.SByte)",
                        bool(CustomEventData*, System::String*, int8_t))(this, key.get(), value);
}

bool CustomEventData::AddInt16(Ref<System::String> key, int16_t value)
{
    return SCRIPT_ICALL("QuellinEngine.Analytics.CustomEventData::AddInt16(System.String,System.Int16)",
                        bool(CustomEventData*, System::String*, int16_t))(this, key.get(), value);
}

bool CustomEventData::AddUInt16(Ref<System::String> key, uint16_t value)
{
    return SCRIPT_ICALL("QuellinEngine.Analytics.CustomEventData::AddUInt16(System.String,System.UInt16)",
                        bool(CustomEventData*, System::String*, uint16_t))(this, key.get(), value);
}

bool CustomEventData::AddInt32(Ref<System::String> key, int32_t value)
{
    return SCRIPT_ICALL("QuellinEngine.Analytics.CustomEventData::AddInt32(System.String,System.Int32)",
                        bool(CustomEventData*, System::String*, int32_t))(this, key.get(), value);
}

bool CustomEventData::AddUInt32(Ref<System::String> key, uint32_t value)
{
    return SCRIPT_ICALL("QuellinEngine.Analytics.CustomEventData::AddUInt32(System.String,System.UInt32)",
                        bool(CustomEventData*, System::String*, uint32_t))(this, key.get(), value);
}

bool CustomEventData::AddInt64(Ref<System::String> key, int64_t value)
{
    return SCRIPT_ICALL("QuellinEngine.Analytics.CustomEventData::AddInt64(System.String,System.Int64)",
                        bool(CustomEventData*, System::String*, int64_t))(this, key.get(), value);
}

bool CustomEventData::AddUInt64(Ref<System::String> key, uint64_t value)
{
    return SCRIPT_ICALL("QuellinEngine.Analytics.CustomEventData::AddUInt64(System.String,System.UInt64)",
                        bool(CustomEventData*, System::String*, uint64_t))(this, key.get(), value);
}

bool CustomEventData::AddDouble(Ref<System::String> key, double value)
{
    return SCRIPT_ICALL("QuellinEngine.Analytics.CustomEventData::AddDouble(System.String,System.Double)",
                        bool(CustomEventData*, System::String*, double))(this, key.get(), value);
}

bool CustomEventData::Add(Ref<System::String> key, float value)
{
    if (!std::isfinite(value) || std::fabs(static_cast<double>(value)) > kDecimalLimit)
        scriptrt::Throw(System::OverflowException::New("Value was either too large or too small for a Decimal."_s));
    // The shortest text of a float past seven digits, or below 1e-4, has an exponent ("1E+07"),
    // which a decimal parse under the default styles refuses: every finite float in range is a
    // decimal, so the parse takes the exponent.
    const System::Decimal number = System::Decimal::Parse(scriptrt::FormatDouble(value, u"", true),
                                                          System::Globalization::NumberStyles::Float, nullptr);
    return AddDouble(key, number.ToDouble());
}

bool CustomEventData::Add(Ref<EventDictionary> eventData)
{
    for (auto entry : *eventData)
    {
        Ref<System::String> key = entry.Key;
        System::Object* value = entry.Value.get();
        if (value == nullptr)
        {
            AddString(key, "null"_s);
            continue;
        }
        const scriptrt::ClassInfo* type = value->GetClassInfo();
        if (type == scriptrt::ClassOf<Ref<System::String>>())
            AddString(key, Ref<System::String>(static_cast<System::String*>(value)));
        else if (type == scriptrt::ClassOf<char16_t>())
            AddChar(key, UnboxAs<char16_t>(value));
        else if (type == scriptrt::ClassOf<int8_t>())
            AddSByte(key, UnboxAs<int8_t>(value));
        else if (type == scriptrt::ClassOf<uint8_t>())
            AddByte(key, UnboxAs<uint8_t>(value));
        else if (type == scriptrt::ClassOf<int16_t>())
            AddInt16(key, UnboxAs<int16_t>(value));
        else if (type == scriptrt::ClassOf<uint16_t>())
            AddUInt16(key, UnboxAs<uint16_t>(value));
        else if (type == scriptrt::ClassOf<int32_t>())
            AddInt32(key, UnboxAs<int32_t>(value));
        else if (type == scriptrt::ClassOf<uint32_t>())
            AddUInt32(key, UnboxAs<uint32_t>(value));
        else if (type == scriptrt::ClassOf<int64_t>())
            AddInt64(key, UnboxAs<int64_t>(value));
        else if (type == scriptrt::ClassOf<uint64_t>())
            AddUInt64(key, UnboxAs<uint64_t>(value));
        else if (type == scriptrt::ClassOf<bool>())
            AddBool(key, UnboxAs<bool>(value));
        else if (type == scriptrt::ClassOf<float>())
            Add(key, UnboxAs<float>(value));
        else if (type == scriptrt::ClassOf<double>())
            AddDouble(key, UnboxAs<double>(value));
        else if (type == scriptrt::ClassOf<System::Decimal>())
            AddDouble(key, UnboxAs<System::Decimal>(value).ToDouble());
        else if (type->IsValueType())
            AddString(key, value->ToString());
        else
            scriptrt::Throw(System::ArgumentException::New(
                System::String::Format("Invalid type: {0} not supported"_s, Ref<System::Object>(value->GetType()))));
    }
    return true;
}

// ---- QuellinAnalyticsHandler ------------------------------------------------------------------------

void QuellinAnalyticsHandler::ctor()
{
    InternalCreate();
}

void QuellinAnalyticsHandler::InternalCreate()
{
    SCRIPT_ICALL("QuellinEngine.Analytics.QuellinAnalyticsHandler::InternalCreate()", void(QuellinAnalyticsHandler*))
    (this);
}

void QuellinAnalyticsHandler::InternalDestroy()
{
    SCRIPT_ICALL("QuellinEngine.Analytics.QuellinAnalyticsHandler::InternalDestroy()", void(QuellinAnalyticsHandler*))
    (this);
}

void QuellinAnalyticsHandler::Finalize()
{
    BaseFinalizer base{this};
    InternalDestroy();
}

void QuellinAnalyticsHandler::Dispose()
{
    InternalDestroy();
    scriptrt::SuppressFinalizer(this);
}

int32_t QuellinAnalyticsHandler::SendCustomEventName(Ref<System::String> customEventName)
{
    return SCRIPT_ICALL("QuellinEngine.Analytics.QuellinAnalyticsHandler::SendCustomEventName(System.String)",
                        int32_t(QuellinAnalyticsHandler*, System::String*))(this, customEventName.get());
}

int32_t QuellinAnalyticsHandler::SendCustomEvent(Ref<CustomEventData> eventData)
{
    return SCRIPT_ICALL(
        "QuellinEngine.Analytics.QuellinAnalyticsHandler::SendCustomEvent(QuellinEngine.Analytics.CustomEventData)",
        int32_t(QuellinAnalyticsHandler*, CustomEventData*))(this, eventData.get());
}

// ---- Analytics --------------------------------------------------------------------------------------

Analytics::Statics& Analytics::S()
{
    static Statics statics;
    return statics;
}

Ref<QuellinAnalyticsHandler> Analytics::GetQuellinAnalyticsHandler()
{
    Statics& statics = S();
    if (statics.s_QuellinAnalyticsHandler == nullptr)
        statics.s_QuellinAnalyticsHandler = QuellinAnalyticsHandler::New();
    return statics.s_QuellinAnalyticsHandler;
}

int32_t Analytics::CustomEvent(Ref<System::String> customEventName, Ref<EventDictionary> eventData)
{
    if (customEventName == nullptr || customEventName->get_Length() == 0)
        scriptrt::Throw(System::ArgumentException::New("Cannot set custom event name to an empty or null string"_s));
    Ref<QuellinAnalyticsHandler> handler = GetQuellinAnalyticsHandler();
    if (eventData == nullptr)
        return handler->SendCustomEventName(customEventName);
    Ref<CustomEventData> payload = CustomEventData::New(customEventName);
    payload->Add(eventData);
    return handler->SendCustomEvent(payload);
}
} // namespace QuellinEngine::Analytics

SCRIPT_REFLECT(QuellinEngine::Analytics::CustomEventData, "QuellinEngine.Analytics", SCRIPT_PRIVATE_FIELD(m_Ptr),
               SCRIPT_METHOD(ctor), SCRIPT_METHOD(Dispose), SCRIPT_METHOD(AddString), SCRIPT_METHOD(AddBool),
               SCRIPT_METHOD(AddChar), SCRIPT_METHOD(AddByte), SCRIPT_METHOD(AddSByte), SCRIPT_METHOD(AddInt16),
               SCRIPT_METHOD(AddUInt16), SCRIPT_METHOD(AddInt32), SCRIPT_METHOD(AddUInt32), SCRIPT_METHOD(AddInt64),
               SCRIPT_METHOD(AddUInt64), SCRIPT_METHOD(AddDouble), SCRIPT_PRIVATE_METHOD(InternalCreate),
               SCRIPT_PRIVATE_METHOD(InternalDestroy), SCRIPT_FINALIZER());
SCRIPT_REFLECT(QuellinEngine::Analytics::QuellinAnalyticsHandler, "QuellinEngine.Analytics",
               SCRIPT_PRIVATE_FIELD(m_Ptr), SCRIPT_CTOR(), SCRIPT_METHOD(Dispose), SCRIPT_METHOD(SendCustomEventName),
               SCRIPT_METHOD(SendCustomEvent), SCRIPT_PRIVATE_METHOD(InternalCreate),
               SCRIPT_PRIVATE_METHOD(InternalDestroy), SCRIPT_FINALIZER());
SCRIPT_REFLECT(QuellinEngine::Analytics::Analytics, "QuellinEngine.Analytics",
               SCRIPT_PRIVATE_STATIC_FIELD(s_QuellinAnalyticsHandler), SCRIPT_METHOD(CustomEvent),
               SCRIPT_METHOD(GetQuellinAnalyticsHandler));
