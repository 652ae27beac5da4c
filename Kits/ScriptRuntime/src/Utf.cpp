#include "scriptrt/Utf.h"

#include <cstring>

namespace scriptrt
{

namespace
{

// Decodes one code point at s[i]; advances i. Malformed sequences give U+FFFD for one byte.
char32_t DecodeUtf8(std::string_view s, size_t& i)
{
    const auto b0 = uint8_t(s[i]);
    if (b0 < 0x80)
    {
        ++i;
        return b0;
    }
    int extra;
    char32_t cp, min;
    if ((b0 & 0xE0) == 0xC0)
    {
        extra = 1;
        cp = b0 & 0x1F;
        min = 0x80;
    }
    else if ((b0 & 0xF0) == 0xE0)
    {
        extra = 2;
        cp = b0 & 0x0F;
        min = 0x800;
    }
    else if ((b0 & 0xF8) == 0xF0)
    {
        extra = 3;
        cp = b0 & 0x07;
        min = 0x10000;
    }
    else
    {
        ++i;
        return 0xFFFD;
    }
    if (i + extra >= s.size())
    {
        ++i;
        return 0xFFFD;
    }
    for (int k = 1; k <= extra; ++k)
    {
        const auto b = uint8_t(s[i + k]);
        if ((b & 0xC0) != 0x80)
        {
            ++i;
            return 0xFFFD;
        }
        cp = (cp << 6) | (b & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
    {
        ++i;
        return 0xFFFD;
    }
    i += extra + 1;
    return cp;
}

} // namespace

size_t AsciiPrefixLength(std::string_view s)
{
    const char* p = s.data();
    const size_t n = s.size();
    constexpr uint64_t kHigh8 = 0x8080808080808080ull;
    constexpr uint32_t kHigh4 = 0x80808080u;
    size_t i = 0;
    for (; i + 8 <= n; i += 8)
    {
        uint64_t word;
        std::memcpy(&word, p + i, 8);
        if (word & kHigh8)
            break;
    }
    // An all-ASCII tail is confirmed with one overlapping load.
    if (i < n && i + 8 > n)
    {
        if (n >= 8)
        {
            uint64_t word;
            std::memcpy(&word, p + n - 8, 8);
            if (!(word & kHigh8))
                return n;
        }
        else if (n >= 4)
        {
            uint32_t head, tail;
            std::memcpy(&head, p, 4);
            std::memcpy(&tail, p + n - 4, 4);
            if (!((head | tail) & kHigh4))
                return n;
        }
    }
    while (i < n && uint8_t(p[i]) < 0x80)
        ++i;
    return i;
}

size_t Utf16LengthOfUtf8(std::string_view utf8)
{
    // Each ASCII byte is one unit; only the rest is decoded.
    size_t i = AsciiPrefixLength(utf8);
    size_t n = i;
    while (i < utf8.size())
    {
        if (uint8_t(utf8[i]) < 0x80)
        {
            ++i;
            ++n;
            continue;
        }
        n += DecodeUtf8(utf8, i) >= 0x10000 ? 2 : 1;
    }
    return n;
}

size_t Utf8ToUtf16(std::string_view utf8, char16_t* out)
{
    const size_t prefix = AsciiPrefixLength(utf8);
    for (size_t k = 0; k < prefix; ++k)
        out[k] = char16_t(uint8_t(utf8[k]));
    size_t n = prefix;
    for (size_t i = prefix; i < utf8.size();)
    {
        const auto b = uint8_t(utf8[i]);
        if (b < 0x80)
        {
            out[n++] = char16_t(b);
            ++i;
            continue;
        }
        char32_t cp = DecodeUtf8(utf8, i);
        if (cp >= 0x10000)
        {
            cp -= 0x10000;
            out[n++] = char16_t(0xD800 + (cp >> 10));
            out[n++] = char16_t(0xDC00 + (cp & 0x3FF));
        }
        else
        {
            out[n++] = char16_t(cp);
        }
    }
    return n;
}

size_t Utf16ToUtf8(const char16_t* units, size_t count, char* out)
{
    size_t n = 0;
    for (size_t i = 0; i < count; ++i)
    {
        char32_t cp = units[i];
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < count && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF)
        {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (units[i + 1] - 0xDC00);
            ++i;
        }
        else if (cp >= 0xD800 && cp <= 0xDFFF)
        {
            cp = 0xFFFD; // an unpaired surrogate
        }
        if (cp < 0x80)
        {
            out[n++] = char(cp);
        }
        else if (cp < 0x800)
        {
            out[n++] = char(0xC0 | (cp >> 6));
            out[n++] = char(0x80 | (cp & 0x3F));
        }
        else if (cp < 0x10000)
        {
            out[n++] = char(0xE0 | (cp >> 12));
            out[n++] = char(0x80 | ((cp >> 6) & 0x3F));
            out[n++] = char(0x80 | (cp & 0x3F));
        }
        else
        {
            out[n++] = char(0xF0 | (cp >> 18));
            out[n++] = char(0x80 | ((cp >> 12) & 0x3F));
            out[n++] = char(0x80 | ((cp >> 6) & 0x3F));
            out[n++] = char(0x80 | (cp & 0x3F));
        }
    }
    return n;
}

std::u16string Utf8ToUtf16(std::string_view utf8)
{
    std::u16string out(Utf16LengthOfUtf8(utf8), u'\0');
    out.resize(Utf8ToUtf16(utf8, out.data()));
    return out;
}

std::string Utf16ToUtf8(std::u16string_view units)
{
    std::string out(units.size() * 3, '\0');
    out.resize(Utf16ToUtf8(units.data(), units.size(), out.data()));
    return out;
}

} // namespace scriptrt
