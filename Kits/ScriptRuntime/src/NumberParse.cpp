// Number parsing under number styles, in the invariant culture.
//
// The text is scanned once into a digit buffer (significant digits and a decimal scale) with
// the class library's grammar; integers are then read from the buffer with range checks, and
// floating-point values through a correctly rounded conversion of the same digits.
#include <algorithm>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <string>

#include "scriptrt/Failures.h"
#include "scriptrt/Numbers.h"

namespace scriptrt
{

namespace
{

constexpr int32_t kLeadingWhite = 1, kTrailingWhite = 2, kLeadingSign = 4, kTrailingSign = 8, kParentheses = 16,
                  kDecimalPoint = 32, kThousands = 64, kExponent = 128, kCurrency = 256, kHex = 512;

// Digits kept for the floating-point conversion: beyond this many, only whether a dropped digit
// was non-zero matters for rounding, and a final '1' stands for it.
constexpr size_t kMaxKeptDigits = 800;

struct NumberBuffer
{
    std::string digits; // significant digits, no leading zeros; trailing zeros dropped
    bool droppedNonZero = false;
    int64_t scale = 0; // value = 0.digits * 10^scale
    bool negative = false;
};

bool IsWhite(char16_t c)
{
    return c == 0x20 || (c >= 0x09 && c <= 0x0D);
}

bool IsHexDigit(char16_t c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// The class library's number grammar. True when the text is a number under the styles (the
// characters after it may only be NULs).
bool ScanNumber(std::u16string_view s, int32_t styles, NumberBuffer& n)
{
    enum : int
    {
        kSign = 1,
        kParens = 2,
        kDigits = 4,
        kNonZero = 8,
        kDecimal = 16,
        kCurrencySeen = 32
    };
    size_t p = 0;
    auto at = [&](size_t i) -> char16_t { return i < s.size() ? s[i] : char16_t(0); };
    bool currencyAllowed = (styles & kCurrency) != 0;
    int state = 0;
    for (;;)
    {
        const char16_t c = at(p);
        // White space is skipped until a sign is seen (unless a currency symbol follows it).
        if (!IsWhite(c) || !(styles & kLeadingWhite) || ((state & kSign) && !(state & kCurrencySeen)))
        {
            if ((styles & kLeadingSign) && !(state & kSign) && (c == '+' || c == '-'))
            {
                state |= kSign;
                n.negative = c == '-';
            }
            else if (c == '(' && (styles & kParentheses) && !(state & kSign))
            {
                state |= kSign | kParens;
                n.negative = true;
            }
            else if (currencyAllowed && c == u'\u00A4')
            {
                state |= kCurrencySeen;
                currencyAllowed = false;
            }
            else
            {
                break;
            }
        }
        ++p;
    }
    const bool hex = (styles & kHex) != 0;
    for (;;)
    {
        const char16_t c = at(p);
        if ((c >= '0' && c <= '9') || (hex && IsHexDigit(c)))
        {
            state |= kDigits;
            if (c != '0' || (state & kNonZero))
            {
                if (n.digits.size() < kMaxKeptDigits)
                    n.digits += char(c);
                else if (c != '0')
                    n.droppedNonZero = true;
                if (!(state & kDecimal))
                    ++n.scale;
                state |= kNonZero;
            }
            else if (state & kDecimal)
            {
                --n.scale;
            }
        }
        else if ((styles & kDecimalPoint) && !(state & kDecimal) && c == '.')
        {
            state |= kDecimal;
        }
        else if ((styles & kThousands) && (state & kDigits) && !(state & kDecimal) && c == ',')
        {
        }
        else
        {
            break;
        }
        ++p;
    }
    if (!hex)
        while (!n.digits.empty() && n.digits.back() == '0')
            n.digits.pop_back();
    if (!(state & kDigits))
        return false;
    if ((styles & kExponent) && (at(p) == 'e' || at(p) == 'E'))
    {
        const size_t mark = p++;
        bool negativeExponent = false;
        if (at(p) == '+')
            ++p;
        else if (at(p) == '-')
        {
            negativeExponent = true;
            ++p;
        }
        if (at(p) >= '0' && at(p) <= '9')
        {
            int64_t exponent = 0;
            while (at(p) >= '0' && at(p) <= '9')
            {
                // Beyond 1000 the value is zero or infinite anyway; the rest of the digits are skipped.
                if (exponent <= 1000)
                    exponent = exponent * 10 + (at(p) - '0');
                else
                    exponent = 9999;
                ++p;
            }
            n.scale += negativeExponent ? -exponent : exponent;
        }
        else
        {
            p = mark;
        }
    }
    for (;;)
    {
        const char16_t c = at(p);
        if (!IsWhite(c) || !(styles & kTrailingWhite))
        {
            if ((styles & kTrailingSign) && !(state & kSign) && (c == '+' || c == '-'))
            {
                state |= kSign;
                n.negative = c == '-';
            }
            else if (c == ')' && (state & kParens))
            {
                state &= ~kParens;
            }
            else if (currencyAllowed && c == u'\u00A4')
            {
                currencyAllowed = false;
            }
            else
            {
                break;
            }
        }
        ++p;
    }
    if (state & kParens)
        return false;
    if (!(state & kNonZero))
    {
        n.scale = 0;
        if (!(state & kDecimal))
            n.negative = false;
    }
    // Only NULs may follow, as in a NUL-terminated buffer.
    for (; p < s.size(); ++p)
        if (s[p] != 0)
            return false;
    return true;
}

bool ValidStyles(int32_t styles, bool integer)
{
    if (styles & ~(kLeadingWhite | kTrailingWhite | kLeadingSign | kTrailingSign | kParentheses | kDecimalPoint |
                   kThousands | kExponent | kCurrency | kHex))
        return false;
    if (integer && (styles & kHex) && (styles & ~(kLeadingWhite | kTrailingWhite | kHex)))
        return false;
    return !(!integer && (styles & kHex));
}

int HexValue(char c)
{
    return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10;
}

} // namespace

namespace
{

// The common case without the digit buffer: white space, a leading sign, up to 18 digits. False
// when the text needs the full grammar.
bool ScanPlainInteger(std::u16string_view s, int32_t styles, uint64_t& magnitude, bool& negative)
{
    if (styles & kHex)
        return false;
    size_t i = 0, n = s.size();
    if (styles & kLeadingWhite)
        while (i < n && IsWhite(s[i]))
            ++i;
    negative = false;
    if (i < n && (styles & kLeadingSign) && (s[i] == '-' || s[i] == '+'))
        negative = s[i++] == '-';
    const size_t first = i;
    uint64_t v = 0;
    while (i < n && s[i] >= '0' && s[i] <= '9' && i - first < 18)
        v = v * 10 + uint64_t(s[i++] - '0');
    if (i == first)
        return false;
    if (styles & kTrailingWhite)
        while (i < n && IsWhite(s[i]))
            ++i;
    if (i != n)
        return false;
    magnitude = v;
    return true;
}

} // namespace

ParseResult ParseInteger(std::u16string_view text, NumberStyles styles, bool isSigned, int bytes, int64_t* signedOut,
                         uint64_t* unsignedOut)
{
    const int32_t st = int32_t(styles);
    if (!ValidStyles(st, true))
        return ParseResult::BadStyle;
    NumberBuffer n;
    uint64_t plain = 0;
    bool plainNegative = false;
    const bool isPlain = ScanPlainInteger(text, st, plain, plainNegative);
    if (isPlain)
    {
        // Zero has no sign.
        n.negative = plainNegative && plain != 0;
    }
    else if (!ScanNumber(text, st, n))
    {
        return ParseResult::Format;
    }
    const int bits = bytes * 8;
    const uint64_t mask = bits >= 64 ? ~uint64_t(0) : (uint64_t(1) << bits) - 1;
    uint64_t magnitude = 0;
    if (st & kHex)
    {
        // The digits are the bits; more than the type holds overflows.
        if (n.digits.size() > size_t(bytes * 2))
            return ParseResult::Overflow;
        for (char c : n.digits)
            magnitude = (magnitude << 4) | uint64_t(HexValue(c));
        if (isSigned && bits < 64 && (magnitude >> (bits - 1)))
            magnitude |= ~mask; // sign-extend
        if (signedOut)
            *signedOut = int64_t(magnitude);
        if (unsignedOut)
            *unsignedOut = magnitude;
        return ParseResult::Ok;
    }
    if (isPlain)
    {
        magnitude = plain;
    }
    else
    {
        // A fraction must be all zeros; the digits left of the point must fit.
        if (n.scale < int64_t(n.digits.size()) || n.droppedNonZero || n.scale > 20)
            return ParseResult::Overflow;
        for (int64_t i = 0; i < n.scale; ++i)
        {
            const uint64_t digit = i < int64_t(n.digits.size()) ? uint64_t(n.digits[size_t(i)] - '0') : 0;
            if (magnitude > (~uint64_t(0) - digit) / 10)
                return ParseResult::Overflow;
            magnitude = magnitude * 10 + digit;
        }
    }
    if (isSigned)
    {
        const uint64_t limit = uint64_t(1) << (bits - 1); // |min|; max is limit - 1
        if (n.negative ? magnitude > limit : magnitude >= limit)
            return ParseResult::Overflow;
        if (signedOut)
            *signedOut = n.negative ? int64_t(0 - magnitude) : int64_t(magnitude);
        if (unsignedOut)
            *unsignedOut = n.negative ? 0 - magnitude : magnitude;
    }
    else
    {
        if ((n.negative && magnitude) || (magnitude & ~mask))
            return ParseResult::Overflow;
        if (signedOut)
            *signedOut = int64_t(magnitude);
        if (unsignedOut)
            *unsignedOut = magnitude;
    }
    return ParseResult::Ok;
}

ParseResult ParseFloating(std::u16string_view text, NumberStyles styles, bool single, double& out)
{
    const int32_t st = int32_t(styles);
    if (!ValidStyles(st, false))
        return ParseResult::BadStyle;
    NumberBuffer n;
    if (!ScanNumber(text, st, n))
    {
        // The symbols, after trimming white space.
        size_t a = 0, b = text.size();
        while (a < b && (IsWhite(text[a]) || text[a] == 0))
            ++a;
        while (b > a && (IsWhite(text[b - 1]) || text[b - 1] == 0))
            --b;
        const std::u16string_view t = text.substr(a, b - a);
        if (t == u"Infinity")
            out = HUGE_VAL;
        else if (t == u"-Infinity")
            out = -HUGE_VAL;
        else if (t == u"NaN")
            out = NAN;
        else
            return ParseResult::Format;
        return ParseResult::Ok;
    }
    double v = 0;
    if (!n.digits.empty())
    {
        if (n.scale > 400)
            return ParseResult::Overflow;
        if (n.scale < -400)
        {
            v = 0;
        }
        else
        {
            std::string digits = n.digits;
            if (n.droppedNonZero)
                digits += '1';
            std::string buffer = "0." + digits + "e" + std::to_string(n.scale);
            const auto r = std::from_chars(buffer.data(), buffer.data() + buffer.size(), v);
            if (r.ec == std::errc::result_out_of_range)
                v = n.scale > 0 ? HUGE_VAL : 0.0;
        }
    }
    if (n.negative)
        v = -v;
    if (single)
    {
        // From half an ulp above the largest Single on, the value rounds to infinity.
        if (std::fabs(v) >= 0x1.ffffffp127)
            return ParseResult::Overflow;
    }
    else if (std::isinf(v))
    {
        return ParseResult::Overflow;
    }
    out = v;
    return ParseResult::Ok;
}

bool ParseBoolean(std::u16string_view text, bool& out)
{
    size_t a = 0, b = text.size();
    auto trimmable = [](char16_t c) { return c == 0 || c == 0x20 || (c >= 0x09 && c <= 0x0D) || c == 0xA0; };
    while (a < b && trimmable(text[a]))
        ++a;
    while (b > a && trimmable(text[b - 1]))
        --b;
    const std::u16string_view t = text.substr(a, b - a);
    auto equalsIgnoreCase = [&](std::u16string_view word) {
        if (t.size() != word.size())
            return false;
        for (size_t i = 0; i < t.size(); ++i)
            if ((t[i] | 0x20) != word[i])
                return false;
        return true;
    };
    if (equalsIgnoreCase(u"true"))
        out = true;
    else if (equalsIgnoreCase(u"false"))
        out = false;
    else
        return false;
    return true;
}

namespace
{

const char* TypeName(bool isSigned, int bytes)
{
    switch (bytes)
    {
        case 1: return isSigned ? "a signed byte" : "an unsigned byte";
        case 2: return isSigned ? "an Int16" : "a UInt16";
        case 4: return isSigned ? "an Int32" : "a UInt32";
        default: return isSigned ? "an Int64" : "a UInt64";
    }
}

[[noreturn]] void Raise(ParseResult r, const char* type)
{
    if (r == ParseResult::BadStyle)
        RaiseArgument("An undefined NumberStyles value is being used, or a style that cannot be combined with "
                      "AllowHexSpecifier (or with floating-point types).",
                      "style");
    if (r == ParseResult::Overflow)
    {
        const std::string message = std::string("Value was either too large or too small for ") + type + ".";
        RaiseOverflow(message.c_str());
    }
    RaiseFormat("Input string was not in a correct format.");
}

} // namespace

int64_t ParseSigned(Ref<String> text, NumberStyles styles, int bytes)
{
    if (!text.object())
        RaiseArgumentNull("s");
    int64_t v = 0;
    const ParseResult r = ParseInteger(text->View(), styles, true, bytes, &v, nullptr);
    if (r != ParseResult::Ok)
        Raise(r, TypeName(true, bytes));
    return v;
}

uint64_t ParseUnsigned(Ref<String> text, NumberStyles styles, int bytes)
{
    if (!text.object())
        RaiseArgumentNull("s");
    uint64_t v = 0;
    const ParseResult r = ParseInteger(text->View(), styles, false, bytes, nullptr, &v);
    if (r != ParseResult::Ok)
        Raise(r, TypeName(false, bytes));
    return v;
}

double ParseFloating(Ref<String> text, NumberStyles styles, bool single)
{
    if (!text.object())
        RaiseArgumentNull("s");
    double v = 0;
    const ParseResult r = ParseFloating(text->View(), styles, single, v);
    if (r != ParseResult::Ok)
        Raise(r, single ? "a Single" : "a Double");
    return v;
}

bool ParseDecimalDigits(std::u16string_view text, NumberStyles styles, unsigned __int128& mantissa, int32_t& scale,
                        bool& negative, bool& overflow)
{
    overflow = false;
    NumberBuffer n;
    if (!ScanNumber(text, int32_t(styles), n))
        return false;
    negative = n.negative;
    mantissa = 0;
    scale = 0;
    // The grammar drops trailing zeros, but a Decimal keeps the places as written ("1.50").
    int32_t written = 0;
    if ((int32_t(styles) & kDecimalPoint) != 0)
        if (const size_t point = text.find(u'.'); point != std::u16string_view::npos)
            for (size_t i = point + 1; i < text.size() && text[i] >= u'0' && text[i] <= u'9' && written < 28; ++i)
                ++written;
    // An exponent moves the point: "1.5E2" is 150, with no place written after it.
    if ((int32_t(styles) & kExponent) != 0 && written > 0)
        if (const size_t e = text.find_first_of(u"eE"); e != std::u16string_view::npos)
        {
            size_t i = e + 1;
            const bool minus = i < text.size() && text[i] == u'-';
            if (i < text.size() && (text[i] == u'-' || text[i] == u'+'))
                ++i;
            int32_t exponent = 0;
            for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9' && exponent < 1000; ++i)
                exponent = exponent * 10 + (text[i] - u'0');
            written = minus ? std::min(28, written + exponent) : std::max(0, written - exponent);
        }
    const unsigned __int128 limit = (static_cast<unsigned __int128>(1) << 96) - 1;
    auto keepWrittenPlaces = [&] {
        while (scale < written && mantissa * 10 <= limit)
        {
            mantissa *= 10;
            ++scale;
        }
    };
    if (n.digits.empty())
    {
        scale = written;
        return true;
    }
    // value = 0.digits x 10^n.scale: n.scale digits before the point, or -n.scale zeros after it.
    if (n.scale > 29)
    {
        overflow = true;
        return true;
    }
    int64_t position = n.scale; // digits still before the point
    if (position < 0)
    {
        if (-position > 28)
        {
            scale = 28; // past the last decimal place: zero
            return true;
        }
        scale = int32_t(-position);
        position = 0;
    }
    size_t used = 0;
    while (used < n.digits.size() && (position > 0 || scale < 28))
    {
        const unsigned __int128 next = mantissa * 10 + unsigned(n.digits[used] - '0');
        if (next > limit)
            break;
        mantissa = next;
        ++used;
        if (position > 0)
            --position;
        else
            ++scale;
    }
    for (; position > 0; --position)
    {
        // Integer digits left: trailing zeros that were not written, or digits that did not fit.
        if (used < n.digits.size())
        {
            overflow = true;
            return true;
        }
        mantissa *= 10;
        if (mantissa > limit)
        {
            overflow = true;
            return true;
        }
    }
    // The first digit not kept rounds half away from zero.
    if (used < n.digits.size() && n.digits[used] >= '5')
    {
        if (mantissa + 1 <= limit)
        {
            ++mantissa;
        }
        else if (scale > 0)
        {
            mantissa = (mantissa + 1) / 10;
            --scale;
        }
        else
        {
            overflow = true;
        }
    }
    keepWrittenPlaces();
    return true;
}

bool ParseBoolean(Ref<String> text)
{
    if (!text.object())
        RaiseArgumentNull("value");
    bool v = false;
    if (!ParseBoolean(text->View(), v))
        RaiseFormat("String was not recognized as a valid Boolean.");
    return v;
}

int32_t ParseInt32(Ref<String> text, NumberStyles styles)
{
    return int32_t(ParseSigned(text, styles, 4));
}

float ParseSingle(Ref<String> text, NumberStyles styles)
{
    return float(ParseFloating(text, styles, true));
}

// ---- The plain forms (Integer; Float with thousands) ----

bool TryParseUInt64(std::u16string_view text, uint64_t& out, uint64_t max)
{
    uint64_t v = 0;
    if (ParseInteger(text, NumberStyles::Integer, false, 8, nullptr, &v) != ParseResult::Ok || v > max)
        return false;
    out = v;
    return true;
}

bool TryParseInt64(std::u16string_view text, int64_t& out, int64_t min, int64_t max)
{
    int64_t v = 0;
    if (ParseInteger(text, NumberStyles::Integer, true, 8, &v, nullptr) != ParseResult::Ok || v < min || v > max)
        return false;
    out = v;
    return true;
}

bool TryParseDouble(std::u16string_view text, double& out)
{
    double v = 0;
    if (ParseFloating(text, NumberStyles::Float | NumberStyles::AllowThousands, false, v) != ParseResult::Ok)
        return false;
    out = v;
    return true;
}

bool TryParseBool(std::u16string_view text, bool& out)
{
    return ParseBoolean(text, out);
}

int32_t ParseInt32(Ref<String> text)
{
    return int32_t(ParseSigned(text, NumberStyles::Integer, 4));
}

int64_t ParseInt64(Ref<String> text)
{
    return ParseSigned(text, NumberStyles::Integer, 8);
}

double ParseDouble(Ref<String> text)
{
    return ParseFloating(text, NumberStyles::Float | NumberStyles::AllowThousands, false);
}

float ParseSingle(Ref<String> text)
{
    return float(ParseFloating(text, NumberStyles::Float | NumberStyles::AllowThousands, true));
}

} // namespace scriptrt
