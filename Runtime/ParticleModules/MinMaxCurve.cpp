#include "Runtime/ParticleModules/MinMaxCurve.h"

#include <cmath>
#include <limits>

namespace
{
void SetDefaultCurve(AnimationCurve& curve, OptimizedPolynomialCurve& form, float value)
{
    curve.SetConstant(value);
    curve.SetPreInfinityCode(kInfinityClamp);
    curve.SetPostInfinityCode(kInfinityClamp);
    curve.SetRotationOrder(4);
    form.BuildFromAnimationCurve(curve, 1.0f);
}

inline float Blend(float m, float M, float r)
{
    return m + r * (M - m);
}

inline float4 Blend4(float4 m, float4 M, float4 r)
{
    return m + r * (M - m);
}

// The ranges of both members of a pair, merged.
Vector2f Merge(Vector2f a, Vector2f b)
{
    return Vector2f(std::min(a.x, b.x), std::max(a.y, b.y));
}
} // namespace

MinMaxCurve::MinMaxCurve() : scalar(1.0f), minMaxState(kMinMaxStateConstant), isOptimized(false)
{
    SetDefaultCurve(maxCurve, maxOptimizedCurve, 1.0f);
    SetDefaultCurve(minCurve, minOptimizedCurve, 0.0f);
}

bool MinMaxCurve::BuildPolynomialCurves(float scale)
{
    if (!maxOptimizedCurve.BuildFromAnimationCurve(maxCurve, scale))
        return false;
    return minOptimizedCurve.BuildFromAnimationCurve(UsesMinCurve() ? minCurve : maxCurve, scale);
}

bool MinMaxCurve::IsOptimizable() const
{
    if (!PolynomialCurve::IsOptimizable(maxCurve))
        return false;
    return !UsesMinCurve() || PolynomialCurve::IsOptimizable(minCurve);
}

void MinMaxCurve::BuildIntegratedCurves(PolynomialCurve& maxPolynomial, PolynomialCurve& minPolynomial,
                                        float scale) const
{
    maxPolynomial.BuildFromAnimationCurve(maxCurve, scale);
    minPolynomial.BuildFromAnimationCurve(UsesMinCurve() ? minCurve : maxCurve, scale);
}

float MinMaxCurve::FirstKeyValue(const AnimationCurve& curve) const
{
    // A keyless curve has no first value to blend; 0 keeps the result defined.
    return curve.GetKeyCount() > 0 ? curve.GetKey(0).value * scalar : 0.0f;
}

float MinMaxCurve::Evaluate(float time, float random) const
{
    if (minMaxState == kMinMaxStateRandomBetweenTwoConstants)
        return Blend(FirstKeyValue(minCurve), FirstKeyValue(maxCurve), random);
    if (minMaxState == kMinMaxStateConstant)
        return scalar;
    if (isOptimized)
        return Blend(minOptimizedCurve.Evaluate(time), maxOptimizedCurve.Evaluate(time), random);
    float v = maxCurve.Evaluate(time) * scalar;
    if (minMaxState != kMinMaxStateRandomBetweenTwoCurves)
        return v;
    return Blend(minCurve.Evaluate(time) * scalar, v, random);
}

void WidenByCurveRange(Vector2f& range, const AnimationCurve& curve)
{
    int keys = curve.GetKeyCount();
    if (keys == 0)
        return;
    WidenRange(range, curve.GetKey(0).value);
    for (int i = 0; i + 1 < keys; ++i)
    {
        float c[4];
        CurveSegmentCubic(curve, i, c);
        float start = curve.GetKey(i).time;
        float end = curve.GetKey(i + 1).time;
        auto cubic = [&c](float x) { return ((c[0] * x + c[1]) * x + c[2]) * x + c[3]; };
        float a3 = 3.0f * c[0];
        float b2 = 2.0f * c[1];
        float roots[2];
        int count = 0;
        if (std::fabs(a3) < 0.00001f)
        {
            if (std::fabs(b2) > 0.00001f)
                roots[count++] = -c[2] / b2;
        }
        else
        {
            float discriminant = b2 * b2 - 4.0f * a3 * c[2];
            if (discriminant >= 0.0f)
            {
                float root = std::sqrt(discriminant);
                roots[count++] = (-b2 + root) / (2.0f * a3);
                roots[count++] = (-b2 - root) / (2.0f * a3);
            }
        }
        for (int r = 0; r < count; ++r)
            if (roots[r] >= 0.0f && start + roots[r] < end)
                WidenRange(range, cubic(roots[r]));
        WidenRange(range, cubic(end - start));
    }
}

Vector2f MinMaxCurve::FindMinMaxValue() const
{
    const float inf = std::numeric_limits<float>::infinity();
    Vector2f range(inf, -inf);
    WidenByCurveRange(range, maxCurve);
    if (UsesMinCurve())
        WidenByCurveRange(range, minCurve);
    return Vector2f(range.x * scalar, range.y * scalar);
}

Vector2f MinMaxCurve::FindMinMaxIntegrated() const
{
    if (isOptimized)
    {
        OptimizedPolynomialCurve maxForm = maxOptimizedCurve;
        OptimizedPolynomialCurve minForm = minOptimizedCurve;
        maxForm.Integrate();
        minForm.Integrate();
        return Merge(maxForm.FindMinMaxIntegrated(), minForm.FindMinMaxIntegrated());
    }
    PolynomialCurve maxPolynomial, minPolynomial;
    BuildIntegratedCurves(maxPolynomial, minPolynomial, scalar);
    maxPolynomial.Integrate();
    minPolynomial.Integrate();
    return Merge(maxPolynomial.FindMinMaxIntegrated(), minPolynomial.FindMinMaxIntegrated());
}

Vector2f MinMaxCurve::FindMinMaxDoubleIntegrated() const
{
    if (isOptimized)
    {
        OptimizedPolynomialCurve maxForm = maxOptimizedCurve;
        OptimizedPolynomialCurve minForm = minOptimizedCurve;
        maxForm.DoubleIntegrate();
        minForm.DoubleIntegrate();
        return Merge(maxForm.FindMinMaxDoubleIntegrated(), minForm.FindMinMaxDoubleIntegrated());
    }
    PolynomialCurve maxPolynomial, minPolynomial;
    BuildIntegratedCurves(maxPolynomial, minPolynomial, scalar);
    maxPolynomial.DoubleIntegrate();
    minPolynomial.DoubleIntegrate();
    return Merge(maxPolynomial.FindMinMaxDoubleIntegrated(), minPolynomial.FindMinMaxDoubleIntegrated());
}

// ---------------------------------------------------------------------------------------------
// Four-wide kernels
// ---------------------------------------------------------------------------------------------

MinMaxCurveKernel ChooseThreeAxisKernel(const MinMaxCurve& x, const MinMaxCurve& y, const MinMaxCurve& z)
{
    if (x.minMaxState == kMinMaxStateConstant && y.minMaxState == kMinMaxStateConstant &&
        z.minMaxState == kMinMaxStateConstant)
        return kMinMaxKernelConstant;
    if (!(x.isOptimized && y.isOptimized && z.isOptimized))
        return kMinMaxKernelGeneric;
    if (x.UsesMinCurve() && y.UsesMinCurve() && z.UsesMinCurve())
        return kMinMaxKernelTwoCurves;
    return kMinMaxKernelOneCurve;
}

MinMaxCurveKernel ChooseKernel(const MinMaxCurve& curve)
{
    return ChooseThreeAxisKernel(curve, curve, curve);
}

namespace
{
template<MinMaxCurveKernel kKernel>
inline float4 Kernel4(const MinMaxCurve& curve, float4 time, float4 random)
{
    switch (kKernel)
    {
        case kMinMaxKernelConstant: return MakeFloat4(curve.scalar);
        case kMinMaxKernelTwoCurves:
            return Blend4(curve.minOptimizedCurve.Evaluate4(time), curve.maxOptimizedCurve.Evaluate4(time), random);
        case kMinMaxKernelOneCurve: return curve.maxOptimizedCurve.Evaluate4(time);
        case kMinMaxKernelGeneric:
        default:
        {
            float4 out;
            for (int k = 0; k < 4; ++k)
            {
                float v = curve.maxCurve.Evaluate(time[k]) * curve.scalar;
                if (curve.minMaxState == kMinMaxStateRandomBetweenTwoCurves)
                    v = Blend(curve.minCurve.Evaluate(time[k]) * curve.scalar, v, random[k]);
                out[k] = v;
            }
            return out;
        }
    }
}

inline float4 Load4(const float* p)
{
    float4 v;
    __builtin_memcpy(&v, p, sizeof(v));
    return v;
}

template<MinMaxCurveKernel kKernel>
void ThreeAxes(const MinMaxCurve* const axes[3], const float* times, const float* const randoms[3], float* const out[3],
               size_t begin, size_t end)
{
    const bool needsRandom = kKernel == kMinMaxKernelTwoCurves || kKernel == kMinMaxKernelGeneric;
    for (size_t i = begin; i < end; i += 4)
    {
        float4 t = Load4(times + i);
        for (int axis = 0; axis < 3; ++axis)
        {
            float4 r = needsRandom && randoms[axis] ? Load4(randoms[axis] + i) : MakeFloat4(0.0f);
            float4 v = Kernel4<kKernel>(*axes[axis], t, r);
            __builtin_memcpy(out[axis] + i, &v, sizeof(v));
        }
    }
}
} // namespace

float4 EvaluateKernel4(MinMaxCurveKernel kernel, const MinMaxCurve& curve, float4 time, float4 random)
{
    switch (kernel)
    {
        case kMinMaxKernelConstant: return Kernel4<kMinMaxKernelConstant>(curve, time, random);
        case kMinMaxKernelTwoCurves: return Kernel4<kMinMaxKernelTwoCurves>(curve, time, random);
        case kMinMaxKernelOneCurve: return Kernel4<kMinMaxKernelOneCurve>(curve, time, random);
        default: return Kernel4<kMinMaxKernelGeneric>(curve, time, random);
    }
}

void EvaluateThreeAxes(MinMaxCurveKernel kernel, const MinMaxCurve* const axes[3], const float* times,
                       const float* const randoms[3], float* const out[3], size_t begin, size_t end)
{
    switch (kernel)
    {
        case kMinMaxKernelConstant: return ThreeAxes<kMinMaxKernelConstant>(axes, times, randoms, out, begin, end);
        case kMinMaxKernelTwoCurves: return ThreeAxes<kMinMaxKernelTwoCurves>(axes, times, randoms, out, begin, end);
        case kMinMaxKernelOneCurve: return ThreeAxes<kMinMaxKernelOneCurve>(axes, times, randoms, out, begin, end);
        default: return ThreeAxes<kMinMaxKernelGeneric>(axes, times, randoms, out, begin, end);
    }
}
