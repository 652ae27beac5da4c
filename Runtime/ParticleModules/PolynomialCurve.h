#pragma once
// Polynomial forms of particle curves. An AnimationCurve over normalised time becomes a handful of
// cubic segments value(u) = ((a·u + b)·u + c)·u + d, u the time since the segment's start, with
// the curve's scale already multiplied in, so that particle code evaluates four particles with a
// compare and a polynomial instead of the curve's segment search.
//
//     OptimizedPolynomialCurve form;                     // two segments, for the update kernels
//     if (form.BuildFromAnimationCurve(curve, 2.0f))
//         float4 v = form.Evaluate4(ages);
//     PolynomialCurve poly;                              // up to eight, for integrals and bounds
//     if (PolynomialCurve::IsOptimizable(curve) && poly.BuildFromAnimationCurve(curve, 1.0f))
//     {
//         poly.Integrate();
//         float4 travelled = poly.EvaluateIntegrated4(ages);
//     }
//
// Wrap modes play no part: before the first key and after the last the value is the key's value.
// Ranges are Vector2f (x the minimum, y the maximum).

#include <cstdint>

#include "Runtime/Core/Math/Vector2.h"

class AnimationCurve;

typedef float float4 __attribute__((vector_size(16)));
typedef uint32_t uint4 __attribute__((vector_size(16)));
typedef int32_t int4 __attribute__((vector_size(16)));

inline float4 MakeFloat4(float v)
{
    return float4{v, v, v, v};
}

// The cubic of the segment from key index to key index + 1 as (a, b, c, d).
void CurveSegmentCubic(const AnimationCurve& curve, int index, float out[4]);

// Widens range by v: the smaller minimum, the larger maximum.
inline void WidenRange(Vector2f& range, float v)
{
    range.x = v < range.x ? v : range.x;
    range.y = v > range.y ? v : range.y;
}

// Two segments split at splitTime: the form of curves of up to three keys from time 0 to 1.
struct alignas(16) OptimizedPolynomialCurve
{
    float segments[2][4];
    float splitTime;
    // Integral of segment 0 over [0, splitTime]; set by DoubleIntegrate only.
    float integralAtSplit;

    // 0 or 1 key; 2 or 3 keys with the first at time 0 and the last at time 1 (within 0.0001).
    static bool IsOptimizable(const AnimationCurve& curve);
    // False, the form unchanged, for a curve that is not optimizable.
    bool BuildFromAnimationCurve(const AnimationCurve& curve, float scale);

    // Segment 1 only for times strictly after splitTime.
    float Evaluate(float time) const;
    float4 Evaluate4(float4 time) const;

    // Coefficients become those of the integral: I(t) = u·S0(u) + w·S1(w),
    // u = min(t, splitTime), w = max(t - splitTime, 0).
    void Integrate();
    // Coefficients become those of the double integral:
    // D(t) = w·integralAtSplit + u²·S0(u) + w²·S1(w).
    void DoubleIntegrate();
    float4 EvaluateIntegrated4(float4 time) const;
    float4 EvaluateDoubleIntegrated4(float4 time) const;

    // Ranges over [0, 1] of an integrated (double integrated) form, starting from (0, 0).
    Vector2f FindMinMaxIntegrated() const;
    Vector2f FindMinMaxDoubleIntegrated() const;
};

// Up to eight segments; segment i ends at times[i], the last at 1.01 so that every normalised
// time up to 1 falls inside one.
struct PolynomialCurve
{
    enum
    {
        kMaxSegments = 8
    };
    float segments[kMaxSegments][4];
    // Integral (double integral) of all earlier segments, after Integrate (DoubleIntegrate).
    float integrationCache[kMaxSegments];
    float doubleIntegrationCache[kMaxSegments];
    float times[kMaxSegments];
    int32_t segmentCount;

    // (keys - 1) plus a leading constant when the first key is not at 0 and a trailing one when
    // the last is not at 1 fit in eight segments; no key fits.
    static bool IsOptimizable(const AnimationCurve& curve);
    // A curve that does not fit gives false and a form that is the constant 0.
    bool BuildFromAnimationCurve(const AnimationCurve& curve, float scale);

    void GenerateIntegrationCache();
    void GenerateDoubleIntegrationCache();
    void Integrate();
    void DoubleIntegrate();
    // Times past the last end continue the last segment, unless all four are past it: then 1.
    float4 EvaluateIntegrated4(float4 time) const;
    float4 EvaluateDoubleIntegrated4(float4 time) const;

    Vector2f FindMinMaxIntegrated() const;
    Vector2f FindMinMaxDoubleIntegrated() const;

private:
    template<bool kDouble>
    float4 EvaluateIntegrated4Impl(float4 time) const;
};

// Real roots of a·x³ + b·x² + c·x + d; below |a| = 0.0001 the quadratic. The count (0 to 3) and
// the roots in roots[0 … count). The largest real root comes first in the cubic case.
int SolveCubic(double a, double b, double c, double d, double roots[3]);
