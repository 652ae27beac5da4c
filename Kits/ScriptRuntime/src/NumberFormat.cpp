// Numbers in the invariant culture: standard and custom formats, parsing, composite formatting.
//
// Doubles are first reduced to 15 significant digits (7 for floats) and then rounded half away
// from zero in decimal, which is how the class library formats them ("F2" of 2.675 is "2.68").
#include <algorithm>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "scriptrt/String.h"
#include "scriptrt/Utf.h"

namespace scriptrt
{

namespace
{

// value = 0.digits * 10^point; digits hold no leading zeros (empty for zero).
struct Decimal
{
    bool negative = false;
    std::string digits;
    int point = 0;
};

Decimal FromDouble(double v, int significant)
{
    Decimal d;
    d.negative = std::signbit(v);
    v = std::fabs(v);
    if (v == 0)
        return d;
    // Correctly rounded to `significant` digits: "d.ddddde[+-]x".
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific, significant - 1);
    const char* e = std::find(buf, r.ptr, 'e');
    for (const char* p = buf; p < e; ++p)
        if (*p >= '0' && *p <= '9')
            d.digits += *p;
    int exponent = 0;
    std::from_chars(e + 1 + (e[1] == '+'), r.ptr, exponent);
    d.point = exponent + 1;
    while (!d.digits.empty() && d.digits.back() == '0')
        d.digits.pop_back();
    return d;
}

Decimal FromUnsigned(uint64_t v, bool negative)
{
    Decimal d;
    d.negative = negative;
    if (v == 0)
        return d;
    d.digits = std::to_string(v);
    d.point = int(d.digits.size());
    while (!d.digits.empty() && d.digits.back() == '0')
        d.digits.pop_back();
    return d;
}

// Keeps `keep` digits (half away from zero); keep may be <= 0.
void RoundTo(Decimal& d, int keep)
{
    if (keep < 0)
    {
        d.digits.clear();
        return;
    }
    if (int(d.digits.size()) <= keep)
        return;
    const bool up = d.digits[size_t(keep)] >= '5';
    d.digits.resize(size_t(keep));
    if (up)
    {
        int i = keep - 1;
        while (i >= 0 && d.digits[size_t(i)] == '9')
            d.digits[size_t(i--)] = '0';
        if (i < 0)
        {
            d.digits.insert(d.digits.begin(), '1');
            d.point++;
        }
        else
        {
            d.digits[size_t(i)]++;
        }
    }
    while (!d.digits.empty() && d.digits.back() == '0')
        d.digits.pop_back();
}

char DigitAt(const Decimal& d, int i)
{
    return i >= 0 && i < int(d.digits.size()) ? d.digits[size_t(i)] : '0';
}

std::string IntegerPart(const Decimal& d, bool group)
{
    std::string out;
    const int n = std::max(d.point, 1);
    for (int i = 0; i < n; ++i)
    {
        if (group && i > 0 && (n - i) % 3 == 0)
            out += ',';
        out += d.point <= 0 ? '0' : DigitAt(d, i);
    }
    return out;
}

std::string Fixed(Decimal d, int decimals, bool group)
{
    RoundTo(d, d.point + decimals);
    std::string out = IntegerPart(d, group);
    if (decimals > 0)
    {
        out += '.';
        for (int i = 0; i < decimals; ++i)
            out += DigitAt(d, d.point + i);
    }
    if (d.negative && !d.digits.empty())
        out.insert(out.begin(), '-');
    return out;
}

std::string Scientific(Decimal d, int decimals, char e, int minExponentDigits, bool trimZeros)
{
    RoundTo(d, decimals + 1);
    std::string out;
    if (d.negative && !d.digits.empty())
        out += '-';
    out += DigitAt(d, 0);
    std::string frac;
    for (int i = 1; i <= decimals; ++i)
        frac += DigitAt(d, i);
    if (trimZeros)
        while (!frac.empty() && frac.back() == '0')
            frac.pop_back();
    if (!frac.empty())
        out += '.' + frac;
    const int exponent = d.digits.empty() ? 0 : d.point - 1;
    char buf[16];
    snprintf(buf, sizeof buf, "%c%c%0*d", e, exponent < 0 ? '-' : '+', minExponentDigits, std::abs(exponent));
    return out + buf;
}

std::string General(Decimal d, int precision)
{
    RoundTo(d, precision);
    if (d.digits.empty())
        return "0";
    const int exponent = d.point - 1;
    if (exponent > -5 && exponent < precision)
    {
        std::string out = d.negative ? "-" : "";
        if (d.point <= 0)
        {
            out += "0.";
            out.append(size_t(-d.point), '0');
            out += d.digits;
        }
        else
        {
            for (int i = 0; i < d.point; ++i)
                out += DigitAt(d, i);
            if (int(d.digits.size()) > d.point)
                out += '.' + d.digits.substr(size_t(d.point));
        }
        return out;
    }
    return Scientific(d, int(d.digits.size()) - 1, 'E', 2, true);
}

// Custom patterns: 0 # . , % and literals ('x', "x", \x). Sections: positive;negative;zero.
std::string Custom(Decimal d, std::u16string_view pattern16)
{
    std::string pattern = Utf16ToUtf8(pattern16);
    std::vector<std::string> sections;
    {
        std::string cur;
        char quote = 0;
        for (size_t i = 0; i < pattern.size(); ++i)
        {
            char c = pattern[i];
            if (quote)
            {
                if (c == quote)
                    quote = 0;
                cur += c;
                continue;
            }
            if (c == '\'' || c == '"')
            {
                quote = c;
                cur += c;
                continue;
            }
            if (c == '\\' && i + 1 < pattern.size())
            {
                cur += c;
                cur += pattern[++i];
                continue;
            }
            if (c == ';')
            {
                sections.push_back(cur);
                cur.clear();
                continue;
            }
            cur += c;
        }
        sections.push_back(cur);
    }
    std::string section = sections[0];
    bool useNegativeSection = false;
    if (d.negative && !d.digits.empty() && sections.size() > 1 && !sections[1].empty())
    {
        section = sections[1];
        useNegativeSection = true;
    }
    // Analyse the section.
    int intZeros = 0, intDigits = 0, fracZeros = 0, fracDigits = 0, percent = 0;
    bool seenPoint = false, group = false, seenDigit = false;
    std::string prefix, suffix;
    for (size_t i = 0; i < section.size(); ++i)
    {
        char c = section[i];
        std::string* lit = seenDigit ? &suffix : &prefix;
        if (c == '\'' || c == '"')
        {
            size_t end = section.find(c, i + 1);
            if (end == std::string::npos)
                end = section.size();
            lit->append(section, i + 1, end - i - 1);
            i = end;
        }
        else if (c == '\\' && i + 1 < section.size())
        {
            *lit += section[++i];
        }
        else if (c == '0' || c == '#')
        {
            seenDigit = true;
            if (!suffix.empty() && !seenPoint)
            {
                prefix += suffix;
                suffix.clear();
            }
            if (seenPoint)
            {
                ++fracDigits;
                if (c == '0')
                    fracZeros = fracDigits;
            }
            else
            {
                ++intDigits;
                if (c == '0' || intZeros)
                    ++intZeros;
            }
        }
        else if (c == '.')
        {
            seenPoint = true;
            seenDigit = true;
        }
        else if (c == ',')
        {
            if (seenDigit && !seenPoint)
                group = true;
        }
        else if (c == '%')
        {
            ++percent;
            *lit += '%';
        }
        else
        {
            *lit += c;
        }
    }
    for (int i = 0; i < percent; ++i)
        d.point += d.digits.empty() ? 0 : 2;
    RoundTo(d, d.point + fracDigits);
    std::string integer;
    const int n = std::max(d.point, 0);
    for (int i = 0; i < n; ++i)
        integer += DigitAt(d, i);
    if (int(integer.size()) < intZeros)
        integer.insert(0, size_t(intZeros) - integer.size(), '0'); // at once: patterns can hold a million zeros
    if (group && integer.size() > 3)
    {
        std::string grouped;
        for (size_t i = 0; i < integer.size(); ++i)
        {
            if (i > 0 && (integer.size() - i) % 3 == 0)
                grouped += ',';
            grouped += integer[i];
        }
        integer = grouped;
    }
    std::string fraction;
    for (int i = 0; i < fracDigits; ++i)
        fraction += DigitAt(d, d.point + i);
    while (int(fraction.size()) > fracZeros && !fraction.empty() && fraction.back() == '0')
        fraction.pop_back();
    std::string out = prefix + integer + (fraction.empty() ? "" : "." + fraction) + suffix;
    if (d.negative && !d.digits.empty() && !useNegativeSection)
        out.insert(out.begin(), '-');
    return out;
}

struct Standard
{
    char letter = 0;
    int precision = -1; // -1: default
};
bool ParseStandard(std::u16string_view f, Standard& s)
{
    if (f.empty())
    {
        s.letter = 'G';
        return true;
    }
    if (!((f[0] >= 'A' && f[0] <= 'Z') || (f[0] >= 'a' && f[0] <= 'z')))
        return false;
    if (f.size() > 3)
        return false;
    int p = -1;
    for (size_t i = 1; i < f.size(); ++i)
    {
        if (f[i] < '0' || f[i] > '9')
            return false;
        p = (p < 0 ? 0 : p * 10) + (f[i] - '0');
    }
    s.letter = char(f[0]);
    s.precision = p;
    return true;
}

std::string FormatDecimal(const Decimal& d, std::u16string_view format, int defaultPrecision, bool isInteger,
                          uint64_t rawBits, int byteSize)
{
    Standard s;
    if (!ParseStandard(format, s))
        return Custom(d, format);
    const char upper = char(s.letter & ~0x20);
    switch (upper)
    {
        case 'G':
            if (isInteger && s.precision <= 0)
                return Fixed(d, 0, false);
            return General(d, s.precision > 0 ? s.precision : defaultPrecision);
        case 'R': return General(d, int(d.digits.size()) > defaultPrecision ? int(d.digits.size()) : defaultPrecision);
        case 'F': return Fixed(d, s.precision >= 0 ? s.precision : 2, false);
        case 'N': return Fixed(d, s.precision >= 0 ? s.precision : 2, true);
        case 'E': return Scientific(d, s.precision >= 0 ? s.precision : 6, s.letter == 'e' ? 'e' : 'E', 3, false);
        case 'P':
        {
            Decimal p = d;
            if (!p.digits.empty())
                p.point += 2;
            return Fixed(p, s.precision >= 0 ? s.precision : 2, true) + " %";
        }
        case 'D':
        {
            if (!isInteger)
                RaiseFormat("Format specifier was invalid.");
            std::string out = Fixed(d, 0, false);
            const bool neg = !out.empty() && out[0] == '-';
            if (neg)
                out.erase(0, 1);
            while (int(out.size()) < s.precision)
                out.insert(out.begin(), '0');
            return neg ? "-" + out : out;
        }
        case 'X':
        {
            if (!isInteger)
                RaiseFormat("Format specifier was invalid.");
            const uint64_t mask = byteSize >= 8 ? ~uint64_t(0) : (uint64_t(1) << (byteSize * 8)) - 1;
            char buf[32];
            snprintf(buf, sizeof buf, s.letter == 'x' ? "%llx" : "%llX", (unsigned long long)(rawBits & mask));
            std::string out = buf;
            while (int(out.size()) < s.precision)
                out.insert(out.begin(), '0');
            return out;
        }
        default: RaiseFormat("Format specifier was invalid.");
    }
}

Ref<String> ToManaged(const std::string& ascii)
{
    return String::FromUTF8(ascii);
}

} // namespace

Ref<String> FormatInt(int64_t value, std::u16string_view format, int bytes)
{
    if (format.empty())
        return ToManaged(std::to_string(value));
    const uint64_t magnitude = value < 0 ? 0 - uint64_t(value) : uint64_t(value);
    return ToManaged(FormatDecimal(FromUnsigned(magnitude, value < 0), format, 19, true, uint64_t(value), bytes));
}

Ref<String> FormatUInt(uint64_t value, std::u16string_view format)
{
    if (format.empty())
        return ToManaged(std::to_string(value));
    return ToManaged(FormatDecimal(FromUnsigned(value, false), format, 20, true, value, 8));
}

namespace
{

// The class library's digit counts: 15 (7 for Single), 17 (9) for "G" and "E" beyond those, and
// for "R" the fewest of 15/17 (7/9) that read back to the same value.
// Significant digits on the stack (no trailing zeros): value = 0.digits * 10^point.
struct ShortDigits
{
    char digits[24];
    int count = 0;
    int point = 0;
    bool negative = false;
};

// The value's digits correctly rounded to `significant` digits, without the heap.
ShortDigits ShortFromDouble(double v, int significant)
{
    ShortDigits d;
    d.negative = std::signbit(v);
    v = std::fabs(v);
    if (v == 0)
        return d;
    char buf[48];
    const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific, significant - 1);
    const char* p = buf;
    for (; p < r.ptr && *p != 'e'; ++p)
        if (*p != '.')
            d.digits[d.count++] = *p;
    int exponent = 0;
    std::from_chars(p + 1 + (p[1] == '+'), r.ptr, exponent);
    d.point = exponent + 1;
    while (d.count > 0 && d.digits[d.count - 1] == '0')
        --d.count;
    return d;
}

bool ShortReadsBack(const ShortDigits& d, double value, bool isSingle)
{
    char buf[48];
    char* p = buf;
    if (d.count == 0)
        *p++ = '0';
    for (int i = 0; i < d.count; ++i)
        *p++ = d.digits[i];
    *p++ = 'e';
    p = std::to_chars(p, buf + sizeof buf, d.point - d.count).ptr;
    double back = 0;
    std::from_chars(buf, p, back);
    if (d.negative)
        back = -back;
    if (!isSingle)
        return back == value;
    return std::fabs(back) <= FLT_MAX && float(back) == float(value);
}

// Powers of ten as their nearest doubles, 10^-64 to 10^64 (a Single's digits need -53 to 53).
constexpr double kPowersOfTen[] = {
    1e-64, 1e-63, 1e-62, 1e-61, 1e-60, 1e-59, 1e-58, 1e-57, 1e-56, 1e-55, 1e-54, 1e-53, 1e-52, 1e-51, 1e-50,
    1e-49, 1e-48, 1e-47, 1e-46, 1e-45, 1e-44, 1e-43, 1e-42, 1e-41, 1e-40, 1e-39, 1e-38, 1e-37, 1e-36, 1e-35,
    1e-34, 1e-33, 1e-32, 1e-31, 1e-30, 1e-29, 1e-28, 1e-27, 1e-26, 1e-25, 1e-24, 1e-23, 1e-22, 1e-21, 1e-20,
    1e-19, 1e-18, 1e-17, 1e-16, 1e-15, 1e-14, 1e-13, 1e-12, 1e-11, 1e-10, 1e-9,  1e-8,  1e-7,  1e-6,  1e-5,
    1e-4,  1e-3,  1e-2,  1e-1,  1e0,   1e1,   1e2,   1e3,   1e4,   1e5,   1e6,   1e7,   1e8,   1e9,   1e10,
    1e11,  1e12,  1e13,  1e14,  1e15,  1e16,  1e17,  1e18,  1e19,  1e20,  1e21,  1e22,  1e23,  1e24,  1e25,
    1e26,  1e27,  1e28,  1e29,  1e30,  1e31,  1e32,  1e33,  1e34,  1e35,  1e36,  1e37,  1e38,  1e39,  1e40,
    1e41,  1e42,  1e43,  1e44,  1e45,  1e46,  1e47,  1e48,  1e49,  1e50,  1e51,  1e52,  1e53,  1e54,  1e55,
    1e56,  1e57,  1e58,  1e59,  1e60,  1e61,  1e62,  1e63,  1e64};

double PowerOfTen(int exponent)
{
    return kPowersOfTen[exponent + 64];
}

// Digits correctly rounded from a product q = v * 10^s computed in double precision, which lies
// within 3e-7 of the exact product for q < 10^9: that decides round(q) unless q lies that close to
// half a unit (about one value in 10^5, and every exact tie). False sends those to the exact
// digit generation. `low` is the least value of the digit count, 10^(count-1).
bool RoundedDigits(double q, double low, uint32_t& digits, int& exponent)
{
    if (q < low * (1 + 1e-12) || q >= low * (10 - 1e-11))
        return false;
    const uint32_t whole = uint32_t(q);
    const double fraction = q - double(whole);
    if (std::fabs(fraction - 0.5) < 1e-5)
        return false;
    digits = whole + (fraction > 0.5 ? 1 : 0);
    if (double(digits) == low * 10)
    {
        digits = uint32_t(low);
        ++exponent;
    }
    return true;
}

ShortDigits ToShortDigits(uint32_t digits, int precision, int exponent, bool negative)
{
    ShortDigits d;
    d.negative = negative;
    while (digits % 10 == 0)
    {
        digits /= 10;
        --precision;
    }
    for (int i = precision - 1; i >= 0; --i)
    {
        d.digits[i] = char('0' + digits % 10);
        digits /= 10;
    }
    d.count = precision;
    d.point = exponent + 1;
    return d;
}

// "R" (roundTrip) or plain "G" of a Single without the digits made twice and read back: the
// seven digits are kept when they lie within half a unit in the last place of the value (a
// quarter below a power of two, where the lower neighbour is closer), which is when reading them
// back gives the value again. Values near any boundary of that choice, zero and the largest
// Single (whose digits may read back beyond the range) take the exact path: false.
bool SingleShortFast(float f, bool roundTrip, ShortDigits& out, int& precision)
{
    uint32_t bits;
    memcpy(&bits, &f, 4);
    const uint32_t biased = (bits >> 23) & 0xff;
    const uint32_t magnitude = bits & 0x7fffffff;
    if (biased == 0xff || magnitude == 0 || magnitude == 0x7f7fffff)
        return false;
    const uint32_t significand = biased == 0 ? (bits & 0x7fffff) : ((bits & 0x7fffff) | 0x800000);
    const int exponent2 = biased == 0 ? -149 : int(biased) - 150;
    const double v = std::fabs(double(f));
    // The nine-digit product, its exponent floor(log10(v)) estimated from the binary exponent.
    int exponent = ((exponent2 + 31 - __builtin_clz(significand)) * 78913) >> 18;
    double q = v * PowerOfTen(8 - exponent);
    if (q >= 1e9)
        q = v * PowerOfTen(8 - ++exponent);
    else if (q < 1e8)
        q = v * PowerOfTen(8 - --exponent);
    const int exponent9 = exponent;
    uint32_t digits = 0;
    if (!RoundedDigits(q * 0.01, 1e6, digits, exponent))
        return false;
    bool keepSeven = true;
    if (roundTrip)
    {
        const double back = double(digits) * PowerOfTen(exponent - 6);
        const double error = back - v; // exact: both within a factor of two
        // Half the gap to the neighbour on the side of the digits: 2^(exponent2 - 1), or half of
        // that below a power of two (not the least normal, whose lower neighbour is as far).
        const bool narrow = error < 0 && significand == 0x800000 && biased > 1;
        const uint64_t halfBits = uint64_t(1023 + exponent2 - 1 - (narrow ? 1 : 0)) << 52;
        double half;
        memcpy(&half, &halfBits, 8);
        const double distance = std::fabs(error);
        if (std::fabs(distance - half) <= half * 0x1p-20)
            return false;
        keepSeven = distance < half;
    }
    precision = 7;
    if (!keepSeven)
    {
        precision = 9;
        exponent = exponent9;
        if (!RoundedDigits(q, 1e8, digits, exponent))
            return false;
    }
    out = ToShortDigits(digits, precision, exponent, std::signbit(f));
    return true;
}

// "G" with `precision` digits (already rounded to at most that many): fixed notation for
// exponents from -5 up to the precision, else d.dddE+XX. Writes at most 40 characters.
char* ShortGeneralTo(const ShortDigits& d, int precision, char* out)
{
    char* p = out;
    if (d.count == 0)
    {
        *p++ = '0';
        return p;
    }
    if (d.negative)
        *p++ = '-';
    const int exponent = d.point - 1;
    if (exponent > -5 && exponent < precision)
    {
        if (d.point <= 0)
        {
            *p++ = '0';
            *p++ = '.';
            for (int i = 0; i < -d.point; ++i)
                *p++ = '0';
            for (int i = 0; i < d.count; ++i)
                *p++ = d.digits[i];
        }
        else
        {
            for (int i = 0; i < d.point; ++i)
                *p++ = i < d.count ? d.digits[i] : '0';
            if (d.count > d.point)
            {
                *p++ = '.';
                for (int i = d.point; i < d.count; ++i)
                    *p++ = d.digits[i];
            }
        }
    }
    else
    {
        *p++ = d.digits[0];
        if (d.count > 1)
        {
            *p++ = '.';
            for (int i = 1; i < d.count; ++i)
                *p++ = d.digits[i];
        }
        *p++ = 'E';
        *p++ = exponent < 0 ? '-' : '+';
        const int e = exponent < 0 ? -exponent : exponent;
        if (e < 10)
            *p++ = '0';
        p = std::to_chars(p, p + 8, e).ptr;
    }
    return p;
}

std::string ShortGeneral(const ShortDigits& d, int precision)
{
    char out[48];
    return std::string(out, ShortGeneralTo(d, precision, out));
}

// The "R" and plain "G" forms, which need no heap: false for every other format.
bool ShortFormat(double value, std::u16string_view format, bool isSingle, char* out, char*& end)
{
    if (!std::isfinite(value))
        return false;
    Standard s;
    if (!ParseStandard(format, s) || (s.letter != 'R' && s.letter != 'r' && !(s.letter == 'G' && s.precision <= 0)))
        return false;
    const int normal = isSingle ? 7 : 15, full = isSingle ? 9 : 17;
    ShortDigits fast;
    int precision = 0;
    if (isSingle && double(float(value)) == value && SingleShortFast(float(value), s.letter != 'G', fast, precision))
    {
        end = ShortGeneralTo(fast, precision, out);
        return true;
    }
    const ShortDigits d = ShortFromDouble(value, normal);
    if (s.letter == 'G' || ShortReadsBack(d, value, isSingle))
        end = ShortGeneralTo(d, normal, out);
    else
        end = ShortGeneralTo(ShortFromDouble(value, full), full, out);
    return true;
}

// The class library's digit counts: 15 (7 for Single), 17 (9) for "G" and "E" beyond those, and
// for "R" the fewest of 15/17 (7/9) that read back to the same value.
std::string FormatDoubleText(double value, std::u16string_view format, bool isSingle)
{
    if (std::isnan(value))
        return "NaN";
    if (std::isinf(value))
        return value > 0 ? "Infinity" : "-Infinity";
    const int normal = isSingle ? 7 : 15, full = isSingle ? 9 : 17;
    Standard s;
    if (!ParseStandard(format, s))
        return Custom(FromDouble(value, normal), format);
    const char upper = char(s.letter & ~0x20);
    if (upper == 'R' || (s.letter == 'G' && s.precision <= 0))
    {
        ShortDigits fast;
        int precision = 0;
        if (isSingle && double(float(value)) == value && SingleShortFast(float(value), upper == 'R', fast, precision))
            return ShortGeneral(fast, precision);
    }
    if (upper == 'R')
    {
        const ShortDigits d = ShortFromDouble(value, normal);
        if (ShortReadsBack(d, value, isSingle))
            return ShortGeneral(d, normal);
        return ShortGeneral(ShortFromDouble(value, full), full);
    }
    if (upper == 'G' && s.letter == 'G' && s.precision <= 0)
        return ShortGeneral(ShortFromDouble(value, normal), normal);
    int digits = normal;
    if ((upper == 'G' && s.precision > normal) || (upper == 'E' && s.precision > normal - 1))
        digits = full;
    return FormatDecimal(FromDouble(value, digits), format, normal, false, 0, 8);
}

} // namespace

std::u16string FormatNumberText(double value, std::u16string_view format, bool isSingle)
{
    return Utf8ToUtf16(FormatDoubleText(value, format, isSingle));
}

Ref<String> FormatDouble(double value, std::u16string_view format, bool isSingle)
{
    char text[48];
    char* end = text;
    if (ShortFormat(value, format, isSingle, text, end))
    {
        Ref<String> s = String::Allocate(int32_t(end - text));
        if (s.object())
            for (char* p = text; p < end; ++p)
                s.get()->MutableChars()[p - text] = char16_t(*p);
        return s;
    }
    return String::FromUTF8(FormatDoubleText(value, format, isSingle));
}

} // namespace scriptrt
