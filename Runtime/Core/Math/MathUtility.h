#pragma once
// Small float helpers shared by the math value types.
//
//     if (CompareApproximately(a, b)) ...
//     float clamped = Clamp01(value);   // NaN becomes 0
//     float f = RoundDoubleToFloat(parsed);   // defined for every double

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

constexpr float kPI = 3.14159265358979323846f;
constexpr float kDeg2Rad = kPI / 180.0f;
constexpr float kRad2Deg = 180.0f / kPI;
constexpr float kEpsilon = 0.00001f;

inline float Sqr(float v)
{
    return v * v;
}

inline bool CompareApproximately(float a, float b, float epsilon = 0.000001f)
{
    return std::fabs(a - b) <= epsilon;
}

// True unless the exponent bits are all ones (infinity or NaN).
inline bool IsFinite(float v)
{
    uint32_t bits;
    std::memcpy(&bits, &v, sizeof(bits));
    return (bits & 0x7F800000u) != 0x7F800000u;
}

// Clamps to [lo, hi]; NaN gives lo.
inline float ClampNaNLow(float v, float lo, float hi)
{
    return v > lo ? (v < hi ? v : hi) : lo;
}

inline float Clamp01(float v)
{
    return ClampNaNLow(v, 0.0f, 1.0f);
}

inline float Lerp(float a, float b, float t)
{
    return a + (b - a) * t;
}

// The nearest float, as IEEE rounding gives it, for every double: converting a finite double
// beyond the float range is undefined in C++. Magnitudes from halfway between the largest float
// and 2^128 upward give an infinity of their sign, smaller ones beyond the largest float give
// the largest float; NaN stays NaN.
inline float RoundDoubleToFloat(double v)
{
    constexpr double kLargest = std::numeric_limits<float>::max();
    constexpr double kHalfwayToInfinity = 340282356779733661637539395458142568448.0; // 2^128 - 2^103
    if (v >= -kLargest && v <= kLargest)
        return static_cast<float>(v);
    if (v >= kHalfwayToInfinity)
        return std::numeric_limits<float>::infinity();
    if (v <= -kHalfwayToInfinity)
        return -std::numeric_limits<float>::infinity();
    if (v > 0.0)
        return std::numeric_limits<float>::max();
    if (v < 0.0)
        return -std::numeric_limits<float>::max();
    return std::numeric_limits<float>::quiet_NaN();
}
