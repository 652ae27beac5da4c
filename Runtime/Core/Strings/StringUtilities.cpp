#include "Runtime/Core/Strings/StringUtilities.h"

#include "Runtime/Core/Math/MathUtility.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{
constexpr size_t kFormatBufferSize = 10240;
constexpr size_t kNumberBufferSize = 255;

inline unsigned char Fold(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c;
}

inline int HexDigitValue(char c)
{
    if (c < ':')
        return c - '0';
    if (c <= 'Z')
        return c - 'A' + 10;
    return c - 'a' + 10;
}

template<class T>
std::string NumberToString(const char* format, T value)
{
    char buffer[kNumberBufferSize];
    std::snprintf(buffer, sizeof(buffer), format, value);
    return buffer;
}
}

// ---------------------------------------------------------------------------------------
// Prefix, suffix, comparison
// ---------------------------------------------------------------------------------------

bool StringStartsWith(const char* text, const char* prefix)
{
    for (; *prefix; ++text, ++prefix)
        if (*text != *prefix)
            return false;
    return true;
}

bool StringStartsWithNoCase(const char* text, const char* prefix)
{
    const unsigned char* t = reinterpret_cast<const unsigned char*>(text);
    const unsigned char* p = reinterpret_cast<const unsigned char*>(prefix);
    for (; *p; ++t, ++p)
        if (Fold(*t) != Fold(*p))
            return false;
    return true;
}

bool StringEndsWith(const char* text, size_t length, const char* suffix, size_t suffixLength)
{
    return length >= suffixLength && std::memcmp(text + length - suffixLength, suffix, suffixLength) == 0;
}

bool StringEndsWithNoCase(const char* text, size_t length, const char* suffix, size_t suffixLength)
{
    return length >= suffixLength && StringCompareNoCaseN(text + length - suffixLength, suffix, suffixLength) == 0;
}

int StringCompareNoCaseN(const char* a, const char* b, size_t count)
{
    const unsigned char* pa = reinterpret_cast<const unsigned char*>(a);
    const unsigned char* pb = reinterpret_cast<const unsigned char*>(b);
    for (size_t i = 0; i < count; ++i)
    {
        int ca = Fold(pa[i]);
        int cb = Fold(pb[i]);
        if (ca != cb)
            return ca - cb;
        if (ca == 0)
            break;
    }
    return 0;
}

int StringCompareNoCase(const char* a, const char* b)
{
    return StringCompareNoCaseN(a, b, size_t(-1));
}

int StringCompare(const char* a, const char* b)
{
    const unsigned char* pa = reinterpret_cast<const unsigned char*>(a);
    const unsigned char* pb = reinterpret_cast<const unsigned char*>(b);
    for (;; ++pa, ++pb)
    {
        if (*pa != *pb)
            return *pa - *pb;
        if (*pa == 0)
            return 0;
    }
}

// ---------------------------------------------------------------------------------------
// Numbers
// ---------------------------------------------------------------------------------------

int StringToInt(const char* text)
{
    // atol's parse, but text beyond the 64-bit range saturates (strtoll) where atol is undefined;
    // the cut to int keeps 32-bit unsigned text such as 4294967295 readable as its bits.
    return static_cast<int>(std::strtoll(text, nullptr, 10));
}

uint64_t StringToUInt64(const char* text)
{
    return std::strtoull(text, nullptr, 10);
}

float SimpleStringToFloat(const char* text, int* consumed)
{
    const char* p = text;
    bool negative = false;
    if (*p == '+' || *p == '-')
    {
        negative = *p == '-';
        ++p;
    }
    double value = 0.0;
    for (; *p >= '0' && *p <= '9'; ++p)
        value = value * 10.0 + (*p - '0');
    if (*p == '.')
    {
        ++p;
        double scale = 0.1;
        for (; *p >= '0' && *p <= '9'; ++p)
        {
            value += (*p - '0') * scale;
            scale *= 0.1;
        }
    }
    if (negative)
        value = -value;
    if (consumed)
        *consumed = static_cast<int>(p - text);
    return RoundDoubleToFloat(value);
}

std::string IntToString(int32_t value)
{
    return NumberToString("%i", value);
}

std::string IntToStringUnsigned(uint32_t value)
{
    return NumberToString("%u", value);
}

std::string Int64ToString(int64_t value)
{
    return NumberToString("%lli", static_cast<long long>(value));
}

std::string UInt64ToString(uint64_t value)
{
    return NumberToString("%llu", static_cast<unsigned long long>(value));
}

std::string FloatToString(float value)
{
    return NumberToString("%f", static_cast<double>(value));
}

// ---------------------------------------------------------------------------------------
// Formatting
// ---------------------------------------------------------------------------------------

int VFormatToBuffer(char* buffer, size_t size, const char* format, va_list args)
{
    return std::vsnprintf(buffer, size, format, args);
}

int FormatToBuffer(char* buffer, size_t size, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    int result = std::vsnprintf(buffer, size, format, args);
    va_end(args);
    return result;
}

std::string FormatStringV(const char* format, va_list args)
{
    char buffer[kFormatBufferSize];
    std::vsnprintf(buffer, sizeof(buffer), format, args);
    return buffer;
}

std::string FormatString(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::string result = FormatStringV(format, args);
    va_end(args);
    return result;
}

// ---------------------------------------------------------------------------------------
// Hexadecimal and byte counts
// ---------------------------------------------------------------------------------------

int HexDigitToInt(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

void HexToBytes(const char* text, size_t byteCount, uint8_t* out)
{
    for (size_t i = 0; i < byteCount; ++i)
        out[i] = static_cast<uint8_t>((HexDigitValue(text[2 * i]) << 4) | HexDigitValue(text[2 * i + 1]));
}

void BytesToHex(const uint8_t* bytes, size_t count, char* out)
{
    static const char kDigits[] = "0123456789abcdef";
    for (size_t i = 0; i < count; ++i)
    {
        out[2 * i] = kDigits[bytes[i] >> 4];
        out[2 * i + 1] = kDigits[bytes[i] & 15];
    }
}

std::string HexStringOfBytes(const uint8_t* bytes, size_t count)
{
    std::string result(2 * count, '\0');
    BytesToHex(bytes, count, result.data());
    return result;
}

LabeledString FormatBytesHumanReadable(int64_t bytes)
{
    if (bytes < 0)
        return LabeledString("Unknown", kMemString);
    char buffer[kFormatBufferSize];
    if (bytes <= 511)
        std::snprintf(buffer, sizeof(buffer), "%lld B", static_cast<long long>(bytes));
    else if (bytes < 524288)
        std::snprintf(buffer, sizeof(buffer), "%01.1f KB", bytes / 1024.0);
    else if (bytes <= 536870911)
        std::snprintf(buffer, sizeof(buffer), "%01.1f MB", (bytes / 1024) / 1024.0);
    else
        std::snprintf(buffer, sizeof(buffer), "%01.2f GB", (bytes / 1048576) / 1024.0);
    return LabeledString(buffer, kMemTempAlloc);
}

// ---------------------------------------------------------------------------------------
// Concatenation, trimming, splitting
// ---------------------------------------------------------------------------------------

std::string StringConcat(const char* first, const char* second)
{
    std::string result(first);
    result += second;
    return result;
}

std::string StringAppend(const std::string& text, const char* more)
{
    return text + more;
}

std::string TrimString(std::string_view text, std::string_view set)
{
    if (set.empty())
        return std::string(text);
    size_t first = text.find_first_not_of(set);
    if (first == std::string_view::npos)
        return std::string();
    size_t last = text.find_last_not_of(set);
    return std::string(text.substr(first, last - first + 1));
}

void SplitString(std::string_view text, char separator, std::vector<std::string>& parts, int maxParts)
{
    size_t start = 0;
    if (maxParts != 1)
    {
        int remaining = maxParts;
        for (size_t i = 0; i < text.size(); ++i)
        {
            if (text[i] != separator)
                continue;
            if (i > start)
            {
                parts.emplace_back(text.substr(start, i - start));
                if (remaining == 2)
                {
                    // The rest is the last part; empty parts before it are still skipped.
                    start = i + 1;
                    while (start < text.size() && text[start] == separator)
                        ++start;
                    break;
                }
                if (remaining > 0)
                    --remaining;
            }
            start = i + 1;
        }
    }
    if (start < text.size())
        parts.emplace_back(text.substr(start));
}

namespace
{
// Appends `text` with its control characters escaped, so a message stays one line.
void AppendEscaped(std::string& out, std::string_view text)
{
    for (const char c : text)
    {
        const unsigned char byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte != 0x7f)
        {
            out += c;
            continue;
        }
        switch (c)
        {
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
            {
                char escaped[8];
                std::snprintf(escaped, sizeof(escaped), "\\x%02x", byte);
                out += escaped;
                break;
            }
        }
    }
}

bool IsContinuationByte(char c)
{
    return (static_cast<unsigned char>(c) & 0xc0) == 0x80;
}

// `quote`: the quotation mark around the kept text, or 0 for none.
void AppendForMessage(std::string& out, std::string_view text, size_t limit, char quote)
{
    if (quote != 0)
        out += quote;
    if (text.size() <= limit)
    {
        AppendEscaped(out, text);
        if (quote != 0)
            out += quote;
        return;
    }
    // The first half ends and the second starts on a character's first byte: no character is
    // split, and the kept parts stay within the limit.
    size_t headEnd = (limit + 1) / 2;
    while (headEnd > 0 && IsContinuationByte(text[headEnd]))
        --headEnd;
    size_t tailStart = text.size() - limit / 2;
    while (tailStart < text.size() && IsContinuationByte(text[tailStart]))
        ++tailStart;
    AppendEscaped(out, text.substr(0, headEnd));
    out += "...";
    AppendEscaped(out, text.substr(tailStart));
    if (quote != 0)
        out += quote;
    out += " (" + std::to_string(text.size()) + " bytes)";
}
} // namespace

std::string CutForMessage(std::string_view text, size_t limit)
{
    std::string out;
    AppendForMessage(out, text, limit, 0);
    return out;
}

std::string QuoteForMessage(std::string_view text, size_t limit, char quote)
{
    std::string out;
    AppendForMessage(out, text, limit, quote);
    return out;
}
