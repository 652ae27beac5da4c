#pragma once
// System.Decimal: a 96-bit integer scaled by a power of ten (0 to 28), with a sign; the class
// library's stored layout (flags, hi, lo, mid). What scripts do with it here: parse it from text
// and turn it into a double.
//
//   Decimal price = Decimal::Parse("1,299.95"_s, nullptr);   // NumberStyles.Number, invariant
//   double d = Convert::ToDouble(price);                       // 1299.95
#include <cstdint>

#include "scriptrt/String.h"

namespace System
{
class IFormatProvider;
namespace Globalization
{
enum class NumberStyles : int32_t;
}

struct Decimal
{
    SCRIPT_STRUCT(Decimal);
    int32_t flags; // bits 16-23 the scale, bit 31 the sign
    int32_t hi;
    int32_t lo;
    int32_t mid;

    // White space, a leading or trailing sign, thousands separators and a decimal point, in the
    // invariant culture. Digits past the 28th decimal place, or past what 96 bits hold, are
    // rounded half away from zero; FormatException for what is not a number, OverflowException
    // beyond ±79228162514264337593543950335.
    static Decimal Parse(scriptrt::Ref<String> s, scriptrt::Ref<IFormatProvider> provider);
    static Decimal Parse(scriptrt::Ref<String> s);
    // The same under other styles (NumberStyles::Float also takes an exponent, "1E+07").
    static Decimal Parse(scriptrt::Ref<String> s, Globalization::NumberStyles style,
                         scriptrt::Ref<IFormatProvider> provider);
    double ToDouble() const;
    int32_t Scale() const { return (flags >> 16) & 0xFF; }
    bool IsNegative() const { return flags < 0; }
    scriptrt::Ref<String> ToString() const; // the digits with the stored scale ("1299.950")
    bool Equals(scriptrt::Ref<Object> other) const;
    int32_t GetHashCode() const;
};

} // namespace System
