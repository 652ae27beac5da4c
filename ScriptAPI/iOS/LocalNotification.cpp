#include "ScriptAPI/iOS/LocalNotification.h"

#include "ScriptAPI/BaseFinalizer.h"
#include "scriptrt/ICall.h"
#include "scriptrt/Reflect.h"

namespace QuellinEngine::iOS
{
namespace
{
using Text = System::String*;
using Dictionary = System::Object*;
#define LN_ICALL(sig, Sig) SCRIPT_ICALL("QuellinEngine.iOS.LocalNotification::" sig, Sig)
#define RN_ICALL(sig, Sig) SCRIPT_ICALL("QuellinEngine.iOS.RemoteNotification::" sig, Sig)

Ref<System::Collections::IDictionary> AsDictionary(System::Object* object)
{
    return scriptrt::Cast<System::Collections::IDictionary>(Ref<System::Object>(object));
}
} // namespace

LocalNotification::Statics& LocalNotification::S()
{
    static Statics statics{System::DateTime::Of(2001, 1, 1, 0, 0, 0, 0, System::DateTimeKind::Utc).get_Ticks()};
    return statics;
}

void LocalNotification::ctor()
{
    InitWrapper();
}

void LocalNotification::Finalize()
{
    BaseFinalizer base{this};
    Destroy();
}

System::DateTime LocalNotification::get_fireDate()
{
    const double seconds = GetFireDate();
    // Toward zero, as the conversion to ticks does; no time-zone mark: the value is the UTC instant.
    System::DateTime date{};
    date.ctor(S().m_NSReferenceDateTicks + int64_t(seconds * 10000000.0)); // range-checked
    return date;
}

void LocalNotification::set_fireDate(System::DateTime value)
{
    const System::DateTime utc = value.ToUniversalTime();
    SetFireDate(double(utc.get_Ticks() - S().m_NSReferenceDateTicks) / 10000000.0);
}

double LocalNotification::GetFireDate()
{
    return LN_ICALL("GetFireDate()", double(LocalNotification*))(this);
}
void LocalNotification::SetFireDate(double seconds)
{
    LN_ICALL("SetFireDate(System.Double)", void(LocalNotification*, double))(this, seconds);
}
void LocalNotification::InitWrapper()
{
    LN_ICALL("InitWrapper()", void(LocalNotification*))(this);
}
void LocalNotification::Destroy()
{
    LN_ICALL("Destroy()", void(LocalNotification*))(this);
}

Ref<System::String> LocalNotification::get_timeZone()
{
    return Ref<System::String>(LN_ICALL("get_timeZone()", Text(LocalNotification*))(this));
}
void LocalNotification::set_timeZone(Ref<System::String> value)
{
    LN_ICALL("set_timeZone(System.String)", void(LocalNotification*, Text))(this, value.get());
}
CalendarUnit LocalNotification::get_repeatInterval()
{
    return CalendarUnit(LN_ICALL("get_repeatInterval()", int32_t(LocalNotification*))(this));
}
void LocalNotification::set_repeatInterval(CalendarUnit value)
{
    LN_ICALL("set_repeatInterval(QuellinEngine.iOS.CalendarUnit)", void(LocalNotification*, int32_t))
    (this, int32_t(value));
}
CalendarIdentifier LocalNotification::get_repeatCalendar()
{
    return CalendarIdentifier(LN_ICALL("get_repeatCalendar()", int32_t(LocalNotification*))(this));
}
void LocalNotification::set_repeatCalendar(CalendarIdentifier value)
{
    LN_ICALL("set_repeatCalendar(QuellinEngine.iOS.CalendarIdentifier)", void(LocalNotification*, int32_t))
    (this, int32_t(value));
}
Ref<System::String> LocalNotification::get_alertBody()
{
    return Ref<System::String>(LN_ICALL("get_alertBody()", Text(LocalNotification*))(this));
}
void LocalNotification::set_alertBody(Ref<System::String> value)
{
    LN_ICALL("set_alertBody(System.String)", void(LocalNotification*, Text))(this, value.get());
}
Ref<System::String> LocalNotification::get_alertAction()
{
    return Ref<System::String>(LN_ICALL("get_alertAction()", Text(LocalNotification*))(this));
}
void LocalNotification::set_alertAction(Ref<System::String> value)
{
    LN_ICALL("set_alertAction(System.String)", void(LocalNotification*, Text))(this, value.get());
}
bool LocalNotification::get_hasAction()
{
    return LN_ICALL("get_hasAction()", bool(LocalNotification*))(this);
}
void LocalNotification::set_hasAction(bool value)
{
    LN_ICALL("set_hasAction(System.Boolean)", void(LocalNotification*, bool))(this, value);
}
Ref<System::String> LocalNotification::get_alertLaunchImage()
{
    return Ref<System::String>(LN_ICALL("get_alertLaunchImage()", Text(LocalNotification*))(this));
}
void LocalNotification::set_alertLaunchImage(Ref<System::String> value)
{
    LN_ICALL("set_alertLaunchImage(System.String)", void(LocalNotification*, Text))(this, value.get());
}
int32_t LocalNotification::get_applicationIconBadgeNumber()
{
    return LN_ICALL("get_applicationIconBadgeNumber()", int32_t(LocalNotification*))(this);
}
void LocalNotification::set_applicationIconBadgeNumber(int32_t value)
{
    LN_ICALL("set_applicationIconBadgeNumber(System.Int32)", void(LocalNotification*, int32_t))(this, value);
}
Ref<System::String> LocalNotification::get_soundName()
{
    return Ref<System::String>(LN_ICALL("get_soundName()", Text(LocalNotification*))(this));
}
void LocalNotification::set_soundName(Ref<System::String> value)
{
    LN_ICALL("set_soundName(System.String)", void(LocalNotification*, Text))(this, value.get());
}
Ref<System::Collections::IDictionary> LocalNotification::get_userInfo()
{
    return AsDictionary(LN_ICALL("get_userInfo()", Dictionary(LocalNotification*))(this));
}
void LocalNotification::set_userInfo(Ref<System::Collections::IDictionary> value)
{
    LN_ICALL("set_userInfo(System.Collections.IDictionary)", void(LocalNotification*, Dictionary))
    (this, value.object());
}
Ref<System::String> LocalNotification::get_defaultSoundName()
{
    return Ref<System::String>(LN_ICALL("get_defaultSoundName()", Text())());
}

void RemoteNotification::Finalize()
{
    BaseFinalizer base{this};
    Destroy();
}
void RemoteNotification::Destroy()
{
    RN_ICALL("Destroy()", void(RemoteNotification*))(this);
}
Ref<System::String> RemoteNotification::get_alertBody()
{
    return Ref<System::String>(RN_ICALL("get_alertBody()", Text(RemoteNotification*))(this));
}
bool RemoteNotification::get_hasAction()
{
    return RN_ICALL("get_hasAction()", bool(RemoteNotification*))(this);
}
int32_t RemoteNotification::get_applicationIconBadgeNumber()
{
    return RN_ICALL("get_applicationIconBadgeNumber()", int32_t(RemoteNotification*))(this);
}
Ref<System::String> RemoteNotification::get_soundName()
{
    return Ref<System::String>(RN_ICALL("get_soundName()", Text(RemoteNotification*))(this));
}
Ref<System::Collections::IDictionary> RemoteNotification::get_userInfo()
{
    return AsDictionary(RN_ICALL("get_userInfo()", Dictionary(RemoteNotification*))(this));
}

void NotificationServices::RegisterForNotifications(NotificationType types)
{
    RegisterForNotifications(types, true);
}
void NotificationServices::RegisterForNotifications(NotificationType types, bool registerForRemote)
{
    SCRIPT_ICALL("QuellinEngine.iOS.NotificationServices::RegisterForNotifications(QuellinEngine.iOS.NotificationType,"
                 "System.Boolean)",
                 void(int32_t, bool))
    (int32_t(types), registerForRemote);
}
Ref<scriptrt::Array<uint8_t>> NotificationServices::get_deviceToken()
{
    System::Object* token =
        SCRIPT_ICALL("QuellinEngine.iOS.NotificationServices::get_deviceToken()", System::Object * ())();
    return scriptrt::Cast<scriptrt::Array<uint8_t>>(Ref<System::Object>(token));
}
} // namespace QuellinEngine::iOS

using namespace QuellinEngine::iOS;

SCRIPT_REFLECT(QuellinEngine::iOS::LocalNotification, "QuellinEngine.iOS", SCRIPT_PRIVATE_FIELD(notificationWrapper),
               SCRIPT_PRIVATE_STATIC_FIELD(m_NSReferenceDateTicks), SCRIPT_METHOD(ctor), SCRIPT_PROPERTY(fireDate),
               SCRIPT_PROPERTY(timeZone), SCRIPT_PROPERTY(repeatInterval), SCRIPT_PROPERTY(repeatCalendar),
               SCRIPT_PROPERTY(alertBody), SCRIPT_PROPERTY(alertAction), SCRIPT_PROPERTY(hasAction),
               SCRIPT_PROPERTY(alertLaunchImage), SCRIPT_PROPERTY(applicationIconBadgeNumber),
               SCRIPT_PROPERTY(soundName), SCRIPT_PROPERTY(userInfo), SCRIPT_PROPERTY(defaultSoundName),
               SCRIPT_PRIVATE_METHOD(GetFireDate), SCRIPT_PRIVATE_METHOD(SetFireDate),
               SCRIPT_PRIVATE_METHOD(InitWrapper), SCRIPT_PRIVATE_METHOD(Destroy), SCRIPT_FINALIZER());
SCRIPT_REFLECT(QuellinEngine::iOS::RemoteNotification, "QuellinEngine.iOS", SCRIPT_PRIVATE_FIELD(notificationWrapper),
               SCRIPT_PROPERTY(alertBody), SCRIPT_PROPERTY(hasAction), SCRIPT_PROPERTY(applicationIconBadgeNumber),
               SCRIPT_PROPERTY(soundName), SCRIPT_PROPERTY(userInfo), SCRIPT_PRIVATE_METHOD(Destroy),
               SCRIPT_FINALIZER());
SCRIPT_REFLECT(QuellinEngine::iOS::NotificationServices, "QuellinEngine.iOS",
               SCRIPT_METHOD_SIG(RegisterForNotifications, void(NotificationType)),
               SCRIPT_METHOD_SIG(RegisterForNotifications, void(NotificationType, bool)), SCRIPT_PROPERTY(deviceToken));
