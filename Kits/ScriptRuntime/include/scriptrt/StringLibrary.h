#pragma once
// The string library's enums and the culture objects scripts pass around.
//
//   s->Split(separators, StringSplitOptions::RemoveEmptyEntries);
//   String::Compare(a, b, StringComparison::OrdinalIgnoreCase);
//   Ref<CultureInfo> c = CultureInfo::get_InvariantCulture();   // also CurrentCulture: always invariant
//
// Scripts only ever see the invariant culture; providers passed to parsing and formatting are
// accepted and ignored.
#include <cstdint>

#include "scriptrt/Comparers.h"
#include "scriptrt/Enum.h"
#include "scriptrt/String.h"

#pragma push_macro("SCRIPTRT_IMAGE")
#undef SCRIPTRT_IMAGE
#define SCRIPTRT_IMAGE "mscorlib.dll"

namespace System
{

enum class StringComparison : int32_t
{
    CurrentCulture,
    CurrentCultureIgnoreCase,
    InvariantCulture,
    InvariantCultureIgnoreCase,
    Ordinal,
    OrdinalIgnoreCase
};
SCRIPT_ENUM(StringComparison, "System", CurrentCulture, CurrentCultureIgnoreCase, InvariantCulture,
            InvariantCultureIgnoreCase, Ordinal, OrdinalIgnoreCase);

enum class StringSplitOptions : int32_t
{
    None,
    RemoveEmptyEntries
};
SCRIPT_ENUM(StringSplitOptions, "System", None, RemoveEmptyEntries);

class IFormatProvider : public scriptrt::Interface
{ // "System.IFormatProvider"
    SCRIPT_INTERFACE(IFormatProvider);

public:
    virtual scriptrt::Ref<Object> GetFormat(scriptrt::Ref<Type> formatType) = 0;
};

} // namespace System

namespace System::Globalization
{

class CultureInfo final : public Object, public IFormatProvider
{ // "System.Globalization.CultureInfo"
    SCRIPT_CLASS(CultureInfo, Object);

public:
    static scriptrt::Ref<CultureInfo> get_InvariantCulture();
    static scriptrt::Ref<CultureInfo> get_CurrentCulture() { return get_InvariantCulture(); }
    static scriptrt::Ref<CultureInfo> get_CurrentUICulture() { return get_InvariantCulture(); }
    scriptrt::Ref<String> get_Name();
    scriptrt::Ref<String> get_DisplayName();
    scriptrt::Ref<String> get_EnglishName() { return get_DisplayName(); }
    scriptrt::Ref<String> get_TwoLetterISOLanguageName();
    bool get_IsNeutralCulture() { return false; }
    scriptrt::Ref<Object> GetFormat(scriptrt::Ref<Type> formatType) override;
    scriptrt::Ref<String> ToString() override { return get_Name(); }
};

// The invariant culture's number symbols (the only ones the parsers and formatters use).
class NumberFormatInfo final : public Object, public IFormatProvider
{ // "System.Globalization.NumberFormatInfo"
    SCRIPT_CLASS(NumberFormatInfo, Object);

public:
    static scriptrt::Ref<NumberFormatInfo> get_InvariantInfo();
    static scriptrt::Ref<NumberFormatInfo> get_CurrentInfo() { return get_InvariantInfo(); }
    scriptrt::Ref<String> get_NumberDecimalSeparator();
    scriptrt::Ref<String> get_NumberGroupSeparator();
    scriptrt::Ref<String> get_NegativeSign();
    scriptrt::Ref<String> get_PositiveSign();
    scriptrt::Ref<String> get_CurrencySymbol();
    scriptrt::Ref<String> get_PercentSymbol();
    scriptrt::Ref<String> get_NaNSymbol();
    scriptrt::Ref<String> get_PositiveInfinitySymbol();
    scriptrt::Ref<String> get_NegativeInfinitySymbol();
    int32_t get_NumberDecimalDigits() { return 2; }
    scriptrt::Ref<Object> GetFormat(scriptrt::Ref<Type> formatType) override;
};

} // namespace System::Globalization

namespace System
{

// Orderings and equalities of strings as objects (ordinal, or the root collation for the culture
// forms), for code that passes a comparer around: a dictionary's key comparer, a sort's order.
class StringComparer final : public Object,
                             public Collections::Generic::IEqualityComparer<scriptrt::Ref<String>>,
                             public Collections::Generic::IComparer<scriptrt::Ref<String>>
{ // "System.StringComparer"
    SCRIPT_CLASS(StringComparer, Object);

public:
    static scriptrt::Ref<StringComparer> get_Ordinal();
    static scriptrt::Ref<StringComparer> get_OrdinalIgnoreCase();
    static scriptrt::Ref<StringComparer> get_CurrentCulture();
    static scriptrt::Ref<StringComparer> get_CurrentCultureIgnoreCase();
    static scriptrt::Ref<StringComparer> get_InvariantCulture();
    static scriptrt::Ref<StringComparer> get_InvariantCultureIgnoreCase();
    int32_t Compare(scriptrt::Ref<String> a, scriptrt::Ref<String> b) override;
    bool Equals(scriptrt::Ref<String> a, scriptrt::Ref<String> b) override;
    // Equal strings hash alike: case-insensitive forms hash the upper-cased text. Null raises
    // ArgumentNullException.
    int32_t GetHashCode(scriptrt::Ref<String> s) override;

private:
    static scriptrt::Ref<StringComparer> Shared(StringComparison comparison);
    StringComparison comparison_;
};

} // namespace System

#pragma pop_macro("SCRIPTRT_IMAGE")

namespace scriptrt
{

// Ordinal case-insensitive comparison through simple upper-case mapping (sign only).
int32_t CompareOrdinalIgnoreCase(std::u16string_view a, std::u16string_view b);
// The root collation of two texts (negative, zero, positive); `ignoreCase` compares at the
// secondary strength.
int32_t CollateRoot(std::u16string_view a, std::u16string_view b, bool ignoreCase);
// A hash that texts the root collation calls equal share (through the collation's sort key).
int32_t CollationHash(std::u16string_view text, bool ignoreCase);
// Unicode simple case mapping of one UTF-16 unit or code point.
char32_t SimpleUpper(char32_t c);
char32_t SimpleLower(char32_t c);
bool IsWhiteSpaceChar(char16_t c);
// Char.IsLetter and Char.IsDigit: Unicode letters (categories Lu to Lo) and decimal digits (Nd).
bool IsLetterChar(char16_t c);
bool IsDigitChar(char16_t c);

} // namespace scriptrt
