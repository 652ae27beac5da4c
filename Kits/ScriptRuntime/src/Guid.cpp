// System.Guid: byte order, the text forms D N B P X, and random values from getrandom.
#include "scriptrt/Guid.h"

#include <sys/random.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "CorlibReflect.h"
#include "scriptrt/Exception.h"
#include "scriptrt/Log.h"
#include "scriptrt/String.h"

using scriptrt::Ref;
using System::Guid;
using System::String;

SCRIPTRT_REFLECT_CORLIB(System::Guid, "System", SCRIPT_FIELD(_a), SCRIPT_FIELD(_b), SCRIPT_FIELD(_c), SCRIPT_FIELD(_d),
                        SCRIPT_FIELD(_e), SCRIPT_FIELD(_f), SCRIPT_FIELD(_g), SCRIPT_FIELD(_h), SCRIPT_FIELD(_i),
                        SCRIPT_FIELD(_j), SCRIPT_FIELD(_k), SCRIPT_STATIC_FIELD(Empty),
                        SCRIPTRT_CTOR_SIG(void(Ref<scriptrt::Array<uint8_t>>)), SCRIPTRT_CTOR_SIG(void(Ref<String>)),
                        SCRIPTRT_CTOR_SIG(void(int32_t, int16_t, int16_t, Ref<scriptrt::Array<uint8_t>>)),
                        SCRIPTRT_CTOR_SIG(void(int32_t, int16_t, int16_t, uint8_t, uint8_t, uint8_t, uint8_t, uint8_t,
                                               uint8_t, uint8_t, uint8_t)),
                        SCRIPTRT_CTOR_SIG(void(uint32_t, uint16_t, uint16_t, uint8_t, uint8_t, uint8_t, uint8_t,
                                               uint8_t, uint8_t, uint8_t, uint8_t)),
                        SCRIPT_METHOD(NewGuid), SCRIPT_METHOD(Parse), SCRIPT_METHOD(TryParse),
                        SCRIPT_METHOD(ParseExact), SCRIPT_METHOD(TryParseExact), SCRIPT_METHOD(ToByteArray),
                        SCRIPT_METHOD_SIG(ToString, Ref<String>()),
                        SCRIPT_METHOD_SIG(ToString, Ref<String>(Ref<String>)),
                        SCRIPT_METHOD_SIG(Equals, bool(Ref<System::Object>)), SCRIPT_METHOD_SIG(Equals, bool(Guid)),
                        SCRIPT_METHOD(GetHashCode), SCRIPT_METHOD(CompareTo), SCRIPT_METHOD(op_Equality),
                        SCRIPT_METHOD(op_Inequality));

namespace
{

// Random bytes in blocks, so a new identifier costs a copy rather than a system call.
struct RandomPool
{
    uint8_t bytes[4096];
    size_t used = sizeof bytes;
};
thread_local RandomPool t_pool;

void RandomBytes(uint8_t* out, size_t count)
{
    RandomPool& p = t_pool;
    if (p.used + count > sizeof p.bytes)
    {
        size_t filled = 0;
        while (filled < sizeof p.bytes)
        {
            const ssize_t n = getrandom(p.bytes + filled, sizeof p.bytes - filled, 0);
            if (n < 0)
            {
                if (errno == EINTR)
                    continue;
                scriptrt::Log(scriptrt::LogLevel::Error, "getrandom failed (errno %d)", errno);
                scriptrt::RaiseInvalidOperation("No random bytes are available for a new Guid.");
            }
            filled += size_t(n);
        }
        p.used = 0;
    }
    memcpy(out, p.bytes + p.used, count);
    memset(p.bytes + p.used, 0, count);
    p.used += count;
}

int HexValue(char16_t c)
{
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    return -1;
}

bool Hex(std::u16string_view s, size_t& i, int digits, uint64_t& out)
{
    out = 0;
    if (i + size_t(digits) > s.size())
        return false;
    for (int k = 0; k < digits; ++k)
    {
        const int v = HexValue(s[i + size_t(k)]);
        if (v < 0)
            return false;
        out = out << 4 | uint64_t(v);
    }
    i += size_t(digits);
    return true;
}

bool Expect(std::u16string_view s, size_t& i, char16_t c)
{
    if (i < s.size() && s[i] == c)
    {
        ++i;
        return true;
    }
    return false;
}

// The 32 digits with or without hyphens and braces ('N', 'D', 'B', 'P').
bool ParseDigits(std::u16string_view s, char16_t form, Guid& g)
{
    size_t i = 0;
    const bool hyphens = form != u'N';
    const char16_t open = form == u'B' ? u'{' : form == u'P' ? u'(' : 0;
    const char16_t close = form == u'B' ? u'}' : form == u'P' ? u')' : 0;
    if (open && !Expect(s, i, open))
        return false;
    uint64_t a, b, c, d, e;
    if (!Hex(s, i, 8, a) || (hyphens && !Expect(s, i, u'-')) || !Hex(s, i, 4, b) || (hyphens && !Expect(s, i, u'-')) ||
        !Hex(s, i, 4, c) || (hyphens && !Expect(s, i, u'-')) || !Hex(s, i, 4, d) || (hyphens && !Expect(s, i, u'-')) ||
        !Hex(s, i, 12, e))
        return false;
    if (close && !Expect(s, i, close))
        return false;
    if (i != s.size())
        return false;
    g._a = int32_t(uint32_t(a));
    g._b = int16_t(uint16_t(b));
    g._c = int16_t(uint16_t(c));
    uint8_t tail[8] = {uint8_t(d >> 8), uint8_t(d)};
    for (int k = 0; k < 6; ++k)
        tail[2 + k] = uint8_t(e >> (40 - 8 * k));
    memcpy(&g._d, tail, 8);
    return true;
}

// "{0xhhhhhhhh,0xhhhh,0xhhhh,{0xhh,0xhh,0xhh,0xhh,0xhh,0xhh,0xhh,0xhh}}" with 1..n digits per part.
bool ParseX(std::u16string_view s, Guid& g)
{
    size_t i = 0;
    auto part = [&](int maxDigits, uint64_t& v) {
        if (!(Expect(s, i, u'0') && (Expect(s, i, u'x') || Expect(s, i, u'X'))))
            return false;
        int n = 0;
        v = 0;
        while (i < s.size() && HexValue(s[i]) >= 0)
        {
            if (++n > maxDigits)
                return false;
            v = v << 4 | uint64_t(HexValue(s[i++]));
        }
        return n > 0;
    };
    uint64_t a, b, c, x;
    if (!Expect(s, i, u'{') || !part(8, a) || !Expect(s, i, u',') || !part(4, b) || !Expect(s, i, u',') ||
        !part(4, c) || !Expect(s, i, u',') || !Expect(s, i, u'{'))
        return false;
    uint8_t rest[8];
    for (int k = 0; k < 8; ++k)
    {
        if ((k > 0 && !Expect(s, i, u',')) || !part(2, x))
            return false;
        rest[k] = uint8_t(x);
    }
    if (!Expect(s, i, u'}') || !Expect(s, i, u'}') || i != s.size())
        return false;
    g._a = int32_t(uint32_t(a));
    g._b = int16_t(uint16_t(b));
    g._c = int16_t(uint16_t(c));
    memcpy(&g._d, rest, 8);
    return true;
}

std::u16string_view Trimmed(std::u16string_view s)
{
    auto space = [](char16_t c) { return c == u' ' || (c >= 9 && c <= 13) || c == 0xA0; };
    while (!s.empty() && space(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && space(s.back()))
        s.remove_suffix(1);
    return s;
}

bool ParseAny(std::u16string_view s, Guid& g)
{
    s = Trimmed(s);
    if (s.empty())
        return false;
    if (s[0] == u'{' && s.find(u',') != std::u16string_view::npos)
        return ParseX(s, g);
    if (s[0] == u'{')
        return ParseDigits(s, u'B', g);
    if (s[0] == u'(')
        return ParseDigits(s, u'P', g);
    if (s.size() == 32)
        return ParseDigits(s, u'N', g);
    return ParseDigits(s, u'D', g);
}

// 0 for a bad format text, else the form letter.
char16_t FormLetter(const Ref<String>& format)
{
    if (!format.object() || format->get_Length() == 0)
        return u'D';
    if (format->get_Length() != 1)
        return 0;
    const char16_t c = format->get_Chars(0);
    switch (c)
    {
        case u'D':
        case u'd': return u'D';
        case u'N':
        case u'n': return u'N';
        case u'B':
        case u'b': return u'B';
        case u'P':
        case u'p': return u'P';
        case u'X':
        case u'x': return u'X';
        default: return 0;
    }
}

[[noreturn]] void RaiseBadGuid()
{
    scriptrt::RaiseFormat("Unrecognized Guid format.");
}

} // namespace

namespace System
{

GuidStatics& Guid::S()
{
    static GuidStatics s;
    return s;
}

Guid Guid::FromBytes(const uint8_t b[16])
{
    Guid g;
    g._a = int32_t(uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24);
    g._b = int16_t(uint16_t(b[4] | b[5] << 8));
    g._c = int16_t(uint16_t(b[6] | b[7] << 8));
    memcpy(&g._d, b + 8, 8);
    return g;
}

void Guid::CopyBytes(uint8_t out[16]) const
{
    const uint32_t a = uint32_t(_a);
    out[0] = uint8_t(a);
    out[1] = uint8_t(a >> 8);
    out[2] = uint8_t(a >> 16);
    out[3] = uint8_t(a >> 24);
    out[4] = uint8_t(uint16_t(_b));
    out[5] = uint8_t(uint16_t(_b) >> 8);
    out[6] = uint8_t(uint16_t(_c));
    out[7] = uint8_t(uint16_t(_c) >> 8);
    memcpy(out + 8, &_d, 8);
}

void Guid::ctor(Ref<scriptrt::Array<uint8_t>> bytes)
{
    if (!bytes.object())
        scriptrt::RaiseArgumentNull("b");
    if (bytes->get_Length() != 16)
        scriptrt::RaiseArgument("Byte array for GUID must be exactly 16 bytes long.");
    *this = FromBytes(bytes->data());
}

void Guid::ctor(Ref<String> text)
{
    if (!text.object())
        scriptrt::RaiseArgumentNull("g");
    Guid g{};
    if (!ParseAny(text->View(), g))
        RaiseBadGuid();
    *this = g;
}

void Guid::ctor(int32_t a, int16_t b, int16_t c, Ref<scriptrt::Array<uint8_t>> d)
{
    if (!d.object())
        scriptrt::RaiseArgumentNull("d");
    if (d->get_Length() != 8)
        scriptrt::RaiseArgument("Byte array for GUID must be exactly 8 bytes long.");
    _a = a;
    _b = b;
    _c = c;
    memcpy(&_d, d->data(), 8);
}

void Guid::ctor(int32_t a, int16_t b, int16_t c, uint8_t d, uint8_t e, uint8_t f, uint8_t g, uint8_t h, uint8_t i,
                uint8_t j, uint8_t k)
{
    *this = Guid{a, b, c, d, e, f, g, h, i, j, k};
}

void Guid::ctor(uint32_t a, uint16_t b, uint16_t c, uint8_t d, uint8_t e, uint8_t f, uint8_t g, uint8_t h, uint8_t i,
                uint8_t j, uint8_t k)
{
    *this = Guid{int32_t(a), int16_t(b), int16_t(c), d, e, f, g, h, i, j, k};
}

Guid Guid::NewGuid()
{
    uint8_t b[16];
    RandomBytes(b, 16);
    b[7] = uint8_t((b[7] & 0x0F) | 0x40); // version 4 (the high nibble of the third part)
    b[8] = uint8_t((b[8] & 0x3F) | 0x80); // variant 10xx
    return FromBytes(b);
}

Guid Guid::Parse(Ref<String> input)
{
    if (!input.object())
        scriptrt::RaiseArgumentNull("input");
    Guid g{};
    if (!ParseAny(input->View(), g))
        RaiseBadGuid();
    return g;
}

bool Guid::TryParse(Ref<String> input, Guid& result)
{
    result = Guid{};
    if (!input.object())
        return false;
    Guid g{};
    if (!ParseAny(input->View(), g))
        return false;
    result = g;
    return true;
}

bool Guid::TryParseExact(Ref<String> input, Ref<String> format, Guid& result)
{
    result = Guid{};
    if (!input.object() || !format.object() || format->get_Length() != 1)
        return false;
    const char16_t form = FormLetter(format);
    if (!form)
        return false;
    Guid g{};
    const std::u16string_view s = Trimmed(input->View());
    if (!(form == u'X' ? ParseX(s, g) : ParseDigits(s, form, g)))
        return false;
    result = g;
    return true;
}

Guid Guid::ParseExact(Ref<String> input, Ref<String> format)
{
    if (!input.object())
        scriptrt::RaiseArgumentNull("input");
    if (!format.object())
        scriptrt::RaiseArgumentNull("format");
    if (!FormLetter(format) || format->get_Length() != 1)
        scriptrt::RaiseFormat("Format String can be only \"D\", \"d\", \"N\", \"n\", \"P\", \"p\", \"B\", \"b\", "
                              "\"X\" or \"x\".");
    Guid g;
    if (!TryParseExact(input, format, g))
        RaiseBadGuid();
    return g;
}

Ref<scriptrt::Array<uint8_t>> Guid::ToByteArray() const
{
    Ref<scriptrt::Array<uint8_t>> out = scriptrt::Array<uint8_t>::New(16);
    CopyBytes(out->data());
    return out;
}

Ref<String> Guid::ToString() const
{
    return ToString(nullptr);
}

Ref<String> Guid::ToString(Ref<String> format) const
{
    const char16_t form = FormLetter(format);
    if (!form)
        scriptrt::RaiseFormat("Format String can be only \"D\", \"d\", \"N\", \"n\", \"P\", \"p\", \"B\", \"b\", "
                              "\"X\" or \"x\".");
    static const char16_t* hex = u"0123456789abcdef";
    uint8_t tail[8];
    memcpy(tail, &_d, 8);
    char16_t out[68];
    size_t n = 0;
    auto put = [&](uint64_t v, int digits) {
        for (int k = digits - 1; k >= 0; --k)
            out[n++] = hex[(v >> (4 * k)) & 15];
    };
    if (form == u'X')
    {
        auto lit = [&](const char16_t* s) {
            while (*s)
                out[n++] = *s++;
        };
        lit(u"{0x");
        put(uint32_t(_a), 8);
        lit(u",0x");
        put(uint16_t(_b), 4);
        lit(u",0x");
        put(uint16_t(_c), 4);
        lit(u",{");
        for (int k = 0; k < 8; ++k)
        {
            lit(k ? u",0x" : u"0x");
            put(tail[k], 2);
        }
        lit(u"}}");
        return String::FromUTF16(out, int32_t(n));
    }
    const bool hyphens = form != u'N';
    if (form == u'B')
        out[n++] = u'{';
    if (form == u'P')
        out[n++] = u'(';
    put(uint32_t(_a), 8);
    if (hyphens)
        out[n++] = u'-';
    put(uint16_t(_b), 4);
    if (hyphens)
        out[n++] = u'-';
    put(uint16_t(_c), 4);
    if (hyphens)
        out[n++] = u'-';
    put(tail[0], 2);
    put(tail[1], 2);
    if (hyphens)
        out[n++] = u'-';
    for (int k = 0; k < 6; ++k)
        put(tail[2 + k], 2);
    if (form == u'B')
        out[n++] = u'}';
    if (form == u'P')
        out[n++] = u')';
    return String::FromUTF16(out, int32_t(n));
}

bool Guid::EqualsValue(const Guid& o) const
{
    return _a == o._a && _b == o._b && _c == o._c && memcmp(&_d, &o._d, 8) == 0;
}

bool Guid::Equals(Ref<Object> other) const
{
    System::Object* o = other.object();
    if (!o || o->GetClassInfo() != Class())
        return false;
    return EqualsValue(scriptrt::Unbox<Guid>(other));
}

int32_t Guid::GetHashCode() const
{
    return _a ^ ((int32_t(_b) << 16) | int32_t(uint16_t(_c))) ^ ((int32_t(_f) << 24) | _k);
}

int32_t Guid::CompareTo(Guid v) const
{
    auto cmp = [](uint64_t x, uint64_t y) { return x < y ? -1 : x > y ? 1 : 0; };
    if (_a != v._a)
        return cmp(uint32_t(_a), uint32_t(v._a));
    if (_b != v._b)
        return cmp(uint16_t(_b), uint16_t(v._b));
    if (_c != v._c)
        return cmp(uint16_t(_c), uint16_t(v._c));
    uint8_t mine[8], theirs[8];
    memcpy(mine, &_d, 8);
    memcpy(theirs, &v._d, 8);
    for (int k = 0; k < 8; ++k)
        if (mine[k] != theirs[k])
            return cmp(mine[k], theirs[k]);
    return 0;
}

} // namespace System
