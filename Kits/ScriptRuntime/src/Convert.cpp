// System.Convert: one conversion template over the primitive kinds, Base64, radix conversions.
#undef SCRIPTRT_IMAGE
#define SCRIPTRT_IMAGE "mscorlib.dll"
#include "scriptrt/Convert.h"

#include <cmath>
#include <cstring>
#include <type_traits>

#include "LibraryReflect.h"
#include "scriptrt/Box.h"
#include "scriptrt/Corlib.h"
#include "scriptrt/Failures.h"
#include "scriptrt/Numbers.h"
#include "scriptrt/StringLibrary.h"

namespace scriptrt
{

namespace
{

template<class T>
const char* NameOf()
{
    if constexpr (std::is_same_v<T, bool>)
        return "Boolean";
    else if constexpr (std::is_same_v<T, char16_t>)
        return "Char";
    else if constexpr (std::is_same_v<T, int8_t>)
        return "SByte";
    else if constexpr (std::is_same_v<T, uint8_t>)
        return "Byte";
    else if constexpr (std::is_same_v<T, int16_t>)
        return "Int16";
    else if constexpr (std::is_same_v<T, uint16_t>)
        return "UInt16";
    else if constexpr (std::is_same_v<T, int32_t>)
        return "Int32";
    else if constexpr (std::is_same_v<T, uint32_t>)
        return "UInt32";
    else if constexpr (std::is_same_v<T, int64_t>)
        return "Int64";
    else if constexpr (std::is_same_v<T, uint64_t>)
        return "UInt64";
    else if constexpr (std::is_same_v<T, float>)
        return "Single";
    else if constexpr (std::is_same_v<T, double>)
        return "Double";
    else
        return "String";
}

template<class T>
[[noreturn]] void RaiseRange()
{
    const char* name = NameOf<T>();
    const bool vowel = name[0] == 'I' || name[0] == 'U';
    const std::string message =
        std::string("Value was either too large or too small for ") + (vowel ? "an " : "a ") + name + ".";
    RaiseOverflow(message.c_str());
}

template<class R, class S>
[[noreturn]] void RaiseCast()
{
    const std::string message = std::string("Invalid cast from '") + NameOf<S>() + "' to '" + NameOf<R>() + "'.";
    RaiseException("System", "InvalidCastException", "%s", message.c_str());
}

// Rounds to the nearest integer, halves to even.
double RoundEven(double v)
{
    return std::nearbyint(v); // the default rounding mode is to nearest, ties to even
}

template<class R>
R FromInteger(int64_t v, bool isUnsignedSource, uint64_t u)
{
    if constexpr (std::is_same_v<R, bool>)
        return isUnsignedSource ? u != 0 : v != 0;
    else if constexpr (std::is_floating_point_v<R>)
        return isUnsignedSource ? R(u) : R(v);
    else
    {
        using L = std::numeric_limits<R>;
        if (isUnsignedSource)
        {
            if (u > uint64_t(L::max()))
                RaiseRange<R>();
            return R(u);
        }
        if (v < int64_t(L::min()) || (v > 0 && uint64_t(v) > uint64_t(L::max())))
            RaiseRange<R>();
        return R(v);
    }
}

template<class R>
R FromFloating(double v)
{
    if constexpr (std::is_same_v<R, bool>)
        return v != 0;
    else if constexpr (std::is_same_v<R, double>)
        return v;
    else if constexpr (std::is_same_v<R, float>)
    {
        // Beyond the Single range the value becomes infinite, as the class library's cast does.
        if (std::fabs(v) >= 0x1.ffffffp127)
            return v > 0 ? INFINITY : -INFINITY;
        return float(v);
    }
    else
    {
        const double r = RoundEven(v);
        using L = std::numeric_limits<R>;
        // Exact bounds: the largest 64-bit values are not doubles, so compare against powers of two.
        const double lo = L::is_signed ? -std::ldexp(1.0, L::digits) : 0.0;
        const double hi = std::ldexp(1.0, L::digits);
        if (!(r >= lo && r < hi))
            RaiseRange<R>();
        if constexpr (L::is_signed)
            return R(int64_t(r));
        else
            return R(uint64_t(r));
    }
}

template<class R>
R FromString(const Ref<String>& s);

template<class R, class S>
R ConvertValue(const S& value)
{
    if constexpr (std::is_same_v<R, Ref<String>>)
    {
        if constexpr (std::is_same_v<S, Ref<String>>)
            return value; // null stays null
        else
            return ToStringOf(value);
    }
    else if constexpr (std::is_same_v<S, Ref<String>>)
    {
        return FromString<R>(value);
    }
    else if constexpr (std::is_same_v<S, Ref<System::Object>>)
    {
        if (!value.object())
            return R();
        if (auto s = As<String>(value); s.object())
            return FromString<R>(s);
        const ClassInfo* k = value->GetClassInfo();
        const void* p = UnboxAddress(value.object());
        auto load = [&](auto tag) {
            decltype(tag) v;
            memcpy(&v, p, sizeof v);
            return ConvertValue<R>(v);
        };
        switch (k->IsEnum() ? k->enumBaseType->code : k->typeCode)
        {
            case kTypeBoolean: return load(bool());
            case kTypeChar: return load(char16_t());
            case kTypeI1: return load(int8_t());
            case kTypeU1: return load(uint8_t());
            case kTypeI2: return load(int16_t());
            case kTypeU2: return load(uint16_t());
            case kTypeI4: return load(int32_t());
            case kTypeU4: return load(uint32_t());
            case kTypeI8: return load(int64_t());
            case kTypeU8: return load(uint64_t());
            case kTypeR4: return load(float());
            case kTypeR8: return load(double());
            default: RaiseInvalidCast(value.object(), ClassOf<R>());
        }
    }
    else if constexpr (std::is_same_v<R, S>)
    {
        return value;
    }
    else if constexpr (std::is_same_v<S, bool>)
    {
        if constexpr (std::is_same_v<R, char16_t>)
            RaiseCast<R, S>();
        else
            return R(value ? 1 : 0);
    }
    else if constexpr (std::is_same_v<R, char16_t>)
    {
        if constexpr (std::is_floating_point_v<S>)
            RaiseCast<R, S>();
        else
        {
            if ((std::is_signed_v<S> && value < 0) || uint64_t(value) > 0xFFFF)
                RaiseRange<R>();
            return char16_t(value);
        }
    }
    else if constexpr (std::is_same_v<S, char16_t>)
    {
        if constexpr (std::is_same_v<R, bool> || std::is_floating_point_v<R>)
            RaiseCast<R, S>();
        else
            return FromInteger<R>(int64_t(value), false, 0);
    }
    else if constexpr (std::is_floating_point_v<S>)
    {
        return FromFloating<R>(double(value));
    }
    else if constexpr (std::is_unsigned_v<S>)
    {
        return FromInteger<R>(0, true, uint64_t(value));
    }
    else
    {
        return FromInteger<R>(int64_t(value), false, 0);
    }
}

template<class R>
R FromString(const Ref<String>& s)
{
    if (!s.object())
    {
        if constexpr (std::is_same_v<R, char16_t>)
            RaiseArgumentNull("value");
        else
            return R();
    }
    if constexpr (std::is_same_v<R, bool>)
        return ParseBoolean(s);
    else if constexpr (std::is_same_v<R, char16_t>)
    {
        if (s->get_Length() != 1)
            RaiseFormat("String must be exactly one character long.");
        return s->Chars()[0];
    }
    else if constexpr (std::is_floating_point_v<R>)
        return R(ParseFloating(s, NumberStyles::Float | NumberStyles::AllowThousands, std::is_same_v<R, float>));
    else if constexpr (std::is_signed_v<R>)
        return R(ParseSigned(s, NumberStyles::Integer, int(sizeof(R))));
    else
        return R(ParseUnsigned(s, NumberStyles::Integer, int(sizeof(R))));
}

// Digits of a radix; the result is the bits of a `bits`-wide integer.
uint64_t ParseRadix(const Ref<String>& s, int32_t base, int bits, bool allowMinus, bool& negative)
{
    negative = false;
    if (base != 2 && base != 8 && base != 10 && base != 16)
        RaiseArgument("Invalid Base.");
    if (!s.object())
        return 0;
    const std::u16string_view t = s->View();
    if (t.empty())
        RaiseArgumentOutOfRange("startIndex", "Index was out of range. Must be non-negative and less than the size "
                                              "of the collection.");
    size_t i = 0;
    if (t[0] == '-')
    {
        if (base != 10)
            RaiseArgument("String cannot contain a minus sign if the base is not 10.");
        if (!allowMinus)
            RaiseRange<uint64_t>();
        negative = true;
        ++i;
    }
    else if (t[0] == '+')
        ++i;
    if (base == 16 && t.size() - i >= 2 && t[i] == '0' && (t[i + 1] == 'x' || t[i + 1] == 'X'))
        i += 2;
    const size_t first = i;
    uint64_t v = 0;
    bool overflow = false;
    for (; i < t.size(); ++i)
    {
        const char16_t c = t[i];
        int d = c >= '0' && c <= '9'   ? c - '0'
                : c >= 'a' && c <= 'z' ? c - 'a' + 10
                : c >= 'A' && c <= 'Z' ? c - 'A' + 10
                                       : 99;
        if (d >= base)
            break;
        if (v > (~uint64_t(0) - uint64_t(d)) / uint64_t(base))
            overflow = true;
        v = v * uint64_t(base) + uint64_t(d);
    }
    if (i == first)
        RaiseFormat("Could not find any recognizable digits.");
    if (i != t.size())
        RaiseFormat("Additional non-parsable characters are at the end of the string.");
    if (overflow || (bits < 64 && base != 10 && (v >> bits)))
        RaiseOverflow("Value was either too large or too small for the target type.");
    return v;
}

template<class R>
R FromRadix(const Ref<String>& s, int32_t base)
{
    bool negative = false;
    const uint64_t v = ParseRadix(s, base, int(sizeof(R) * 8), std::is_signed_v<R>, negative);
    if (base != 10)
        return R(v); // the bits, two's complement for signed types
    if constexpr (std::is_signed_v<R>)
    {
        const uint64_t limit = uint64_t(std::numeric_limits<R>::max()) + (negative ? 1 : 0);
        if (v > limit)
            RaiseRange<R>();
        return negative ? R(0 - v) : R(v);
    }
    else
    {
        if (v > uint64_t(std::numeric_limits<R>::max()))
            RaiseRange<R>();
        return R(v);
    }
}

Ref<String> ToRadix(int64_t value, int bits, int32_t base)
{
    if (base != 2 && base != 8 && base != 10 && base != 16)
        RaiseArgument("Invalid Base.");
    if (base == 10)
        return FormatInt(value);
    uint64_t u = uint64_t(value);
    if (bits < 64)
        u &= (uint64_t(1) << bits) - 1;
    std::u16string out;
    do
    {
        const int d = int(u % uint64_t(base));
        out.insert(out.begin(), char16_t(d < 10 ? '0' + d : 'a' + d - 10));
        u /= uint64_t(base);
    } while (u);
    return String::FromUTF16(out);
}

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int Base64Value(char16_t c)
{
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}

bool IsBase64White(char16_t c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

} // namespace

std::u16string EncodeBase64(const uint8_t* bytes, size_t count, bool lineBreaks)
{
    std::u16string out;
    out.reserve((count + 2) / 3 * 4 + (lineBreaks ? count / 57 * 2 : 0));
    size_t lineLength = 0;
    for (size_t i = 0; i < count; i += 3)
    {
        if (lineBreaks && lineLength == 76)
        {
            out += u"\r\n";
            lineLength = 0;
        }
        const uint32_t b0 = bytes[i], b1 = i + 1 < count ? bytes[i + 1] : 0, b2 = i + 2 < count ? bytes[i + 2] : 0;
        const uint32_t triple = (b0 << 16) | (b1 << 8) | b2;
        out += char16_t(kAlphabet[(triple >> 18) & 63]);
        out += char16_t(kAlphabet[(triple >> 12) & 63]);
        out += i + 1 < count ? char16_t(kAlphabet[(triple >> 6) & 63]) : u'=';
        out += i + 2 < count ? char16_t(kAlphabet[triple & 63]) : u'=';
        lineLength += 4;
    }
    return out;
}

bool DecodeBase64(std::u16string_view text, std::string& out, const char** reason)
{
    static const char* const kBadChar = "The input is not a valid Base-64 string as it contains a non-base 64 "
                                        "character, more than two padding characters, or an illegal character among "
                                        "the padding characters.";
    static const char* const kBadLength = "Invalid length for a Base-64 char array or string.";
    size_t significant = 0, padding = 0;
    for (char16_t c : text)
    {
        if (IsBase64White(c))
            continue;
        if (c == '=')
        {
            ++padding;
        }
        else
        {
            if (Base64Value(c) < 0 || padding)
            {
                *reason = kBadChar;
                return false;
            }
        }
        ++significant;
    }
    if (padding > 2)
    {
        *reason = kBadChar;
        return false;
    }
    if (significant % 4)
    {
        *reason = kBadLength;
        return false;
    }
    out.clear();
    out.reserve(significant / 4 * 3);
    uint32_t accumulator = 0;
    int bits = 0;
    for (char16_t c : text)
    {
        if (IsBase64White(c) || c == '=')
            continue;
        accumulator = (accumulator << 6) | uint32_t(Base64Value(c));
        bits += 6;
        if (bits >= 8)
        {
            bits -= 8;
            out += char((accumulator >> bits) & 0xFF);
        }
    }
    return true;
}

} // namespace scriptrt

namespace System
{

using scriptrt::Ref;

#define SCRIPTRT_CONVERT_DEFINE_ONE(R, N, S)     \
    R Convert::N(S value)                        \
    {                                            \
        return scriptrt::ConvertValue<R>(value); \
    }
#define SCRIPTRT_CONVERT_DEFINE(R, N)                           \
    SCRIPTRT_CONVERT_SOURCES(SCRIPTRT_CONVERT_DEFINE_ONE, R, N) \
    R Convert::N(Ref<String> value, Ref<IFormatProvider>)       \
    {                                                           \
        return scriptrt::ConvertValue<R>(value);                \
    }                                                           \
    R Convert::N(Ref<Object> value, Ref<IFormatProvider>)       \
    {                                                           \
        return scriptrt::ConvertValue<R>(value);                \
    }
SCRIPTRT_CONVERT_TARGETS(SCRIPTRT_CONVERT_DEFINE)
#undef SCRIPTRT_CONVERT_DEFINE
#undef SCRIPTRT_CONVERT_DEFINE_ONE

uint8_t Convert::ToByte(Ref<String> value, int32_t fromBase)
{
    return scriptrt::FromRadix<uint8_t>(value, fromBase);
}
int8_t Convert::ToSByte(Ref<String> value, int32_t fromBase)
{
    return scriptrt::FromRadix<int8_t>(value, fromBase);
}
int16_t Convert::ToInt16(Ref<String> value, int32_t fromBase)
{
    return scriptrt::FromRadix<int16_t>(value, fromBase);
}
uint16_t Convert::ToUInt16(Ref<String> value, int32_t fromBase)
{
    return scriptrt::FromRadix<uint16_t>(value, fromBase);
}
int32_t Convert::ToInt32(Ref<String> value, int32_t fromBase)
{
    return scriptrt::FromRadix<int32_t>(value, fromBase);
}
uint32_t Convert::ToUInt32(Ref<String> value, int32_t fromBase)
{
    return scriptrt::FromRadix<uint32_t>(value, fromBase);
}
int64_t Convert::ToInt64(Ref<String> value, int32_t fromBase)
{
    return scriptrt::FromRadix<int64_t>(value, fromBase);
}
uint64_t Convert::ToUInt64(Ref<String> value, int32_t fromBase)
{
    return scriptrt::FromRadix<uint64_t>(value, fromBase);
}

Ref<String> Convert::ToString(uint8_t value, int32_t toBase)
{
    return scriptrt::ToRadix(value, 8, toBase);
}
Ref<String> Convert::ToString(int16_t value, int32_t toBase)
{
    return scriptrt::ToRadix(value, 16, toBase);
}
Ref<String> Convert::ToString(int32_t value, int32_t toBase)
{
    return scriptrt::ToRadix(value, 32, toBase);
}
Ref<String> Convert::ToString(int64_t value, int32_t toBase)
{
    return scriptrt::ToRadix(value, 64, toBase);
}
Ref<String> Convert::ToString(int32_t value, Ref<IFormatProvider>)
{
    return scriptrt::ToStringOf(value);
}
Ref<String> Convert::ToString(int64_t value, Ref<IFormatProvider>)
{
    return scriptrt::ToStringOf(value);
}
Ref<String> Convert::ToString(float value, Ref<IFormatProvider>)
{
    return scriptrt::ToStringOf(value);
}
Ref<String> Convert::ToString(double value, Ref<IFormatProvider>)
{
    return scriptrt::ToStringOf(value);
}
Ref<String> Convert::ToString(bool value, Ref<IFormatProvider>)
{
    return scriptrt::ToStringOf(value);
}

Ref<Object> Convert::ChangeType(Ref<Object> value, Ref<Type> conversionType)
{
    if (!conversionType.object())
        scriptrt::RaiseArgumentNull("conversionType");
    const scriptrt::ClassInfo* k = conversionType->Info();
    if (!value.object())
    {
        if (k->IsValueType())
            scriptrt::RaiseException("System", "InvalidCastException",
                                     "Null object cannot be converted to a value "
                                     "type.");
        return nullptr;
    }
    if (value->GetClassInfo() == k)
        return value;
    switch (k->typeCode)
    {
        case scriptrt::kTypeBoolean: return scriptrt::Box(ToBoolean(value));
        case scriptrt::kTypeChar: return scriptrt::Box(ToChar(value));
        case scriptrt::kTypeI1: return scriptrt::Box(ToSByte(value));
        case scriptrt::kTypeU1: return scriptrt::Box(ToByte(value));
        case scriptrt::kTypeI2: return scriptrt::Box(ToInt16(value));
        case scriptrt::kTypeU2: return scriptrt::Box(ToUInt16(value));
        case scriptrt::kTypeI4: return scriptrt::Box(ToInt32(value));
        case scriptrt::kTypeU4: return scriptrt::Box(ToUInt32(value));
        case scriptrt::kTypeI8: return scriptrt::Box(ToInt64(value));
        case scriptrt::kTypeU8: return scriptrt::Box(ToUInt64(value));
        case scriptrt::kTypeR4: return scriptrt::Box(ToSingle(value));
        case scriptrt::kTypeR8: return scriptrt::Box(ToDouble(value));
        case scriptrt::kTypeString: return ToString(value);
        default: break;
    }
    if (k == scriptrt::Core().object)
        return value;
    scriptrt::RaiseInvalidCast(value.object(), k);
}

Ref<Object> Convert::ChangeType(Ref<Object> value, Ref<Type> conversionType, Ref<IFormatProvider>)
{
    return ChangeType(value, conversionType);
}

Ref<String> Convert::ToBase64String(Bytes inArray)
{
    if (!inArray.object())
        scriptrt::RaiseArgumentNull("inArray");
    return ToBase64String(inArray, 0, inArray->get_Length(), Base64FormattingOptions::None);
}

Ref<String> Convert::ToBase64String(Bytes inArray, Base64FormattingOptions options)
{
    if (!inArray.object())
        scriptrt::RaiseArgumentNull("inArray");
    return ToBase64String(inArray, 0, inArray->get_Length(), options);
}

Ref<String> Convert::ToBase64String(Bytes inArray, int32_t offset, int32_t length)
{
    return ToBase64String(inArray, offset, length, Base64FormattingOptions::None);
}

Ref<String> Convert::ToBase64String(Bytes inArray, int32_t offset, int32_t length, Base64FormattingOptions options)
{
    if (!inArray.object())
        scriptrt::RaiseArgumentNull("inArray");
    if (uint32_t(options) > 1)
        scriptrt::RaiseArgument("Illegal enum value.", "options");
    if (offset < 0 || length < 0)
        scriptrt::RaiseArgumentOutOfRange(offset < 0 ? "offset" : "length", "Value must be positive.");
    if (offset > inArray->get_Length() - length)
        scriptrt::RaiseArgumentOutOfRange("offset", "Offset and length must refer to a position in the string.");
    return String::FromUTF16(scriptrt::EncodeBase64(inArray->data() + offset, size_t(length),
                                                    options == Base64FormattingOptions::InsertLineBreaks));
}

int32_t Convert::ToBase64CharArray(Bytes inArray, int32_t offsetIn, int32_t length, CharArray outArray,
                                   int32_t offsetOut)
{
    return ToBase64CharArray(inArray, offsetIn, length, outArray, offsetOut, Base64FormattingOptions::None);
}

int32_t Convert::ToBase64CharArray(Bytes inArray, int32_t offsetIn, int32_t length, CharArray outArray,
                                   int32_t offsetOut, Base64FormattingOptions options)
{
    if (!outArray.object())
        scriptrt::RaiseArgumentNull("outArray");
    Ref<String> text = ToBase64String(inArray, offsetIn, length, options);
    if (offsetOut < 0 || offsetOut > outArray->get_Length() - text->get_Length())
        scriptrt::RaiseArgumentOutOfRange("offsetOut", "Either offset did not refer to a position in the string, or "
                                                       "there is an insufficient length of destination character "
                                                       "array.");
    if (text->get_Length())
        memcpy(outArray->data() + offsetOut, text->Chars(), size_t(text->get_Length()) * 2);
    return text->get_Length();
}

namespace
{
Convert::Bytes DecodeOrRaise(std::u16string_view text)
{
    std::string bytes;
    const char* reason = nullptr;
    if (!scriptrt::DecodeBase64(text, bytes, &reason))
        scriptrt::RaiseFormat(reason);
    Convert::Bytes out = scriptrt::Array<uint8_t>::New(int64_t(bytes.size()));
    if (!bytes.empty())
        memcpy(out->data(), bytes.data(), bytes.size());
    return out;
}
} // namespace

Convert::Bytes Convert::FromBase64String(Ref<String> s)
{
    if (!s.object())
        scriptrt::RaiseArgumentNull("s");
    return DecodeOrRaise(s->View());
}

Convert::Bytes Convert::FromBase64CharArray(CharArray inArray, int32_t offset, int32_t length)
{
    if (!inArray.object())
        scriptrt::RaiseArgumentNull("inArray");
    if (offset < 0 || length < 0)
        scriptrt::RaiseArgumentOutOfRange(offset < 0 ? "offset" : "length", "Index was out of range.");
    if (offset > inArray->get_Length() - length)
        scriptrt::RaiseArgumentOutOfRange("offset", "Offset and length must refer to a position in the string.");
    return DecodeOrRaise(std::u16string_view(inArray->data() + offset, size_t(length)));
}

} // namespace System

using ConvertClass = System::Convert;
using StrRef = scriptrt::Ref<System::String>;
using ObjRef = scriptrt::Ref<System::Object>;
using ProviderRef = scriptrt::Ref<System::IFormatProvider>;
using Bytes = System::Convert::Bytes;
using CharArray = System::Convert::CharArray;
using System::Base64FormattingOptions;

#define SCRIPTRT_CONVERT_REFLECT_ONE(R, N, S) SCRIPT_METHOD_SIG(N, R(S)),
#define SCRIPTRT_CONVERT_REFLECT(R, N)                           \
    SCRIPTRT_CONVERT_SOURCES(SCRIPTRT_CONVERT_REFLECT_ONE, R, N) \
    SCRIPT_METHOD_SIG(N, R(StrRef, ProviderRef)), SCRIPT_METHOD_SIG(N, R(ObjRef, ProviderRef)),
SCRIPT_REFLECT(
    System::Convert, "System",
    SCRIPTRT_CONVERT_TARGETS(SCRIPTRT_CONVERT_REFLECT) SCRIPT_METHOD_SIG(ToDouble, double(System::Decimal)),
    SCRIPT_METHOD_SIG(ToByte, uint8_t(StrRef, int32_t)), SCRIPT_METHOD_SIG(ToSByte, int8_t(StrRef, int32_t)),
    SCRIPT_METHOD_SIG(ToInt16, int16_t(StrRef, int32_t)), SCRIPT_METHOD_SIG(ToUInt16, uint16_t(StrRef, int32_t)),
    SCRIPT_METHOD_SIG(ToInt32, int32_t(StrRef, int32_t)), SCRIPT_METHOD_SIG(ToUInt32, uint32_t(StrRef, int32_t)),
    SCRIPT_METHOD_SIG(ToInt64, int64_t(StrRef, int32_t)), SCRIPT_METHOD_SIG(ToUInt64, uint64_t(StrRef, int32_t)),
    SCRIPT_METHOD_SIG(ToString, StrRef(uint8_t, int32_t)), SCRIPT_METHOD_SIG(ToString, StrRef(int16_t, int32_t)),
    SCRIPT_METHOD_SIG(ToString, StrRef(int32_t, int32_t)), SCRIPT_METHOD_SIG(ToString, StrRef(int64_t, int32_t)),
    SCRIPT_METHOD_SIG(ToString, StrRef(int32_t, ProviderRef)),
    SCRIPT_METHOD_SIG(ToString, StrRef(int64_t, ProviderRef)), SCRIPT_METHOD_SIG(ToString, StrRef(float, ProviderRef)),
    SCRIPT_METHOD_SIG(ToString, StrRef(double, ProviderRef)), SCRIPT_METHOD_SIG(ToString, StrRef(bool, ProviderRef)),
    SCRIPT_METHOD_SIG(ChangeType, ObjRef(ObjRef, scriptrt::Ref<System::Type>)),
    SCRIPT_METHOD_SIG(ChangeType, ObjRef(ObjRef, scriptrt::Ref<System::Type>, ProviderRef)),
    SCRIPT_METHOD_SIG(ToBase64String, StrRef(Bytes)),
    SCRIPT_METHOD_SIG(ToBase64String, StrRef(Bytes, Base64FormattingOptions)),
    SCRIPT_METHOD_SIG(ToBase64String, StrRef(Bytes, int32_t, int32_t)),
    SCRIPT_METHOD_SIG(ToBase64String, StrRef(Bytes, int32_t, int32_t, Base64FormattingOptions)),
    SCRIPT_METHOD_SIG(ToBase64CharArray, int32_t(Bytes, int32_t, int32_t, CharArray, int32_t)),
    SCRIPT_METHOD_SIG(ToBase64CharArray, int32_t(Bytes, int32_t, int32_t, CharArray, int32_t, Base64FormattingOptions)),
    SCRIPT_METHOD(FromBase64String), SCRIPT_METHOD(FromBase64CharArray));
#undef SCRIPTRT_CONVERT_REFLECT
#undef SCRIPTRT_CONVERT_REFLECT_ONE
