#include "Runtime/Player/NotificationBindings.h"

#include <memory>
#include <mutex>

#include "Kits/SystemShell/Foundation/NotificationCenter.h"
#include "Kits/SystemShell/Seam/EngineEntryPoints.h"
#include "Runtime/Scripting/InternalCallConventions.h"
#include "Runtime/Scripting/ScriptingExceptionRaisers.h"
#include "scriptrt/Array.h"
#include "scriptrt/Box.h"
#include "scriptrt/Coroutine.h"
#include "scriptrt/DateTime.h"
#include "scriptrt/GC.h"
#include "scriptrt/Hashtable.h"
#include "scriptrt/String.h"
#include "scriptrt/TypeOf.h"

namespace
{
using scriptrt::Ref;

// The tick count of 2001-01-01 00:00:00 (from year 1).
constexpr int64_t kReferenceTicks = 631139040000000000;
const char* const kInvalidType = "Invalid key/value type.";

// What a script object's first field points at.
struct LocalNotificationBox
{
    std::unique_ptr<plat::LocalNotification> notification; // none when the class is unavailable
};
struct RemoteNotificationBox
{
    plat::RemoteNotificationRecord record;
};

struct State
{
    std::mutex lock;
    std::vector<plat::LocalNotification> receivedLocal;
    std::vector<plat::RemoteNotificationRecord> receivedRemote;
    std::optional<std::vector<uint8_t>> deviceToken;
    std::string registrationError;
};
State& Notifications()
{
    static State state;
    return state;
}

template<class T>
bool IsBoxOf(System::Object* object)
{
    return object != nullptr && object->GetClassInfo() == scriptrt::ClassOf<T>();
}

ScriptingStringPtr NewText(const std::optional<std::string>& text)
{
    return text ? ScriptingStringNewLength(text->data(), text->size()) : nullptr;
}
std::optional<std::string> TextArgument(ScriptingStringPtr string)
{
    if (string == nullptr)
        return std::nullopt;
    EngineString text = ScriptingStringToEngineString(string);
    return std::string(text.c_str(), text.size());
}

plat::LocalNotification* Local(ScriptingObjectPtr self)
{
    auto* box = static_cast<LocalNotificationBox*>(ScriptingObjectGetRecordPtr(self));
    return box ? box->notification.get() : nullptr;
}
plat::RemoteNotificationRecord* Remote(ScriptingObjectPtr self)
{
    auto* box = static_cast<RemoteNotificationBox*>(ScriptingObjectGetRecordPtr(self));
    return box ? &box->record : nullptr;
}

// ---- LocalNotification ----

void LocalNotification_InitWrapper(ScriptingObjectPtr self)
{
    auto* box = new LocalNotificationBox{std::make_unique<plat::LocalNotification>()};
    ScriptingObjectSetRecordPtr(self, box);
}
void LocalNotification_Destroy(ScriptingObjectPtr self)
{
    auto* box = static_cast<LocalNotificationBox*>(ScriptingObjectGetRecordPtr(self));
    if (box == nullptr)
        return;
    ScriptingObjectSetRecordPtr(self, nullptr);
    delete box;
}
double LocalNotification_GetFireDate(ScriptingObjectPtr self)
{
    plat::LocalNotification* n = Local(self);
    return n && n->fireDate ? *n->fireDate : 0.0;
}
void LocalNotification_SetFireDate(ScriptingObjectPtr self, double seconds)
{
    if (plat::LocalNotification* n = Local(self))
        n->fireDate = seconds;
}

#define NOTIFICATION_TEXT(Name, field)                                                   \
    ScriptingStringPtr LocalNotification_get_##Name(ScriptingObjectPtr self)             \
    {                                                                                    \
        plat::LocalNotification* n = Local(self);                                        \
        return n ? NewText(n->field) : nullptr;                                          \
    }                                                                                    \
    void LocalNotification_set_##Name(ScriptingObjectPtr self, ScriptingStringPtr value) \
    {                                                                                    \
        if (plat::LocalNotification* n = Local(self))                                    \
            n->field = TextArgument(value);                                              \
    }
NOTIFICATION_TEXT(timeZone, timeZone)
NOTIFICATION_TEXT(alertBody, alertBody)
NOTIFICATION_TEXT(alertAction, alertAction)
NOTIFICATION_TEXT(alertLaunchImage, alertLaunchImage)
NOTIFICATION_TEXT(soundName, soundName)
#undef NOTIFICATION_TEXT

int32_t LocalNotification_get_repeatInterval(ScriptingObjectPtr self)
{
    plat::LocalNotification* n = Local(self);
    return n ? static_cast<int32_t>(n->repeatInterval) : 0;
}
void LocalNotification_set_repeatInterval(ScriptingObjectPtr self, int32_t unit)
{
    if (plat::LocalNotification* n = Local(self))
        n->repeatInterval = static_cast<uint32_t>(unit);
}
int32_t LocalNotification_get_repeatCalendar(ScriptingObjectPtr self)
{
    plat::LocalNotification* n = Local(self);
    const std::string id = n && n->repeatCalendar ? *n->repeatCalendar : plat::CurrentCalendarIdentifier();
    return plat::CalendarIndex(id);
}
void LocalNotification_set_repeatCalendar(ScriptingObjectPtr self, int32_t index)
{
    plat::LocalNotification* n = Local(self);
    const auto& ids = plat::CalendarIdentifiers();
    // An index beyond the table (or below it) changes nothing.
    if (n == nullptr || index < 0 || static_cast<size_t>(index) >= ids.size())
        return;
    n->repeatCalendar = ids[index];
}
bool LocalNotification_get_hasAction(ScriptingObjectPtr self)
{
    plat::LocalNotification* n = Local(self);
    return n && n->hasAction;
}
void LocalNotification_set_hasAction(ScriptingObjectPtr self, bool value)
{
    if (plat::LocalNotification* n = Local(self))
        n->hasAction = value;
}
int32_t LocalNotification_get_applicationIconBadgeNumber(ScriptingObjectPtr self)
{
    plat::LocalNotification* n = Local(self);
    return n ? n->applicationIconBadgeNumber : 0;
}
void LocalNotification_set_applicationIconBadgeNumber(ScriptingObjectPtr self, int32_t value)
{
    if (plat::LocalNotification* n = Local(self))
        n->applicationIconBadgeNumber = value;
}
ScriptingStringPtr LocalNotification_get_defaultSoundName()
{
    return ScriptingStringNew(plat::kLocalNotificationDefaultSoundName);
}
ScriptingObjectPtr LocalNotification_get_userInfo(ScriptingObjectPtr self)
{
    plat::LocalNotification* n = Local(self);
    if (n == nullptr)
        return nullptr;
    return ValueToManaged(n->userInfo.isDictionary() ? n->userInfo : plat::Value::dictionary({}));
}
void LocalNotification_set_userInfo(ScriptingObjectPtr self, ScriptingObjectPtr dictionary)
{
    plat::LocalNotification* n = Local(self);
    if (n == nullptr)
        return;
    // Converted in full before anything changes: a bad entry leaves the old user info.
    plat::Value converted = dictionary ? ManagedToValue(dictionary) : plat::Value();
    n->userInfo = converted.isDictionary() ? converted : plat::Value();
}

// ---- RemoteNotification ----

ScriptingStringPtr RemoteNotification_get_alertBody(ScriptingObjectPtr self)
{
    plat::RemoteNotificationRecord* r = Remote(self);
    return r ? NewText(r->alertBody) : nullptr;
}
bool RemoteNotification_get_hasAction(ScriptingObjectPtr self)
{
    plat::RemoteNotificationRecord* r = Remote(self);
    return r && r->hasAction;
}
int32_t RemoteNotification_get_applicationIconBadgeNumber(ScriptingObjectPtr self)
{
    plat::RemoteNotificationRecord* r = Remote(self);
    return r ? r->applicationIconBadgeNumber : 0;
}
ScriptingStringPtr RemoteNotification_get_soundName(ScriptingObjectPtr self)
{
    plat::RemoteNotificationRecord* r = Remote(self);
    return r ? NewText(r->soundName) : nullptr;
}
ScriptingObjectPtr RemoteNotification_get_userInfo(ScriptingObjectPtr self)
{
    plat::RemoteNotificationRecord* r = Remote(self);
    return r ? ValueToManaged(plat::Value::dictionary(r->userInfo)) : nullptr;
}
void RemoteNotification_Destroy(ScriptingObjectPtr self)
{
    auto* box = static_cast<RemoteNotificationBox*>(ScriptingObjectGetRecordPtr(self));
    if (box == nullptr)
        return;
    ScriptingObjectSetRecordPtr(self, nullptr);
    delete box;
}

// ---- NotificationServices ----

void NotificationServices_RegisterForNotifications(int32_t types, bool registerForRemote)
{
    if (!registerForRemote)
        return;
    State& s = Notifications();
    std::lock_guard<std::mutex> lock(s.lock);
    s.deviceToken.reset();
    // No push service here: the registration fails at once.
    s.registrationError = plat::kRemoteNotificationsUnavailable;
}

ScriptingObjectPtr NotificationServices_get_deviceToken()
{
    std::optional<std::vector<uint8_t>> token;
    {
        State& s = Notifications();
        std::lock_guard<std::mutex> lock(s.lock);
        token = s.deviceToken;
    }
    if (!token)
        return nullptr;
    auto bytes = scriptrt::Array<uint8_t>::New(static_cast<int64_t>(token->size()));
    for (size_t i = 0; i < token->size(); ++i)
        bytes->data()[i] = (*token)[i];
    return reinterpret_cast<ScriptingObjectPtr>(bytes.object());
}

// ---- conversions ----

Ref<System::Object> ToManaged(const plat::Value& value);

Ref<System::Object> ToManagedDictionary(const plat::Value& value)
{
    Ref<System::Collections::Hashtable> table = System::Collections::Hashtable::New();
    for (const auto& [key, entry] : value.dictionaryValue())
    {
        Ref<System::Object> converted = ToManaged(entry);
        if (converted)
            table->Add(Ref<System::Object>(System::String::FromUTF8(key)), converted);
    }
    return Ref<System::Object>(table);
}

Ref<System::Object> ToManaged(const plat::Value& value)
{
    switch (value.type())
    {
        case plat::Value::Type::Dictionary: return ToManagedDictionary(value);
        case plat::Value::Type::Array:
        {
            Ref<System::Collections::ArrayList> list = System::Collections::ArrayList::New();
            for (const plat::Value& item : value.arrayValue())
                if (Ref<System::Object> converted = ToManaged(item))
                    list->Add(converted);
            return Ref<System::Object>(list);
        }
        case plat::Value::Type::String: return Ref<System::Object>(System::String::FromUTF8(value.stringValue()));
        case plat::Value::Type::Data:
        {
            Ref<System::Collections::ArrayList> list = System::Collections::ArrayList::New();
            for (uint8_t byte : value.dataValue())
                list->Add(scriptrt::Box(byte));
            return Ref<System::Object>(list);
        }
        case plat::Value::Type::Date:
            return scriptrt::Box(System::DateTime::FromTicks(ReferenceSecondsToTicks(value.dateValue())));
        case plat::Value::Type::Number:
            switch (value.objCType())
            {
                case 'c': return scriptrt::Box(value.boolValue());
                case 'd': return scriptrt::Box(value.doubleValue());
                case 'f': return scriptrt::Box(static_cast<float>(value.doubleValue()));
                case 'i': return scriptrt::Box(value.intValue());
                case 'q': return scriptrt::Box(value.longLongValue());
                default: return nullptr; // other codes convert to nothing
            }
        default: RaiseQuellinException("%s", kInvalidType);
    }
}

std::optional<plat::Value> ToValue(Ref<System::Object> object);

plat::Value ToValueDictionary(Ref<System::Collections::IDictionary> dictionary)
{
    plat::Value::Dictionary entries;
    Ref<System::Collections::IDictionaryEnumerator> it = dictionary->GetDictionaryEnumerator();
    while (it->MoveNext())
    {
        Ref<System::Object> key = it->get_Key();
        if (!scriptrt::Is<System::String>(key))
            RaiseQuellinException("%s", kInvalidType);
        std::optional<plat::Value> converted = ToValue(it->get_Value());
        if (converted)
            entries[scriptrt::Cast<System::String>(key)->ToUTF8()] = std::move(*converted);
    }
    return plat::Value::dictionary(std::move(entries));
}

std::optional<plat::Value> ToValueCollection(scriptrt::vector<Ref<System::Object>>& items)
{
    if (!items.empty() && IsBoxOf<uint8_t>(items[0].object()))
    {
        plat::Value::Bytes bytes;
        for (const Ref<System::Object>& item : items)
        {
            if (!IsBoxOf<uint8_t>(item.object()))
                RaiseQuellinException("%s", kInvalidType);
            bytes.push_back(scriptrt::Unbox<uint8_t>(item));
        }
        return plat::Value::data(std::move(bytes));
    }
    plat::Value::Array array;
    for (const Ref<System::Object>& item : items)
        if (std::optional<plat::Value> converted = ToValue(item))
            array.push_back(std::move(*converted));
    return plat::Value::array(std::move(array));
}

std::optional<plat::Value> ToValue(Ref<System::Object> object)
{
    if (!object)
        return std::nullopt;
    System::Object* o = object.object();
    if (scriptrt::Is<System::String>(object))
        return plat::Value::string(scriptrt::Cast<System::String>(object)->ToUTF8());
    if (IsBoxOf<int32_t>(o))
        return plat::Value::numberWithInt(scriptrt::Unbox<int32_t>(object));
    if (IsBoxOf<int64_t>(o))
        return plat::Value::numberWithLongLong(scriptrt::Unbox<int64_t>(object));
    if (IsBoxOf<float>(o))
        return plat::Value::numberWithFloat(scriptrt::Unbox<float>(object));
    if (IsBoxOf<double>(o))
        return plat::Value::numberWithDouble(scriptrt::Unbox<double>(object));
    if (IsBoxOf<bool>(o))
        return plat::Value::numberWithBool(scriptrt::Unbox<bool>(object));
    if (IsBoxOf<System::DateTime>(o))
    {
        const System::DateTime utc = scriptrt::Unbox<System::DateTime>(object).ToUniversalTime();
        return plat::Value::date(TicksToReferenceSeconds(utc.get_Ticks()));
    }
    if (scriptrt::Is<System::Collections::IDictionary>(object))
        return ToValueDictionary(scriptrt::Cast<System::Collections::IDictionary>(object));
    // Held where the collector looks (a traced vector), as an enumerator may make fresh items.
    scriptrt::vector<Ref<System::Object>> items;
    if (scriptrt::Is<System::Collections::ArrayList>(object))
    {
        Ref<System::Collections::ArrayList> list = scriptrt::Cast<System::Collections::ArrayList>(object);
        for (int32_t i = 0; i < list->get_Count(); ++i)
            items.push_back(list->get_Item(i));
        return ToValueCollection(items);
    }
    if (scriptrt::Is<System::Collections::IEnumerable>(object))
    {
        Ref<System::Collections::IEnumerator> it =
            scriptrt::Cast<System::Collections::IEnumerable>(object)->GetBoxedEnumerator();
        while (it->MoveNext())
            items.push_back(it->get_Current());
        return ToValueCollection(items);
    }
    RaiseQuellinException("%s", kInvalidType);
}
} // namespace

int64_t ReferenceSecondsToTicks(double seconds)
{
    return static_cast<int64_t>(seconds * 10000000.0) + kReferenceTicks;
}

double TicksToReferenceSeconds(int64_t ticks)
{
    return static_cast<double>(ticks - kReferenceTicks) / 10000000.0;
}

ScriptingObjectPtr ValueToManaged(const plat::Value& value)
{
    return reinterpret_cast<ScriptingObjectPtr>(ToManaged(value).object());
}

plat::Value ManagedToValue(ScriptingObjectPtr object)
{
    std::optional<plat::Value> value = ToValue(Ref<System::Object>(reinterpret_cast<System::Object*>(object)));
    return value ? *value : plat::Value();
}

void ReceiveLocalNotification(const plat::LocalNotification& notification)
{
    State& s = Notifications();
    std::lock_guard<std::mutex> lock(s.lock);
    s.receivedLocal.push_back(notification);
}

void ReceiveRemoteNotification(const plat::Value& payload)
{
    State& s = Notifications();
    std::lock_guard<std::mutex> lock(s.lock);
    s.receivedRemote.push_back(plat::ParseRemoteNotification(payload));
}

std::vector<plat::LocalNotification> GetReceivedLocalNotifications()
{
    State& s = Notifications();
    std::lock_guard<std::mutex> lock(s.lock);
    return s.receivedLocal;
}

size_t GetReceivedRemoteNotificationCount()
{
    State& s = Notifications();
    std::lock_guard<std::mutex> lock(s.lock);
    return s.receivedRemote.size();
}

ScriptingObjectPtr CreateRemoteNotificationObject(size_t index)
{
    plat::RemoteNotificationRecord record;
    {
        State& s = Notifications();
        std::lock_guard<std::mutex> lock(s.lock);
        if (index >= s.receivedRemote.size())
            return nullptr;
        record = s.receivedRemote[index];
    }
    ScriptingImagePtr image = ScriptingAssemblyOpen(ScriptingDomainGet(), "QuellinEngine.dll");
    ScriptingClassPtr klass =
        image ? ScriptingClassFromName(image, "QuellinEngine.iOS", "RemoteNotification") : nullptr;
    if (klass == nullptr)
        return nullptr;
    ScriptingObjectPtr object = ScriptingObjectNew(klass);
    if (object != nullptr)
        ScriptingObjectSetRecordPtr(object, new RemoteNotificationBox{std::move(record)});
    return object;
}

void ClearReceivedNotifications()
{
    State& s = Notifications();
    std::lock_guard<std::mutex> lock(s.lock);
    s.receivedLocal.clear();
    s.receivedRemote.clear();
    s.deviceToken.reset();
    s.registrationError.clear();
}

void SetDeviceToken(std::optional<std::vector<uint8_t>> token)
{
    State& s = Notifications();
    std::lock_guard<std::mutex> lock(s.lock);
    s.deviceToken = std::move(token);
}

std::string GetNotificationRegistrationError()
{
    State& s = Notifications();
    std::lock_guard<std::mutex> lock(s.lock);
    return s.registrationError;
}

void InstallNotificationServices()
{
    // Fired local notifications are kept even without an application delegate; a running
    // application hands them on through its delegate instead (QuellinReceiveLocalNotification).
    // Remote ones always come from the delegate.
    plat::LocalNotificationSchedule::shared().setReceiver(&ReceiveLocalNotification);
}

void UninstallNotificationServices()
{
    plat::LocalNotificationSchedule::shared().setReceiver(nullptr);
}

void SetNotificationRegistrationError(const std::string& text)
{
    State& s = Notifications();
    std::lock_guard<std::mutex> lock(s.lock);
    s.registrationError = text;
}

// ---- Entry points of the application's delegate ----

void QuellinReceiveLocalNotification(const plat::Value& notification)
{
    plat::LocalNotification copy;
    if (plat::LocalNotification::fromValue(notification, copy))
        ReceiveLocalNotification(copy);
}

void QuellinReceiveRemoteNotification(const plat::Value& userInfo)
{
    ReceiveRemoteNotification(userInfo);
}

void QuellinSetDeviceToken(const uint8_t* bytes, int32_t length)
{
    if (bytes == nullptr || length < 0)
    {
        SetDeviceToken(std::nullopt);
        return;
    }
    SetDeviceToken(std::vector<uint8_t>(bytes, bytes + length));
}

void QuellinSetRemoteRegistrationError(const char* text)
{
    SetNotificationRegistrationError(text != nullptr && *text != '\0' ? text : "unknown error");
}

void RegisterNotificationInternalCalls()
{
#define LN(name) RegisterInternalCall("QuellinEngine.iOS.LocalNotification::" #name, &LocalNotification_##name)
    LN(InitWrapper);
    LN(Destroy);
    LN(GetFireDate);
    LN(SetFireDate);
    LN(get_timeZone);
    LN(set_timeZone);
    LN(get_repeatInterval);
    LN(set_repeatInterval);
    LN(get_repeatCalendar);
    LN(set_repeatCalendar);
    LN(get_alertBody);
    LN(set_alertBody);
    LN(get_alertAction);
    LN(set_alertAction);
    LN(get_hasAction);
    LN(set_hasAction);
    LN(get_alertLaunchImage);
    LN(set_alertLaunchImage);
    LN(get_applicationIconBadgeNumber);
    LN(set_applicationIconBadgeNumber);
    LN(get_soundName);
    LN(set_soundName);
    LN(get_defaultSoundName);
    LN(get_userInfo);
    LN(set_userInfo);
#undef LN
#define RN(name) RegisterInternalCall("QuellinEngine.iOS.RemoteNotification::" #name, &RemoteNotification_##name)
    RN(get_alertBody);
    RN(get_hasAction);
    RN(get_applicationIconBadgeNumber);
    RN(get_soundName);
    RN(get_userInfo);
    RN(Destroy);
#undef RN
    RegisterInternalCall("QuellinEngine.iOS.NotificationServices::RegisterForNotifications",
                         &NotificationServices_RegisterForNotifications);
    RegisterInternalCall("QuellinEngine.iOS.NotificationServices::get_deviceToken",
                         &NotificationServices_get_deviceToken);
}
