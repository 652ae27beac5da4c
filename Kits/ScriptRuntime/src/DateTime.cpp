// DateTime, TimeSpan and Stopwatch: the proleptic Gregorian calendar over 100 ns ticks, the local
// zone from glibc (localtime_r / mktime read TZ and tzdata), invariant formatting and parsing.
#include "scriptrt/DateTime.h"

#include <cmath>
#include <cstring>
#include <ctime>
#include <string>

#include "CorlibReflect.h"
#include "scriptrt/Box.h"
#include "scriptrt/GC.h"
#include "scriptrt/String.h"

using scriptrt::Ref;
using System::DateTime;
using System::DateTimeKind;
using System::String;
using System::TimeSpan;

SCRIPTRT_REFLECT_CORLIB(
    System::TimeSpan, "System", SCRIPT_FIELD(_ticks), SCRIPT_STATIC_FIELD(Zero), SCRIPT_STATIC_FIELD(MaxValue),
    SCRIPT_STATIC_FIELD(MinValue), SCRIPTRT_CTOR_SIG(void(int64_t)), SCRIPTRT_CTOR_SIG(void(int32_t, int32_t, int32_t)),
    SCRIPTRT_CTOR_SIG(void(int32_t, int32_t, int32_t, int32_t)),
    SCRIPTRT_CTOR_SIG(void(int32_t, int32_t, int32_t, int32_t, int32_t)), SCRIPT_METHOD(FromTicks),
    SCRIPT_METHOD(FromMilliseconds), SCRIPT_METHOD(FromSeconds), SCRIPT_METHOD(FromMinutes), SCRIPT_METHOD(FromHours),
    SCRIPT_METHOD(FromDays), SCRIPT_PROPERTY(Ticks), SCRIPT_PROPERTY(Days), SCRIPT_PROPERTY(Hours),
    SCRIPT_PROPERTY(Minutes), SCRIPT_PROPERTY(Seconds), SCRIPT_PROPERTY(Milliseconds), SCRIPT_PROPERTY(TotalDays),
    SCRIPT_PROPERTY(TotalHours), SCRIPT_PROPERTY(TotalMinutes), SCRIPT_PROPERTY(TotalSeconds),
    SCRIPT_PROPERTY(TotalMilliseconds), SCRIPT_METHOD(Add), SCRIPT_METHOD(Subtract), SCRIPT_METHOD(Negate),
    SCRIPT_METHOD(Duration), SCRIPT_METHOD(CompareTo), SCRIPT_METHOD(Compare), SCRIPT_METHOD(Equals),
    SCRIPT_METHOD(GetHashCode), SCRIPT_METHOD(ToString), SCRIPT_METHOD(Parse), SCRIPT_METHOD(TryParse),
    SCRIPT_METHOD(op_Addition), SCRIPT_METHOD(op_Subtraction), SCRIPT_METHOD(op_UnaryNegation),
    SCRIPT_METHOD(op_Equality), SCRIPT_METHOD(op_Inequality), SCRIPT_METHOD(op_LessThan),
    SCRIPT_METHOD(op_LessThanOrEqual), SCRIPT_METHOD(op_GreaterThan), SCRIPT_METHOD(op_GreaterThanOrEqual));

SCRIPTRT_REFLECT_CORLIB(
    System::DateTime, "System", SCRIPT_FIELD(dateData), SCRIPT_STATIC_FIELD(MinValue), SCRIPT_STATIC_FIELD(MaxValue),
    SCRIPTRT_CTOR_SIG(void(int64_t)), SCRIPTRT_CTOR_SIG(void(int64_t, DateTimeKind)),
    SCRIPTRT_CTOR_SIG(void(int32_t, int32_t, int32_t)),
    SCRIPTRT_CTOR_SIG(void(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t)),
    SCRIPTRT_CTOR_SIG(void(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, DateTimeKind)),
    SCRIPTRT_CTOR_SIG(void(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t)),
    SCRIPTRT_CTOR_SIG(void(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, DateTimeKind)),
    SCRIPT_PROPERTY(Now), SCRIPT_PROPERTY(UtcNow), SCRIPT_PROPERTY(Today), SCRIPT_PROPERTY(Ticks),
    SCRIPT_PROPERTY(Kind), SCRIPT_PROPERTY(Year), SCRIPT_PROPERTY(Month), SCRIPT_PROPERTY(Day), SCRIPT_PROPERTY(Hour),
    SCRIPT_PROPERTY(Minute), SCRIPT_PROPERTY(Second), SCRIPT_PROPERTY(Millisecond), SCRIPT_PROPERTY(DayOfWeek),
    SCRIPT_PROPERTY(DayOfYear), SCRIPT_PROPERTY(Date), SCRIPT_PROPERTY(TimeOfDay), SCRIPT_METHOD(Add),
    SCRIPT_METHOD(AddTicks), SCRIPT_METHOD(AddMilliseconds), SCRIPT_METHOD(AddSeconds), SCRIPT_METHOD(AddMinutes),
    SCRIPT_METHOD(AddHours), SCRIPT_METHOD(AddDays), SCRIPT_METHOD(AddMonths), SCRIPT_METHOD(AddYears),
    SCRIPT_METHOD_SIG(Subtract, TimeSpan(DateTime)), SCRIPT_METHOD_SIG(Subtract, DateTime(TimeSpan)),
    SCRIPT_METHOD(ToUniversalTime), SCRIPT_METHOD(ToLocalTime), SCRIPT_METHOD(SpecifyKind), SCRIPT_METHOD(DaysInMonth),
    SCRIPT_METHOD(IsLeapYear), SCRIPT_METHOD(ToBinary), SCRIPT_METHOD(FromBinary), SCRIPT_METHOD(Compare),
    SCRIPT_METHOD(CompareTo), SCRIPT_METHOD_SIG(Equals, bool(Ref<System::Object>)),
    SCRIPT_METHOD_SIG(Equals, bool(DateTime, DateTime)), SCRIPT_METHOD(GetHashCode),
    SCRIPT_METHOD_SIG(ToString, Ref<String>()), SCRIPT_METHOD_SIG(ToString, Ref<String>(Ref<String>)),
    SCRIPT_METHOD(ToShortDateString), SCRIPT_METHOD(ToShortTimeString), SCRIPT_METHOD(ToLongDateString),
    SCRIPT_METHOD(ToLongTimeString), SCRIPT_METHOD(Parse), SCRIPT_METHOD(TryParse), SCRIPT_METHOD(ParseExact),
    SCRIPT_METHOD(op_Addition), SCRIPT_METHOD_SIG(op_Subtraction, DateTime(DateTime, TimeSpan)),
    SCRIPT_METHOD_SIG(op_Subtraction, TimeSpan(DateTime, DateTime)), SCRIPT_METHOD(op_Equality),
    SCRIPT_METHOD(op_Inequality), SCRIPT_METHOD(op_LessThan), SCRIPT_METHOD(op_LessThanOrEqual),
    SCRIPT_METHOD(op_GreaterThan), SCRIPT_METHOD(op_GreaterThanOrEqual));

SCRIPTRT_REFLECT_CORLIB(System::TimeZone, "System", SCRIPT_PROPERTY(CurrentTimeZone), SCRIPT_METHOD(ToUniversalTime),
                        SCRIPT_METHOD(ToLocalTime), SCRIPT_METHOD(GetUtcOffset), SCRIPT_METHOD(IsDaylightSavingTime),
                        SCRIPT_PROPERTY(StandardName), SCRIPT_PROPERTY(DaylightName));

SCRIPTRT_REFLECT_CORLIB(System::Diagnostics::Stopwatch, "System.Diagnostics", SCRIPT_PRIVATE_FIELD(elapsed),
                        SCRIPT_PRIVATE_FIELD(startTimeStamp), SCRIPT_PRIVATE_FIELD(isRunning),
                        SCRIPT_STATIC_FIELD(Frequency), SCRIPT_STATIC_FIELD(IsHighResolution),
                        SCRIPTRT_CTOR_SIG(void()), SCRIPT_METHOD(StartNew), SCRIPT_METHOD(GetTimestamp),
                        SCRIPT_METHOD(Start), SCRIPT_METHOD(Stop), SCRIPT_METHOD(Reset), SCRIPT_METHOD(Restart),
                        SCRIPT_PROPERTY(IsRunning), SCRIPT_PROPERTY(Elapsed), SCRIPT_PROPERTY(ElapsedMilliseconds),
                        SCRIPT_PROPERTY(ElapsedTicks));

namespace
{

constexpr int64_t kTicksPerMs = TimeSpan::TicksPerMillisecond;
constexpr int64_t kTicksPerDay = TimeSpan::TicksPerDay;
constexpr int64_t kMaxMillis = 315537897600000; // days to year 10000 in milliseconds
constexpr int32_t kDaysToMonth365[13] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334, 365};
constexpr int32_t kDaysToMonth366[13] = {0, 31, 60, 91, 121, 152, 182, 213, 244, 274, 305, 335, 366};
const char* const kMonthNames[12] = {"January", "February", "March",     "April",   "May",      "June",
                                     "July",    "August",   "September", "October", "November", "December"};
const char* const kDayNames[7] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};

bool Leap(int32_t y)
{
    return y % 4 == 0 && (y % 100 != 0 || y % 400 == 0);
}

bool DateToTicks(int32_t year, int32_t month, int32_t day, int64_t& out)
{
    if (year < 1 || year > 9999 || month < 1 || month > 12)
        return false;
    const int32_t* days = Leap(year) ? kDaysToMonth366 : kDaysToMonth365;
    if (day < 1 || day > days[month] - days[month - 1])
        return false;
    const int64_t y = year - 1;
    out = (y * 365 + y / 4 - y / 100 + y / 400 + days[month - 1] + day - 1) * kTicksPerDay;
    return true;
}

bool TimeToTicks(int32_t hour, int32_t minute, int32_t second, int64_t& out)
{
    if (hour < 0 || hour >= 24 || minute < 0 || minute >= 60 || second < 0 || second >= 60)
        return false;
    out = (int64_t(hour) * 3600 + minute * 60 + second) * TimeSpan::TicksPerSecond;
    return true;
}

// 0: year, 1: day of year (1-based), 2: month, 3: day.
int32_t DatePart(int64_t ticks, int part)
{
    int32_t n = int32_t(ticks / kTicksPerDay);
    const int32_t y400 = n / 146097;
    n -= y400 * 146097;
    int32_t y100 = n / 36524;
    if (y100 == 4)
        y100 = 3;
    n -= y100 * 36524;
    const int32_t y4 = n / 1461;
    n -= y4 * 1461;
    int32_t y1 = n / 365;
    if (y1 == 4)
        y1 = 3;
    if (part == 0)
        return y400 * 400 + y100 * 100 + y4 * 4 + y1 + 1;
    n -= y1 * 365;
    if (part == 1)
        return n + 1;
    const bool leap = y1 == 3 && (y4 != 24 || y100 == 3);
    const int32_t* days = leap ? kDaysToMonth366 : kDaysToMonth365;
    int32_t m = (n >> 5) + 1;
    while (n >= days[m])
        ++m;
    if (part == 2)
        return m;
    return n - days[m - 1] + 1;
}

[[noreturn]] void RaiseBadTicks()
{
    scriptrt::RaiseArgumentOutOfRange("ticks", "Ticks must be between DateTime.MinValue.Ticks and "
                                               "DateTime.MaxValue.Ticks.");
}
[[noreturn]] void RaiseBadDate()
{
    scriptrt::RaiseArgumentOutOfRange(nullptr,
                                      "Year, Month, and Day parameters describe an un-representable DateTime.");
}

DateTime Make(int64_t ticks, DateTimeKind kind)
{
    return DateTime{uint64_t(ticks) | (uint64_t(kind) << 62)};
}

DateTime Checked(int64_t ticks, DateTimeKind kind)
{
    if (ticks < 0 || ticks > DateTime::MaxTicks)
        RaiseBadTicks();
    return Make(ticks, kind);
}

void CheckKind(DateTimeKind kind)
{
    if (int32_t(kind) < 0 || int32_t(kind) > 2)
        scriptrt::RaiseArgument("Invalid DateTimeKind value.", "kind");
}

int64_t Compose(int32_t year, int32_t month, int32_t day, int32_t hour, int32_t minute, int32_t second,
                int32_t millisecond)
{
    int64_t date, time;
    if (!DateToTicks(year, month, day, date))
        RaiseBadDate();
    if (!TimeToTicks(hour, minute, second, time))
        scriptrt::RaiseArgumentOutOfRange(nullptr, "Hour, Minute, and Second parameters describe an un-representable "
                                                   "DateTime.");
    if (millisecond < 0 || millisecond >= 1000)
        scriptrt::RaiseArgumentOutOfRange("millisecond", "Valid values are between 0 and 999, inclusive.");
    const int64_t ticks = date + time + millisecond * kTicksPerMs;
    if (ticks > DateTime::MaxTicks)
        RaiseBadDate();
    return ticks;
}

// Whole milliseconds of `value * scale`, rounded half away from zero, as the class library's Add.
DateTime AddScaled(const DateTime& d, double value, int64_t scale)
{
    if (std::isnan(value))
        scriptrt::RaiseArgumentOutOfRange("value", "Value to add was out of range.");
    const double millis = value * double(scale) + (value >= 0 ? 0.5 : -0.5);
    if (millis <= -double(kMaxMillis) || millis >= double(kMaxMillis))
        scriptrt::RaiseArgumentOutOfRange("value", "Value to add was out of range.");
    return d.AddTicks(int64_t(millis) * kTicksPerMs);
}

TimeSpan Interval(double value, int64_t scale)
{
    if (std::isnan(value))
        scriptrt::RaiseArgument("TimeSpan does not accept floating point Not-a-Number values.");
    const double millis = value * double(scale) + (value >= 0 ? 0.5 : -0.5);
    if (millis > double(INT64_MAX / kTicksPerMs) || millis < double(INT64_MIN / kTicksPerMs))
        scriptrt::RaiseOverflow("TimeSpan overflowed because the duration is too long.");
    return TimeSpan(int64_t(millis) * kTicksPerMs);
}

int64_t RealtimeTicks()
{
    timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    return DateTime::UnixEpochTicks + int64_t(ts.tv_sec) * TimeSpan::TicksPerSecond + ts.tv_nsec / 100;
}

int64_t FloorDiv(int64_t a, int64_t b)
{
    int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0)))
        --q;
    return q;
}

// Offset (ticks, positive east) of local time at the local wall-clock reading `localTicks`.
int64_t LocalOffsetAtLocal(int64_t localTicks)
{
    const int64_t seconds = FloorDiv(localTicks - DateTime::UnixEpochTicks, TimeSpan::TicksPerSecond);
    // Broken down as if UTC, then handed to mktime as local: the difference is the offset.
    time_t asUtc = time_t(seconds);
    tm parts{};
    if (!gmtime_r(&asUtc, &parts))
        return 0;
    parts.tm_isdst = -1;
    const time_t local = mktime(&parts);
    if (local == time_t(-1) && parts.tm_year == 69)
        return 0;
    return int64_t(asUtc - local) * TimeSpan::TicksPerSecond;
}

DateTime Clamped(int64_t ticks, DateTimeKind kind)
{
    if (ticks < 0)
        ticks = 0;
    if (ticks > DateTime::MaxTicks)
        ticks = DateTime::MaxTicks;
    return Make(ticks, kind);
}

void Append2(std::u16string& out, int32_t v)
{
    out += char16_t(u'0' + v / 10 % 10);
    out += char16_t(u'0' + v % 10);
}

void AppendPadded(std::u16string& out, int64_t v, int width)
{
    std::string digits = std::to_string(v < 0 ? -v : v);
    if (v < 0)
        out += u'-';
    for (int i = int(digits.size()); i < width; ++i)
        out += u'0';
    for (char c : digits)
        out += char16_t(c);
}

void AppendAscii(std::u16string& out, const char* s)
{
    while (*s)
        out += char16_t(*s++);
}

int RepeatCount(std::u16string_view f, size_t i)
{
    size_t j = i;
    while (j < f.size() && f[j] == f[i])
        ++j;
    return int(j - i);
}

[[noreturn]] void RaiseBadFormat()
{
    scriptrt::RaiseFormat("Input string was not in a correct format.");
}

std::u16string_view ExpandStandard(char16_t c)
{
    switch (c)
    {
        case u'd': return u"MM/dd/yyyy";
        case u'D': return u"dddd, dd MMMM yyyy";
        case u'f': return u"dddd, dd MMMM yyyy HH:mm";
        case u'F': return u"dddd, dd MMMM yyyy HH:mm:ss";
        case u'g': return u"MM/dd/yyyy HH:mm";
        case u'G': return u"MM/dd/yyyy HH:mm:ss";
        case u'm':
        case u'M': return u"MMMM dd";
        case u'o':
        case u'O': return u"yyyy'-'MM'-'dd'T'HH':'mm':'ss'.'fffffffK";
        case u'r':
        case u'R': return u"ddd, dd MMM yyyy HH':'mm':'ss 'GMT'";
        case u's': return u"yyyy'-'MM'-'dd'T'HH':'mm':'ss";
        case u't': return u"HH:mm";
        case u'T': return u"HH:mm:ss";
        case u'u': return u"yyyy'-'MM'-'dd HH':'mm':'ss'Z'";
        case u'U': return u"dddd, dd MMMM yyyy HH:mm:ss";
        case u'y':
        case u'Y': return u"yyyy MMMM";
        default: return {};
    }
}

void AppendOffset(std::u16string& out, int64_t offsetTicks, int width)
{
    out += offsetTicks < 0 ? u'-' : u'+';
    const int64_t minutes = (offsetTicks < 0 ? -offsetTicks : offsetTicks) / TimeSpan::TicksPerMinute;
    if (width == 1)
        AppendPadded(out, minutes / 60, 1);
    else
        Append2(out, int32_t(minutes / 60));
    if (width >= 3)
    {
        out += u':';
        Append2(out, int32_t(minutes % 60));
    }
}

std::u16string FormatCustom(const DateTime& d, std::u16string_view f)
{
    std::u16string out;
    const int64_t ticks = d.get_Ticks();
    for (size_t i = 0; i < f.size();)
    {
        const char16_t c = f[i];
        const int n = RepeatCount(f, i);
        switch (c)
        {
            case u'y':
            {
                const int32_t year = d.get_Year();
                if (n <= 2)
                    AppendPadded(out, year % 100, n);
                else
                    AppendPadded(out, year, n);
                i += size_t(n);
                break;
            }
            case u'M':
                if (n <= 2)
                    AppendPadded(out, d.get_Month(), n);
                else
                {
                    std::string name = kMonthNames[d.get_Month() - 1];
                    AppendAscii(out, n == 3 ? name.substr(0, 3).c_str() : name.c_str());
                }
                i += size_t(n);
                break;
            case u'd':
                if (n <= 2)
                    AppendPadded(out, d.get_Day(), n);
                else
                {
                    std::string name = kDayNames[int(d.get_DayOfWeek())];
                    AppendAscii(out, n == 3 ? name.substr(0, 3).c_str() : name.c_str());
                }
                i += size_t(n);
                break;
            case u'H':
                AppendPadded(out, d.get_Hour(), n > 2 ? 2 : n);
                i += size_t(n);
                break;
            case u'h':
            {
                int32_t h = d.get_Hour() % 12;
                AppendPadded(out, h == 0 ? 12 : h, n > 2 ? 2 : n);
                i += size_t(n);
                break;
            }
            case u'm':
                AppendPadded(out, d.get_Minute(), n > 2 ? 2 : n);
                i += size_t(n);
                break;
            case u's':
                AppendPadded(out, d.get_Second(), n > 2 ? 2 : n);
                i += size_t(n);
                break;
            case u'f':
            case u'F':
            {
                if (n > 7)
                    RaiseBadFormat();
                int64_t fraction = ticks % TimeSpan::TicksPerSecond;
                for (int k = n; k < 7; ++k)
                    fraction /= 10;
                std::u16string digits;
                AppendPadded(digits, fraction, n);
                if (c == u'F')
                {
                    while (!digits.empty() && digits.back() == u'0')
                        digits.pop_back();
                    if (digits.empty() && !out.empty() && out.back() == u'.')
                        out.pop_back();
                }
                out += digits;
                i += size_t(n);
                break;
            }
            case u't':
            {
                const char* mark = d.get_Hour() < 12 ? "AM" : "PM";
                out += char16_t(mark[0]);
                if (n > 1)
                    out += char16_t(mark[1]);
                i += size_t(n);
                break;
            }
            case u'K':
                if (d.get_Kind() == DateTimeKind::Utc)
                    out += u'Z';
                else if (d.get_Kind() == DateTimeKind::Local)
                    AppendOffset(out, LocalOffsetAtLocal(ticks), 3);
                i += 1;
                break;
            case u'z':
            {
                const int64_t offset = d.get_Kind() == DateTimeKind::Utc ? 0 : LocalOffsetAtLocal(ticks);
                AppendOffset(out, offset, n > 3 ? 3 : n);
                i += size_t(n);
                break;
            }
            case u':':
            case u'/':
                out += c;
                i += 1;
                break;
            case u'\'':
            case u'"':
            {
                size_t j = i + 1;
                while (j < f.size() && f[j] != c)
                {
                    if (f[j] == u'\\' && j + 1 < f.size())
                        ++j;
                    out += f[j++];
                }
                if (j >= f.size())
                    RaiseBadFormat();
                i = j + 1;
                break;
            }
            case u'%':
                if (i + 1 >= f.size() || f[i + 1] == u'%')
                    RaiseBadFormat();
                out += FormatCustom(d, f.substr(i + 1, 1));
                i += 2;
                break;
            case u'\\':
                if (i + 1 >= f.size())
                    RaiseBadFormat();
                out += f[i + 1];
                i += 2;
                break;
            default:
                out += c;
                i += 1;
                break;
        }
    }
    return out;
}

// ---- Parsing ----

struct Reader
{
    std::u16string_view s;
    size_t i = 0;
    void SkipSpace()
    {
        while (i < s.size() && (s[i] == u' ' || s[i] == u'\t' || s[i] == u'\r' || s[i] == u'\n'))
            ++i;
    }
    bool Eat(char16_t c)
    {
        if (i < s.size() && s[i] == c)
        {
            ++i;
            return true;
        }
        return false;
    }
    // One of `count` English names, whole or (abbreviated) its first three letters; its index, or
    // -1 with nothing read.
    int Name(const char* const* names, int count, bool abbreviated)
    {
        for (int k = 0; k < count; ++k)
        {
            std::string name = names[k];
            if (abbreviated)
                name = name.substr(0, 3);
            std::u16string wide(name.begin(), name.end());
            if (s.substr(i, wide.size()) == wide)
            {
                i += wide.size();
                return k;
            }
        }
        return -1;
    }
    // Up to maxDigits digits; false when none. Values past 10^18 stick there (callers reject them).
    bool Number(int64_t& v, int maxDigits, int* count = nullptr)
    {
        int n = 0;
        v = 0;
        while (i < s.size() && s[i] >= u'0' && s[i] <= u'9' && n < maxDigits)
        {
            const int digit = s[i++] - u'0';
            v = v < 100000000000000000 ? v * 10 + digit : 1000000000000000000;
            ++n;
        }
        if (count)
            *count = n;
        return n > 0;
    }
    bool AtEnd() const { return i >= s.size(); }
    char16_t Peek() const { return i < s.size() ? s[i] : u'\0'; }
};

bool ParseTime(Reader& r, int64_t& timeTicks)
{
    int64_t h, m, s = 0, frac = 0;
    if (!r.Number(h, 2) || !r.Eat(u':') || !r.Number(m, 2))
        return false;
    if (r.Eat(u':'))
    {
        if (!r.Number(s, 2))
            return false;
        if (r.Eat(u'.'))
        {
            int digits = 0;
            if (!r.Number(frac, 7, &digits))
                return false;
            for (int k = digits; k < 7; ++k)
                frac *= 10;
            int64_t extra;
            r.Number(extra, 64); // digits past 100 ns are dropped
        }
    }
    r.SkipSpace();
    bool pm = false, am = false;
    if ((r.Peek() == u'A' || r.Peek() == u'a' || r.Peek() == u'P' || r.Peek() == u'p') && r.i + 1 < r.s.size() &&
        (r.s[r.i + 1] == u'M' || r.s[r.i + 1] == u'm'))
    {
        pm = r.Peek() == u'P' || r.Peek() == u'p';
        am = !pm;
        r.i += 2;
        if (h < 1 || h > 12)
            return false;
        if (h == 12)
            h = 0;
        if (pm)
            h += 12;
    }
    (void)am;
    int64_t t;
    if (!TimeToTicks(int32_t(h), int32_t(m), int32_t(s), t))
        return false;
    timeTicks = t + frac;
    return true;
}

// 0 none, 1 "Z", 2 an offset.
int ParseZone(Reader& r, int64_t& offsetTicks)
{
    r.SkipSpace();
    if (r.Eat(u'Z') || r.Eat(u'z'))
    {
        offsetTicks = 0;
        return 1;
    }
    if (r.Peek() == u'+' || r.Peek() == u'-')
    {
        const bool negative = r.Peek() == u'-';
        ++r.i;
        int64_t h, m = 0;
        int digits = 0;
        if (!r.Number(h, 2, &digits))
            return -1;
        if (r.Eat(u':'))
        {
            if (!r.Number(m, 2))
                return -1;
        }
        else if (r.Number(m, 2))
        {
        }
        if (h > 14 || m > 59)
            return -1;
        offsetTicks = (h * 60 + m) * TimeSpan::TicksPerMinute * (negative ? -1 : 1);
        return 2;
    }
    return 0;
}

// The value of parsed text: without a zone mark (`zone` 0) the ticks as written, of unspecified
// kind; with one, the instant (`ticks` less the mark's `offset`) shown in local time, false when
// the instant is out of range.
bool ParsedValue(int64_t ticks, int zone, int64_t offset, DateTime& out)
{
    if (zone == 0)
    {
        out = Make(ticks, DateTimeKind::Unspecified);
        return true;
    }
    const int64_t utc = ticks - offset;
    if (utc < 0 || utc > DateTime::MaxTicks)
        return false;
    out = Clamped(utc + scriptrt::LocalOffsetTicksAtUtc(utc), DateTimeKind::Local);
    return true;
}

bool ParseText(std::u16string_view text, DateTime& out)
{
    Reader r{text};
    r.SkipSpace();
    int64_t a, b, c;
    int digitsA = 0;
    if (!r.Number(a, 4, &digitsA))
        return false;
    int32_t year, month, day;
    if (digitsA == 4 && (r.Peek() == u'-' || r.Peek() == u'/'))
    {
        const char16_t sep = r.Peek();
        ++r.i;
        if (!r.Number(b, 2) || !r.Eat(sep) || !r.Number(c, 2))
            return false;
        year = int32_t(a);
        month = int32_t(b);
        day = int32_t(c);
    }
    else if (digitsA <= 2 && r.Eat(u'/'))
    {
        int digitsC = 0;
        if (!r.Number(b, 2) || !r.Eat(u'/') || !r.Number(c, 4, &digitsC))
            return false;
        month = int32_t(a);
        day = int32_t(b);
        year = int32_t(c);
        if (digitsC <= 2)
            year += year < 30 ? 2000 : 1900;
    }
    else
        return false;
    int64_t date;
    if (!DateToTicks(year, month, day, date))
        return false;
    int64_t time = 0;
    const size_t beforeTime = r.i;
    const bool hadT = r.Eat(u'T');
    r.SkipSpace();
    if (!r.AtEnd() && r.Peek() >= u'0' && r.Peek() <= u'9')
    {
        if (!ParseTime(r, time))
            return false;
    }
    else if (hadT)
        return false;
    else
        r.i = beforeTime;
    int64_t offset = 0;
    const int zone = ParseZone(r, offset);
    if (zone < 0)
        return false;
    r.SkipSpace();
    if (!r.AtEnd())
        return false;
    return ParsedValue(date + time, zone, offset, out);
}

bool ParseExactText(std::u16string_view text, std::u16string_view f, DateTime& out)
{
    if (f.size() == 1)
    {
        std::u16string_view expanded = ExpandStandard(f[0]);
        if (expanded.empty())
            return false;
        f = expanded;
    }
    Reader r{text};
    int64_t year = 1, month = 1, day = 1, hour = 0, minute = 0, second = 0, frac = 0;
    int pm = -1;
    int zone = 0;
    int64_t offset = 0;
    for (size_t i = 0; i < f.size();)
    {
        const char16_t c = f[i];
        const int n = RepeatCount(f, i);
        int got = 0;
        switch (c)
        {
            case u'y':
                if (!r.Number(year, n <= 2 ? 2 : (n < 4 ? 4 : n), &got))
                    return false;
                if (n <= 2)
                    year += year < 30 ? 2000 : 1900;
                i += size_t(n);
                break;
            case u'M':
                if (n <= 2)
                {
                    if (!r.Number(month, 2, &got) || (n == 2 && got != 2))
                        return false;
                }
                else
                {
                    const int k = r.Name(kMonthNames, 12, n == 3);
                    if (k < 0)
                        return false;
                    month = k + 1;
                }
                i += size_t(n);
                break;
            case u'd':
                if (n <= 2)
                {
                    if (!r.Number(day, 2, &got) || (n == 2 && got != 2))
                        return false;
                }
                else if (r.Name(kDayNames, 7, n == 3) < 0)
                {
                    return false;
                }
                i += size_t(n);
                break;
            case u'H':
            case u'h':
                if (!r.Number(hour, 2, &got) || (n >= 2 && got != 2))
                    return false;
                if (c == u'h' && pm < 0)
                    pm = 2; // to be settled by 't'
                i += size_t(n);
                break;
            case u'm':
                if (!r.Number(minute, 2, &got) || (n >= 2 && got != 2))
                    return false;
                i += size_t(n);
                break;
            case u's':
                if (!r.Number(second, 2, &got) || (n >= 2 && got != 2))
                    return false;
                i += size_t(n);
                break;
            case u'f':
            case u'F':
                if (n > 7)
                    return false;
                if (!r.Number(frac, n, &got) || (c == u'f' && got != n))
                {
                    if (c == u'F')
                    {
                        i += size_t(n);
                        break;
                    }
                    return false;
                }
                for (int k = got; k < 7; ++k)
                    frac *= 10;
                i += size_t(n);
                break;
            case u't':
            {
                const char16_t m = r.Peek();
                if (m != u'A' && m != u'P')
                    return false;
                ++r.i;
                if (n > 1 && !r.Eat(u'M'))
                    return false;
                pm = m == u'P' ? 1 : 0;
                i += size_t(n);
                break;
            }
            case u'K':
            case u'z':
                zone = ParseZone(r, offset);
                if (zone < 0 || (c == u'z' && zone == 0))
                    return false;
                i += size_t(c == u'K' ? 1 : n);
                break;
            case u'\'':
            case u'"':
            {
                size_t j = i + 1;
                while (j < f.size() && f[j] != c)
                {
                    if (!r.Eat(f[j]))
                        return false;
                    ++j;
                }
                if (j >= f.size())
                    return false;
                i = j + 1;
                break;
            }
            case u'\\':
                if (i + 1 >= f.size() || !r.Eat(f[i + 1]))
                    return false;
                i += 2;
                break;
            case u'%': i += 1; break;
            default:
                if (!r.Eat(c))
                    return false;
                i += 1;
                break;
        }
    }
    if (!r.AtEnd())
        return false;
    if (pm == 0 || pm == 1)
    {
        if (hour < 1 || hour > 12)
            return false;
        hour = hour % 12 + (pm == 1 ? 12 : 0);
    }
    int64_t date, time;
    if (!DateToTicks(int32_t(year), int32_t(month), int32_t(day), date) ||
        !TimeToTicks(int32_t(hour), int32_t(minute), int32_t(second), time))
        return false;
    return ParsedValue(date + time + frac, zone, offset, out);
}

} // namespace

int64_t scriptrt::LocalOffsetTicksAtUtc(int64_t utcTicks)
{
    const int64_t seconds = FloorDiv(utcTicks - DateTime::UnixEpochTicks, TimeSpan::TicksPerSecond);
    time_t t = time_t(seconds);
    tm parts{};
    if (!localtime_r(&t, &parts))
        return 0;
    return int64_t(parts.tm_gmtoff) * TimeSpan::TicksPerSecond;
}

namespace System
{

// ============================================================================================
// [SECTION] TimeSpan
// ============================================================================================

TimeSpanStatics& TimeSpan::S()
{
    static TimeSpanStatics s;
    return s;
}

void TimeSpan::ctor(int32_t hours, int32_t minutes, int32_t seconds)
{
    ctor(0, hours, minutes, seconds, 0);
}
void TimeSpan::ctor(int32_t days, int32_t hours, int32_t minutes, int32_t seconds)
{
    ctor(days, hours, minutes, seconds, 0);
}
void TimeSpan::ctor(int32_t days, int32_t hours, int32_t minutes, int32_t seconds, int32_t milliseconds)
{
    const __int128 ms =
        ((__int128(days) * 3600 * 24 + __int128(hours) * 3600 + __int128(minutes) * 60 + seconds) * 1000 +
         milliseconds);
    const __int128 ticks = ms * kTicksPerMs;
    if (ticks > INT64_MAX || ticks < INT64_MIN)
        scriptrt::RaiseArgumentOutOfRange(nullptr, "TimeSpan overflowed because the duration is too long.");
    _ticks = int64_t(ticks);
}

TimeSpan TimeSpan::FromMilliseconds(double value)
{
    return Interval(value, 1);
}
TimeSpan TimeSpan::FromSeconds(double value)
{
    return Interval(value, 1000);
}
TimeSpan TimeSpan::FromMinutes(double value)
{
    return Interval(value, 60000);
}
TimeSpan TimeSpan::FromHours(double value)
{
    return Interval(value, 3600000);
}
TimeSpan TimeSpan::FromDays(double value)
{
    return Interval(value, 86400000);
}

double TimeSpan::get_TotalMilliseconds() const
{
    const double t = double(_ticks) / double(kTicksPerMs);
    if (t > 922337203685477.0)
        return 922337203685477.0;
    if (t < -922337203685477.0)
        return -922337203685477.0;
    return t;
}

TimeSpan TimeSpan::Add(TimeSpan ts) const
{
    int64_t r;
    if (__builtin_add_overflow(_ticks, ts._ticks, &r))
        scriptrt::RaiseOverflow("TimeSpan overflowed because the duration is too long.");
    return TimeSpan(r);
}
TimeSpan TimeSpan::Subtract(TimeSpan ts) const
{
    int64_t r;
    if (__builtin_sub_overflow(_ticks, ts._ticks, &r))
        scriptrt::RaiseOverflow("TimeSpan overflowed because the duration is too long.");
    return TimeSpan(r);
}
TimeSpan TimeSpan::Negate() const
{
    if (_ticks == INT64_MIN)
        scriptrt::RaiseOverflow("Negating the minimum value of a twos complement number is invalid.");
    return TimeSpan(-_ticks);
}
TimeSpan TimeSpan::Duration() const
{
    if (_ticks == INT64_MIN)
        scriptrt::RaiseOverflow("The duration cannot be returned for TimeSpan.MinValue because the absolute value of "
                                "TimeSpan.MinValue exceeds the value of TimeSpan.MaxValue.");
    return TimeSpan(_ticks < 0 ? -_ticks : _ticks);
}

bool TimeSpan::Equals(Ref<Object> other) const
{
    System::Object* o = other.object();
    return o && o->GetClassInfo() == Class() && scriptrt::Unbox<TimeSpan>(other)._ticks == _ticks;
}

Ref<String> TimeSpan::ToString() const
{
    std::u16string out;
    uint64_t t = _ticks < 0 ? uint64_t(0) - uint64_t(_ticks) : uint64_t(_ticks);
    if (_ticks < 0)
        out += u'-';
    const uint64_t days = t / uint64_t(TicksPerDay);
    t %= uint64_t(TicksPerDay);
    if (days)
    {
        for (char c : std::to_string(days))
            out += char16_t(c);
        out += u'.';
    }
    Append2(out, int32_t(t / uint64_t(TicksPerHour)));
    out += u':';
    Append2(out, int32_t(t / uint64_t(TicksPerMinute) % 60));
    out += u':';
    Append2(out, int32_t(t / uint64_t(TicksPerSecond) % 60));
    const uint64_t fraction = t % uint64_t(TicksPerSecond);
    if (fraction)
    {
        out += u'.';
        AppendPadded(out, int64_t(fraction), 7);
    }
    return String::FromUTF16(out);
}

namespace
{
// 1 parsed, 0 bad format, -1 overflow.
int ParseSpan(std::u16string_view text, TimeSpan& out)
{
    Reader r{text};
    r.SkipSpace();
    const bool negative = r.Eat(u'-');
    int64_t first;
    int digits = 0;
    if (!r.Number(first, 18, &digits))
        return 0;
    int64_t days = 0, hours = 0, minutes = 0, seconds = 0, frac = 0;
    if (r.Eat(u'.'))
    {
        days = first;
        if (!r.Number(hours, 2) || !r.Eat(u':') || !r.Number(minutes, 2))
            return 0;
    }
    else if (r.Eat(u':'))
    {
        hours = first;
        if (!r.Number(minutes, 2))
            return 0;
    }
    else
    {
        days = first;
        r.SkipSpace();
        if (!r.AtEnd())
            return 0;
        if (days > 10675199)
            return -1;
        out = TimeSpan(days * TimeSpan::TicksPerDay * (negative ? -1 : 1));
        return 1;
    }
    if (r.Eat(u':'))
    {
        if (!r.Number(seconds, 2))
            return 0;
        if (r.Eat(u'.'))
        {
            int fd = 0;
            if (!r.Number(frac, 7, &fd))
                return 0;
            for (int k = fd; k < 7; ++k)
                frac *= 10;
        }
    }
    r.SkipSpace();
    if (!r.AtEnd())
        return 0;
    if (hours > 23 || minutes > 59 || seconds > 59)
        return -1;
    const __int128 ticks = __int128(days) * TimeSpan::TicksPerDay + hours * TimeSpan::TicksPerHour +
                           minutes * TimeSpan::TicksPerMinute + seconds * TimeSpan::TicksPerSecond + frac;
    if (ticks > INT64_MAX)
        return -1;
    out = TimeSpan(int64_t(ticks) * (negative ? -1 : 1));
    return 1;
}
} // namespace

TimeSpan TimeSpan::Parse(Ref<String> text)
{
    if (!text.object())
        scriptrt::RaiseArgumentNull("input");
    TimeSpan out;
    const int r = ParseSpan(text->View(), out);
    if (r == 0)
        RaiseBadFormat();
    if (r < 0)
        scriptrt::RaiseOverflow("The TimeSpan could not be parsed because at least one of the numeric components is "
                                "out of range or contains too many digits.");
    return out;
}

bool TimeSpan::TryParse(Ref<String> text, TimeSpan& result)
{
    result = TimeSpan(0);
    if (!text.object())
        return false;
    return ParseSpan(text->View(), result) == 1;
}

// ============================================================================================
// [SECTION] DateTime
// ============================================================================================

DateTimeStatics& DateTime::S()
{
    static DateTimeStatics s;
    return s;
}

void DateTime::ctor(int64_t ticks)
{
    *this = Checked(ticks, DateTimeKind::Unspecified);
}
void DateTime::ctor(int64_t ticks, DateTimeKind kind)
{
    CheckKind(kind);
    *this = Checked(ticks, kind);
}
void DateTime::ctor(int32_t year, int32_t month, int32_t day)
{
    *this = Make(Compose(year, month, day, 0, 0, 0, 0), DateTimeKind::Unspecified);
}
void DateTime::ctor(int32_t year, int32_t month, int32_t day, int32_t hour, int32_t minute, int32_t second)
{
    *this = Make(Compose(year, month, day, hour, minute, second, 0), DateTimeKind::Unspecified);
}
void DateTime::ctor(int32_t year, int32_t month, int32_t day, int32_t hour, int32_t minute, int32_t second,
                    DateTimeKind kind)
{
    CheckKind(kind);
    *this = Make(Compose(year, month, day, hour, minute, second, 0), kind);
}
void DateTime::ctor(int32_t year, int32_t month, int32_t day, int32_t hour, int32_t minute, int32_t second,
                    int32_t millisecond)
{
    *this = Make(Compose(year, month, day, hour, minute, second, millisecond), DateTimeKind::Unspecified);
}
void DateTime::ctor(int32_t year, int32_t month, int32_t day, int32_t hour, int32_t minute, int32_t second,
                    int32_t millisecond, DateTimeKind kind)
{
    CheckKind(kind);
    *this = Make(Compose(year, month, day, hour, minute, second, millisecond), kind);
}

DateTime DateTime::FromTicks(int64_t ticks, DateTimeKind kind)
{
    DateTime d;
    d.ctor(ticks, kind);
    return d;
}
DateTime DateTime::Of(int32_t year, int32_t month, int32_t day, int32_t hour, int32_t minute, int32_t second,
                      int32_t millisecond, DateTimeKind kind)
{
    DateTime d;
    d.ctor(year, month, day, hour, minute, second, millisecond, kind);
    return d;
}

DateTime DateTime::get_UtcNow()
{
    return Make(RealtimeTicks(), DateTimeKind::Utc);
}
DateTime DateTime::get_Now()
{
    const int64_t utc = RealtimeTicks();
    return Clamped(utc + scriptrt::LocalOffsetTicksAtUtc(utc), DateTimeKind::Local);
}
DateTime DateTime::get_Today()
{
    return get_Now().get_Date();
}

int32_t DateTime::get_Year() const
{
    return DatePart(get_Ticks(), 0);
}
int32_t DateTime::get_Month() const
{
    return DatePart(get_Ticks(), 2);
}
int32_t DateTime::get_Day() const
{
    return DatePart(get_Ticks(), 3);
}
int32_t DateTime::get_DayOfYear() const
{
    return DatePart(get_Ticks(), 1);
}
DateTime DateTime::get_Date() const
{
    const int64_t t = get_Ticks();
    return Make(t - t % kTicksPerDay, get_Kind());
}

DateTime DateTime::AddTicks(int64_t value) const
{
    const int64_t t = get_Ticks();
    if (value > MaxTicks - t || value < -t)
        scriptrt::RaiseArgumentOutOfRange("value", "The added or subtracted value results in an un-representable "
                                                   "DateTime.");
    return Make(t + value, get_Kind());
}
DateTime DateTime::AddMilliseconds(double value) const
{
    return AddScaled(*this, value, 1);
}
DateTime DateTime::AddSeconds(double value) const
{
    return AddScaled(*this, value, 1000);
}
DateTime DateTime::AddMinutes(double value) const
{
    return AddScaled(*this, value, 60000);
}
DateTime DateTime::AddHours(double value) const
{
    return AddScaled(*this, value, 3600000);
}
DateTime DateTime::AddDays(double value) const
{
    return AddScaled(*this, value, 86400000);
}

DateTime DateTime::AddMonths(int32_t months) const
{
    if (months < -120000 || months > 120000)
        scriptrt::RaiseArgumentOutOfRange("months", "Months value must be between +/-120000.");
    const int64_t t = get_Ticks();
    int32_t y = DatePart(t, 0), m = DatePart(t, 2), d = DatePart(t, 3);
    int32_t i = m - 1 + months;
    if (i >= 0)
    {
        m = i % 12 + 1;
        y += i / 12;
    }
    else
    {
        m = 12 + (i + 1) % 12;
        y += (i - 11) / 12;
    }
    if (y < 1 || y > 9999)
        scriptrt::RaiseArgumentOutOfRange("months", "The added or subtracted value results in an un-representable "
                                                    "DateTime.");
    const int32_t days = DaysInMonth(y, m);
    if (d > days)
        d = days;
    int64_t date;
    DateToTicks(y, m, d, date);
    return Make(date + t % kTicksPerDay, get_Kind());
}

DateTime DateTime::AddYears(int32_t value) const
{
    if (value < -10000 || value > 10000)
        scriptrt::RaiseArgumentOutOfRange("years", "Years value must be between +/-10000.");
    return AddMonths(value * 12);
}

DateTime DateTime::Subtract(TimeSpan value) const
{
    const int64_t t = get_Ticks();
    if (t - MaxTicks > value._ticks || t < value._ticks)
        scriptrt::RaiseArgumentOutOfRange("value", "The added or subtracted value results in an un-representable "
                                                   "DateTime.");
    return Make(t - value._ticks, get_Kind());
}

DateTime DateTime::ToUniversalTime() const
{
    if (get_Kind() == DateTimeKind::Utc)
        return *this;
    const int64_t t = get_Ticks();
    return Clamped(t - LocalOffsetAtLocal(t), DateTimeKind::Utc);
}

DateTime DateTime::ToLocalTime() const
{
    if (get_Kind() == DateTimeKind::Local)
        return *this;
    const int64_t t = get_Ticks();
    return Clamped(t + scriptrt::LocalOffsetTicksAtUtc(t), DateTimeKind::Local);
}

DateTime DateTime::SpecifyKind(DateTime value, DateTimeKind kind)
{
    CheckKind(kind);
    return Make(value.get_Ticks(), kind);
}

int32_t DateTime::DaysInMonth(int32_t year, int32_t month)
{
    if (month < 1 || month > 12)
        scriptrt::RaiseArgumentOutOfRange("month", "Month must be between one and twelve.");
    if (year < 1 || year > 9999)
        scriptrt::RaiseArgumentOutOfRange("year", "Year must be between 1 and 9999.");
    const int32_t* days = Leap(year) ? kDaysToMonth366 : kDaysToMonth365;
    return days[month] - days[month - 1];
}

bool DateTime::IsLeapYear(int32_t year)
{
    if (year < 1 || year > 9999)
        scriptrt::RaiseArgumentOutOfRange("year", "Year must be between 1 and 9999.");
    return Leap(year);
}

int64_t DateTime::ToBinary() const
{
    if (get_Kind() != DateTimeKind::Local)
        return int64_t(dateData);
    // Local values store UTC ticks with the kind, so they survive a change of zone.
    const int64_t offset = LocalOffsetAtLocal(get_Ticks());
    int64_t stored = get_Ticks() - offset;
    if (stored < 0)
        stored += 0x4000000000000000;
    return int64_t(uint64_t(stored) | 0x8000000000000000ull);
}

DateTime DateTime::FromBinary(int64_t data)
{
    if ((uint64_t(data) & 0x8000000000000000ull) != 0)
    {
        int64_t ticks = data & 0x3FFFFFFFFFFFFFFF;
        if (ticks > 0x3FFFFFFFFFFFFFFF - 0x4000000000000000 / 2)
            ticks -= 0x4000000000000000;
        if (ticks < 0 || ticks > MaxTicks)
            scriptrt::RaiseArgument("The binary data must result in a DateTime with ticks between DateTime.MinValue."
                                    "Ticks and DateTime.MaxValue.Ticks.",
                                    "dateData");
        return Clamped(ticks + scriptrt::LocalOffsetTicksAtUtc(ticks), DateTimeKind::Local);
    }
    const int64_t ticks = data & 0x3FFFFFFFFFFFFFFF;
    if (ticks > MaxTicks)
        scriptrt::RaiseArgument("The binary data must result in a DateTime with ticks between DateTime.MinValue.Ticks "
                                "and DateTime.MaxValue.Ticks.",
                                "dateData");
    return DateTime{uint64_t(data)};
}

bool DateTime::Equals(Ref<Object> other) const
{
    System::Object* o = other.object();
    return o && o->GetClassInfo() == Class() && scriptrt::Unbox<DateTime>(other).get_Ticks() == get_Ticks();
}

Ref<String> DateTime::ToString() const
{
    return String::FromUTF16(FormatCustom(*this, u"MM/dd/yyyy HH:mm:ss"));
}

Ref<String> DateTime::ToString(Ref<String> format) const
{
    std::u16string_view f = format.object() ? format->View() : std::u16string_view{};
    if (f.empty())
        return ToString();
    if (f.size() == 1)
    {
        std::u16string_view expanded = ExpandStandard(f[0]);
        if (expanded.empty())
            RaiseBadFormat();
        if (f[0] == u'U')
            return String::FromUTF16(FormatCustom(ToUniversalTime(), expanded));
        if (f[0] == u'u' || f[0] == u'r' || f[0] == u'R')
        {
            const DateTime shown = get_Kind() == DateTimeKind::Local ? ToUniversalTime() : *this;
            return String::FromUTF16(FormatCustom(shown, expanded));
        }
        return String::FromUTF16(FormatCustom(*this, expanded));
    }
    return String::FromUTF16(FormatCustom(*this, f));
}

Ref<String> DateTime::ToShortDateString() const
{
    return String::FromUTF16(FormatCustom(*this, ExpandStandard(u'd')));
}
Ref<String> DateTime::ToShortTimeString() const
{
    return String::FromUTF16(FormatCustom(*this, ExpandStandard(u't')));
}
Ref<String> DateTime::ToLongDateString() const
{
    return String::FromUTF16(FormatCustom(*this, ExpandStandard(u'D')));
}
Ref<String> DateTime::ToLongTimeString() const
{
    return String::FromUTF16(FormatCustom(*this, ExpandStandard(u'T')));
}

DateTime DateTime::Parse(Ref<String> text)
{
    if (!text.object())
        scriptrt::RaiseArgumentNull("s");
    DateTime out;
    if (!ParseText(text->View(), out))
        scriptrt::RaiseFormat("String was not recognized as a valid DateTime.");
    return out;
}

bool DateTime::TryParse(Ref<String> text, DateTime& result)
{
    result = DateTime{};
    if (!text.object())
        return false;
    if (ParseText(text->View(), result))
        return true;
    result = DateTime{};
    return false;
}

DateTime DateTime::ParseExact(Ref<String> text, Ref<String> format)
{
    if (!text.object())
        scriptrt::RaiseArgumentNull("s");
    if (!format.object())
        scriptrt::RaiseArgumentNull("format");
    DateTime out;
    if (!ParseExactText(text->View(), format->View(), out))
        scriptrt::RaiseFormat("String was not recognized as a valid DateTime.");
    return out;
}

} // namespace System

// ============================================================================================
// [SECTION] TimeZone
// ============================================================================================

namespace System
{

Ref<TimeZone> TimeZone::get_CurrentTimeZone()
{
    // One object for the process, kept in uncollectable memory.
    static TimeZone** slot = [] {
        auto** s = static_cast<TimeZone**>(scriptrt::AllocUncollectable(sizeof(TimeZone*)));
        *s = TimeZone::New().get();
        return s;
    }();
    return Ref<TimeZone>(*slot);
}

TimeSpan TimeZone::GetUtcOffset(DateTime time)
{
    if (time.get_Kind() == DateTimeKind::Utc)
        return TimeSpan(0);
    return TimeSpan(LocalOffsetAtLocal(time.get_Ticks()));
}

namespace
{
tm LocalParts(DateTime time)
{
    const int64_t utc = time.get_Kind() == DateTimeKind::Utc ? time.get_Ticks()
                                                             : time.get_Ticks() - LocalOffsetAtLocal(time.get_Ticks());
    time_t t = time_t(FloorDiv(utc - DateTime::UnixEpochTicks, TimeSpan::TicksPerSecond));
    tm parts{};
    localtime_r(&t, &parts);
    return parts;
}
} // namespace

bool TimeZone::IsDaylightSavingTime(DateTime time)
{
    return LocalParts(time).tm_isdst > 0;
}

Ref<String> TimeZone::get_StandardName()
{
    tzset();
    return String::FromUTF8(tzname[0]);
}

Ref<String> TimeZone::get_DaylightName()
{
    tzset();
    return String::FromUTF8(tzname[1]);
}

} // namespace System

// ============================================================================================
// [SECTION] Stopwatch
// ============================================================================================

namespace System::Diagnostics
{

Ref<Stopwatch> Stopwatch::StartNew()
{
    Ref<Stopwatch> s = Stopwatch::New();
    s->Start();
    return s;
}

int64_t Stopwatch::GetTimestamp()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

void Stopwatch::Start()
{
    if (!isRunning)
    {
        startTimeStamp = GetTimestamp();
        isRunning = true;
    }
}

void Stopwatch::Stop()
{
    if (isRunning)
    {
        elapsed += GetTimestamp() - startTimeStamp;
        isRunning = false;
        if (elapsed < 0)
            elapsed = 0;
    }
}

void Stopwatch::Reset()
{
    elapsed = 0;
    isRunning = false;
    startTimeStamp = 0;
}

void Stopwatch::Restart()
{
    elapsed = 0;
    startTimeStamp = GetTimestamp();
    isRunning = true;
}

int64_t Stopwatch::get_ElapsedTicks() const
{
    return elapsed + (isRunning ? GetTimestamp() - startTimeStamp : 0);
}

TimeSpan Stopwatch::get_Elapsed() const
{
    return TimeSpan(get_ElapsedTicks() / 100);
}

int64_t Stopwatch::get_ElapsedMilliseconds() const
{
    return get_ElapsedTicks() / 1000000;
}

} // namespace System::Diagnostics
