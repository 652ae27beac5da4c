#pragma once
// System.Math, with the class library's edge cases.
//
//   Math::Round(2.5);                                  // 2: halves go to the even neighbour
//   Math::Round(2.5, MidpointRounding::AwayFromZero);  // 3
//   Math::Max(NAN, 1.0);                               // NaN
//   Math::Sign(NAN);                                   // ArithmeticException
//   Math::Abs(INT32_MIN);                              // OverflowException
#include <cstdint>

#include "scriptrt/Enum.h"
#include "scriptrt/Object.h"

namespace System
{

enum class MidpointRounding : int32_t
{
    ToEven = 0,
    AwayFromZero = 1
};
#pragma push_macro("SCRIPTRT_IMAGE")
#undef SCRIPTRT_IMAGE
#define SCRIPTRT_IMAGE "mscorlib.dll"
SCRIPT_ENUM(MidpointRounding, "System", ToEven, AwayFromZero);
#pragma pop_macro("SCRIPTRT_IMAGE")

class Math : public Object
{ // "System.Math"
    SCRIPT_CLASS(Math, Object);

public:
    struct Statics
    {
        double PI = 3.14159265358979323846;
        double E = 2.7182818284590452354;
    };
    static Statics& S();

    static int8_t Abs(int8_t v);
    static int16_t Abs(int16_t v);
    static int32_t Abs(int32_t v);
    static int64_t Abs(int64_t v);
    static float Abs(float v);
    static double Abs(double v);

#define SCRIPTRT_MATH_MINMAX(T) \
    static T Max(T a, T b);     \
    static T Min(T a, T b);
    SCRIPTRT_MATH_MINMAX(int8_t)
    SCRIPTRT_MATH_MINMAX(uint8_t)
    SCRIPTRT_MATH_MINMAX(int16_t)
    SCRIPTRT_MATH_MINMAX(uint16_t)
    SCRIPTRT_MATH_MINMAX(int32_t)
    SCRIPTRT_MATH_MINMAX(uint32_t)
    SCRIPTRT_MATH_MINMAX(int64_t)
    SCRIPTRT_MATH_MINMAX(uint64_t)
    SCRIPTRT_MATH_MINMAX(float)
    SCRIPTRT_MATH_MINMAX(double)
#undef SCRIPTRT_MATH_MINMAX

    static int32_t Sign(int8_t v);
    static int32_t Sign(int16_t v);
    static int32_t Sign(int32_t v);
    static int32_t Sign(int64_t v);
    static int32_t Sign(float v);
    static int32_t Sign(double v);

    static double Round(double v);
    static double Round(double v, int32_t digits);
    static double Round(double v, MidpointRounding mode);
    static double Round(double v, int32_t digits, MidpointRounding mode);
    static double Truncate(double v);
    static double Floor(double v);
    static double Ceiling(double v);

    static double Sqrt(double v);
    static double Pow(double x, double y);
    static double Exp(double v);
    static double Log(double v);
    static double Log(double v, double newBase);
    static double Log10(double v);
    static double Sin(double v);
    static double Cos(double v);
    static double Tan(double v);
    static double Asin(double v);
    static double Acos(double v);
    static double Atan(double v);
    static double Atan2(double y, double x);
    static double Sinh(double v);
    static double Cosh(double v);
    static double Tanh(double v);
    static double IEEERemainder(double x, double y);
    static int64_t BigMul(int32_t a, int32_t b);
    static int32_t DivRem(int32_t a, int32_t b, int32_t& result);
    static int64_t DivRem(int64_t a, int64_t b, int64_t& result);
};

} // namespace System
