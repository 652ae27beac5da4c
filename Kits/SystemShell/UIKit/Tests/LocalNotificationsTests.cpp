#include "Kits/SystemShell/UIKit/LocalNotifications.h"

#include <gtest/gtest.h>

#include "Kits/SystemShell/Foundation/Tests/KitTestSupport.h"

namespace
{
using plat::LocalNotification;
using plat::LocalNotificationSchedule;
using plat::Value;

Value Dict(Value::Dictionary d)
{
    return Value::dictionary(std::move(d));
}

TEST(RemoteNotification, PayloadsParseAsThePlatformDoes)
{
    struct Case
    {
        const char* name;
        Value payload;
        std::optional<std::string> body;
        bool hasAction;
        int32_t badge;
        std::optional<std::string> sound;
        size_t userInfoCount;
    };
    const Case cases[] = {
        {"alert as text", Dict({{"aps", Dict({{"alert", Value::string("Hi")}})}}), "Hi", true, 0, std::nullopt, 0},
        {"alert as a dictionary",
         Dict({{"aps",
                Dict({{"alert", Dict({{"body", Value::string("B")}, {"show-view", Value::numberWithBool(false)}})},
                      {"badge", Value::numberWithInt(3)},
                      {"sound", Value::string("ping")}})}}),
         "B", false, 3, "ping", 0},
        {"no aps: every key is user info", Dict({{"a", Value::numberWithInt(1)}, {"b", Value::string("x")}}),
         std::nullopt, true, 0, std::nullopt, 2},
        {"not a dictionary", Value::string("nope"), std::nullopt, true, 0, std::nullopt, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const plat::RemoteNotificationRecord r = plat::ParseRemoteNotification(c.payload);
        EXPECT_EQ(r.alertBody, c.body);
        EXPECT_EQ(r.hasAction, c.hasAction);
        EXPECT_EQ(r.applicationIconBadgeNumber, c.badge);
        EXPECT_EQ(r.soundName, c.sound);
        EXPECT_EQ(r.userInfo.size(), c.userInfoCount);
    }
}

TEST(LocalNotification, CalendarTableAndRepeats)
{
    EXPECT_EQ(plat::CalendarIdentifiers().size(), 11u);
    EXPECT_EQ(plat::CalendarIndex("gregorian"), 0);
    EXPECT_EQ(plat::CalendarIndex("iso8601"), 10);
    EXPECT_EQ(plat::CalendarIndex("martian"), -1);

    LocalNotification n;
    n.fireDate = 100.0;
    EXPECT_EQ(plat::NextFireDate(n, 500.0), 100.0); // no repeat
    n.repeatInterval = plat::kCalendarUnitMinute;
    EXPECT_EQ(plat::NextFireDate(n, 100.0), 160.0);
    EXPECT_EQ(plat::NextFireDate(n, 200.0), 220.0);
    // 2001-01-31 monthly: the UTC calendar's next month (March 3rd after normalising Feb 31st).
    n.fireDate = 30 * 86400.0;
    n.repeatInterval = plat::kCalendarUnitMonth;
    EXPECT_EQ(plat::NextFireDate(n, 30 * 86400.0), (31 + 28 + 2) * 86400.0);
}

class LocalNotificationScheduleTest : public plat_test::TempFolderTest
{
protected:
    void SetUp() override
    {
        TempFolderTest::SetUp();
        schedule().setPath(path("Library/Preferences/LocalNotifications.plist"));
        schedule().cancelAll();
        schedule().setReceiver([this](const LocalNotification& n) { m_Received.push_back(n); });
    }
    void TearDown() override
    {
        schedule().setReceiver(nullptr);
        schedule().cancelAll();
        schedule().setPath("");
        TempFolderTest::TearDown();
    }
    static LocalNotificationSchedule& schedule() { return LocalNotificationSchedule::shared(); }
    std::vector<LocalNotification> m_Received;
};

TEST_F(LocalNotificationScheduleTest, FiresWhenTheClockPassesAndPersists)
{
    LocalNotification later, sooner, none;
    later.fireDate = 20.0;
    later.alertBody = "later";
    sooner.fireDate = 10.0;
    sooner.alertBody = "sooner";
    sooner.userInfo = Dict({{"id", Value::numberWithInt(7)}});
    EXPECT_FALSE(schedule().schedule(none)); // no fire date
    ASSERT_TRUE(schedule().schedule(later));
    ASSERT_TRUE(schedule().schedule(sooner));
    EXPECT_EQ(schedule().nextFireDate(), 10.0);

    // A relaunch lists them again.
    ASSERT_TRUE(schedule().load());
    ASSERT_EQ(schedule().scheduled().size(), 2u);
    EXPECT_EQ(schedule().scheduled()[1].userInfo, sooner.userInfo);

    EXPECT_EQ(schedule().deliverDue(9.99), 0);
    EXPECT_EQ(schedule().deliverDue(25.0), 2);
    ASSERT_EQ(m_Received.size(), 2u);
    EXPECT_EQ(m_Received[0].alertBody, "sooner");
    EXPECT_EQ(m_Received[1].alertBody, "later");
    EXPECT_TRUE(schedule().scheduled().empty());
}

TEST_F(LocalNotificationScheduleTest, CancelledNotificationsNeverFireAndRepeatsStay)
{
    LocalNotification once, daily;
    once.fireDate = 5.0;
    daily.fireDate = 5.0;
    daily.alertBody = "daily";
    daily.repeatInterval = plat::kCalendarUnitDay;
    schedule().schedule(once);
    schedule().schedule(daily);
    schedule().cancel(once);
    EXPECT_EQ(schedule().deliverDue(10.0), 1);
    ASSERT_EQ(schedule().scheduled().size(), 1u);
    EXPECT_EQ(*schedule().scheduled()[0].fireDate, 5.0 + 86400.0);
}

TEST_F(LocalNotificationScheduleTest, AnUnreadableFileIsReportedNotFatal)
{
    writeFile("Library/Preferences/LocalNotifications.plist", "not a plist");
    plat_test::LogCapture log;
    EXPECT_FALSE(schedule().load());
    EXPECT_TRUE(log.contains("could not be read"));
}
} // namespace
