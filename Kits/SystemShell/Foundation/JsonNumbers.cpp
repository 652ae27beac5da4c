#include "Kits/SystemShell/Foundation/JsonNumbers.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <system_error>

namespace plat
{
namespace
{
bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The power of ten of a number's first significant digit, plus one (positive: at least 1);
// saturates far beyond any double.
long long DecimalMagnitude(std::string_view text)
{
    size_t i = text.empty() || text[0] != '-' ? 0 : 1;
    long long magnitude = 0;
    bool significant = false;
    for (; i < text.size() && IsDigit(text[i]); ++i)
        if (significant || text[i] != '0')
        {
            significant = true;
            ++magnitude;
        }
    if (i < text.size() && text[i] == '.')
        for (++i; i < text.size() && IsDigit(text[i]); ++i)
        {
            if (significant)
                continue;
            if (text[i] != '0')
                significant = true;
            else
                --magnitude;
        }
    long long exponent = 0;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E'))
    {
        ++i;
        const bool negative = i < text.size() && text[i] == '-';
        if (i < text.size() && (text[i] == '-' || text[i] == '+'))
            ++i;
        for (; i < text.size() && IsDigit(text[i]); ++i)
            exponent = std::min(exponent * 10 + (text[i] - '0'), 1000000000LL);
        if (negative)
            exponent = -exponent;
    }
    return magnitude + exponent;
}
} // namespace

bool ReadJsonNumber(std::string_view text, JsonNumber& out)
{
    const char* begin = text.data();
    const char* end = begin + text.size();
    if (text.find_first_of(".eE") == std::string_view::npos)
    {
        // An integer: the narrowest kind that holds it, as RapidJSON's own events give.
        if (!text.empty() && text[0] == '-')
        {
            int64_t value = 0;
            const std::from_chars_result read = std::from_chars(begin, end, value);
            if (read.ec == std::errc() && read.ptr == end)
            {
                out.kind = value >= INT32_MIN ? JsonNumber::kInt : JsonNumber::kInt64;
                out.integer = value;
                return true;
            }
        }
        else
        {
            uint64_t value = 0;
            const std::from_chars_result read = std::from_chars(begin, end, value);
            if (read.ec == std::errc() && read.ptr == end)
            {
                out.kind = value <= UINT32_MAX ? JsonNumber::kUint : JsonNumber::kUint64;
                out.unsignedInteger = value;
                return true;
            }
        }
    }
    out.kind = JsonNumber::kDouble;
    const std::from_chars_result read = std::from_chars(begin, end, out.real);
    if (read.ec == std::errc::result_out_of_range)
    {
        if (DecimalMagnitude(text) > 0)
            return false;
        out.real = !text.empty() && text[0] == '-' ? -0.0 : 0.0;
        return true;
    }
    return read.ec == std::errc();
}

std::string GuardFullPrecisionNumbers(std::string_view text)
{
    std::string out(text);
    const size_t size = out.size();
    bool inString = false;
    for (size_t i = 0; i < size;)
    {
        const char c = out[i];
        if (inString)
        {
            if (c == '\\')
                i += 2;
            else
            {
                inString = c != '"';
                ++i;
            }
            continue;
        }
        if (c == '"')
        {
            inString = true;
            ++i;
            continue;
        }
        if (c != '-' && !IsDigit(c))
        {
            ++i;
            continue;
        }
        // A number outside strings: sign, integer and fraction digits, then perhaps an exponent.
        if (c == '-')
            ++i;
        bool digits = false;
        bool allZero = true;
        while (i < size && (IsDigit(out[i]) || out[i] == '.'))
        {
            if (out[i] != '.')
            {
                digits = true;
                allZero = allZero && out[i] == '0';
            }
            ++i;
        }
        if (i < size && (out[i] == 'e' || out[i] == 'E'))
        {
            ++i;
            if (i < size && (out[i] == '+' || out[i] == '-'))
                ++i;
            for (; i < size && IsDigit(out[i]); ++i)
                if (digits && allZero)
                    out[i] = '0';
        }
    }
    return out;
}
} // namespace plat
