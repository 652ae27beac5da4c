#pragma once
// Small float helpers shared by the math value types.
//
//     if (CompareApproximately(a, b)) ...
//     float clamped = Clamp01(value);   // NaN becomes 0

#include <cmath>
#include <cstdint>
#include <cstring>

constexpr float kPI = 3.14159265358979323846f;
constexpr float kDeg2Rad = kPI / 180.0f;
constexpr float kRad2Deg = 180.0f / kPI;
constexpr float kEpsilon = 0.00001f;

inline float Sqr(float v) { return v * v; }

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

inline float Clamp01(float v) { return ClampNaNLow(v, 0.0f, 1.0f); }

inline float Lerp(float a, float b, float t) { return a + (b - a) * t; }
