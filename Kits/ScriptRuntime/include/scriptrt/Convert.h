#pragma once
// System.Convert: conversions between the primitives, strings and boxes, and Base64.
//
//   int32_t n = Convert::ToInt32(2.5);                  // 2: rounds half to even
//   int32_t h = Convert::ToInt32("ff"_s, 16);           // 255
//   Ref<String> b64 = Convert::ToBase64String(bytes);
//   auto back = Convert::FromBase64String(b64);         // white space skipped; "AAA" raises FormatException
//
// Out-of-range values raise OverflowException, impossible ones (Char to Double, an object that is
// not a primitive or string) InvalidCastException; strings parse in the invariant culture, and a
// null string converts to zero or false.
#include <cstdint>

#include "scriptrt/Array.h"
#include "scriptrt/Decimal.h"
#include "scriptrt/Enum.h"
#include "scriptrt/String.h"

namespace System
{

class IFormatProvider;

enum class Base64FormattingOptions : int32_t
{
    None = 0,
    InsertLineBreaks = 1
};
#pragma push_macro("SCRIPTRT_IMAGE")
#undef SCRIPTRT_IMAGE
#define SCRIPTRT_IMAGE "mscorlib.dll"
SCRIPT_ENUM(Base64FormattingOptions, "System", None, InsertLineBreaks);
#pragma pop_macro("SCRIPTRT_IMAGE")

// The sources every To* conversion takes, and the targets (result type and method name).
// clang-format off
#define SCRIPTRT_CONVERT_SOURCES(X, R, N)                                                         \
    X(R, N, bool) X(R, N, char16_t) X(R, N, int8_t) X(R, N, uint8_t) X(R, N, int16_t)             \
    X(R, N, uint16_t) X(R, N, int32_t) X(R, N, uint32_t) X(R, N, int64_t) X(R, N, uint64_t)       \
    X(R, N, float) X(R, N, double) X(R, N, scriptrt::Ref<::System::String>)                       \
    X(R, N, scriptrt::Ref<::System::Object>)
#define SCRIPTRT_CONVERT_TARGETS(X)                                                               \
    X(bool, ToBoolean) X(char16_t, ToChar) X(int8_t, ToSByte) X(uint8_t, ToByte)                  \
    X(int16_t, ToInt16) X(uint16_t, ToUInt16) X(int32_t, ToInt32) X(uint32_t, ToUInt32)           \
    X(int64_t, ToInt64) X(uint64_t, ToUInt64) X(float, ToSingle) X(double, ToDouble)              \
    X(scriptrt::Ref<::System::String>, ToString)
// clang-format on

class Convert : public Object
{ // "System.Convert"
    SCRIPT_CLASS(Convert, Object);

public:
    template<class T>
    using Ref = scriptrt::Ref<T>;
    using Bytes = Ref<scriptrt::Array<uint8_t>>;
    using CharArray = Ref<scriptrt::Array<char16_t>>;

#define SCRIPTRT_CONVERT_DECLARE_ONE(R, N, S) static R N(S value);
#define SCRIPTRT_CONVERT_DECLARE(R, N)                            \
    SCRIPTRT_CONVERT_SOURCES(SCRIPTRT_CONVERT_DECLARE_ONE, R, N)  \
    static R N(Ref<String> value, Ref<IFormatProvider> provider); \
    static R N(Ref<Object> value, Ref<IFormatProvider> provider);
    SCRIPTRT_CONVERT_TARGETS(SCRIPTRT_CONVERT_DECLARE)
#undef SCRIPTRT_CONVERT_DECLARE
#undef SCRIPTRT_CONVERT_DECLARE_ONE

    // Digits in base 2, 8, 10 or 16 ("0x" allowed for 16); other bases are the two's-complement bits.
    static double ToDouble(Decimal value)
    {
        return value.ToDouble();
    }
    static uint8_t ToByte(Ref<String> value, int32_t fromBase);
    static int8_t ToSByte(Ref<String> value, int32_t fromBase);
    static int16_t ToInt16(Ref<String> value, int32_t fromBase);
    static uint16_t ToUInt16(Ref<String> value, int32_t fromBase);
    static int32_t ToInt32(Ref<String> value, int32_t fromBase);
    static uint32_t ToUInt32(Ref<String> value, int32_t fromBase);
    static int64_t ToInt64(Ref<String> value, int32_t fromBase);
    static uint64_t ToUInt64(Ref<String> value, int32_t fromBase);
    static Ref<String> ToString(uint8_t value, int32_t toBase);
    static Ref<String> ToString(int16_t value, int32_t toBase);
    static Ref<String> ToString(int32_t value, int32_t toBase);
    static Ref<String> ToString(int64_t value, int32_t toBase);
    // With a provider (ignored: always the invariant culture).
    static Ref<String> ToString(int32_t value, Ref<IFormatProvider> provider);
    static Ref<String> ToString(int64_t value, Ref<IFormatProvider> provider);
    static Ref<String> ToString(float value, Ref<IFormatProvider> provider);
    static Ref<String> ToString(double value, Ref<IFormatProvider> provider);
    static Ref<String> ToString(bool value, Ref<IFormatProvider> provider);

    // A box of the primitive (or string) `conversionType` names; null stays null for reference
    // types and raises InvalidCastException for value types.
    static Ref<Object> ChangeType(Ref<Object> value, Ref<Type> conversionType);
    static Ref<Object> ChangeType(Ref<Object> value, Ref<Type> conversionType, Ref<IFormatProvider> provider);

    static Ref<String> ToBase64String(Bytes inArray);
    static Ref<String> ToBase64String(Bytes inArray, Base64FormattingOptions options);
    static Ref<String> ToBase64String(Bytes inArray, int32_t offset, int32_t length);
    static Ref<String> ToBase64String(Bytes inArray, int32_t offset, int32_t length, Base64FormattingOptions options);
    static int32_t ToBase64CharArray(Bytes inArray, int32_t offsetIn, int32_t length, CharArray outArray,
                                     int32_t offsetOut);
    static int32_t ToBase64CharArray(Bytes inArray, int32_t offsetIn, int32_t length, CharArray outArray,
                                     int32_t offsetOut, Base64FormattingOptions options);
    static Bytes FromBase64String(Ref<String> s);
    static Bytes FromBase64CharArray(CharArray inArray, int32_t offset, int32_t length);
};

} // namespace System

namespace scriptrt
{
// Base64 of native bytes (76-character lines ending "\r\n" with `lineBreaks`).
std::u16string EncodeBase64(const uint8_t* bytes, size_t count, bool lineBreaks);
// False (with a reason) when the text is not Base64: characters outside the alphabet and white
// space, a length (without white space) not a multiple of 4, misplaced or surplus '='.
bool DecodeBase64(std::u16string_view text, std::string& out, const char** reason);
} // namespace scriptrt
