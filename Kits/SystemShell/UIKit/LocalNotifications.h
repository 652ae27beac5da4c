#pragma once
// Local and remote notifications as the platform offers them: the local notification object
// (UILocalNotification's role), the calendar identifiers behind repeat calendars, the parsing of
// a remote notification's dictionary, and the schedule of local notifications, which persists in a
// property list in the container ("Library/Preferences/LocalNotifications.plist") so a relaunch
// still lists them, and fires each through the application delegate's
// didReceiveLocalNotification when the shell's clock passes its fire date.
//
//     plat::LocalNotification n;
//     n.fireDate = plat::CurrentDate() + 2.0;                 // seconds since 2001-01-01 UTC
//     n.alertBody = "Your fleet is ready";
//     plat::LocalNotificationSchedule::shared().schedule(n);
//     ... every run-loop turn: LocalNotificationSchedule::shared().deliverDue(plat::CurrentDate());
//
// Remote notifications need a push service this platform does not have: registering for them
// fails with "remote notifications are not available on this platform".

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Kits/SystemShell/Foundation/Value.h"

namespace plat
{
// The text remote registration fails with.
extern const char* const kRemoteNotificationsUnavailable;
// UILocalNotificationDefaultSoundName's value.
extern const char* const kLocalNotificationDefaultSoundName;

// Calendar units (NSCalendarUnit bits) a notification can repeat by.
enum CalendarUnit : uint32_t
{
    kCalendarUnitEra = 2,
    kCalendarUnitYear = 4,
    kCalendarUnitMonth = 8,
    kCalendarUnitDay = 16,
    kCalendarUnitHour = 32,
    kCalendarUnitMinute = 64,
    kCalendarUnitSecond = 128,
    kCalendarUnitWeek = 256,
    kCalendarUnitWeekday = 512,
    kCalendarUnitWeekdayOrdinal = 1024,
    kCalendarUnitQuarter = 2048,
};

// The platform's calendar identifiers in index order ("gregorian", "buddhist", ...; 11 of them).
const std::vector<std::string>& CalendarIdentifiers();
// The index of an identifier; -1 when unknown.
int32_t CalendarIndex(const std::string& identifier);
// The user's current calendar.
std::string CurrentCalendarIdentifier();

// Seconds since the reference date (2001-01-01 00:00:00 UTC) on the shell's clock: the wall time
// at the first call plus the clock's progress, so a virtual clock moves dates with it.
double CurrentDate();
// Tests: the wall time the dates start from (seconds since the reference date).
void SetCurrentDateOrigin(double secondsSinceReferenceDate);

struct LocalNotification
{
    std::optional<double> fireDate; // seconds since the reference date
    std::optional<std::string> timeZone;
    uint32_t repeatInterval = 0; // a CalendarUnit; 0 does not repeat
    std::optional<std::string> repeatCalendar;
    std::optional<std::string> alertBody;
    std::optional<std::string> alertAction;
    bool hasAction = true;
    std::optional<std::string> alertLaunchImage;
    int32_t applicationIconBadgeNumber = 0;
    std::optional<std::string> soundName;
    Value userInfo; // a dictionary, or null

    Value toValue() const;
    // False when the value is not a notification this kit wrote.
    static bool fromValue(const Value& value, LocalNotification& out);
};

// The next fire date after `date` for a repeating notification: the fire date moved on by whole
// repeat units (days, weeks, months, ... in UTC); the fire date itself when it does not repeat.
double NextFireDate(const LocalNotification& notification, double afterDate);

struct RemoteNotificationRecord
{
    std::optional<std::string> alertBody;
    bool hasAction = true;
    int32_t applicationIconBadgeNumber = 0;
    std::optional<std::string> soundName;
    Value::Dictionary userInfo;
};
// "aps" gives the alert ("alert" as text or a dictionary with "body" and "show-view"), "badge"
// and "sound"; every other key goes to the user info.
RemoteNotificationRecord ParseRemoteNotification(const Value& payload);

class LocalNotificationSchedule
{
public:
    static LocalNotificationSchedule& shared();

    using Receiver = std::function<void(const LocalNotification&)>;
    // Who hears a notification that fires (the application delegate's role).
    void setReceiver(Receiver receiver);

    // The schedule's file; empty goes back to <container>/Library/Preferences/LocalNotifications.plist.
    void setPath(std::string path);
    std::string path() const;
    // Reads the file again (a relaunch); false and a log line when it is unreadable.
    bool load();

    // Without a fire date nothing is scheduled (false).
    bool schedule(const LocalNotification& notification);
    // Removes the scheduled notifications equal to this one.
    void cancel(const LocalNotification& notification);
    void cancelAll();
    std::vector<LocalNotification> scheduled() const;

    // Fires every notification whose fire date is at or before `now`, in fire-date order; a
    // repeating one is scheduled again at its next date. The count fired.
    int deliverDue(double now);
    // The earliest fire date, or none.
    std::optional<double> nextFireDate() const;

private:
    bool saveLocked() const;

    mutable std::mutex m_Lock;
    std::string m_Path;
    std::vector<LocalNotification> m_Scheduled;
    Receiver m_Receiver;
};

bool operator==(const LocalNotification& a, const LocalNotification& b);
} // namespace plat
