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
    while (int(integer.size()) < intZeros)
        integer.insert(integer.begin(), '0');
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
