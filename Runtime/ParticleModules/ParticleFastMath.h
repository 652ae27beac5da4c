#pragma once
// Four-wide approximations the particle kernels use in their hot loops, one particle a lane.
// Each stays within a stated error of the library function, and gives the same result on every
// machine the engine builds for (SSE's estimates are refined until they no longer differ).
//
//     float4 c, s;
//     FastSinCos4(angles, s, c);                      // |error| < 1e-6
//     float4 r = FastSqrt4(x);                        // 0 for 0
//     float4 k = FastCbrt4(x);                        // relative error < 6e-3
//     float4 a = FastAtan2_4(y, x);                   // |error| < 1e-6, the quadrants of atan2

#include <cstring>
#include <xmmintrin.h>

#include "Runtime/ParticleModules/PolynomialCurve.h"

inline float4 Splat(float v)
{
    return float4{v, v, v, v};
}

inline float4 Select(int4 mask, float4 whenSet, float4 otherwise)
{
    return mask ? whenSet : otherwise;
}

inline __m128 ToM128(float4 v)
{
    __m128 m;
    std::memcpy(&m, &v, sizeof(m));
    return m;
}

inline float4 FromM128(__m128 m)
{
    float4 v;
    std::memcpy(&v, &m, sizeof(v));
    return v;
}

inline float4 Abs4(float4 x)
{
    return Select(x < 0.0f, -x, x);
}

// The integer nearest to x, ties to even (|x| below 2^22).
inline float4 Nearest4(float4 x)
{
    const float4 big = Select(x >= 0.0f, Splat(8388608.0f), Splat(-8388608.0f));
    return (x + big) - big;
}

// sin(2π·y) for y in [-0.25, 0.25] by its odd polynomial.
inline float4 SinTurnQuarter4(float4 y)
{
    const float4 y2 = y * y;
    return y * (6.283185f + y2 * (-41.34166f + y2 * (81.60182f + y2 * (-76.56862f + y2 * 39.657032f))));
}

// Sine and cosine of x (radians) from the quarter-turn polynomial: x is taken in turns and folded
// into the quarter around the nearest whole turn.
inline void FastSinCos4(float4 x, float4& sine, float4& cosine)
{
    const float4 t = x * 0.15915494f;
    cosine = SinTurnQuarter4(0.25f - Abs4(t - Nearest4(t)));
    const float4 t2 = t - 0.25f;
    sine = SinTurnQuarter4(0.25f - Abs4(t2 - Nearest4(t2)));
}

// The same one value at a time.
inline float SinTurnQuarter(float y)
{
    const float y2 = y * y;
    return y * (6.283185f + y2 * (-41.34166f + y2 * (81.60182f + y2 * (-76.56862f + y2 * 39.657032f))));
}

inline float NearestInteger(float x)
{
    const float big = x >= 0.0f ? 8388608.0f : -8388608.0f;
    return (x + big) - big;
}

inline void FastSinCos(float x, float& sine, float& cosine)
{
    const float t = x * 0.15915494f;
    const float a = t - NearestInteger(t), t2 = t - 0.25f, b = t2 - NearestInteger(t2);
    cosine = SinTurnQuarter(0.25f - (a < 0.0f ? -a : a));
    sine = SinTurnQuarter(0.25f - (b < 0.0f ? -b : b));
}

// 1/√x from the hardware estimate refined by two Newton-Raphson steps.
inline float4 FastInverseSqrt4(float4 x)
{
    float4 r = FromM128(_mm_rsqrt_ps(ToM128(x)));
    r = r * (1.5f - 0.5f * x * r * r);
    return r * (1.5f - 0.5f * x * r * r);
}

// √x as x/√x refined the same way; √0 = 0.
inline float4 FastSqrt4(float4 x)
{
    return Select(x > 0.0f, x * FastInverseSqrt4(x), Splat(0.0f));
}

// log2 of a positive normal float: its exponent plus a cubic of its mantissa fraction.
inline float4 FastLog2_4(float4 x)
{
    int4 bits;
    std::memcpy(&bits, &x, sizeof(bits));
    const float4 e = __builtin_convertvector((bits >> 23) & 0xFF, float4);
    const int4 mantissa = (bits & 0x7FFFFF) | 0x3F800000;
    float4 f;
    std::memcpy(&f, &mantissa, sizeof(f));
    f = f - 1.0f;
    return e - 127.0f + f * (1.437907f + f * (-0.6322882f + f * 0.19438113f));
}

// 2^y for y of -127 or more: the power of the integer part times a quadratic of the fraction.
inline float4 FastExp2_4(float4 y)
{
    const int4 truncated = __builtin_convertvector(y, int4);
    // Truncation rounds negative values up: one less where it went above y (a true compare is -1).
    const int4 i = truncated + (__builtin_convertvector(truncated, float4) > y);
    const float4 g = y - __builtin_convertvector(i, float4);
    const int4 powerBits = (i + 127) << 23;
    float4 power;
    std::memcpy(&power, &powerBits, sizeof(power));
    return power * (1.0f + g * 0.68227011f + g * g * 0.31772992f);
}

// The cube root of a positive x as 2^(log2(x) / 3).
inline float4 FastCbrt4(float4 x)
{
    const float4 third = FastLog2_4(x) * (1.0f / 3.0f);
    return FastExp2_4(Select(third > -127.0f, third, Splat(-127.0f)));
}

// atan(a) for a in [0, 1] by its odd polynomial.
inline float4 AtanUnit4(float4 a)
{
    const float4 a2 = a * a;
    return a * (0.99999946f +
                a2 * (-0.33326459f +
                      a2 * (0.19881524f +
                            a2 * (-0.13487266f + a2 * (0.08387136f + a2 * (-0.03701314f + a2 * 0.00786251f))))));
}

// atan2(y, x) with its quadrants and signs: the first-quadrant angle of |y| / |x| (π/2 minus
// that of |x| / |y| above 1), mirrored for a negative x (its sign bit, so -0 counts) and given
// the sign of y. Both zero give 0, or π with the sign of y for x = -0.
inline float4 FastAtan2_4(float4 y, float4 x)
{
    const float4 ay = Abs4(y), ax = Abs4(x);
    const int4 steep = ay > ax;
    const float4 high = Select(steep, ay, ax), low = Select(steep, ax, ay);
    const float4 a = Select(high > 0.0f, low / Select(high > 0.0f, high, Splat(1.0f)), Splat(0.0f));
    float4 r = AtanUnit4(a);
    r = Select(steep, 1.5707964f - r, r);
    int4 xBits, yBits;
    std::memcpy(&xBits, &x, sizeof(xBits));
    std::memcpy(&yBits, &y, sizeof(yBits));
    r = Select(xBits < 0, 3.1415927f - r, r);
    return Select(yBits < 0, -r, r);
}
