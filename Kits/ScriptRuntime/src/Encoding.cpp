// System.Text.Encoding and its subclasses: one code path per code page in the base class.
#undef SCRIPTRT_IMAGE
#define SCRIPTRT_IMAGE "mscorlib.dll"
#include "scriptrt/Encoding.h"

#include <cstring>
#include <string>

#include "LibraryReflect.h"
#include "scriptrt/Failures.h"
#include "scriptrt/StringLibrary.h"
#include "scriptrt/Utf.h"

namespace System::Text
{

using scriptrt::Ref;

namespace
{

bool IsHigh(char16_t c)
{
    return c >= 0xD800 && c <= 0xDBFF;
}
bool IsLow(char16_t c)
{
    return c >= 0xDC00 && c <= 0xDFFF;
}

void AppendUtf8(std::string& out, char32_t c)
{
    if (c < 0x80)
        out += char(c);
    else if (c < 0x800)
    {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    }
    else if (c < 0x10000)
    {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
    else
    {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

// The length of the well-formed UTF-8 sequence at `p` (0 when it is not one).
size_t ValidSequence(const uint8_t* p, size_t n)
{
    const uint8_t b = p[0];
    if (b < 0x80)
        return 1;
    size_t len;
    uint8_t lo = 0x80, hi = 0xBF;
    if (b >= 0xC2 && b <= 0xDF)
        len = 2;
    else if (b >= 0xE0 && b <= 0xEF)
    {
        len = 3;
        if (b == 0xE0)
            lo = 0xA0;
        if (b == 0xED)
            hi = 0x9F;
    }
    else if (b >= 0xF0 && b <= 0xF4)
    {
        len = 4;
        if (b == 0xF0)
            lo = 0x90;
        if (b == 0xF4)
            hi = 0x8F;
    }
    else
        return 0;
    if (n < len || p[1] < lo || p[1] > hi)
        return 0;
    for (size_t i = 2; i < len; ++i)
        if ((p[i] & 0xC0) != 0x80)
            return 0;
    return len;
}

struct Names
{
    int32_t codePage;
    const char* webName;
    const char* encodingName;
};
constexpr Names kNames[] = {
    {65001, "utf-8", "Unicode (UTF-8)"},
    {20127, "us-ascii", "US-ASCII"},
    {28591, "iso-8859-1", "Western European (ISO)"},
    {1200, "utf-16", "Unicode"},
    {1201, "utf-16BE", "Unicode (Big-Endian)"},
    {12000, "utf-32", "Unicode (UTF-32)"},
    {12001, "utf-32BE", "Unicode (UTF-32 Big-Endian)"},
};

const Names& NamesOf(int32_t codePage)
{
    for (const Names& n : kNames)
        if (n.codePage == codePage)
            return n;
    return kNames[0];
}

struct Alias
{
    const char* name;
    int32_t codePage;
};
constexpr Alias kAliases[] = {
    {"utf-8", 65001},
    {"unicode-1-1-utf-8", 65001},
    {"unicode-2-0-utf-8", 65001},
    {"x-unicode11utf8", 65001},
    {"x-unicode20utf8", 65001},
    {"us-ascii", 20127},
    {"ascii", 20127},
    {"us", 20127},
    {"ansi_x3.4-1968", 20127},
    {"ansi_x3.4-1986", 20127},
    {"cp367", 20127},
    {"csascii", 20127},
    {"ibm367", 20127},
    {"iso-ir-6", 20127},
    {"iso646-us", 20127},
    {"iso_646.irv:1991", 20127},
    {"iso-8859-1", 28591},
    {"iso_8859-1", 28591},
    {"iso_8859-1:1987", 28591},
    {"iso-ir-100", 28591},
    {"latin1", 28591},
    {"l1", 28591},
    {"ibm819", 28591},
    {"cp819", 28591},
    {"csisolatin1", 28591},
    {"utf-16", 1200},
    {"utf-16le", 1200},
    {"unicode", 1200},
    {"ucs-2", 1200},
    {"iso-10646-ucs-2", 1200},
    {"csunicode", 1200},
    {"unicodefffe", 1201},
    {"utf-16be", 1201},
    {"utf-32", 12000},
    {"utf-32le", 12000},
    {"utf-32be", 12001},
};

Ref<Encoding> Make(int32_t codePage)
{
    switch (codePage)
    {
        case 65001: return UTF8Encoding::New(true, false);
        case 20127: return ASCIIEncoding::New();
        case 28591: return Latin1Encoding::New();
        case 1200: return UnicodeEncoding::New(false, true);
        case 1201: return UnicodeEncoding::New(true, true);
        case 12000: return UTF32Encoding::New(false, true);
        case 12001: return UTF32Encoding::New(true, true);
        default: return nullptr;
    }
}

// One shared instance per code page, held by these statics (which the collector scans).
Ref<Encoding> Shared(int32_t codePage)
{
    static Encoding* utf8 = Make(65001).get();
    static Encoding* ascii = Make(20127).get();
    static Encoding* latin1 = Make(28591).get();
    static Encoding* utf16 = Make(1200).get();
    static Encoding* utf16be = Make(1201).get();
    static Encoding* utf32 = Make(12000).get();
    static Encoding* utf32be = Make(12001).get();
    switch (codePage)
    {
        case 65001: return Ref<Encoding>(utf8);
        case 20127: return Ref<Encoding>(ascii);
        case 28591: return Ref<Encoding>(latin1);
        case 1200: return Ref<Encoding>(utf16);
        case 1201: return Ref<Encoding>(utf16be);
        case 12000: return Ref<Encoding>(utf32);
        case 12001: return Ref<Encoding>(utf32be);
        default: return nullptr;
    }
}

void CheckCharRange(int64_t length, int32_t index, int32_t count)
{
    if (index < 0 || count < 0)
        scriptrt::RaiseArgumentOutOfRange(index < 0 ? "index" : "count", "Non-negative number required.");
    if (length - index < count)
        scriptrt::RaiseArgumentOutOfRange("count", "Index and count must refer to a location within the buffer.");
}

} // namespace

void Encoding::Init(int32_t codePage, bool preamble, bool throwOnInvalid)
{
    codePage_ = codePage;
    preamble_ = preamble;
    throwOnInvalid_ = throwOnInvalid;
}

Ref<Encoding> Encoding::get_UTF8()
{
    return Shared(65001);
}
Ref<Encoding> Encoding::get_ASCII()
{
    return Shared(20127);
}
Ref<Encoding> Encoding::get_Unicode()
{
    return Shared(1200);
}
Ref<Encoding> Encoding::get_BigEndianUnicode()
{
    return Shared(1201);
}
Ref<Encoding> Encoding::get_UTF32()
{
    return Shared(12000);
}

Ref<Encoding> Encoding::GetEncoding(Ref<String> name)
{
    if (!name.object())
        scriptrt::RaiseArgumentNull("name");
    std::string lower;
    for (char16_t c : name->View())
        lower += c < 0x80 ? char(c >= 'A' && c <= 'Z' ? c + 32 : c) : '\x7f';
    for (const Alias& a : kAliases)
        if (lower == a.name)
            return Shared(a.codePage);
    const std::string message = "'" + name->ToUTF8() + "' is not a supported encoding name.";
    scriptrt::RaiseArgument(message.c_str(), "name");
}

Ref<Encoding> Encoding::GetEncoding(int32_t codepage)
{
    if (codepage < 0 || codepage > 65535)
        scriptrt::RaiseArgumentOutOfRange("codepage", "Valid values are between 0 and 65535, inclusive.");
    if (codepage == 0)
        return get_Default();
    if (Ref<Encoding> e = Shared(codepage); e.object())
        return e;
    scriptrt::RaiseException("System", "NotSupportedException", "No data is available for encoding %d.", codepage);
}

Encoding::Bytes Encoding::Convert(Ref<Encoding> from, Ref<Encoding> to, Bytes bytes)
{
    if (!bytes.object())
        scriptrt::RaiseArgumentNull("bytes");
    return Convert(from, to, bytes, 0, bytes->get_Length());
}

Encoding::Bytes Encoding::Convert(Ref<Encoding> from, Ref<Encoding> to, Bytes bytes, int32_t index, int32_t count)
{
    if (!from.object() || !to.object())
        scriptrt::RaiseArgumentNull(from.object() ? "dstEncoding" : "srcEncoding");
    if (!bytes.object())
        scriptrt::RaiseArgumentNull("bytes");
    CheckCharRange(bytes->get_LongLength(), index, count);
    const std::u16string text = from->Decode(bytes->data() + index, size_t(count));
    const std::string out = to->Encode(text);
    Bytes result = scriptrt::Array<uint8_t>::New(int64_t(out.size()));
    if (!out.empty())
        memcpy(result->data(), out.data(), out.size());
    return result;
}

Ref<String> Encoding::get_WebName()
{
    return String::FromUTF8(NamesOf(codePage_).webName);
}

Ref<String> Encoding::get_EncodingName()
{
    return String::FromUTF8(NamesOf(codePage_).encodingName);
}

std::string Encoding::Encode(std::u16string_view units)
{
    std::string out;
    const size_t n = units.size();
    auto invalidChar = [&](size_t i) {
        if (throwOnInvalid_)
            scriptrt::RaiseException("System.Text", "EncoderFallbackException",
                                     "Unable to translate Unicode character \\u%04X at index %d to specified code "
                                     "page.",
                                     unsigned(units[i]), int(i));
    };
    switch (codePage_)
    {
        case 20127:
        case 28591:
        {
            const char16_t limit = codePage_ == 20127 ? 0x80 : 0x100;
            out.reserve(n);
            for (size_t i = 0; i < n; ++i)
            {
                const char16_t c = units[i];
                if (c < limit)
                {
                    out += char(c);
                    continue;
                }
                invalidChar(i);
                out += '?';
                if (IsHigh(c) && i + 1 < n && IsLow(units[i + 1]))
                    ++i; // a pair falls back as one character
            }
            return out;
        }
        case 1200:
        case 1201:
        {
            out.reserve(n * 2);
            for (size_t i = 0; i < n; ++i)
            {
                char16_t c = units[i];
                const bool paired =
                    (IsHigh(c) && i + 1 < n && IsLow(units[i + 1])) || (IsLow(c) && i > 0 && IsHigh(units[i - 1]));
                if ((IsHigh(c) || IsLow(c)) && !paired)
                {
                    invalidChar(i);
                    c = 0xFFFD;
                }
                const char lo = char(c & 0xFF), hi = char(c >> 8);
                out += codePage_ == 1200 ? lo : hi;
                out += codePage_ == 1200 ? hi : lo;
            }
            return out;
        }
        case 12000:
        case 12001:
        {
            out.reserve(n * 4);
            for (size_t i = 0; i < n; ++i)
            {
                char32_t c = units[i];
                if (IsHigh(units[i]) && i + 1 < n && IsLow(units[i + 1]))
                {
                    c = 0x10000 + ((c - 0xD800) << 10) + (units[i + 1] - 0xDC00);
                    ++i;
                }
                else if (IsHigh(units[i]) || IsLow(units[i]))
                {
                    invalidChar(i);
                    c = 0xFFFD;
                }
                for (int k = 0; k < 4; ++k)
                    out += char(codePage_ == 12000 ? (c >> (8 * k)) & 0xFF : (c >> (8 * (3 - k))) & 0xFF);
            }
            return out;
        }
        default:
        {
            out.reserve(n);
            for (size_t i = 0; i < n; ++i)
            {
                const char16_t c = units[i];
                if (IsHigh(c) && i + 1 < n && IsLow(units[i + 1]))
                {
                    AppendUtf8(out, 0x10000 + ((char32_t(c) - 0xD800) << 10) + (units[i + 1] - 0xDC00));
                    ++i;
                }
                else if (IsHigh(c) || IsLow(c))
                {
                    invalidChar(i);
                    AppendUtf8(out, 0xFFFD);
                }
                else
                {
                    AppendUtf8(out, c);
                }
            }
            return out;
        }
    }
}

std::u16string Encoding::Decode(const uint8_t* bytes, size_t count)
{
    std::u16string out;
    auto invalidBytes = [&](size_t at) {
        if (throwOnInvalid_)
            scriptrt::RaiseException("System.Text", "DecoderFallbackException",
                                     "Unable to translate bytes [%02X] at index %d from specified code page to "
                                     "Unicode.",
                                     unsigned(bytes[at]), int(at));
    };
    switch (codePage_)
    {
        case 20127:
            out.reserve(count);
            for (size_t i = 0; i < count; ++i)
            {
                if (bytes[i] >= 0x80)
                    invalidBytes(i);
                out += bytes[i] < 0x80 ? char16_t(bytes[i]) : u'?';
            }
            return out;
        case 28591:
            out.reserve(count);
            for (size_t i = 0; i < count; ++i)
                out += char16_t(bytes[i]);
            return out;
        case 1200:
        case 1201:
        {
            out.reserve(count / 2 + 1);
            for (size_t i = 0; i + 1 < count; i += 2)
                out += codePage_ == 1200 ? char16_t(bytes[i] | (bytes[i + 1] << 8))
                                         : char16_t((bytes[i] << 8) | bytes[i + 1]);
            // Lone surrogates and a trailing odd byte are malformed.
            for (size_t i = 0; i < out.size(); ++i)
            {
                if (IsHigh(out[i]) && i + 1 < out.size() && IsLow(out[i + 1]))
                {
                    ++i;
                    continue;
                }
                if (IsHigh(out[i]) || IsLow(out[i]))
                {
                    invalidBytes(i * 2);
                    out[i] = 0xFFFD;
                }
            }
            if (count % 2)
            {
                invalidBytes(count - 1);
                out += u'\uFFFD';
            }
            return out;
        }
        case 12000:
        case 12001:
        {
            out.reserve(count / 4 + 1);
            for (size_t i = 0; i + 3 < count; i += 4)
            {
                const char32_t c = codePage_ == 12000 ? char32_t(bytes[i] | (bytes[i + 1] << 8) | (bytes[i + 2] << 16) |
                                                                 (uint32_t(bytes[i + 3]) << 24))
                                                      : char32_t((uint32_t(bytes[i]) << 24) | (bytes[i + 1] << 16) |
                                                                 (bytes[i + 2] << 8) | bytes[i + 3]);
                if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
                {
                    invalidBytes(i);
                    out += u'\uFFFD';
                }
                else if (c >= 0x10000)
                {
                    out += char16_t(0xD800 + ((c - 0x10000) >> 10));
                    out += char16_t(0xDC00 + ((c - 0x10000) & 0x3FF));
                }
                else
                {
                    out += char16_t(c);
                }
            }
            if (count % 4)
            {
                invalidBytes(count - count % 4);
                out += u'\uFFFD';
            }
            return out;
        }
        default:
        {
            if (throwOnInvalid_)
                for (size_t i = 0; i < count;)
                {
                    const size_t len = ValidSequence(bytes + i, count - i);
                    if (!len)
                        invalidBytes(i);
                    i += len;
                }
            return scriptrt::Utf8ToUtf16(std::string_view(reinterpret_cast<const char*>(bytes), count));
        }
    }
}

int32_t Encoding::GetByteCount(Ref<String> s)
{
    if (!s.object())
        scriptrt::RaiseArgumentNull("s");
    return int32_t(Encode(s->View()).size());
}

int32_t Encoding::GetByteCount(CharArray chars)
{
    if (!chars.object())
        scriptrt::RaiseArgumentNull("chars");
    return GetByteCount(chars, 0, chars->get_Length());
}

int32_t Encoding::GetByteCount(CharArray chars, int32_t index, int32_t count)
{
    if (!chars.object())
        scriptrt::RaiseArgumentNull("chars");
    CheckCharRange(chars->get_LongLength(), index, count);
    return int32_t(Encode(std::u16string_view(chars->data() + index, size_t(count))).size());
}

Encoding::Bytes Encoding::GetBytes(Ref<String> s)
{
    if (!s.object())
        scriptrt::RaiseArgumentNull("s");
    const std::string out = Encode(s->View());
    Bytes result = scriptrt::Array<uint8_t>::New(int64_t(out.size()));
    if (!out.empty())
        memcpy(result->data(), out.data(), out.size());
    return result;
}

Encoding::Bytes Encoding::GetBytes(CharArray chars)
{
    if (!chars.object())
        scriptrt::RaiseArgumentNull("chars");
    return GetBytes(chars, 0, chars->get_Length());
}

Encoding::Bytes Encoding::GetBytes(CharArray chars, int32_t index, int32_t count)
{
    if (!chars.object())
        scriptrt::RaiseArgumentNull("chars");
    CheckCharRange(chars->get_LongLength(), index, count);
    const std::string out = Encode(std::u16string_view(chars->data() + index, size_t(count)));
    Bytes result = scriptrt::Array<uint8_t>::New(int64_t(out.size()));
    if (!out.empty())
        memcpy(result->data(), out.data(), out.size());
    return result;
}

namespace
{
int32_t CopyOut(const std::string& out, Encoding::Bytes bytes, int32_t byteIndex)
{
    if (!bytes.object())
        scriptrt::RaiseArgumentNull("bytes");
    if (byteIndex < 0 || byteIndex > bytes->get_Length())
        scriptrt::RaiseArgumentOutOfRange("byteIndex", "Index was out of range.");
    if (int64_t(out.size()) > bytes->get_LongLength() - byteIndex)
        scriptrt::RaiseArgument("The output byte buffer is too small to contain the encoded data.", "bytes");
    if (!out.empty())
        memcpy(bytes->data() + byteIndex, out.data(), out.size());
    return int32_t(out.size());
}
} // namespace

int32_t Encoding::GetBytes(Ref<String> s, int32_t charIndex, int32_t charCount, Bytes bytes, int32_t byteIndex)
{
    if (!s.object())
        scriptrt::RaiseArgumentNull("s");
    CheckCharRange(s->get_Length(), charIndex, charCount);
    return CopyOut(Encode(s->View().substr(size_t(charIndex), size_t(charCount))), bytes, byteIndex);
}

int32_t Encoding::GetBytes(CharArray chars, int32_t charIndex, int32_t charCount, Bytes bytes, int32_t byteIndex)
{
    if (!chars.object())
        scriptrt::RaiseArgumentNull("chars");
    CheckCharRange(chars->get_LongLength(), charIndex, charCount);
    return CopyOut(Encode(std::u16string_view(chars->data() + charIndex, size_t(charCount))), bytes, byteIndex);
}

int32_t Encoding::GetCharCount(Bytes bytes)
{
    if (!bytes.object())
        scriptrt::RaiseArgumentNull("bytes");
    return GetCharCount(bytes, 0, bytes->get_Length());
}

int32_t Encoding::GetCharCount(Bytes bytes, int32_t index, int32_t count)
{
    if (!bytes.object())
        scriptrt::RaiseArgumentNull("bytes");
    CheckCharRange(bytes->get_LongLength(), index, count);
    return int32_t(Decode(bytes->data() + index, size_t(count)).size());
}

Encoding::CharArray Encoding::GetChars(Bytes bytes)
{
    if (!bytes.object())
        scriptrt::RaiseArgumentNull("bytes");
    return GetChars(bytes, 0, bytes->get_Length());
}

Encoding::CharArray Encoding::GetChars(Bytes bytes, int32_t index, int32_t count)
{
    if (!bytes.object())
        scriptrt::RaiseArgumentNull("bytes");
    CheckCharRange(bytes->get_LongLength(), index, count);
    const std::u16string text = Decode(bytes->data() + index, size_t(count));
    CharArray out = scriptrt::Array<char16_t>::New(int64_t(text.size()));
    if (!text.empty())
        memcpy(out->data(), text.data(), text.size() * 2);
    return out;
}

int32_t Encoding::GetChars(Bytes bytes, int32_t byteIndex, int32_t byteCount, CharArray chars, int32_t charIndex)
{
    if (!bytes.object() || !chars.object())
        scriptrt::RaiseArgumentNull(bytes.object() ? "chars" : "bytes");
    CheckCharRange(bytes->get_LongLength(), byteIndex, byteCount);
    if (charIndex < 0 || charIndex > chars->get_Length())
        scriptrt::RaiseArgumentOutOfRange("charIndex", "Index was out of range.");
    const std::u16string text = Decode(bytes->data() + byteIndex, size_t(byteCount));
    if (int64_t(text.size()) > chars->get_LongLength() - charIndex)
        scriptrt::RaiseArgument("The output char buffer is too small to contain the decoded characters.", "chars");
    if (!text.empty())
        memcpy(chars->data() + charIndex, text.data(), text.size() * 2);
    return int32_t(text.size());
}

Ref<String> Encoding::GetString(Bytes bytes)
{
    if (!bytes.object())
        scriptrt::RaiseArgumentNull("bytes");
    return GetString(bytes, 0, bytes->get_Length());
}

Ref<String> Encoding::GetString(Bytes bytes, int32_t index, int32_t count)
{
    if (!bytes.object())
        scriptrt::RaiseArgumentNull("bytes");
    CheckCharRange(bytes->get_LongLength(), index, count);
    return String::FromUTF16(Decode(bytes->data() + index, size_t(count)));
}

int32_t Encoding::GetMaxByteCount(int32_t charCount)
{
    if (charCount < 0)
        scriptrt::RaiseArgumentOutOfRange("charCount", "Non-negative number required.");
    const int64_t perChar = codePage_ == 65001 ? 3 : get_IsSingleByte() ? 1 : codePage_ >= 12000 ? 4 : 2;
    const int64_t n = (int64_t(charCount) + 1) * perChar;
    if (n > INT32_MAX)
        scriptrt::RaiseArgumentOutOfRange("charCount", "Too many characters.");
    return int32_t(n);
}

int32_t Encoding::GetMaxCharCount(int32_t byteCount)
{
    if (byteCount < 0)
        scriptrt::RaiseArgumentOutOfRange("byteCount", "Non-negative number required.");
    const int64_t n = codePage_ >= 12000                       ? int64_t(byteCount) / 2 + 2
                      : codePage_ == 1200 || codePage_ == 1201 ? int64_t(byteCount) / 2 + 2
                                                               : int64_t(byteCount) + 1;
    return int32_t(std::min<int64_t>(n, INT32_MAX));
}

Encoding::Bytes Encoding::GetPreamble()
{
    if (!preamble_)
        return scriptrt::Array<uint8_t>::New(0);
    const std::string bom = Encode(u"\uFEFF");
    Bytes out = scriptrt::Array<uint8_t>::New(int64_t(bom.size()));
    memcpy(out->data(), bom.data(), bom.size());
    return out;
}

bool Encoding::Equals(Ref<Object> other)
{
    auto e = scriptrt::As<Encoding>(other);
    return e.object() && e->codePage_ == codePage_ && e->preamble_ == preamble_ &&
           e->throwOnInvalid_ == throwOnInvalid_;
}

} // namespace System::Text

using Enc = System::Text::Encoding;
using EncRef = scriptrt::Ref<Enc>;
using StrRef = scriptrt::Ref<System::String>;
using Bytes = Enc::Bytes;
using CharArray = Enc::CharArray;

SCRIPT_REFLECT(System::Text::DecoderFallbackException, "System.Text");
SCRIPT_REFLECT(System::Text::EncoderFallbackException, "System.Text");
SCRIPT_REFLECT(
    System::Text::Encoding, "System.Text", SCRIPT_PROTECTED_FIELD(codePage_), SCRIPT_PROTECTED_FIELD(preamble_),
    SCRIPT_PROTECTED_FIELD(throwOnInvalid_), SCRIPT_PROPERTY(UTF8), SCRIPT_PROPERTY(ASCII), SCRIPT_PROPERTY(Unicode),
    SCRIPT_PROPERTY(BigEndianUnicode), SCRIPT_PROPERTY(UTF32), SCRIPT_PROPERTY(Default), SCRIPT_PROPERTY(WebName),
    SCRIPT_PROPERTY(BodyName), SCRIPT_PROPERTY(HeaderName), SCRIPT_PROPERTY(EncodingName), SCRIPT_PROPERTY(CodePage),
    SCRIPT_PROPERTY(WindowsCodePage), SCRIPT_PROPERTY(IsSingleByte), SCRIPT_PROPERTY(IsReadOnly),
    SCRIPT_METHOD_SIG(GetEncoding, EncRef(StrRef)), SCRIPT_METHOD_SIG(GetEncoding, EncRef(int32_t)),
    SCRIPT_METHOD_SIG(Convert, Bytes(EncRef, EncRef, Bytes)),
    SCRIPT_METHOD_SIG(Convert, Bytes(EncRef, EncRef, Bytes, int32_t, int32_t)),
    SCRIPT_METHOD_SIG(GetByteCount, int32_t(StrRef)), SCRIPT_METHOD_SIG(GetByteCount, int32_t(CharArray)),
    SCRIPT_METHOD_SIG(GetByteCount, int32_t(CharArray, int32_t, int32_t)), SCRIPT_METHOD_SIG(GetBytes, Bytes(StrRef)),
    SCRIPT_METHOD_SIG(GetBytes, Bytes(CharArray)), SCRIPT_METHOD_SIG(GetBytes, Bytes(CharArray, int32_t, int32_t)),
    SCRIPT_METHOD_SIG(GetBytes, int32_t(StrRef, int32_t, int32_t, Bytes, int32_t)),
    SCRIPT_METHOD_SIG(GetBytes, int32_t(CharArray, int32_t, int32_t, Bytes, int32_t)),
    SCRIPT_METHOD_SIG(GetCharCount, int32_t(Bytes)), SCRIPT_METHOD_SIG(GetCharCount, int32_t(Bytes, int32_t, int32_t)),
    SCRIPT_METHOD_SIG(GetChars, CharArray(Bytes)), SCRIPT_METHOD_SIG(GetChars, CharArray(Bytes, int32_t, int32_t)),
    SCRIPT_METHOD_SIG(GetChars, int32_t(Bytes, int32_t, int32_t, CharArray, int32_t)),
    SCRIPT_METHOD_SIG(GetString, StrRef(Bytes)), SCRIPT_METHOD_SIG(GetString, StrRef(Bytes, int32_t, int32_t)),
    SCRIPT_METHOD(GetMaxByteCount), SCRIPT_METHOD(GetMaxCharCount), SCRIPT_METHOD(GetPreamble), SCRIPT_METHOD(Equals),
    SCRIPT_METHOD(GetHashCode));
SCRIPT_REFLECT(System::Text::UTF8Encoding, "System.Text", SCRIPTRT_METHOD_AS(".ctor", ctor, void(bool)),
               SCRIPTRT_METHOD_AS(".ctor", ctor, void(bool, bool)));
SCRIPT_REFLECT(System::Text::ASCIIEncoding, "System.Text");
SCRIPT_REFLECT(System::Text::UnicodeEncoding, "System.Text", SCRIPTRT_METHOD_AS(".ctor", ctor, void(bool, bool)),
               SCRIPTRT_METHOD_AS(".ctor", ctor, void(bool, bool, bool)));
SCRIPT_REFLECT(System::Text::UTF32Encoding, "System.Text", SCRIPTRT_METHOD_AS(".ctor", ctor, void(bool, bool)),
               SCRIPTRT_METHOD_AS(".ctor", ctor, void(bool, bool, bool)));
SCRIPT_REFLECT(System::Text::Latin1Encoding, "System.Text");
