// System.Decimal: storage, parsing and conversion to double.
#include "scriptrt/Decimal.h"

#include <charconv>
#include <cstring>
#include <string>

#include "CorlibReflect.h"
#include "scriptrt/Box.h"
#include "scriptrt/Exception.h"
#include "scriptrt/Failures.h"
#include "scriptrt/Numbers.h"
#include "scriptrt/StringLibrary.h"

using scriptrt::Ref;

SCRIPTRT_REFLECT_CORLIB(System::Decimal, "System", SCRIPT_FIELD(flags), SCRIPT_FIELD(hi), SCRIPT_FIELD(lo),
                        SCRIPT_FIELD(mid),
                        SCRIPT_METHOD_SIG(Parse, System::Decimal(Ref<System::String>, Ref<System::IFormatProvider>)),
                        SCRIPT_METHOD_SIG(Parse, System::Decimal(Ref<System::String>)),
                        SCRIPT_METHOD_SIG(Parse,
                                          System::Decimal(Ref<System::String>, System::Globalization::NumberStyles,
                                                          Ref<System::IFormatProvider>)),
                        SCRIPT_METHOD_SIG(ToString, Ref<System::String>()),
                        SCRIPT_METHOD_SIG(Equals, bool(Ref<System::Object>)), SCRIPT_METHOD(GetHashCode));

namespace System
{
namespace
{
unsigned __int128 Mantissa(const Decimal& d)
{
    return (static_cast<unsigned __int128>(uint32_t(d.hi)) << 64) |
           (static_cast<unsigned __int128>(uint32_t(d.mid)) << 32) | uint32_t(d.lo);
}

std::string Digits(unsigned __int128 m)
{
    std::string digits;
    do
    {
        digits.insert(digits.begin(), char('0' + int(m % 10)));
        m /= 10;
    } while (m != 0);
    return digits;
}

// The value without trailing zeros after the point, for comparisons.
void Normalized(const Decimal& d, unsigned __int128& m, int32_t& scale)
{
    m = Mantissa(d);
    scale = d.Scale();
    while (scale > 0 && m % 10 == 0)
    {
        m /= 10;
        --scale;
    }
}
} // namespace

Decimal Decimal::Parse(Ref<String> s, Ref<IFormatProvider> provider)
{
    return Parse(s, Globalization::NumberStyles::Number, provider);
}

Decimal Decimal::Parse(Ref<String> s, Globalization::NumberStyles style, Ref<IFormatProvider>)
{
    if (!s.object())
        scriptrt::RaiseArgumentNull("s");
    unsigned __int128 mantissa = 0;
    int32_t scale = 0;
    bool negative = false;
    bool overflow = false;
    if (!scriptrt::ParseDecimalDigits(s->View(), style, mantissa, scale, negative, overflow))
        scriptrt::RaiseFormat("Input string was not in a correct format.");
    if (overflow)
        scriptrt::RaiseOverflow("Value was either too large or too small for a Decimal.");
    Decimal d{};
    d.lo = int32_t(uint32_t(mantissa));
    d.mid = int32_t(uint32_t(mantissa >> 32));
    d.hi = int32_t(uint32_t(mantissa >> 64));
    d.flags = int32_t((uint32_t(scale) << 16) | (negative && mantissa != 0 ? 0x80000000u : 0u));
    return d;
}

Decimal Decimal::Parse(Ref<String> s)
{
    return Parse(s, nullptr);
}

double Decimal::ToDouble() const
{
    // Through the decimal text, so the double is the nearest one to the exact value.
    const std::string text = Digits(Mantissa(*this)) + "e-" + std::to_string(Scale());
    double v = 0;
    std::from_chars(text.data(), text.data() + text.size(), v);
    return IsNegative() ? -v : v;
}

Ref<String> Decimal::ToString() const
{
    std::string digits = Digits(Mantissa(*this));
    const size_t scale = size_t(Scale());
    if (scale > 0)
    {
        if (digits.size() <= scale)
            digits.insert(0, scale - digits.size() + 1, '0');
        digits.insert(digits.size() - scale, 1, '.');
    }
    if (IsNegative())
        digits.insert(0, 1, '-');
    return String::FromUTF8(digits);
}

bool Decimal::Equals(Ref<Object> other) const
{
    System::Object* o = other.object();
    if (!o || o->GetClassInfo() != Class())
        return false;
    const Decimal d = scriptrt::Unbox<Decimal>(other);
    unsigned __int128 a, b;
    int32_t sa, sb;
    Normalized(*this, a, sa);
    Normalized(d, b, sb);
    if (a == 0 && b == 0)
        return true;
    return a == b && sa == sb && IsNegative() == d.IsNegative();
}

int32_t Decimal::GetHashCode() const
{
    // Equal values (1.0 and 1.00) hash alike: the hash is the double's.
    const double v = ToDouble();
    if (v == 0)
        return 0;
    uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    return int32_t(uint32_t(bits) ^ uint32_t(bits >> 32));
}

} // namespace System
