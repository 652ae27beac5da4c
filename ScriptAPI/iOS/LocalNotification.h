#pragma once
// QuellinEngine.iOS.LocalNotification, RemoteNotification and NotificationServices: the system's
// notifications for scripts. A local notification wraps one native notification object; its fire
// date is kept by the platform in seconds since 2001-01-01 00:00:00 UTC.
//
//     Ref<LocalNotification> n = LocalNotification::New();
//     n->set_fireDate(System::DateTime::get_Now().AddSeconds(30));
//     n->set_alertBody("Your fleet is ready"_s);
//     NotificationServices::RegisterForNotifications(NotificationType::Alert | NotificationType::Badge);
//     Ref<scriptrt::Array<uint8_t>> token = NotificationServices::get_deviceToken();   // null until given
#include <cstdint>

#include "scriptrt/Array.h"
#include "scriptrt/DateTime.h"
#include "scriptrt/Enum.h"
#include "scriptrt/Hashtable.h"
#include "scriptrt/Object.h"
#include "scriptrt/String.h"

namespace QuellinEngine::iOS
{
using scriptrt::Ref;

// The system's user notification types (a bit set).
enum class NotificationType : int32_t
{
    None = 0,
    Badge = 1,
    Sound = 2,
    Alert = 4,
};
SCRIPT_ENUM(NotificationType, "QuellinEngine.iOS", None, Badge, Sound, Alert);
inline NotificationType operator|(NotificationType a, NotificationType b)
{
    return NotificationType(int32_t(a) | int32_t(b));
}

// The system's calendar unit bits.
enum class CalendarUnit : int32_t
{
    Era = 2,
    Year = 4,
    Month = 8,
    Day = 16,
    Hour = 32,
    Minute = 64,
    Second = 128,
    Week = 256,
    Weekday = 512,
    WeekdayOrdinal = 1024,
    Quarter = 2048,
};
SCRIPT_ENUM(CalendarUnit, "QuellinEngine.iOS", Era, Year, Month, Day, Hour, Minute, Second, Week, Weekday,
            WeekdayOrdinal, Quarter);

// Indexes into the platform's calendar list.
enum class CalendarIdentifier : int32_t
{
    GregorianCalendar = 0,
    BuddhistCalendar = 1,
    ChineseCalendar = 2,
    HebrewCalendar = 3,
    IslamicCalendar = 4,
    IslamicCivilCalendar = 5,
    JapaneseCalendar = 6,
    RepublicOfChinaCalendar = 7,
    PersianCalendar = 8,
    IndianCalendar = 9,
    ISO8601Calendar = 10,
};
SCRIPT_ENUM(CalendarIdentifier, "QuellinEngine.iOS", GregorianCalendar, BuddhistCalendar, ChineseCalendar,
            HebrewCalendar, IslamicCalendar, IslamicCivilCalendar, JapaneseCalendar, RepublicOfChinaCalendar,
            PersianCalendar, IndianCalendar, ISO8601Calendar);

class LocalNotification : public System::Object
{
    SCRIPT_CLASS(LocalNotification, System::Object);

public:
    struct Statics
    {
        int64_t m_NSReferenceDateTicks; // 2001-01-01 00:00:00 UTC
    };
    static Statics& S();

    void ctor();
    void Finalize() override;

    System::DateTime get_fireDate();
    void set_fireDate(System::DateTime value);
    Ref<System::String> get_timeZone();
    void set_timeZone(Ref<System::String> value);
    CalendarUnit get_repeatInterval();
    void set_repeatInterval(CalendarUnit value);
    CalendarIdentifier get_repeatCalendar();
    void set_repeatCalendar(CalendarIdentifier value);
    Ref<System::String> get_alertBody();
    void set_alertBody(Ref<System::String> value);
    Ref<System::String> get_alertAction();
    void set_alertAction(Ref<System::String> value);
    bool get_hasAction();
    void set_hasAction(bool value);
    Ref<System::String> get_alertLaunchImage();
    void set_alertLaunchImage(Ref<System::String> value);
    int32_t get_applicationIconBadgeNumber();
    void set_applicationIconBadgeNumber(int32_t value);
    Ref<System::String> get_soundName();
    void set_soundName(Ref<System::String> value);
    Ref<System::Collections::IDictionary> get_userInfo();
    void set_userInfo(Ref<System::Collections::IDictionary> value);
    static Ref<System::String> get_defaultSoundName();

private:
    double GetFireDate();
    void SetFireDate(double seconds);
    void InitWrapper();
    void Destroy();

    intptr_t notificationWrapper;
};

class RemoteNotification : public System::Object
{
    SCRIPT_CLASS(RemoteNotification, System::Object);

public:
    void Finalize() override;
    Ref<System::String> get_alertBody();
    bool get_hasAction();
    int32_t get_applicationIconBadgeNumber();
    Ref<System::String> get_soundName();
    Ref<System::Collections::IDictionary> get_userInfo();

private:
    void Destroy();

    intptr_t notificationWrapper;
};

class NotificationServices : public System::Object
{
    SCRIPT_CLASS(NotificationServices, System::Object);

public:
    // Registers for remote notifications as well.
    static void RegisterForNotifications(NotificationType types);
    static void RegisterForNotifications(NotificationType types, bool registerForRemote);
    static Ref<scriptrt::Array<uint8_t>> get_deviceToken();
};
} // namespace QuellinEngine::iOS
