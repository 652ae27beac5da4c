// DateTime and TimeSpan: the tick range, calendar arithmetic, millisecond rounding, kinds and the
// local zone (under a TZ set by the test), invariant formatting and parsing; Stopwatch.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <string>

#include "ExpectThrown.h"
#include "SignatureLookup.h"
#include "scriptrt/Box.h"
#include "scriptrt/DateTime.h"
#include "scriptrt/String.h"

using namespace scriptrt;
using System::DateTime;
using System::DateTimeKind;
using System::TimeSpan;

namespace
{

// Sets TZ for one test and puts the previous zone back.
class ZoneGuard
{
public:
    explicit ZoneGuard(const char* zone)
    {
        const char* old = getenv("TZ");
        hadOld_ = old != nullptr;
        if (old)
            old_ = old;
        setenv("TZ", zone, 1);
        tzset();
    }
    ~ZoneGuard()
    {
        if (hadOld_)
            setenv("TZ", old_.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    bool hadOld_ = false;
    std::string old_;
};

std::string Text(const Ref<String>& s)
{
    return s->ToUTF8();
}

} // namespace

TEST(DateTimeTest, TickRangeIsCheckedAtBothEnds)
{
    EXPECT_EQ(DateTime::FromTicks(0).get_Ticks(), 0);
    EXPECT_EQ(DateTime::FromTicks(3155378975999999999).get_Ticks(), 3155378975999999999);
    EXPECT_NE(RtTest::ThrownText([] {
                  DateTime::FromTicks(3155378975999999999 + 1);
              }).find("System.ArgumentOutOfRangeException"),
              std::string::npos);
    EXPECT_NE(RtTest::ThrownText([] { DateTime::FromTicks(-1); }).find("ArgumentOutOfRangeException"),
              std::string::npos);
    const DateTime max = DateTime::S().MaxValue;
    EXPECT_NE(RtTest::ThrownText([&] { max.AddDays(1); }).find("ArgumentOutOfRangeException"), std::string::npos);
    EXPECT_NE(RtTest::ThrownText([] { DateTime::Of(10000, 1, 1); }).find("ArgumentOutOfRangeException"),
              std::string::npos);
    EXPECT_NE(RtTest::ThrownText([] { DateTime::Of(2001, 2, 29); }).find("ArgumentOutOfRangeException"),
              std::string::npos);
}

TEST(DateTimeTest, CalendarFieldsAndTicksAgree)
{
    struct Case
    {
        int y, m, d;
        int64_t ticks;
        System::DayOfWeek dow;
    } cases[] = {
        {1, 1, 1, 0, System::DayOfWeek::Monday},
        {2001, 1, 1, 631139040000000000, System::DayOfWeek::Monday},
        {1970, 1, 1, 621355968000000000, System::DayOfWeek::Thursday},
        {2000, 2, 29, 630873792000000000, System::DayOfWeek::Tuesday},
        {9999, 12, 31, 3155378112000000000, System::DayOfWeek::Friday},
    };
    for (const Case& c : cases)
    {
        const DateTime d = DateTime::Of(c.y, c.m, c.d);
        EXPECT_EQ(d.get_Ticks(), c.ticks) << c.y;
        EXPECT_EQ(d.get_Year(), c.y);
        EXPECT_EQ(d.get_Month(), c.m);
        EXPECT_EQ(d.get_Day(), c.d);
        EXPECT_EQ(d.get_DayOfWeek(), c.dow) << c.y;
    }
    EXPECT_EQ(DateTime::Of(2001, 1, 31).AddMonths(1).get_Day(), 28);
    EXPECT_EQ(DateTime::Of(2000, 2, 29).AddYears(1).get_Day(), 28);
    EXPECT_EQ(DateTime::Of(2001, 3, 1).AddMonths(-14).get_Month(), 1);
    EXPECT_EQ(DateTime::Of(2001, 3, 1).AddMonths(-14).get_Year(), 2000);
    EXPECT_EQ(DateTime::Of(2004, 12, 31).get_DayOfYear(), 366);
}

TEST(DateTimeTest, FractionalAddsRoundToWholeMilliseconds)
{
    const DateTime base = DateTime::Of(2001, 1, 1);
    EXPECT_EQ(base.AddSeconds(0.0004).get_Ticks(), base.get_Ticks());
    EXPECT_EQ(base.AddSeconds(0.0005).get_Ticks(), base.get_Ticks() + 10000);
    EXPECT_EQ(base.AddSeconds(-0.0005).get_Ticks(), base.get_Ticks() - 10000);
    EXPECT_EQ(base.AddDays(0.5).get_Hour(), 12);
    EXPECT_EQ(TimeSpan::FromSeconds(0.0004).get_Ticks(), 0);
    EXPECT_EQ(TimeSpan::FromSeconds(0.0005).get_Ticks(), 10000);
    EXPECT_EQ(TimeSpan::FromMinutes(1.5).get_TotalSeconds(), 90.0);
    EXPECT_NE(RtTest::ThrownText([] { TimeSpan::FromDays(1e20); }).find("OverflowException"), std::string::npos);
    EXPECT_NE(RtTest::ThrownText([] { TimeSpan::FromSeconds(std::nan("")); }).find("ArgumentException"),
              std::string::npos);
}

TEST(DateTimeTest, EqualsIgnoresKind)
{
    const DateTime utc = DateTime::Of(2001, 1, 1, 0, 0, 0, 0, DateTimeKind::Utc);
    const DateTime local = DateTime::SpecifyKind(utc, DateTimeKind::Local);
    EXPECT_TRUE(utc.EqualsValue(local));
    EXPECT_TRUE(utc.Equals(Box(local)));
    EXPECT_EQ(utc.GetHashCode(), local.GetHashCode());
    EXPECT_FALSE(utc.Equals(Box(utc.get_Ticks())));
    EXPECT_EQ(local.get_Kind(), DateTimeKind::Local);
}

TEST(DateTimeTest, ZoneConversionsFollowTzAndTreatUnspecifiedAsDocumented)
{
    ZoneGuard zone("XXX-2");
    const DateTime noonLocal = DateTime::Of(2001, 6, 1, 12, 0, 0, 0, DateTimeKind::Local);
    const DateTime utc = noonLocal.ToUniversalTime();
    EXPECT_EQ(utc.get_Hour(), 10);
    EXPECT_EQ(utc.get_Kind(), DateTimeKind::Utc);
    // Unspecified counts as local one way and as UTC the other.
    const DateTime noon = DateTime::Of(2001, 6, 1, 12, 0, 0);
    EXPECT_EQ(noon.ToUniversalTime().get_Hour(), 10);
    EXPECT_EQ(noon.ToLocalTime().get_Hour(), 14);
    EXPECT_EQ(noon.ToLocalTime().get_Kind(), DateTimeKind::Local);
    // Already in the asked kind: unchanged.
    EXPECT_EQ(utc.ToUniversalTime().get_Ticks(), utc.get_Ticks());
    EXPECT_EQ(noonLocal.ToLocalTime().get_Ticks(), noonLocal.get_Ticks());
    // The ends clamp instead of failing.
    EXPECT_EQ(DateTime::S().MinValue.ToLocalTime().get_Ticks(), 2 * TimeSpan::TicksPerHour);
    EXPECT_EQ(DateTime::S().MaxValue.ToLocalTime().get_Ticks(), DateTime::MaxTicks);
    EXPECT_EQ(DateTime::S().MinValue.ToUniversalTime().get_Ticks(), 0);
    Ref<System::TimeZone> zoneNow = System::TimeZone::get_CurrentTimeZone();
    EXPECT_EQ(zoneNow->ToUniversalTime(noon).get_Hour(), 10);
    EXPECT_EQ(zoneNow->ToUniversalTime(utc).get_Ticks(), utc.get_Ticks());
    EXPECT_EQ(zoneNow->GetUtcOffset(noon).get_Hours(), 2);
    EXPECT_EQ(zoneNow->get_StandardName()->ToUTF8(), "XXX");
    // Now and UtcNow differ by the zone's offset.
    const int64_t diff = DateTime::get_Now().get_Ticks() - DateTime::get_UtcNow().get_Ticks();
    EXPECT_NEAR(double(diff), double(2 * TimeSpan::TicksPerHour), double(TimeSpan::TicksPerSecond));
    EXPECT_EQ(DateTime::get_Now().get_Kind(), DateTimeKind::Local);
    EXPECT_EQ(DateTime::get_UtcNow().get_Kind(), DateTimeKind::Utc);
}

TEST(DateTimeTest, DaylightSavingZoneUsesTheOffsetOfTheDate)
{
    ZoneGuard zone("CET-1CEST,M3.5.0,M10.5.0/3");
    EXPECT_EQ(DateTime::Of(2001, 1, 15, 12, 0, 0).ToUniversalTime().get_Hour(), 11);
    EXPECT_EQ(DateTime::Of(2001, 7, 15, 12, 0, 0).ToUniversalTime().get_Hour(), 10);
    EXPECT_EQ(DateTime::Of(2001, 7, 15, 10, 0, 0, 0, DateTimeKind::Utc).ToLocalTime().get_Hour(), 12);
}

TEST(DateTimeTest, InvariantFormatsAndParseRoundTrip)
{
    const DateTime d = DateTime::Of(2001, 1, 1);
    EXPECT_EQ(Text(d.ToString()), "01/01/2001 00:00:00");
    EXPECT_EQ(DateTime::Parse(d.ToString()).get_Ticks(), d.get_Ticks());
    const DateTime t = DateTime::Of(2009, 6, 15, 13, 45, 30, 123, DateTimeKind::Utc);
    struct Case
    {
        const char16_t* format;
        const char* text;
    } cases[] = {
        {u"d", "06/15/2009"},
        {u"D", "Monday, 15 June 2009"},
        {u"g", "06/15/2009 13:45"},
        {u"s", "2009-06-15T13:45:30"},
        {u"u", "2009-06-15 13:45:30Z"},
        {u"o", "2009-06-15T13:45:30.1230000Z"},
        {u"R", "Mon, 15 Jun 2009 13:45:30 GMT"},
        {u"T", "13:45:30"},
        {u"M", "June 15"},
        {u"Y", "2009 June"},
        {u"yyyy-MM-dd_HH-mm-ss", "2009-06-15_13-45-30"},
        {u"h:mm tt", "1:45 PM"},
        {u"ddd d MMM yy", "Mon 15 Jun 09"},
        {u"HH:mm:ss.fff", "13:45:30.123"},
        {u"ss.FFFF", "30.123"},
        {u"'at' HH\\h", "at 13h"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Text(t.ToString(String::FromUTF16(c.format))), c.text) << Text(String::FromUTF16(c.format));
    EXPECT_NE(RtTest::ThrownText([&] { t.ToString("Q"_s); }).find("FormatException"), std::string::npos);
    EXPECT_NE(RtTest::ThrownText([&] { t.ToString("'open"_s); }).find("FormatException"), std::string::npos);
}

TEST(DateTimeTest, ParseAcceptsInvariantAndIsoFormsAndRejectsTheRest)
{
    struct Good
    {
        const char* text;
        int y, mo, d, h, mi, s;
    } good[] = {
        {"01/01/2001 00:00:00", 2001, 1, 1, 0, 0, 0},     {"6/15/2009", 2009, 6, 15, 0, 0, 0},
        {"2009-06-15T13:45:30", 2009, 6, 15, 13, 45, 30}, {" 2009/06/15 1:45 PM ", 2009, 6, 15, 13, 45, 0},
        {"2009-06-15 13:45", 2009, 6, 15, 13, 45, 0},
    };
    for (const Good& g : good)
    {
        const DateTime d = DateTime::Parse(String::FromUTF8(g.text));
        EXPECT_EQ(d.get_Ticks(), DateTime::Of(g.y, g.mo, g.d, g.h, g.mi, g.s).get_Ticks()) << g.text;
        EXPECT_EQ(d.get_Kind(), DateTimeKind::Unspecified) << g.text;
    }
    for (const char* bad : {"", "13/01/2001", "2001-02-30", "10000-01-01", "99999/01/01", "2001-01-01T25:00",
                            "01/01/2001 00:00:00 junk", "2001-01-01T"})
    {
        EXPECT_NE(RtTest::ThrownText([&] { DateTime::Parse(String::FromUTF8(bad)); }).find("FormatException"),
                  std::string::npos)
            << bad;
        DateTime out = DateTime::Of(2001, 1, 1);
        EXPECT_FALSE(DateTime::TryParse(String::FromUTF8(bad), out)) << bad;
        EXPECT_EQ(out.get_Ticks(), 0);
    }
    {
        ZoneGuard zone("XXX-2");
        const DateTime z = DateTime::Parse("2009-06-15T10:00:00Z"_s);
        EXPECT_EQ(z.get_Kind(), DateTimeKind::Local);
        EXPECT_EQ(z.get_Hour(), 12);
        EXPECT_EQ(DateTime::Parse("2009-06-15T10:00:00+01:00"_s).get_Hour(), 11);
    }
    // Digits past 100 ns are dropped, however many there are.
    EXPECT_EQ(DateTime::Parse("2001-01-01T10:00:00.8888888888888888888888"_s).get_Millisecond(), 888);
    EXPECT_NE(RtTest::ThrownText([] { DateTime::ParseExact("1"_s, "ffffffffff"_s); }).find("FormatException"),
              std::string::npos);
    EXPECT_EQ(DateTime::ParseExact("15.06.2009 13:45"_s, "dd.MM.yyyy HH:mm"_s).get_Ticks(),
              DateTime::Of(2009, 6, 15, 13, 45, 0).get_Ticks());
    EXPECT_NE(RtTest::ThrownText([] { DateTime::ParseExact("15.6.2009"_s, "dd.MM.yyyy"_s); }).find("FormatException"),
              std::string::npos);
}

TEST(TimeSpanTest, FormatsParsesAndChecksOverflow)
{
    struct Case
    {
        int64_t ticks;
        const char* text;
    } cases[] = {
        {0, "00:00:00"},
        {TimeSpan::TicksPerHour * 26 + TimeSpan::TicksPerSecond * 5, "1.02:00:05"},
        {-TimeSpan::TicksPerMinute * 90, "-01:30:00"},
        {12345, "00:00:00.0012345"},
        {INT64_MAX, "10675199.02:48:05.4775807"},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(Text(TimeSpan(c.ticks).ToString()), c.text);
        EXPECT_EQ(TimeSpan::Parse(String::FromUTF8(c.text)).get_Ticks(), c.ticks) << c.text;
    }
    EXPECT_EQ(TimeSpan::Parse(" 3 "_s).get_Ticks(), 3 * TimeSpan::TicksPerDay);
    EXPECT_NE(RtTest::ThrownText([] { TimeSpan::Parse("1:60"_s); }).find("OverflowException"), std::string::npos);
    EXPECT_NE(RtTest::ThrownText([] { TimeSpan::Parse("x"_s); }).find("FormatException"), std::string::npos);
    TimeSpan out{5};
    EXPECT_FALSE(TimeSpan::TryParse("1:2:3:4:5"_s, out));
    EXPECT_NE(RtTest::ThrownText([] { TimeSpan(INT64_MAX).Add(TimeSpan(1)); }).find("OverflowException"),
              std::string::npos);
    EXPECT_NE(RtTest::ThrownText([] { TimeSpan(INT64_MIN).Negate(); }).find("OverflowException"), std::string::npos);
    const TimeSpan span = DateTime::Of(2001, 1, 2) - DateTime::Of(2001, 1, 1);
    EXPECT_EQ(span.get_TotalHours(), 24.0);
    TimeSpan hms;
    hms.ctor(1, 2, 3, 4, 5);
    EXPECT_EQ(hms.get_Days(), 1);
    EXPECT_EQ(hms.get_Milliseconds(), 5);
}

TEST(StopwatchTest, MeasuresOnlyWhileRunning)
{
    Ref<System::Diagnostics::Stopwatch> w = System::Diagnostics::Stopwatch::StartNew();
    EXPECT_TRUE(w->get_IsRunning());
    timespec pause{0, 2000000};
    nanosleep(&pause, nullptr);
    w->Stop();
    const int64_t stopped = w->get_ElapsedTicks();
    EXPECT_GE(w->get_Elapsed().get_Ticks(), 20000);
    nanosleep(&pause, nullptr);
    EXPECT_EQ(w->get_ElapsedTicks(), stopped);
    w->Reset();
    EXPECT_EQ(w->get_ElapsedMilliseconds(), 0);
}

TEST(DateTimeTest, MembersResolveBySignature)
{
    for (const char* sig :
         {"System.DateTime::AddDays(System.Double)", "System.DateTime::get_UtcNow()", "System.DateTime::get_Now()",
          "System.DateTime::.ctor(System.Int64,System.DateTimeKind)",
          "System.DateTime::.ctor(System.Int32,System.Int32,System.Int32,System.Int32,System.Int32,"
          "System.Int32,System.DateTimeKind)",
          "System.DateTime::ToUniversalTime()", "System.DateTime::get_Ticks()",
          "System.DateTime::op_Subtraction(System.DateTime,System.DateTime)",
          "System.DateTime::ToString(System.String)", "System.DateTime::TryParse(System.String,System.DateTime&)",
          "System.TimeSpan::FromSeconds(System.Double)", "System.TimeSpan::get_TotalSeconds()",
          "System.Diagnostics.Stopwatch::get_ElapsedMilliseconds()", "System.Diagnostics.Stopwatch::StartNew()",
          "System.TimeZone::get_CurrentTimeZone()", "System.TimeZone::ToUniversalTime(System.DateTime)"})
        EXPECT_NE(RtTest::MethodBySignature(sig), nullptr) << sig;
}
