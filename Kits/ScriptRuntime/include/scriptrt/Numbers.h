#pragma once
// Number parsing with number styles, in the invariant culture (the only culture scripts see).
//
//   int64_t v;
//   if (scriptrt::ParseInteger(u" (3) ", NumberStyles::Any, true, 4, &v, nullptr) == ParseResult::Ok) ...
//   int32_t n = scriptrt::ParseInt32("1,000"_s, NumberStyles::Any);   // FormatException / OverflowException
//
// The grammar is the class library's: optional white space, sign (leading or trailing), parentheses,
// currency symbol "¤", thousands separators after the first digit, one decimal point and an
// exponent, as the styles allow. Integers take a fraction only when it is all zeros; anything
// beyond the type's range, or a non-zero fraction, is an overflow. Nothing here reads past the
// text, recurses or allocates in proportion to more than the text's length.
#include <cstdint>
#include <string_view>

#include "scriptrt/Enum.h"
#include "scriptrt/String.h"

namespace System::Globalization
{

enum class NumberStyles : int32_t
{
    None = 0,
    AllowLeadingWhite = 1,
    AllowTrailingWhite = 2,
    AllowLeadingSign = 4,
    AllowTrailingSign = 8,
    AllowParentheses = 16,
    AllowDecimalPoint = 32,
    AllowThousands = 64,
    AllowExponent = 128,
    AllowCurrencySymbol = 256,
    AllowHexSpecifier = 512,
    Integer = 7,
    HexNumber = 515,
    Number = 111,
    Float = 167,
    Currency = 383,
    Any = 511
};
inline NumberStyles operator|(NumberStyles a, NumberStyles b)
{
    return NumberStyles(int32_t(a) | int32_t(b));
}

#pragma push_macro("SCRIPTRT_IMAGE")
#undef SCRIPTRT_IMAGE
#define SCRIPTRT_IMAGE "mscorlib.dll"
SCRIPT_ENUM(NumberStyles, "System.Globalization", None, AllowLeadingWhite, AllowTrailingWhite, AllowLeadingSign,
            AllowTrailingSign, AllowParentheses, AllowDecimalPoint, AllowThousands, AllowExponent, AllowCurrencySymbol,
            AllowHexSpecifier, Integer, HexNumber, Number, Float, Currency, Any);
#pragma pop_macro("SCRIPTRT_IMAGE")

} // namespace System::Globalization

namespace scriptrt
{

using System::Globalization::NumberStyles;

enum class ParseResult
{
    Ok,
    Format,   // not a number under the styles
    Overflow, // a number, but not one the type holds
    BadStyle  // the styles themselves are invalid (ArgumentException)
};

// An integer of `bytes` bytes (1, 2, 4, 8), signed or not. The value goes to *signedOut or
// *unsignedOut (the one that is not null). Hexadecimal styles read the bits ("FFFFFFFF" is -1
// for a 4-byte signed integer).
ParseResult ParseInteger(std::u16string_view text, NumberStyles styles, bool isSigned, int bytes, int64_t* signedOut,
                         uint64_t* unsignedOut);
// A Double or, with `single`, a Single (range checked as a Single); "NaN", "Infinity" and
// "-Infinity" are accepted after trimming. Values beyond the range are an overflow; values below
// the smallest subnormal are 0.
ParseResult ParseFloating(std::u16string_view text, NumberStyles styles, bool single, double& out);
// A Decimal's parts: the integer (below 2^96) and its power-of-ten scale (0 to 28). False for
// what is not a number under the styles; `overflow` for a number beyond the Decimal's range.
bool ParseDecimalDigits(std::u16string_view text, NumberStyles styles, unsigned __int128& mantissa, int32_t& scale,
                        bool& negative, bool& overflow);
// "True"/"False" in any case, with white space (and trailing NULs) around.
bool ParseBoolean(std::u16string_view text, bool& out);

// Throwing forms: ArgumentNullException for null, ArgumentException for invalid styles,
// FormatException, OverflowException.
int64_t ParseSigned(Ref<String> text, NumberStyles styles, int bytes);
uint64_t ParseUnsigned(Ref<String> text, NumberStyles styles, int bytes);
double ParseFloating(Ref<String> text, NumberStyles styles, bool single);
bool ParseBoolean(Ref<String> text);
int32_t ParseInt32(Ref<String> text, NumberStyles styles);
float ParseSingle(Ref<String> text, NumberStyles styles);

} // namespace scriptrt
