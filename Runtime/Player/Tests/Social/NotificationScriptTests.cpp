// Local and remote notifications from the script side: fire dates and time zones, the
// properties over the native record, user-info conversions both ways, registration and the
// device token, received remote notifications; and the schedule frame by frame on a virtual
// clock. (The engine environment is the one GameCenterScriptTests.cpp adds.)
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "Kits/SystemShell/Foundation/Clock.h"
#include "Kits/SystemShell/Foundation/NotificationCenter.h"
#include "Kits/SystemShell/UIKit/LocalNotifications.h"
#include "Kits/SystemShell/Seam/EngineEntryPoints.h"
#include "Runtime/Player/NotificationBindings.h"
#include "ScriptAPI/iOS/LocalNotification.h"
#include "scriptrt/Box.h"
#include "scriptrt/Exception.h"
#include "scriptrt/Hashtable.h"
#include "scriptrt/String.h"

namespace
{
namespace iOS = QuellinEngine::iOS;
using scriptrt::Ref;

// Sets TZ for one scope (glibc reads it again at tzset).
class ScopedZone
{
public:
    explicit ScopedZone(const char* zone)
    {
        const char* old = std::getenv("TZ");
        m_Had = old != nullptr;
        if (old)
            m_Old = old;
        setenv("TZ", zone, 1);
        tzset();
    }
    ~ScopedZone()
    {
        if (m_Had)
            setenv("TZ", m_Old.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    bool m_Had = false;
    std::string m_Old;
};

class NotificationScriptTest : public testing::Test
{
protected:
    void SetUp() override { ClearReceivedNotifications(); }
    void TearDown() override { ClearReceivedNotifications(); }
};

TEST_F(NotificationScriptTest, WithoutAFireDateTheReferenceDateIsRead)
{
    Ref<iOS::LocalNotification> n = iOS::LocalNotification::New();
    const System::DateTime date = n->get_fireDate();
    EXPECT_EQ(date.get_Year(), 2001);
    EXPECT_EQ(date.get_Month(), 1);
    EXPECT_EQ(date.get_Day(), 1);
    EXPECT_EQ(date.get_Hour(), 0);
    EXPECT_EQ(date.get_Ticks(), 631139040000000000);
    EXPECT_EQ(TicksToReferenceSeconds(ReferenceSecondsToTicks(0.0)), 0.0);
}

TEST_F(NotificationScriptTest, FireDatesRoundTripAcrossZones)
{
    Ref<iOS::LocalNotification> n = iOS::LocalNotification::New();
    const System::DateTime utc = System::DateTime::Of(2030, 6, 1, 12, 0, 0, 0, System::DateTimeKind::Utc);
    n->set_fireDate(utc);
    EXPECT_LE(std::llabs(n->get_fireDate().get_Ticks() - utc.get_Ticks()), 1);

    // An unmarked 12:00 is local time: two hours ahead of UTC it reads back as 10:00.
    struct Case
    {
        const char* zone;
        int32_t hour;
    };
    for (const Case& c : {Case{"Etc/GMT-2", 10}, Case{"UTC", 12}, Case{"Etc/GMT+5", 17}})
    {
        SCOPED_TRACE(c.zone);
        ScopedZone zone(c.zone);
        n->set_fireDate(System::DateTime::Of(2030, 6, 1, 12, 0, 0));
        EXPECT_EQ(n->get_fireDate().get_Hour(), c.hour);
    }
}

TEST_F(NotificationScriptTest, PropertiesAndRepeatCalendars)
{
    Ref<iOS::LocalNotification> n = iOS::LocalNotification::New();
    EXPECT_FALSE(n->get_alertBody());
    n->set_alertBody("Ready"_s);
    EXPECT_EQ(n->get_alertBody()->ToUTF8(), "Ready");
    n->set_alertBody(nullptr);
    EXPECT_FALSE(n->get_alertBody());
    n->set_timeZone("Europe/Oslo"_s);
    EXPECT_EQ(n->get_timeZone()->ToUTF8(), "Europe/Oslo");
    EXPECT_TRUE(n->get_hasAction());
    n->set_applicationIconBadgeNumber(4);
    EXPECT_EQ(n->get_applicationIconBadgeNumber(), 4);
    n->set_repeatInterval(iOS::CalendarUnit::Day);
    EXPECT_EQ(n->get_repeatInterval(), iOS::CalendarUnit::Day);
    // Without a repeat calendar the current one's code; index 11 changes nothing.
    EXPECT_EQ(n->get_repeatCalendar(), iOS::CalendarIdentifier::GregorianCalendar);
    n->set_repeatCalendar(iOS::CalendarIdentifier::JapaneseCalendar);
    n->set_repeatCalendar(iOS::CalendarIdentifier(11));
    EXPECT_EQ(n->get_repeatCalendar(), iOS::CalendarIdentifier::JapaneseCalendar);
    EXPECT_EQ(iOS::LocalNotification::get_defaultSoundName()->ToUTF8(), "UILocalNotificationDefaultSoundName");
}

TEST_F(NotificationScriptTest, UserInfoConvertsBothWays)
{
    Ref<iOS::LocalNotification> n = iOS::LocalNotification::New();
    Ref<System::Collections::Hashtable> info = System::Collections::Hashtable::New();
    Ref<System::Collections::ArrayList> bytes = System::Collections::ArrayList::New();
    bytes->Add(scriptrt::Box(uint8_t(1)));
    bytes->Add(scriptrt::Box(uint8_t(2)));
    info->Add(Ref<System::Object>("count"_s), scriptrt::Box(int32_t(3)));
    info->Add(Ref<System::Object>("bytes"_s), Ref<System::Object>(bytes));
    info->Add(Ref<System::Object>("empty"_s), Ref<System::Object>(System::Collections::ArrayList::New()));
    info->Add(Ref<System::Object>("name"_s), Ref<System::Object>("x"_s));
    n->set_userInfo(Ref<System::Collections::IDictionary>(info));

    plat::Value stored = ManagedToValue(reinterpret_cast<ScriptingObjectPtr>(info.object()));
    ASSERT_TRUE(stored.isDictionary());
    EXPECT_TRUE(stored.objectForKey("bytes")->isData());  // a list of bytes is data
    EXPECT_TRUE(stored.objectForKey("empty")->isArray()); // an empty list stays a list
    EXPECT_EQ(stored.objectForKey("count")->objCType(), 'i');

    Ref<System::Collections::IDictionary> back = n->get_userInfo();
    ASSERT_TRUE(back);
    EXPECT_EQ(scriptrt::Unbox<int32_t>(back->get_Item(Ref<System::Object>("count"_s))), 3);
    EXPECT_EQ(
        scriptrt::Cast<System::Collections::ArrayList>(back->get_Item(Ref<System::Object>("bytes"_s)))->get_Count(), 2);

    // A key that is not text, either way in, fails with the engine's message.
    Ref<System::Collections::Hashtable> bad = System::Collections::Hashtable::New();
    bad->Add(scriptrt::Box(int32_t(1)), Ref<System::Object>("x"_s));
    bool raised = false;
    try
    {
        n->set_userInfo(Ref<System::Collections::IDictionary>(bad));
    }
    catch (scriptrt::Catch<System::Exception> e)
    {
        raised = e->get_Message()->ToUTF8() == "Invalid key/value type.";
    }
    EXPECT_TRUE(raised);
    EXPECT_EQ(n->get_userInfo()->get_Count(), 4); // unchanged
}

TEST_F(NotificationScriptTest, DatesInUserInfoUseTheReferenceTicks)
{
    plat::Value::Dictionary d;
    d["when"] = plat::Value::date(0.0);
    Ref<System::Object> managed(reinterpret_cast<System::Object*>(ValueToManaged(plat::Value::dictionary(d))));
    Ref<System::Collections::IDictionary> dict = scriptrt::Cast<System::Collections::IDictionary>(managed);
    const System::DateTime when = scriptrt::Unbox<System::DateTime>(dict->get_Item(Ref<System::Object>("when"_s)));
    EXPECT_EQ(when.get_Ticks(), 631139040000000000);
}

TEST_F(NotificationScriptTest, RegistrationAndTheDeviceToken)
{
    iOS::NotificationServices::RegisterForNotifications(iOS::NotificationType::Alert);
    // Only a type set: remote registration too, which fails here.
    EXPECT_EQ(GetNotificationRegistrationError(), "remote notifications are not available on this platform");
    EXPECT_FALSE(iOS::NotificationServices::get_deviceToken());
    SetDeviceToken(std::vector<uint8_t>{0xab, 0xcd});
    Ref<scriptrt::Array<uint8_t>> first = iOS::NotificationServices::get_deviceToken();
    Ref<scriptrt::Array<uint8_t>> second = iOS::NotificationServices::get_deviceToken();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->get_Length(), 2);
    EXPECT_EQ((*first)[0], 0xab);
    EXPECT_NE(first.object(), second.object()); // each read a copy
    (*first)[0] = 0;
    EXPECT_EQ((*iOS::NotificationServices::get_deviceToken())[0], 0xab);
}

TEST_F(NotificationScriptTest, ReceivedRemoteNotificationsReadThroughScripts)
{
    plat::Value::Dictionary aps{{"alert", plat::Value::string("Attack!")}, {"badge", plat::Value::numberWithInt(2)}};
    ReceiveRemoteNotification(plat::Value::dictionary(
        {{"aps", plat::Value::dictionary(aps)}, {"battle", plat::Value::numberWithLongLong(42)}}));
    ASSERT_EQ(GetReceivedRemoteNotificationCount(), 1u);
    Ref<iOS::RemoteNotification> r = scriptrt::Cast<iOS::RemoteNotification>(
        Ref<System::Object>(reinterpret_cast<System::Object*>(CreateRemoteNotificationObject(0))));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->get_alertBody()->ToUTF8(), "Attack!");
    EXPECT_TRUE(r->get_hasAction());
    EXPECT_EQ(r->get_applicationIconBadgeNumber(), 2);
    EXPECT_FALSE(r->get_soundName());
    EXPECT_EQ(scriptrt::Unbox<int64_t>(r->get_userInfo()->get_Item(Ref<System::Object>("battle"_s))), 42);
    EXPECT_FALSE(CreateRemoteNotificationObject(1));
}

// The application's delegate hands each remote notification, local notification, token and
// registration failure to the engine, which keeps them for the scripts: one record per delivery,
// the "aps" entries parsed, a copy of the token, the error's text or "unknown error".
TEST_F(NotificationScriptTest, DeliveriesOfTheApplicationDelegateAreKept)
{
    using plat::Value;
    ClearReceivedNotifications();
    struct RemoteCase
    {
        Value payload;
        const char* body; // null: none
        bool hasAction;
        int32_t badge;
        const char* sound;
        size_t userInfoCount;
    };
    const std::vector<RemoteCase> cases = {
        {Value::dictionary({{"aps", Value::dictionary({{"alert", Value::string("Convoy sighted")}})}}),
         "Convoy sighted", true, 0, nullptr, 0},
        {Value::dictionary(
             {{"aps", Value::dictionary({{"alert", Value::dictionary({{"body", Value::string("b")},
                                                                      {"show-view", Value::numberWithBool(false)}})},
                                         {"badge", Value::numberWithInt(3)},
                                         {"sound", Value::string("horn")}})},
              {"battle", Value::numberWithInt(42)}}),
         "b", false, 3, "horn", 1},
        {Value::dictionary({{"battle", Value::numberWithInt(7)}}), nullptr, true, 0, nullptr, 1},
    };
    for (size_t i = 0; i < cases.size(); ++i)
        QuellinReceiveRemoteNotification(cases[i].payload);
    ASSERT_EQ(GetReceivedRemoteNotificationCount(), cases.size());
    for (size_t i = 0; i < cases.size(); ++i)
    {
        const RemoteCase& c = cases[i];
        Ref<iOS::RemoteNotification> r = scriptrt::Cast<iOS::RemoteNotification>(
            Ref<System::Object>(reinterpret_cast<System::Object*>(CreateRemoteNotificationObject(i))));
        ASSERT_TRUE(r) << i;
        if (c.body)
            EXPECT_EQ(r->get_alertBody()->ToUTF8(), c.body) << i;
        else
            EXPECT_FALSE(r->get_alertBody()) << i;
        EXPECT_EQ(r->get_hasAction(), c.hasAction) << i;
        EXPECT_EQ(r->get_applicationIconBadgeNumber(), c.badge) << i;
        if (c.sound)
        {
            EXPECT_EQ(r->get_soundName()->ToUTF8(), c.sound) << i;
        }
        EXPECT_EQ(r->get_userInfo()->get_Count(), int32_t(c.userInfoCount)) << i;
    }

    plat::LocalNotification local;
    local.fireDate = 100.0;
    local.alertBody = "fires";
    QuellinReceiveLocalNotification(local.toValue());
    QuellinReceiveLocalNotification(Value::string("not a notification")); // ignored
    ASSERT_EQ(GetReceivedLocalNotifications().size(), 1u);
    EXPECT_EQ(GetReceivedLocalNotifications()[0], local);

    uint8_t token[] = {1, 2, 3};
    QuellinSetDeviceToken(token, 3);
    token[0] = 9; // a copy is kept
    Ref<scriptrt::Array<uint8_t>> kept = iOS::NotificationServices::get_deviceToken();
    ASSERT_TRUE(kept);
    ASSERT_EQ(kept->get_Length(), 3);
    EXPECT_EQ((*kept)[0], 1);

    QuellinSetRemoteRegistrationError("no network");
    EXPECT_EQ(GetNotificationRegistrationError(), "no network");
    QuellinSetRemoteRegistrationError(nullptr);
    EXPECT_EQ(GetNotificationRegistrationError(), "unknown error");
    ClearReceivedNotifications();
}

// The shell asks the schedule at every display-link tick; on a virtual clock a notification two
// seconds ahead fires in frame 120 at 60 frames per second, and a cancelled one never does.
TEST_F(NotificationScriptTest, ScheduledNotificationsFireInTheFrameTheClockPasses)
{
    plat::LocalNotificationSchedule& schedule = plat::LocalNotificationSchedule::shared();
    const std::string file = testing::TempDir() + "quellin-social-notifications.plist";
    schedule.setPath(file);
    schedule.cancelAll();
    InstallNotificationServices();
    plat::Clock clock(plat::Clock::Kind::Virtual);
    const double origin = 1000.0;
    plat::LocalNotification fires, cancelled;
    fires.fireDate = origin + 2.0;
    fires.alertBody = "fires";
    cancelled.fireDate = origin + 1.0;
    cancelled.alertBody = "cancelled";
    schedule.schedule(fires);
    schedule.schedule(cancelled);
    schedule.cancel(cancelled);
    int arrivedAt = -1;
    for (int frame = 1; frame <= 180 && arrivedAt < 0; ++frame)
    {
        clock.advanceBy(plat::Clock::kTicksPerSecond / 60);
        schedule.deliverDue(origin + clock.now());
        if (!GetReceivedLocalNotifications().empty())
            arrivedAt = frame;
    }
    EXPECT_EQ(arrivedAt, 120);
    ASSERT_EQ(GetReceivedLocalNotifications().size(), 1u);
    EXPECT_EQ(GetReceivedLocalNotifications()[0].alertBody, "fires");
    schedule.cancelAll();
    schedule.setPath("");
    std::remove(file.c_str());
}
} // namespace
