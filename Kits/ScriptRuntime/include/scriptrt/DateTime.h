#pragma once
// System.DateTime, System.TimeSpan and System.Diagnostics.Stopwatch, invariant culture.
//
//   DateTime stamp = DateTime::get_Now();                       // local, from glibc's zone (TZ, tzdata)
//   DateTime utc = stamp.ToUniversalTime();
//   TimeSpan played = DateTime::get_UtcNow() - start;
//   stamp.ToString();                                           // "01/01/2001 00:00:00"
//   DateTime again = DateTime::Parse(stamp.ToString());
//
// Ticks are 100 ns since 0001-01-01 00:00:00; the kind sits in the two top bits of the stored
// word, as in the class library, and Equals, comparisons and hashes ignore it. Out-of-range
// values raise ArgumentOutOfRangeException; fractional Add* and TimeSpan.From* round to whole
// milliseconds, half away from zero.
#include <cstdint>

#include "scriptrt/Enum.h"
#include "scriptrt/Exception.h"
#include "scriptrt/Object.h"

#pragma push_macro("SCRIPTRT_IMAGE")
#undef SCRIPTRT_IMAGE
#define SCRIPTRT_IMAGE "mscorlib.dll"

namespace System
{

enum class DateTimeKind : int32_t
{
    Unspecified = 0,
    Utc = 1,
    Local = 2
};
SCRIPT_ENUM(DateTimeKind, "System", Unspecified, Utc, Local);

enum class DayOfWeek : int32_t
{
    Sunday,
    Monday,
    Tuesday,
    Wednesday,
    Thursday,
    Friday,
    Saturday
};
SCRIPT_ENUM(DayOfWeek, "System", Sunday, Monday, Tuesday, Wednesday, Thursday, Friday, Saturday);

struct TimeSpanStatics;
struct DateTimeStatics;

struct TimeSpan
{
    SCRIPT_STRUCT(TimeSpan);
    static constexpr int64_t TicksPerMillisecond = 10000;
    static constexpr int64_t TicksPerSecond = 10000000;
    static constexpr int64_t TicksPerMinute = 600000000;
    static constexpr int64_t TicksPerHour = 36000000000;
    static constexpr int64_t TicksPerDay = 864000000000;

    int64_t _ticks;

    TimeSpan() = default;
    explicit constexpr TimeSpan(int64_t ticks) : _ticks(ticks) {}

    void ctor(int64_t ticks) { _ticks = ticks; }
    void ctor(int32_t hours, int32_t minutes, int32_t seconds);
    void ctor(int32_t days, int32_t hours, int32_t minutes, int32_t seconds);
    void ctor(int32_t days, int32_t hours, int32_t minutes, int32_t seconds, int32_t milliseconds);

    static TimeSpanStatics& S();
    static TimeSpan FromTicks(int64_t value) { return TimeSpan(value); }
    static TimeSpan FromMilliseconds(double value);
    static TimeSpan FromSeconds(double value);
    static TimeSpan FromMinutes(double value);
    static TimeSpan FromHours(double value);
    static TimeSpan FromDays(double value);

    int64_t get_Ticks() const { return _ticks; }
    int32_t get_Days() const { return int32_t(_ticks / TicksPerDay); }
    int32_t get_Hours() const { return int32_t((_ticks / TicksPerHour) % 24); }
    int32_t get_Minutes() const { return int32_t((_ticks / TicksPerMinute) % 60); }
    int32_t get_Seconds() const { return int32_t((_ticks / TicksPerSecond) % 60); }
    int32_t get_Milliseconds() const { return int32_t((_ticks / TicksPerMillisecond) % 1000); }
    double get_TotalDays() const { return double(_ticks) / double(TicksPerDay); }
    double get_TotalHours() const { return double(_ticks) / double(TicksPerHour); }
    double get_TotalMinutes() const { return double(_ticks) / double(TicksPerMinute); }
    double get_TotalSeconds() const { return double(_ticks) / double(TicksPerSecond); }
    // Clamped to ±922337203685477 as in the class library.
    double get_TotalMilliseconds() const;

    TimeSpan Add(TimeSpan ts) const;      // OverflowException past the range
    TimeSpan Subtract(TimeSpan ts) const; // likewise
    TimeSpan Negate() const;              // OverflowException for MinValue
    TimeSpan Duration() const;            // likewise
    int32_t CompareTo(TimeSpan value) const { return _ticks < value._ticks ? -1 : _ticks > value._ticks ? 1 : 0; }
    static int32_t Compare(TimeSpan a, TimeSpan b) { return a.CompareTo(b); }
    bool Equals(scriptrt::Ref<Object> other) const;
    bool EqualsValue(const TimeSpan& other) const { return _ticks == other._ticks; }
    int32_t GetHashCode() const { return int32_t(_ticks) ^ int32_t(_ticks >> 32); }
    // "[-][d.]hh:mm:ss[.fffffff]".
    scriptrt::Ref<String> ToString() const;
    // "[ws][-]{ d | [d.]hh:mm[:ss[.fffffff]] }[ws]"; FormatException or OverflowException.
    static TimeSpan Parse(scriptrt::Ref<String> text);
    static bool TryParse(scriptrt::Ref<String> text, TimeSpan& result);

    static TimeSpan op_Addition(TimeSpan a, TimeSpan b) { return a.Add(b); }
    static TimeSpan op_Subtraction(TimeSpan a, TimeSpan b) { return a.Subtract(b); }
    static TimeSpan op_UnaryNegation(TimeSpan a) { return a.Negate(); }
    static bool op_Equality(TimeSpan a, TimeSpan b) { return a._ticks == b._ticks; }
    static bool op_Inequality(TimeSpan a, TimeSpan b) { return a._ticks != b._ticks; }
    static bool op_LessThan(TimeSpan a, TimeSpan b) { return a._ticks < b._ticks; }
    static bool op_LessThanOrEqual(TimeSpan a, TimeSpan b) { return a._ticks <= b._ticks; }
    static bool op_GreaterThan(TimeSpan a, TimeSpan b) { return a._ticks > b._ticks; }
    static bool op_GreaterThanOrEqual(TimeSpan a, TimeSpan b) { return a._ticks >= b._ticks; }

    friend TimeSpan operator+(TimeSpan a, TimeSpan b) { return a.Add(b); }
    friend TimeSpan operator-(TimeSpan a, TimeSpan b) { return a.Subtract(b); }
    friend bool operator==(TimeSpan a, TimeSpan b) { return a._ticks == b._ticks; }
    friend bool operator<(TimeSpan a, TimeSpan b) { return a._ticks < b._ticks; }
};

struct TimeSpanStatics
{
    TimeSpan Zero{0};
    TimeSpan MaxValue{INT64_MAX};
    TimeSpan MinValue{INT64_MIN};
};

struct DateTime
{
    SCRIPT_STRUCT(DateTime);
    static constexpr int64_t MaxTicks = 3155378975999999999;
    static constexpr int64_t UnixEpochTicks = 621355968000000000;

    uint64_t dateData; // ticks | kind << 62 (an aggregate: DateTime{} is MinValue)

    // ArgumentOutOfRangeException outside 0 .. MaxTicks, ArgumentException for a bad kind.
    void ctor(int64_t ticks);
    void ctor(int64_t ticks, DateTimeKind kind);
    void ctor(int32_t year, int32_t month, int32_t day);
    void ctor(int32_t year, int32_t month, int32_t day, int32_t hour, int32_t minute, int32_t second);
    void ctor(int32_t year, int32_t month, int32_t day, int32_t hour, int32_t minute, int32_t second,
              DateTimeKind kind);
    void ctor(int32_t year, int32_t month, int32_t day, int32_t hour, int32_t minute, int32_t second,
              int32_t millisecond);
    void ctor(int32_t year, int32_t month, int32_t day, int32_t hour, int32_t minute, int32_t second,
              int32_t millisecond, DateTimeKind kind);
    // C++ conveniences over the checked constructors.
    static DateTime FromTicks(int64_t ticks, DateTimeKind kind = DateTimeKind::Unspecified);
    static DateTime Of(int32_t year, int32_t month, int32_t day, int32_t hour = 0, int32_t minute = 0,
                       int32_t second = 0, int32_t millisecond = 0, DateTimeKind kind = DateTimeKind::Unspecified);

    static DateTimeStatics& S();
    static DateTime get_Now();
    static DateTime get_UtcNow();
    static DateTime get_Today();

    int64_t get_Ticks() const { return int64_t(dateData & 0x3FFFFFFFFFFFFFFFull); }
    DateTimeKind get_Kind() const { return DateTimeKind(dateData >> 62); }
    int32_t get_Year() const;
    int32_t get_Month() const;
    int32_t get_Day() const;
    int32_t get_Hour() const { return int32_t((get_Ticks() / TimeSpan::TicksPerHour) % 24); }
    int32_t get_Minute() const { return int32_t((get_Ticks() / TimeSpan::TicksPerMinute) % 60); }
    int32_t get_Second() const { return int32_t((get_Ticks() / TimeSpan::TicksPerSecond) % 60); }
    int32_t get_Millisecond() const { return int32_t((get_Ticks() / TimeSpan::TicksPerMillisecond) % 1000); }
    DayOfWeek get_DayOfWeek() const { return DayOfWeek((get_Ticks() / TimeSpan::TicksPerDay + 1) % 7); }
    int32_t get_DayOfYear() const;
    DateTime get_Date() const;
    TimeSpan get_TimeOfDay() const { return TimeSpan(get_Ticks() % TimeSpan::TicksPerDay); }

    DateTime Add(TimeSpan value) const { return AddTicks(value._ticks); }
    DateTime AddTicks(int64_t value) const;
    DateTime AddMilliseconds(double value) const;
    DateTime AddSeconds(double value) const;
    DateTime AddMinutes(double value) const;
    DateTime AddHours(double value) const;
    DateTime AddDays(double value) const;
    DateTime AddMonths(int32_t months) const; // clamps the day to the month's length
    DateTime AddYears(int32_t value) const;
    TimeSpan Subtract(DateTime value) const { return TimeSpan(get_Ticks() - value.get_Ticks()); }
    DateTime Subtract(TimeSpan value) const;

    // Unspecified counts as local for ToUniversalTime and as UTC for ToLocalTime; results past
    // the range clamp to MinValue / MaxValue.
    DateTime ToUniversalTime() const;
    DateTime ToLocalTime() const;
    static DateTime SpecifyKind(DateTime value, DateTimeKind kind);
    static int32_t DaysInMonth(int32_t year, int32_t month);
    static bool IsLeapYear(int32_t year);
    int64_t ToBinary() const;
    static DateTime FromBinary(int64_t data);

    static int32_t Compare(DateTime a, DateTime b) { return a.CompareTo(b); }
    int32_t CompareTo(DateTime value) const
    {
        return get_Ticks() < value.get_Ticks() ? -1 : get_Ticks() > value.get_Ticks() ? 1 : 0;
    }
    bool Equals(scriptrt::Ref<Object> other) const;
    bool EqualsValue(const DateTime& other) const { return get_Ticks() == other.get_Ticks(); }
    static bool Equals(DateTime a, DateTime b) { return a.get_Ticks() == b.get_Ticks(); }
    int32_t GetHashCode() const { return int32_t(get_Ticks()) ^ int32_t(get_Ticks() >> 32); }

    // The invariant culture's "G" form, "MM/dd/yyyy HH:mm:ss".
    scriptrt::Ref<String> ToString() const;
    // Standard (d D f F g G M O R s t T u U Y) and custom formats; FormatException on a bad one.
    scriptrt::Ref<String> ToString(scriptrt::Ref<String> format) const;
    scriptrt::Ref<String> ToShortDateString() const;
    scriptrt::Ref<String> ToShortTimeString() const;
    scriptrt::Ref<String> ToLongDateString() const;
    scriptrt::Ref<String> ToLongTimeString() const;
    // The invariant forms: "MM/dd/yyyy[ HH:mm[:ss[.f…]]]", "yyyy-MM-dd[THH:mm[:ss[.f…]]][Z|±hh:mm]",
    // "yyyy/MM/dd …", an optional AM/PM. A zone mark gives a local time (kind Local).
    static DateTime Parse(scriptrt::Ref<String> text);
    static bool TryParse(scriptrt::Ref<String> text, DateTime& result);
    // With a custom format (the ToString specifiers), exact match; FormatException otherwise.
    static DateTime ParseExact(scriptrt::Ref<String> text, scriptrt::Ref<String> format);

    static DateTime op_Addition(DateTime d, TimeSpan t) { return d.Add(t); }
    static DateTime op_Subtraction(DateTime d, TimeSpan t) { return d.Subtract(t); }
    static TimeSpan op_Subtraction(DateTime a, DateTime b) { return a.Subtract(b); }
    static bool op_Equality(DateTime a, DateTime b) { return a.get_Ticks() == b.get_Ticks(); }
    static bool op_Inequality(DateTime a, DateTime b) { return a.get_Ticks() != b.get_Ticks(); }
    static bool op_LessThan(DateTime a, DateTime b) { return a.get_Ticks() < b.get_Ticks(); }
    static bool op_LessThanOrEqual(DateTime a, DateTime b) { return a.get_Ticks() <= b.get_Ticks(); }
    static bool op_GreaterThan(DateTime a, DateTime b) { return a.get_Ticks() > b.get_Ticks(); }
    static bool op_GreaterThanOrEqual(DateTime a, DateTime b) { return a.get_Ticks() >= b.get_Ticks(); }

    friend TimeSpan operator-(DateTime a, DateTime b) { return a.Subtract(b); }
    friend DateTime operator+(DateTime a, TimeSpan b) { return a.Add(b); }
    friend bool operator==(DateTime a, DateTime b) { return a.get_Ticks() == b.get_Ticks(); }
    friend bool operator<(DateTime a, DateTime b) { return a.get_Ticks() < b.get_Ticks(); }
};

struct DateTimeStatics
{
    DateTime MinValue{0};
    DateTime MaxValue{uint64_t(DateTime::MaxTicks)};
};

// The local zone as the class library's TimeZone sees it (glibc's zone: TZ and tzdata).
class TimeZone : public Object
{ // "System.TimeZone"
    SCRIPT_CLASS(TimeZone, Object);

public:
    static scriptrt::Ref<TimeZone> get_CurrentTimeZone();
    // A value already marked UTC stays as it is; others are taken as local.
    DateTime ToUniversalTime(DateTime time) { return time.ToUniversalTime(); }
    // A value marked local stays as it is; others are taken as UTC.
    DateTime ToLocalTime(DateTime time) { return time.ToLocalTime(); }
    TimeSpan GetUtcOffset(DateTime time);
    bool IsDaylightSavingTime(DateTime time);
    scriptrt::Ref<String> get_StandardName();
    scriptrt::Ref<String> get_DaylightName();
};

} // namespace System

namespace System::Diagnostics
{

// A monotonic stopwatch; timestamps count nanoseconds (Frequency 1,000,000,000).
class Stopwatch : public Object
{ // "System.Diagnostics.Stopwatch"
    SCRIPT_CLASS(Stopwatch, Object);

public:
    struct Statics
    {
        int64_t Frequency = 1000000000;
        bool IsHighResolution = true;
    };
    static Statics& S()
    {
        static Statics s;
        return s;
    }
    void ctor() {}
    static scriptrt::Ref<Stopwatch> StartNew();
    static int64_t GetTimestamp();
    void Start();
    void Stop();
    void Reset();
    void Restart();
    bool get_IsRunning() const { return isRunning; }
    TimeSpan get_Elapsed() const;
    int64_t get_ElapsedMilliseconds() const;
    int64_t get_ElapsedTicks() const; // in timestamp units

private:
    int64_t elapsed;
    int64_t startTimeStamp;
    bool isRunning;
};

} // namespace System::Diagnostics

#pragma pop_macro("SCRIPTRT_IMAGE")

namespace scriptrt
{
// Ticks between local time and UTC at the UTC instant `utcTicks` (glibc's zone; positive east).
int64_t LocalOffsetTicksAtUtc(int64_t utcTicks);
} // namespace scriptrt
