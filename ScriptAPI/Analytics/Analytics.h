#pragma once
// QuellinEngine.Analytics: custom analytics events from scripts. Analytics::CustomEvent sends one
// event with named values; QuellinAnalyticsHandler is the native-backed handle on the engine's
// analytics session, CustomEventData the native-backed payload that turns named values into
// typed parameters. The result codes: 0 queued, 1 no analytics session, 2 analytics off, 3 too
// many parameters, 4 parameters too large, 5 too many events this hour.
//
//     auto values = scriptrt::New<Dictionary<Ref<String>, Ref<Object>>>();
//     values->Add("stars"_s, scriptrt::Box(3));
//     int32_t result = Analytics::Analytics::CustomEvent("level_won"_s, values);
#include <cstdint>

#include "scriptrt/Collections.h"
#include "scriptrt/Decimal.h"
#include "scriptrt/Object.h"
#include "scriptrt/String.h"

namespace QuellinEngine::Analytics
{
using scriptrt::Ref;

using EventDictionary = System::Collections::Generic::Dictionary<Ref<System::String>, Ref<System::Object>>;

class CustomEventData : public System::Object
{
    SCRIPT_CLASS(CustomEventData, System::Object);

public:
    void ctor(Ref<System::String> name);
    void Finalize() override;
    void Dispose();

    // Each false when the payload holds the name already; "UserCustomEvent has already been
    // destroyed" (NullReferenceException) after Dispose.
    bool Add(Ref<System::String> key, Ref<System::String> value) { return AddString(key, value); }
    bool Add(Ref<System::String> key, bool value) { return AddBool(key, value); }
    bool Add(Ref<System::String> key, char16_t value) { return AddChar(key, value); }
    bool Add(Ref<System::String> key, uint8_t value) { return AddByte(key, value); }
    bool Add(Ref<System::String> key, int8_t value) { return AddSByte(key, value); }
    bool Add(Ref<System::String> key, int16_t value) { return AddInt16(key, value); }
    bool Add(Ref<System::String> key, uint16_t value) { return AddUInt16(key, value); }
    bool Add(Ref<System::String> key, int32_t value) { return AddInt32(key, value); }
    bool Add(Ref<System::String> key, uint32_t value) { return AddUInt32(key, value); }
    bool Add(Ref<System::String> key, int64_t value) { return AddInt64(key, value); }
    bool Add(Ref<System::String> key, uint64_t value) { return AddUInt64(key, value); }
    bool Add(Ref<System::String> key, double value) { return AddDouble(key, value); }
    // Through the float's text form read as a decimal number, so 0.1f is sent as 0.1;
    // OverflowException for what is not finite or beyond a decimal number's range.
    bool Add(Ref<System::String> key, float value);
    bool Add(Ref<System::String> key, System::Decimal value) { return AddDouble(key, value.ToDouble()); }
    // Every entry by its exact type (other value types as their text, null as "null");
    // ArgumentException for a reference type that is none of them. True.
    bool Add(Ref<EventDictionary> eventData);

    bool AddString(Ref<System::String> key, Ref<System::String> value);
    bool AddBool(Ref<System::String> key, bool value);
    bool AddChar(Ref<System::String> key, char16_t value);
    bool AddByte(Ref<System::String> key, uint8_t value);
    bool AddSByte(Ref<System::String> key, int8_t value);
    bool AddInt16(Ref<System::String> key, int16_t value);
    bool AddUInt16(Ref<System::String> key, uint16_t value);
    bool AddInt32(Ref<System::String> key, int32_t value);
    bool AddUInt32(Ref<System::String> key, uint32_t value);
    bool AddInt64(Ref<System::String> key, int64_t value);
    bool AddUInt64(Ref<System::String> key, uint64_t value);
    bool AddDouble(Ref<System::String> key, double value);

    bool HasNative() const { return m_Ptr != nullptr; }

private:
    void InternalCreate(Ref<System::String> name);
    void InternalDestroy();

    void* m_Ptr;
};

class QuellinAnalyticsHandler : public System::Object
{
    SCRIPT_CLASS(QuellinAnalyticsHandler, System::Object);

public:
    void ctor();
    void Finalize() override;
    void Dispose();

    int32_t CustomEvent(Ref<System::String> customEventName) { return SendCustomEventName(customEventName); }
    int32_t CustomEvent(Ref<CustomEventData> eventData) { return SendCustomEvent(eventData); }

    // NullReferenceException "customEventName is null" for a null name.
    int32_t SendCustomEventName(Ref<System::String> customEventName);
    // NullReferenceException "UserCustomEvent is null" for a payload without its native event.
    int32_t SendCustomEvent(Ref<CustomEventData> eventData);
    bool HasSession() const { return m_Ptr != nullptr; }

private:
    void InternalCreate();
    void InternalDestroy();

    void* m_Ptr;
};

class Analytics : public System::Object
{
    SCRIPT_CLASS(Analytics, System::Object);

public:
    // ArgumentException for a null or empty name; a null dictionary sends the name alone.
    static int32_t CustomEvent(Ref<System::String> customEventName, Ref<EventDictionary> eventData);
    static Ref<QuellinAnalyticsHandler> GetQuellinAnalyticsHandler();

    struct Statics
    {
        Ref<QuellinAnalyticsHandler> s_QuellinAnalyticsHandler;
    };
    static Statics& S();
};
} // namespace QuellinEngine::Analytics
