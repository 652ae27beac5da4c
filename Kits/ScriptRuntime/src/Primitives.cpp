// The primitives' own members (Int32.Parse, Single.IsNaN, Char.IsDigit, MinValue, ...), added to
// the primitive classes the core library builds, and System.Enum's static methods.
#undef SCRIPTRT_IMAGE
#define SCRIPTRT_IMAGE "mscorlib.dll"
#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>
#include <type_traits>

#include <unicode/uchar.h>

#include "Internal.h"
#include "LibraryReflect.h"
#include "scriptrt/Box.h"
#include "scriptrt/Comparers.h"
#include "scriptrt/Corlib.h"
#include "scriptrt/Failures.h"
#include "scriptrt/Numbers.h"
#include "scriptrt/Reflection.h"
#include "scriptrt/StringLibrary.h"

namespace scriptrt
{

namespace
{

using System::IFormatProvider;
using StrRef = Ref<String>;
using ObjRef = Ref<System::Object>;
using ProviderRef = Ref<IFormatProvider>;

template<class V>
const char* ValueName()
{
    if constexpr (std::is_same_v<V, int8_t>)
        return "SByte";
    else if constexpr (std::is_same_v<V, uint8_t>)
        return "Byte";
    else if constexpr (std::is_same_v<V, int16_t>)
        return "Int16";
    else if constexpr (std::is_same_v<V, uint16_t>)
        return "UInt16";
    else if constexpr (std::is_same_v<V, int32_t>)
        return "Int32";
    else if constexpr (std::is_same_v<V, uint32_t>)
        return "UInt32";
    else if constexpr (std::is_same_v<V, int64_t>)
        return "Int64";
    else if constexpr (std::is_same_v<V, uint64_t>)
        return "UInt64";
    else if constexpr (std::is_same_v<V, float>)
        return "Single";
    else if constexpr (std::is_same_v<V, double>)
        return "Double";
    else if constexpr (std::is_same_v<V, bool>)
        return "Boolean";
    else
        return "Char";
}

template<class V>
NumberStyles DefaultStyles()
{
    if constexpr (std::is_floating_point_v<V>)
        return NumberStyles::Float | NumberStyles::AllowThousands;
    else
        return NumberStyles::Integer;
}

template<class V>
bool TryParseValue(const StrRef& s, NumberStyles styles, V& out)
{
    if (!s.object())
        return false;
    if constexpr (std::is_floating_point_v<V>)
    {
        double d = 0;
        if (ParseFloating(s->View(), styles, std::is_same_v<V, float>, d) != ParseResult::Ok)
            return false;
        out = V(d);
    }
    else if constexpr (std::is_signed_v<V>)
    {
        int64_t v = 0;
        if (ParseInteger(s->View(), styles, true, int(sizeof(V)), &v, nullptr) != ParseResult::Ok)
            return false;
        out = V(v);
    }
    else
    {
        uint64_t v = 0;
        if (ParseInteger(s->View(), styles, false, int(sizeof(V)), nullptr, &v) != ParseResult::Ok)
            return false;
        out = V(v);
    }
    return true;
}

template<class V>
V ParseValue(const StrRef& s, NumberStyles styles)
{
    if constexpr (std::is_floating_point_v<V>)
        return V(ParseFloating(s, styles, std::is_same_v<V, float>));
    else if constexpr (std::is_signed_v<V>)
        return V(ParseSigned(s, styles, int(sizeof(V))));
    else
        return V(ParseUnsigned(s, styles, int(sizeof(V))));
}

template<class V>
int32_t HashOf(V v)
{
    if constexpr (std::is_same_v<V, float>)
    {
        // The raw bits, so -0 and 0 differ (the engine's rule for floats).
        int32_t bits;
        memcpy(&bits, &v, 4);
        return bits;
    }
    else if constexpr (std::is_same_v<V, double>)
    {
        if (v == 0)
            return 0;
        uint64_t u;
        memcpy(&u, &v, 8);
        return int32_t(uint32_t(u) ^ uint32_t(u >> 32));
    }
    else if constexpr (sizeof(V) == 8)
        return int32_t(uint32_t(uint64_t(v)) ^ uint32_t(uint64_t(v) >> 32));
    else if constexpr (std::is_same_v<V, int8_t> || std::is_same_v<V, int16_t>)
        return int32_t(v); // sign-extended, as the class library's
    else
        return int32_t(v);
}

template<class V>
int32_t CompareValues(V a, V b)
{
    // The primitives' CompareTo orders as the default comparer does: NaN first and equal to itself.
    return DefaultCompare(a, b);
}

template<class V>
bool EqualValues(V a, V b)
{
    if constexpr (std::is_floating_point_v<V>)
        return a == b || (std::isnan(a) && std::isnan(b));
    else
        return a == b;
}

// The numeric primitives: a value-shaped holder whose members reflection registers on the
// primitive class (instance methods receive the address of the value).
template<class V>
struct Number
{
    V m_value;

    struct Statics
    {
        V MinValue = std::numeric_limits<V>::lowest();
        V MaxValue = std::numeric_limits<V>::max();
        V Epsilon = std::numeric_limits<V>::denorm_min();
        V NaN = std::numeric_limits<V>::quiet_NaN();
        V PositiveInfinity = std::numeric_limits<V>::infinity();
        V NegativeInfinity = -std::numeric_limits<V>::infinity();
    };
    static Statics& S()
    {
        static Statics s;
        return s;
    }

    static V Parse(StrRef s) { return ParseValue<V>(s, DefaultStyles<V>()); }
    static V Parse(StrRef s, NumberStyles styles) { return ParseValue<V>(s, styles); }
    static V Parse(StrRef s, ProviderRef) { return ParseValue<V>(s, DefaultStyles<V>()); }
    static V Parse(StrRef s, NumberStyles styles, ProviderRef) { return ParseValue<V>(s, styles); }
    // Never throw: bad text, bad styles and null give false and 0.
    static bool TryParse(StrRef s, V& result)
    {
        result = V();
        return TryParseValue(s, DefaultStyles<V>(), result) || (result = V(), false);
    }
    static bool TryParse(StrRef s, NumberStyles styles, ProviderRef, V& result)
    {
        result = V();
        return TryParseValue(s, styles, result) || (result = V(), false);
    }
    static bool IsNaN(V v) { return std::isnan(double(v)); }
    static bool IsInfinity(V v) { return std::isinf(double(v)); }
    static bool IsPositiveInfinity(V v) { return std::isinf(double(v)) && v > 0; }
    static bool IsNegativeInfinity(V v) { return std::isinf(double(v)) && v < 0; }

    StrRef ToString() const { return ToString(StrRef()); }
    StrRef ToString(StrRef format) const
    {
        const std::u16string_view f = format.object() ? format->View() : std::u16string_view();
        if constexpr (std::is_floating_point_v<V>)
            return FormatDouble(double(m_value), f, std::is_same_v<V, float>);
        else if constexpr (std::is_signed_v<V>)
            return FormatInt(int64_t(m_value), f, int(sizeof(V)));
        else
            return FormatUInt(uint64_t(m_value), f);
    }
    StrRef ToString(ProviderRef) const { return ToString(StrRef()); }
    StrRef ToString(StrRef format, ProviderRef) const { return ToString(format); }
    int32_t GetHashCode() const { return HashOf(m_value); }
    bool Equals(V other) const { return EqualValues(m_value, other); }
    bool Equals(ObjRef other) const
    {
        return other.object() && other->GetClassInfo() == ClassOf<V>() && Equals(Unbox<V>(other));
    }
    int32_t CompareTo(V other) const { return CompareValues(m_value, other); }
    int32_t CompareTo(ObjRef other) const
    {
        if (!other.object())
            return 1;
        if (other->GetClassInfo() != ClassOf<V>())
        {
            const std::string message = std::string("Object must be of type ") + ValueName<V>() + ".";
            RaiseArgument(message.c_str());
        }
        return CompareTo(Unbox<V>(other));
    }
};

struct Boolean
{
    bool m_value;
    struct Statics
    {
        StrRef TrueString;
        StrRef FalseString;
    };
    static Statics& S()
    {
        static Statics s{String::FromUTF8("True"), String::FromUTF8("False")};
        return s;
    }
    static bool Parse(StrRef s) { return ParseBoolean(s); }
    static bool TryParse(StrRef s, bool& result)
    {
        result = false;
        return s.object() && ParseBoolean(s->View(), result);
    }
    StrRef ToString() const { return ToStringOf(m_value); }
    StrRef ToString(ProviderRef) const { return ToStringOf(m_value); }
    int32_t GetHashCode() const { return m_value ? 1 : 0; }
    bool Equals(bool other) const { return m_value == other; }
    bool Equals(ObjRef other) const
    {
        return other.object() && other->GetClassInfo() == Core().boolean && Unbox<bool>(other) == m_value;
    }
    int32_t CompareTo(bool other) const { return int32_t(m_value) - int32_t(other); }
    int32_t CompareTo(ObjRef other) const
    {
        if (!other.object())
            return 1;
        if (other->GetClassInfo() != Core().boolean)
            RaiseArgument("Object must be of type Boolean.");
        return CompareTo(Unbox<bool>(other));
    }
};

// Character classes through ICU's properties (Unicode general categories).
int8_t Category(char16_t c)
{
    return int8_t(u_charType(UChar32(c)));
}

struct Char
{
    char16_t m_value;
    struct Statics
    {
        char16_t MinValue = 0;
        char16_t MaxValue = 0xFFFF;
    };
    static Statics& S()
    {
        static Statics s;
        return s;
    }
    static char16_t At(const StrRef& s, int32_t index)
    {
        if (!s.object())
            RaiseArgumentNull("s");
        if (uint32_t(index) >= uint32_t(s->get_Length()))
            RaiseArgumentOutOfRange("index");
        return s->Chars()[index];
    }
    static bool IsDigit(char16_t c) { return Category(c) == U_DECIMAL_DIGIT_NUMBER; }
    static bool IsLetter(char16_t c)
    {
        const int8_t k = Category(c);
        return k >= U_UPPERCASE_LETTER && k <= U_OTHER_LETTER;
    }
    static bool IsLetterOrDigit(char16_t c) { return IsLetter(c) || IsDigit(c); }
    static bool IsWhiteSpace(char16_t c) { return IsWhiteSpaceChar(c); }
    static bool IsUpper(char16_t c) { return Category(c) == U_UPPERCASE_LETTER; }
    static bool IsLower(char16_t c) { return Category(c) == U_LOWERCASE_LETTER; }
    static bool IsControl(char16_t c) { return Category(c) == U_CONTROL_CHAR; }
    static bool IsNumber(char16_t c)
    {
        const int8_t k = Category(c);
        return k == U_DECIMAL_DIGIT_NUMBER || k == U_LETTER_NUMBER || k == U_OTHER_NUMBER;
    }
    static bool IsPunctuation(char16_t c)
    {
        const int8_t k = Category(c);
        return k == U_CONNECTOR_PUNCTUATION || k == U_DASH_PUNCTUATION || k == U_START_PUNCTUATION ||
               k == U_END_PUNCTUATION || k == U_INITIAL_PUNCTUATION || k == U_FINAL_PUNCTUATION ||
               k == U_OTHER_PUNCTUATION;
    }
    static bool IsSymbol(char16_t c)
    {
        const int8_t k = Category(c);
        return k == U_MATH_SYMBOL || k == U_CURRENCY_SYMBOL || k == U_MODIFIER_SYMBOL || k == U_OTHER_SYMBOL;
    }
    static bool IsSeparator(char16_t c)
    {
        const int8_t k = Category(c);
        return k == U_SPACE_SEPARATOR || k == U_LINE_SEPARATOR || k == U_PARAGRAPH_SEPARATOR;
    }
    static bool IsSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDFFF; }
    static bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
    static bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }
    static bool IsDigit(StrRef s, int32_t i) { return IsDigit(At(s, i)); }
    static bool IsLetter(StrRef s, int32_t i) { return IsLetter(At(s, i)); }
    static bool IsLetterOrDigit(StrRef s, int32_t i) { return IsLetterOrDigit(At(s, i)); }
    static bool IsWhiteSpace(StrRef s, int32_t i) { return IsWhiteSpace(At(s, i)); }
    static bool IsUpper(StrRef s, int32_t i) { return IsUpper(At(s, i)); }
    static bool IsLower(StrRef s, int32_t i) { return IsLower(At(s, i)); }
    static bool IsPunctuation(StrRef s, int32_t i) { return IsPunctuation(At(s, i)); }
    static bool IsSurrogate(StrRef s, int32_t i) { return IsSurrogate(At(s, i)); }
    static char16_t ToUpper(char16_t c) { return char16_t(SimpleUpper(c) > 0xFFFF ? c : SimpleUpper(c)); }
    static char16_t ToLower(char16_t c) { return char16_t(SimpleLower(c) > 0xFFFF ? c : SimpleLower(c)); }
    static char16_t ToUpperInvariant(char16_t c) { return ToUpper(c); }
    static char16_t ToLowerInvariant(char16_t c) { return ToLower(c); }
    static double GetNumericValue(char16_t c)
    {
        const double v = u_getNumericValue(UChar32(c));
        return v == U_NO_NUMERIC_VALUE ? -1.0 : v;
    }
    static char16_t Parse(StrRef s)
    {
        if (!s.object())
            RaiseArgumentNull("s");
        if (s->get_Length() != 1)
            RaiseFormat("String must be exactly one character long.");
        return s->Chars()[0];
    }
    static bool TryParse(StrRef s, char16_t& result)
    {
        result = 0;
        if (!s.object() || s->get_Length() != 1)
            return false;
        result = s->Chars()[0];
        return true;
    }
    static StrRef ConvertFromUtf32(int32_t utf32)
    {
        if (utf32 < 0 || utf32 > 0x10FFFF || (utf32 >= 0xD800 && utf32 <= 0xDFFF))
            RaiseArgumentOutOfRange("utf32", "A valid UTF32 value is between 0x000000 and 0x10ffff, inclusive, and "
                                             "should not include surrogate codepoint values (0x00d800 ~ 0x00dfff).");
        if (utf32 < 0x10000)
        {
            const char16_t c = char16_t(utf32);
            return String::FromUTF16(&c, 1);
        }
        const char16_t pair[2] = {char16_t(0xD800 + ((utf32 - 0x10000) >> 10)),
                                  char16_t(0xDC00 + ((utf32 - 0x10000) & 0x3FF))};
        return String::FromUTF16(pair, 2);
    }
    static int32_t ConvertToUtf32(char16_t high, char16_t low)
    {
        if (!IsHighSurrogate(high))
            RaiseArgumentOutOfRange("highSurrogate", "A valid high surrogate character is between 0xd800 and 0xdbff, "
                                                     "inclusive.");
        if (!IsLowSurrogate(low))
            RaiseArgumentOutOfRange("lowSurrogate", "A valid low surrogate character is between 0xdc00 and 0xdfff, "
                                                    "inclusive.");
        return 0x10000 + ((high - 0xD800) << 10) + (low - 0xDC00);
    }
    static int32_t ConvertToUtf32(StrRef s, int32_t index)
    {
        const char16_t c = At(s, index);
        if (!IsSurrogate(c))
            return c;
        if (IsHighSurrogate(c) && index + 1 < s->get_Length() && IsLowSurrogate(s->Chars()[index + 1]))
            return ConvertToUtf32(c, s->Chars()[index + 1]);
        RaiseArgument("Found a high surrogate char without a following low surrogate.", "s");
    }
    static StrRef ToString(char16_t c) { return String::FromUTF16(&c, 1); }
    StrRef ToString() const { return ToString(m_value); }
    StrRef ToString(ProviderRef) const { return ToString(m_value); }
    int32_t GetHashCode() const { return int32_t(uint32_t(m_value) | (uint32_t(m_value) << 16)); }
    bool Equals(char16_t other) const { return m_value == other; }
    bool Equals(ObjRef other) const
    {
        return other.object() && other->GetClassInfo() == Core().charClass && Unbox<char16_t>(other) == m_value;
    }
    int32_t CompareTo(char16_t other) const { return int32_t(m_value) - int32_t(other); }
    int32_t CompareTo(ObjRef other) const
    {
        if (!other.object())
            return 1;
        if (other->GetClassInfo() != Core().charClass)
            RaiseArgument("Object must be of type Char.");
        return CompareTo(Unbox<char16_t>(other));
    }
};

template<class V>
void AddNumber(ClassBuilder& b)
{
    using N = Number<V>;
    detail::Add<N>(b, SCRIPT_STATIC_FIELD(MinValue, SCRIPT_READONLY));
    detail::Add<N>(b, SCRIPT_STATIC_FIELD(MaxValue, SCRIPT_READONLY));
    detail::Add<N>(b, SCRIPT_METHOD_SIG(Parse, V(StrRef)));
    detail::Add<N>(b, SCRIPT_METHOD_SIG(Parse, V(StrRef, NumberStyles)));
    detail::Add<N>(b, SCRIPT_METHOD_SIG(Parse, V(StrRef, ProviderRef)));
    detail::Add<N>(b, SCRIPT_METHOD_SIG(Parse, V(StrRef, NumberStyles, ProviderRef)));
    detail::Add<N>(b, SCRIPT_METHOD_SIG(TryParse, bool(StrRef, V&)));
    detail::Add<N>(b, SCRIPT_METHOD_SIG(TryParse, bool(StrRef, NumberStyles, ProviderRef, V&)));
    detail::Add<N>(b, SCRIPT_METHOD_SIG(ToString, StrRef()));
    detail::Add<N>(b, SCRIPT_METHOD_SIG(ToString, StrRef(StrRef)));
    detail::Add<N>(b, SCRIPT_METHOD_SIG(ToString, StrRef(ProviderRef)));
    detail::Add<N>(b, SCRIPT_METHOD_SIG(ToString, StrRef(StrRef, ProviderRef)));
    detail::Add<N>(b, SCRIPT_METHOD(GetHashCode));
    detail::Add<N>(b, SCRIPT_METHOD_SIG(Equals, bool(V)));
    detail::Add<N>(b, SCRIPT_METHOD_SIG(Equals, bool(ObjRef)));
    detail::Add<N>(b, SCRIPT_METHOD_SIG(CompareTo, int32_t(V)));
    detail::Add<N>(b, SCRIPT_METHOD_SIG(CompareTo, int32_t(ObjRef)));
    if constexpr (std::is_floating_point_v<V>)
    {
        detail::Add<N>(b, SCRIPT_STATIC_FIELD(Epsilon, SCRIPT_READONLY));
        detail::Add<N>(b, SCRIPT_STATIC_FIELD(NaN, SCRIPT_READONLY));
        detail::Add<N>(b, SCRIPT_STATIC_FIELD(PositiveInfinity, SCRIPT_READONLY));
        detail::Add<N>(b, SCRIPT_STATIC_FIELD(NegativeInfinity, SCRIPT_READONLY));
        detail::Add<N>(b, SCRIPT_METHOD(IsNaN));
        detail::Add<N>(b, SCRIPT_METHOD(IsInfinity));
        detail::Add<N>(b, SCRIPT_METHOD(IsPositiveInfinity));
        detail::Add<N>(b, SCRIPT_METHOD(IsNegativeInfinity));
    }
}

void AddBoolean(ClassBuilder& b)
{
    using B = Boolean;
    detail::Add<B>(b, SCRIPT_STATIC_FIELD(TrueString, SCRIPT_READONLY));
    detail::Add<B>(b, SCRIPT_STATIC_FIELD(FalseString, SCRIPT_READONLY));
    detail::Add<B>(b, SCRIPT_METHOD(Parse));
    detail::Add<B>(b, SCRIPT_METHOD(TryParse));
    detail::Add<B>(b, SCRIPT_METHOD_SIG(ToString, StrRef()));
    detail::Add<B>(b, SCRIPT_METHOD_SIG(ToString, StrRef(ProviderRef)));
    detail::Add<B>(b, SCRIPT_METHOD(GetHashCode));
    detail::Add<B>(b, SCRIPT_METHOD_SIG(Equals, bool(bool)));
    detail::Add<B>(b, SCRIPT_METHOD_SIG(Equals, bool(ObjRef)));
    detail::Add<B>(b, SCRIPT_METHOD_SIG(CompareTo, int32_t(bool)));
    detail::Add<B>(b, SCRIPT_METHOD_SIG(CompareTo, int32_t(ObjRef)));
}

void AddChar(ClassBuilder& b)
{
    using C = Char;
    detail::Add<C>(b, SCRIPT_STATIC_FIELD(MinValue, SCRIPT_READONLY));
    detail::Add<C>(b, SCRIPT_STATIC_FIELD(MaxValue, SCRIPT_READONLY));
#define C_BOTH(m)                                            \
    detail::Add<C>(b, SCRIPT_METHOD_SIG(m, bool(char16_t))), \
        detail::Add<C>(b, SCRIPT_METHOD_SIG(m, bool(StrRef, int32_t)))
    C_BOTH(IsDigit);
    C_BOTH(IsLetter);
    C_BOTH(IsLetterOrDigit);
    C_BOTH(IsWhiteSpace);
    C_BOTH(IsUpper);
    C_BOTH(IsLower);
    C_BOTH(IsPunctuation);
    C_BOTH(IsSurrogate);
#undef C_BOTH
    detail::Add<C>(b, SCRIPT_METHOD(IsControl));
    detail::Add<C>(b, SCRIPT_METHOD(IsNumber));
    detail::Add<C>(b, SCRIPT_METHOD(IsSymbol));
    detail::Add<C>(b, SCRIPT_METHOD(IsSeparator));
    detail::Add<C>(b, SCRIPT_METHOD(IsHighSurrogate));
    detail::Add<C>(b, SCRIPT_METHOD(IsLowSurrogate));
    detail::Add<C>(b, SCRIPT_METHOD(ToUpper));
    detail::Add<C>(b, SCRIPT_METHOD(ToLower));
    detail::Add<C>(b, SCRIPT_METHOD(ToUpperInvariant));
    detail::Add<C>(b, SCRIPT_METHOD(ToLowerInvariant));
    detail::Add<C>(b, SCRIPT_METHOD(GetNumericValue));
    detail::Add<C>(b, SCRIPT_METHOD(Parse));
    detail::Add<C>(b, SCRIPT_METHOD(TryParse));
    detail::Add<C>(b, SCRIPT_METHOD(ConvertFromUtf32));
    detail::Add<C>(b, SCRIPT_METHOD_SIG(ConvertToUtf32, int32_t(char16_t, char16_t)));
    detail::Add<C>(b, SCRIPT_METHOD_SIG(ConvertToUtf32, int32_t(StrRef, int32_t)));
    detail::Add<C>(b, SCRIPT_METHOD_SIG(ToString, StrRef(char16_t)));
    detail::Add<C>(b, SCRIPT_METHOD_SIG(ToString, StrRef()));
    detail::Add<C>(b, SCRIPT_METHOD_SIG(ToString, StrRef(ProviderRef)));
    detail::Add<C>(b, SCRIPT_METHOD(GetHashCode));
    detail::Add<C>(b, SCRIPT_METHOD_SIG(Equals, bool(char16_t)));
    detail::Add<C>(b, SCRIPT_METHOD_SIG(Equals, bool(ObjRef)));
    detail::Add<C>(b, SCRIPT_METHOD_SIG(CompareTo, int32_t(char16_t)));
    detail::Add<C>(b, SCRIPT_METHOD_SIG(CompareTo, int32_t(ObjRef)));
}

// System.Enum's statics (the class itself is the runtime's record).
struct EnumStatics
{
    using TypeRef = Ref<System::Type>;
    static ObjRef Parse(TypeRef t, StrRef s) { return System::Enum::Parse(t, s); }
    static ObjRef Parse(TypeRef t, StrRef s, bool ignoreCase) { return System::Enum::Parse(t, s, ignoreCase); }
    static Ref<System::Array> GetValues(TypeRef t) { return System::Enum::GetValues(t); }
    static Ref<Array<StrRef>> GetNames(TypeRef t) { return System::Enum::GetNames(t); }
    static StrRef GetName(TypeRef t, ObjRef v) { return System::Enum::GetName(t, v); }
    static bool IsDefined(TypeRef t, ObjRef v) { return System::Enum::IsDefined(t, v); }
    static ObjRef ToObject(TypeRef t, int64_t v) { return System::Enum::ToObject(t, v); }
    static ObjRef ToObject(TypeRef t, int32_t v) { return System::Enum::ToObject(t, v); }
    static ObjRef ToObject(TypeRef t, ObjRef v)
    {
        if (!v.object())
            RaiseArgumentNull("value");
        int64_t wide = 0;
        if (!UnboxWidening(v.object(), Core().int64, &wide))
        {
            uint64_t unsignedWide = 0;
            if (!UnboxWidening(v.object(), Core().uint64, &unsignedWide))
                RaiseArgument("The value passed in must be an enum base or an underlying type for an enum, such as "
                              "an Int32.",
                              "value");
            wide = int64_t(unsignedWide);
        }
        return System::Enum::ToObject(t, wide);
    }
    static TypeRef GetUnderlyingType(TypeRef t) { return System::Enum::GetUnderlyingType(t); }
    static StrRef Format(TypeRef t, ObjRef v, StrRef format)
    {
        if (!t.object() || !v.object() || !format.object())
            RaiseArgumentNull(!t.object() ? "enumType" : !v.object() ? "value" : "format");
        if (!t->Info()->IsEnum())
            RaiseArgument("Type provided must be an Enum.", "enumType");
        ObjRef boxed = ToObject(t, v);
        return FormatObject(boxed.object(), format->View());
    }
};

void AddEnum(ClassBuilder& b)
{
    using E = EnumStatics;
    using TypeRef = E::TypeRef;
    detail::Add<E>(b, SCRIPT_METHOD_SIG(Parse, ObjRef(TypeRef, StrRef)));
    detail::Add<E>(b, SCRIPT_METHOD_SIG(Parse, ObjRef(TypeRef, StrRef, bool)));
    detail::Add<E>(b, SCRIPT_METHOD(GetValues));
    detail::Add<E>(b, SCRIPT_METHOD(GetNames));
    detail::Add<E>(b, SCRIPT_METHOD(GetName));
    detail::Add<E>(b, SCRIPT_METHOD(IsDefined));
    detail::Add<E>(b, SCRIPT_METHOD_SIG(ToObject, ObjRef(TypeRef, int64_t)));
    detail::Add<E>(b, SCRIPT_METHOD_SIG(ToObject, ObjRef(TypeRef, int32_t)));
    detail::Add<E>(b, SCRIPT_METHOD_SIG(ToObject, ObjRef(TypeRef, ObjRef)));
    detail::Add<E>(b, SCRIPT_METHOD(GetUnderlyingType));
    detail::Add<E>(b, SCRIPT_METHOD(Format));
}

} // namespace

void internal::AddPrimitiveMembers(ClassBuilder& b, uint8_t typeCode)
{
    switch (typeCode)
    {
        case kTypeBoolean: AddBoolean(b); break;
        case kTypeChar: AddChar(b); break;
        case kTypeI1: AddNumber<int8_t>(b); break;
        case kTypeU1: AddNumber<uint8_t>(b); break;
        case kTypeI2: AddNumber<int16_t>(b); break;
        case kTypeU2: AddNumber<uint16_t>(b); break;
        case kTypeI4: AddNumber<int32_t>(b); break;
        case kTypeU4: AddNumber<uint32_t>(b); break;
        case kTypeI8: AddNumber<int64_t>(b); break;
        case kTypeU8: AddNumber<uint64_t>(b); break;
        case kTypeR4: AddNumber<float>(b); break;
        case kTypeR8: AddNumber<double>(b); break;
        default: break;
    }
}

void internal::AddEnumMembers(ClassBuilder& b)
{
    AddEnum(b);
}

} // namespace scriptrt
