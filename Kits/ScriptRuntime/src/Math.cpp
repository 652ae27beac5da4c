// System.Math: the C library's functions plus the class library's rounding and edge cases.
#undef SCRIPTRT_IMAGE
#define SCRIPTRT_IMAGE "mscorlib.dll"
#include "scriptrt/MathLib.h"

#include <cmath>

#include "scriptrt/Exception.h"
#include "scriptrt/Failures.h"
#include "scriptrt/Reflect.h"

namespace System
{

namespace
{

[[noreturn]] void RaiseNegateMinimum()
{
    scriptrt::RaiseOverflow("Negating the minimum value of a twos complement number is invalid.");
}

template<class T>
T IntegerAbs(T v)
{
    if (v == std::numeric_limits<T>::min())
        RaiseNegateMinimum();
    return v < 0 ? T(-v) : v;
}

// NaN wins either way round, as in the class library.
template<class T>
T FloatMax(T a, T b)
{
    if (a > b || std::isnan(a))
        return a;
    return b;
}
template<class T>
T FloatMin(T a, T b)
{
    if (a < b || std::isnan(a))
        return a;
    return b;
}

int32_t FloatSign(double v)
{
    if (std::isnan(v))
        scriptrt::RaiseException("System", "ArithmeticException",
                                 "Function does not accept floating point Not-a-Number values.");
    return v > 0 ? 1 : v < 0 ? -1 : 0;
}

constexpr double kPower10[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};

double RoundDigits(double v, int32_t digits, MidpointRounding mode)
{
    if (digits < 0 || digits > 15)
        scriptrt::RaiseArgumentOutOfRange("digits", "Rounding digits must be between 0 and 15, inclusive.");
    if (mode != MidpointRounding::ToEven && mode != MidpointRounding::AwayFromZero)
        scriptrt::RaiseArgument("The value is not a valid MidpointRounding value.", "mode");
    // Beyond 1e16 every double is already whole.
    if (!(std::fabs(v) < 1e16))
        return v;
    const double power = kPower10[digits];
    double scaled = v * power;
    if (mode == MidpointRounding::AwayFromZero)
    {
        double whole;
        const double fraction = std::modf(scaled, &whole);
        if (std::fabs(fraction) >= 0.5)
            whole += fraction > 0 ? 1 : -1;
        scaled = whole;
    }
    else
    {
        scaled = std::nearbyint(scaled);
    }
    return scaled / power;
}

} // namespace

Math::Statics& Math::S()
{
    static Statics s;
    return s;
}

int8_t Math::Abs(int8_t v)
{
    return IntegerAbs(v);
}
int16_t Math::Abs(int16_t v)
{
    return IntegerAbs(v);
}
int32_t Math::Abs(int32_t v)
{
    return IntegerAbs(v);
}
int64_t Math::Abs(int64_t v)
{
    return IntegerAbs(v);
}
float Math::Abs(float v)
{
    return std::fabs(v);
}
double Math::Abs(double v)
{
    return std::fabs(v);
}

#define SCRIPTRT_MATH_MINMAX(T) \
    T Math::Max(T a, T b)       \
    {                           \
        return a > b ? a : b;   \
    }                           \
    T Math::Min(T a, T b)       \
    {                           \
        return a < b ? a : b;   \
    }
SCRIPTRT_MATH_MINMAX(int8_t)
SCRIPTRT_MATH_MINMAX(uint8_t)
SCRIPTRT_MATH_MINMAX(int16_t)
SCRIPTRT_MATH_MINMAX(uint16_t)
SCRIPTRT_MATH_MINMAX(int32_t)
SCRIPTRT_MATH_MINMAX(uint32_t)
SCRIPTRT_MATH_MINMAX(int64_t)
SCRIPTRT_MATH_MINMAX(uint64_t)
#undef SCRIPTRT_MATH_MINMAX
float Math::Max(float a, float b)
{
    return FloatMax(a, b);
}
float Math::Min(float a, float b)
{
    return FloatMin(a, b);
}
double Math::Max(double a, double b)
{
    return FloatMax(a, b);
}
double Math::Min(double a, double b)
{
    return FloatMin(a, b);
}

int32_t Math::Sign(int8_t v)
{
    return v > 0 ? 1 : v < 0 ? -1 : 0;
}
int32_t Math::Sign(int16_t v)
{
    return v > 0 ? 1 : v < 0 ? -1 : 0;
}
int32_t Math::Sign(int32_t v)
{
    return v > 0 ? 1 : v < 0 ? -1 : 0;
}
int32_t Math::Sign(int64_t v)
{
    return v > 0 ? 1 : v < 0 ? -1 : 0;
}
int32_t Math::Sign(float v)
{
    return FloatSign(v);
}
int32_t Math::Sign(double v)
{
    return FloatSign(v);
}

double Math::Round(double v)
{
    return std::nearbyint(v); // to nearest, ties to even (the default rounding mode)
}
double Math::Round(double v, int32_t digits)
{
    return RoundDigits(v, digits, MidpointRounding::ToEven);
}
double Math::Round(double v, MidpointRounding mode)
{
    return RoundDigits(v, 0, mode);
}
double Math::Round(double v, int32_t digits, MidpointRounding mode)
{
    return RoundDigits(v, digits, mode);
}
double Math::Truncate(double v)
{
    return std::trunc(v);
}
double Math::Floor(double v)
{
    return std::floor(v);
}
double Math::Ceiling(double v)
{
    return std::ceil(v);
}
double Math::Sqrt(double v)
{
    return std::sqrt(v);
}
double Math::Pow(double x, double y)
{
    return std::pow(x, y);
}
double Math::Exp(double v)
{
    return std::exp(v);
}
double Math::Log(double v)
{
    return std::log(v);
}
double Math::Log(double v, double newBase)
{
    if (std::isnan(v))
        return v;
    if (std::isnan(newBase))
        return newBase;
    if (newBase == 1)
        return NAN;
    if (v != 1 && (newBase == 0 || std::isinf(newBase)))
        return NAN;
    return std::log(v) / std::log(newBase);
}
double Math::Log10(double v)
{
    return std::log10(v);
}
double Math::Sin(double v)
{
    return std::sin(v);
}
double Math::Cos(double v)
{
    return std::cos(v);
}
double Math::Tan(double v)
{
    return std::tan(v);
}
double Math::Asin(double v)
{
    return std::asin(v);
}
double Math::Acos(double v)
{
    return std::acos(v);
}
double Math::Atan(double v)
{
    return std::atan(v);
}
double Math::Atan2(double y, double x)
{
    return std::atan2(y, x);
}
double Math::Sinh(double v)
{
    return std::sinh(v);
}
double Math::Cosh(double v)
{
    return std::cosh(v);
}
double Math::Tanh(double v)
{
    return std::tanh(v);
}
double Math::IEEERemainder(double x, double y)
{
    return std::remainder(x, y);
}
int64_t Math::BigMul(int32_t a, int32_t b)
{
    return int64_t(a) * int64_t(b);
}
int32_t Math::DivRem(int32_t a, int32_t b, int32_t& result)
{
    if (b == 0)
        scriptrt::RaiseException("System", "DivideByZeroException", "Attempted to divide by zero.");
    if (b == -1)
    {
        // INT32_MIN / -1 overflows.
        if (a == INT32_MIN)
            scriptrt::RaiseOverflow("Arithmetic operation resulted in an overflow.");
        result = 0;
        return -a;
    }
    result = a % b;
    return a / b;
}
int64_t Math::DivRem(int64_t a, int64_t b, int64_t& result)
{
    if (b == 0)
        scriptrt::RaiseException("System", "DivideByZeroException", "Attempted to divide by zero.");
    if (b == -1)
    {
        if (a == INT64_MIN)
            scriptrt::RaiseOverflow("Arithmetic operation resulted in an overflow.");
        result = 0;
        return -a;
    }
    result = a % b;
    return a / b;
}

} // namespace System

#define M_SIG(m, ...) SCRIPT_METHOD_SIG(m, __VA_ARGS__)
#define M_MINMAX(T) M_SIG(Max, T(T, T)), M_SIG(Min, T(T, T))
SCRIPT_REFLECT(System::Math, "System", SCRIPT_STATIC_FIELD(PI, SCRIPT_READONLY),
               SCRIPT_STATIC_FIELD(E, SCRIPT_READONLY), M_SIG(Abs, int8_t(int8_t)), M_SIG(Abs, int16_t(int16_t)),
               M_SIG(Abs, int32_t(int32_t)), M_SIG(Abs, int64_t(int64_t)), M_SIG(Abs, float(float)),
               M_SIG(Abs, double(double)), M_MINMAX(int8_t), M_MINMAX(uint8_t), M_MINMAX(int16_t), M_MINMAX(uint16_t),
               M_MINMAX(int32_t), M_MINMAX(uint32_t), M_MINMAX(int64_t), M_MINMAX(uint64_t), M_MINMAX(float),
               M_MINMAX(double), M_SIG(Sign, int32_t(int8_t)), M_SIG(Sign, int32_t(int16_t)),
               M_SIG(Sign, int32_t(int32_t)), M_SIG(Sign, int32_t(int64_t)), M_SIG(Sign, int32_t(float)),
               M_SIG(Sign, int32_t(double)), M_SIG(Round, double(double)), M_SIG(Round, double(double, int32_t)),
               M_SIG(Round, double(double, System::MidpointRounding)),
               M_SIG(Round, double(double, int32_t, System::MidpointRounding)), SCRIPT_METHOD(Truncate),
               SCRIPT_METHOD(Floor), SCRIPT_METHOD(Ceiling), SCRIPT_METHOD(Sqrt), SCRIPT_METHOD(Pow),
               SCRIPT_METHOD(Exp), M_SIG(Log, double(double)), M_SIG(Log, double(double, double)), SCRIPT_METHOD(Log10),
               SCRIPT_METHOD(Sin), SCRIPT_METHOD(Cos), SCRIPT_METHOD(Tan), SCRIPT_METHOD(Asin), SCRIPT_METHOD(Acos),
               SCRIPT_METHOD(Atan), SCRIPT_METHOD(Atan2), SCRIPT_METHOD(Sinh), SCRIPT_METHOD(Cosh), SCRIPT_METHOD(Tanh),
               SCRIPT_METHOD(IEEERemainder), SCRIPT_METHOD(BigMul), M_SIG(DivRem, int32_t(int32_t, int32_t, int32_t&)),
               M_SIG(DivRem, int64_t(int64_t, int64_t, int64_t&)));
#undef M_MINMAX
#undef M_SIG
