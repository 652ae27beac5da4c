#include "Kits/SystemShell/UIKit/LocalNotifications.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>

#include "Kits/SystemShell/Foundation/Clock.h"
#include "Kits/SystemShell/Foundation/Container.h"
#include "Kits/SystemShell/Foundation/FileOperations.h"
#include "Kits/SystemShell/Foundation/Log.h"
#include "Kits/SystemShell/Foundation/PropertyList.h"

namespace plat
{
const char* const kRemoteNotificationsUnavailable = "remote notifications are not available on this platform";
const char* const kLocalNotificationDefaultSoundName = "UILocalNotificationDefaultSoundName";

namespace
{
// Seconds from 1970-01-01 to 2001-01-01.
constexpr double kReferenceSince1970 = 978307200.0;

std::mutex g_DateLock;
bool g_HaveOrigin = false;
double g_Origin = 0.0;      // wall date at the origin (since the reference date)
double g_ClockOrigin = 0.0; // the clock's reading then

void PutText(Value::Dictionary& d, const char* key, const std::optional<std::string>& text)
{
    if (text)
        d[key] = Value::string(*text);
}
std::optional<std::string> GetText(const Value& v, const char* key)
{
    const Value* entry = v.objectForKey(key);
    if (entry && entry->isString())
        return entry->stringValue();
    return std::nullopt;
}
} // namespace

const std::vector<std::string>& CalendarIdentifiers()
{
    static const std::vector<std::string> identifiers = {"gregorian", "buddhist",      "chinese",  "hebrew",
                                                         "islamic",   "islamic-civil", "japanese", "roc",
                                                         "persian",   "indian",        "iso8601"};
    return identifiers;
}

int32_t CalendarIndex(const std::string& identifier)
{
    const auto& ids = CalendarIdentifiers();
    auto it = std::find(ids.begin(), ids.end(), identifier);
    return it == ids.end() ? -1 : static_cast<int32_t>(it - ids.begin());
}

std::string CurrentCalendarIdentifier()
{
    return "gregorian";
}

double CurrentDate()
{
    const double clock = Clock::shared().now();
    std::lock_guard<std::mutex> lock(g_DateLock);
    if (!g_HaveOrigin)
    {
        using namespace std::chrono;
        g_Origin = duration<double>(system_clock::now().time_since_epoch()).count() - kReferenceSince1970;
        g_ClockOrigin = clock;
        g_HaveOrigin = true;
    }
    return g_Origin + (clock - g_ClockOrigin);
}

void SetCurrentDateOrigin(double secondsSinceReferenceDate)
{
    const double clock = Clock::shared().now();
    std::lock_guard<std::mutex> lock(g_DateLock);
    g_Origin = secondsSinceReferenceDate;
    g_ClockOrigin = clock;
    g_HaveOrigin = true;
}

Value LocalNotification::toValue() const
{
    Value::Dictionary d;
    if (fireDate)
        d["fireDate"] = Value::date(*fireDate);
    PutText(d, "timeZone", timeZone);
    d["repeatInterval"] = Value::numberWithLongLong(repeatInterval);
    PutText(d, "repeatCalendar", repeatCalendar);
    PutText(d, "alertBody", alertBody);
    PutText(d, "alertAction", alertAction);
    d["hasAction"] = Value::numberWithBool(hasAction);
    PutText(d, "alertLaunchImage", alertLaunchImage);
    d["applicationIconBadgeNumber"] = Value::numberWithInt(applicationIconBadgeNumber);
    PutText(d, "soundName", soundName);
    if (userInfo.isDictionary())
        d["userInfo"] = userInfo;
    return Value::dictionary(std::move(d));
}

bool LocalNotification::fromValue(const Value& value, LocalNotification& out)
{
    if (!value.isDictionary())
        return false;
    out = LocalNotification();
    if (const Value* date = value.objectForKey("fireDate"); date && date->isDate())
        out.fireDate = date->dateValue();
    out.timeZone = GetText(value, "timeZone");
    if (const Value* v = value.objectForKey("repeatInterval"); v && v->isNumber())
        out.repeatInterval = static_cast<uint32_t>(v->longLongValue());
    out.repeatCalendar = GetText(value, "repeatCalendar");
    out.alertBody = GetText(value, "alertBody");
    out.alertAction = GetText(value, "alertAction");
    if (const Value* v = value.objectForKey("hasAction"); v && v->isNumber())
        out.hasAction = v->boolValue();
    out.alertLaunchImage = GetText(value, "alertLaunchImage");
    if (const Value* v = value.objectForKey("applicationIconBadgeNumber"); v && v->isNumber())
        out.applicationIconBadgeNumber = v->intValue();
    out.soundName = GetText(value, "soundName");
    if (const Value* v = value.objectForKey("userInfo"); v && v->isDictionary())
        out.userInfo = *v;
    return true;
}

bool operator==(const LocalNotification& a, const LocalNotification& b)
{
    return a.toValue() == b.toValue();
}

double NextFireDate(const LocalNotification& n, double afterDate)
{
    if (!n.fireDate)
        return 0.0;
    double date = *n.fireDate;
    if (n.repeatInterval == 0 || date > afterDate)
        return date;
    // Fixed-length units move by seconds; months, quarters and years by the UTC calendar.
    double step = 0.0;
    switch (n.repeatInterval)
    {
        case kCalendarUnitSecond: step = 1; break;
        case kCalendarUnitMinute: step = 60; break;
        case kCalendarUnitHour: step = 3600; break;
        case kCalendarUnitDay:
        case kCalendarUnitWeekday: step = 86400; break;
        case kCalendarUnitWeek:
        case kCalendarUnitWeekdayOrdinal: step = 7 * 86400; break;
        default: break;
    }
    if (step > 0)
        return date + (std::floor((afterDate - date) / step) + 1) * step;
    int months = n.repeatInterval == kCalendarUnitMonth     ? 1
                 : n.repeatInterval == kCalendarUnitQuarter ? 3
                 : n.repeatInterval == kCalendarUnitYear    ? 12
                                                            : 0;
    if (months == 0)
        return date; // an era does not repeat in practice
    const double fraction = date - std::floor(date);
    time_t base = static_cast<time_t>(std::floor(date + kReferenceSince1970));
    tm start{};
    gmtime_r(&base, &start);
    for (int k = 1; k < 100000; ++k)
    {
        tm next = start;
        next.tm_mon += months * k;
        const time_t t = timegm(&next);
        const double candidate = static_cast<double>(t) - kReferenceSince1970 + fraction;
        if (candidate > afterDate)
            return candidate;
    }
    return date;
}

RemoteNotificationRecord ParseRemoteNotification(const Value& payload)
{
    RemoteNotificationRecord record;
    if (!payload.isDictionary())
        return record;
    for (const auto& [key, value] : payload.dictionaryValue())
    {
        if (key != "aps")
        {
            record.userInfo[key] = value;
            continue;
        }
        if (!value.isDictionary())
            continue;
        if (const Value* alert = value.objectForKey("alert"))
        {
            if (alert->isDictionary())
            {
                record.alertBody = GetText(*alert, "body");
                if (const Value* show = alert->objectForKey("show-view"))
                    record.hasAction = show->boolValue();
            }
            else if (alert->isString())
                record.alertBody = alert->stringValue();
        }
        if (const Value* badge = value.objectForKey("badge"))
            record.applicationIconBadgeNumber = badge->intValue();
        if (const Value* sound = value.objectForKey("sound"); sound && sound->isString())
            record.soundName = sound->stringValue();
    }
    return record;
}

LocalNotificationSchedule& LocalNotificationSchedule::shared()
{
    static LocalNotificationSchedule schedule;
    return schedule;
}

void LocalNotificationSchedule::setReceiver(Receiver receiver)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    m_Receiver = std::move(receiver);
}

void LocalNotificationSchedule::setPath(std::string path)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    m_Path = std::move(path);
}

std::string LocalNotificationSchedule::path() const
{
    std::lock_guard<std::mutex> lock(m_Lock);
    if (!m_Path.empty())
        return m_Path;
    return AppendPath(Container::preferencesPath(), "LocalNotifications.plist");
}

bool LocalNotificationSchedule::load()
{
    const std::string file = path();
    Value root;
    std::string error;
    bool missing = false;
    std::vector<LocalNotification> loaded;
    if (!PropertyList::readFile(file, root, &error, &missing))
    {
        if (!missing)
        {
            Log(LogLevel::Error, "Scheduled local notifications '%s' could not be read: %s", file.c_str(),
                error.c_str());
            return false;
        }
    }
    else if (root.isArray())
    {
        for (const Value& entry : root.arrayValue())
        {
            LocalNotification n;
            if (LocalNotification::fromValue(entry, n) && n.fireDate)
                loaded.push_back(std::move(n));
        }
    }
    std::lock_guard<std::mutex> lock(m_Lock);
    m_Scheduled = std::move(loaded);
    return true;
}

bool LocalNotificationSchedule::saveLocked() const
{
    Value::Array entries;
    for (const LocalNotification& n : m_Scheduled)
        entries.push_back(n.toValue());
    std::string xml, error;
    if (!PropertyList::writeXml(Value::array(std::move(entries)), xml, &error))
    {
        Log(LogLevel::Error, "Scheduled local notifications could not be written: %s", error.c_str());
        return false;
    }
    const std::string file =
        m_Path.empty() ? AppendPath(Container::preferencesPath(), "LocalNotifications.plist") : m_Path;
    CreateDirectories(DeleteLastPathComponent(file));
    if (!WriteFileAtomically(file, xml, &error))
    {
        Log(LogLevel::Error, "Scheduled local notifications '%s' could not be written: %s", file.c_str(),
            error.c_str());
        return false;
    }
    return true;
}

bool LocalNotificationSchedule::schedule(const LocalNotification& notification)
{
    if (!notification.fireDate)
        return false;
    std::lock_guard<std::mutex> lock(m_Lock);
    m_Scheduled.push_back(notification);
    saveLocked();
    return true;
}

void LocalNotificationSchedule::cancel(const LocalNotification& notification)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    const Value key = notification.toValue();
    m_Scheduled.erase(std::remove_if(m_Scheduled.begin(), m_Scheduled.end(),
                                     [&](const LocalNotification& n) { return n.toValue() == key; }),
                      m_Scheduled.end());
    saveLocked();
}

void LocalNotificationSchedule::cancelAll()
{
    std::lock_guard<std::mutex> lock(m_Lock);
    m_Scheduled.clear();
    saveLocked();
}

std::vector<LocalNotification> LocalNotificationSchedule::scheduled() const
{
    std::lock_guard<std::mutex> lock(m_Lock);
    return m_Scheduled;
}

std::optional<double> LocalNotificationSchedule::nextFireDate() const
{
    std::lock_guard<std::mutex> lock(m_Lock);
    std::optional<double> next;
    for (const LocalNotification& n : m_Scheduled)
        if (!next || *n.fireDate < *next)
            next = *n.fireDate;
    return next;
}

int LocalNotificationSchedule::deliverDue(double now)
{
    std::vector<LocalNotification> due;
    Receiver receiver;
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        std::vector<LocalNotification> kept;
        for (LocalNotification& n : m_Scheduled)
        {
            if (*n.fireDate > now)
            {
                kept.push_back(std::move(n));
                continue;
            }
            due.push_back(n);
            if (n.repeatInterval != 0)
            {
                n.fireDate = NextFireDate(n, now);
                kept.push_back(std::move(n));
            }
        }
        m_Scheduled = std::move(kept);
        if (due.empty())
            return 0;
        saveLocked();
        receiver = m_Receiver;
    }
    std::stable_sort(due.begin(), due.end(),
                     [](const LocalNotification& a, const LocalNotification& b) { return *a.fireDate < *b.fireDate; });
    // Outside the lock: the receiver may schedule or cancel.
    if (receiver)
        for (const LocalNotification& n : due)
            receiver(n);
    return static_cast<int>(due.size());
}
} // namespace plat
