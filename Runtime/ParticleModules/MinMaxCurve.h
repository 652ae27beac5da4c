#pragma once
// MinMaxCurve: the value of a numeric particle setting: a constant, a curve over normalised time,
// or a random blend of two curves or two constants, all times "scalar". Beside the authored form
// it caches two-segment polynomial forms with the scalar multiplied in; these change only through
// BuildPolynomialCurves, which every read and every code that edits a curve must call.
//
//     MinMaxCurve speed;                            // constant 1
//     speed.minMaxState = kMinMaxStateCurve;
//     speed.maxCurve.SetConstant(2.0f);
//     speed.isOptimized = speed.BuildPolynomialCurves(speed.scalar);
//     float v = speed.Evaluate(age, random01);
//     MinMaxCurveKernel kernel = ChooseThreeAxisKernel(x, y, z);   // once per particle range
//     EvaluateThreeAxes(kernel, axes, times, randoms, out, begin, end);

#include <cstddef>
#include <cstdint>

#include "Runtime/Core/Math/AnimationCurve.h"
#include "Runtime/ParticleModules/PolynomialCurve.h"

enum MinMaxState : int16_t
{
    kMinMaxStateConstant = 0,
    kMinMaxStateCurve = 1,
    kMinMaxStateRandomBetweenTwoCurves = 2,
    kMinMaxStateRandomBetweenTwoConstants = 3,
};

struct alignas(16) MinMaxCurve
{
    OptimizedPolynomialCurve maxOptimizedCurve;
    // The min curve's form in the random states, otherwise a second copy of the max curve's.
    OptimizedPolynomialCurve minOptimizedCurve;
    float scalar;
    int16_t minMaxState;
    bool isOptimized;
    AnimationCurve maxCurve;
    AnimationCurve minCurve;

    // Constant 1: the max curve flat at 1, the min curve flat at 0, both clamped, rotation order 4.
    MinMaxCurve();

    // States 2 and 3 (bit 0 ignored): the two-curve and two-constant blends.
    bool UsesMinCurve() const { return (minMaxState & ~1) == kMinMaxStateRandomBetweenTwoCurves; }

    // Rebuilds both optimized forms at scale; the caller stores the result in isOptimized. When
    // the max curve does not fit, the min form is left as it was.
    bool BuildPolynomialCurves(float scale);
    // BuildPolynomialCurves at "scalar", the result stored in isOptimized: what every edit of the
    // scalar, the state or a curve must be followed by.
    void Rebuild() { isOptimized = BuildPolynomialCurves(scalar); }
    // A new scalar at the state the curve has, rebuilt.
    void SetScalar(float value)
    {
        scalar = value;
        Rebuild();
    }
    // A constant (state 0) of value, rebuilt: what a stored legacy float becomes.
    void SetConstantScalar(float value)
    {
        minMaxState = kMinMaxStateConstant;
        SetScalar(value);
    }
    // "scalar" held to [low, high] (a NaN scalar stays as it is), then Rebuild.
    void ClampScalar(float low, float high)
    {
        scalar = scalar < low ? low : scalar > high ? high : scalar;
        Rebuild();
    }
    // The curves in use fit a PolynomialCurve.
    bool IsOptimizable() const;
    // The max/min pair of eight-segment forms (not yet integrated).
    void BuildIntegratedCurves(PolynomialCurve& maxPolynomial, PolynomialCurve& minPolynomial, float scale) const;

    // One value at normalised time t with random factor r in [0, 1].
    float Evaluate(float time, float random) const;
    // First key value of a curve times scalar; 0 for a curve without keys.
    float FirstKeyValue(const AnimationCurve& curve) const;

    // Bounds of the values; with a negative scalar the ends come back reversed.
    Vector2f FindMinMaxValue() const;
    // Ranges over normalised time of the integral and of the double integral.
    Vector2f FindMinMaxIntegrated() const;
    Vector2f FindMinMaxDoubleIntegrated() const;

    // Serialized as "MinMaxCurve": "scalar", "maxCurve", "minCurve", "minMaxState", aligned; every
    // read rebuilds the optimized forms from the new scalar.
    static const char* GetTypeString() { return "MinMaxCurve"; }
    static constexpr bool MightContainPPtr() { return false; }
    static constexpr bool AllowTransferOptimization() { return false; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(scalar, "scalar");
        transfer.Transfer(maxCurve, "maxCurve");
        transfer.Transfer(minCurve, "minCurve");
        transfer.Transfer(minMaxState, "minMaxState");
        transfer.Align();
        if (transfer.IsReading())
            isOptimized = BuildPolynomialCurves(scalar);
    }
};

// Bounds of one curve's values (no scalar): key 0, the stationary points and the segment ends.
void WidenByCurveRange(Vector2f& range, const AnimationCurve& curve);

// Four-wide evaluation shared by the modules with one curve per axis. The kernel is chosen once
// per particle range, so no particle branches on a curve's state.
enum MinMaxCurveKernel
{
    kMinMaxKernelConstant,  // "scalar"
    kMinMaxKernelTwoCurves, // min + r·(max - min) of the optimized forms
    kMinMaxKernelOneCurve,  // the optimized max form, no random factor
    kMinMaxKernelGeneric,   // the AnimationCurves; only state 2 blends
};

// All constant; all optimized and blending; all optimized; otherwise generic.
MinMaxCurveKernel ChooseThreeAxisKernel(const MinMaxCurve& x, const MinMaxCurve& y, const MinMaxCurve& z);
// The kernel of a single curve by the same rules.
MinMaxCurveKernel ChooseKernel(const MinMaxCurve& curve);

// Four values of one curve at times t with random factors r by kernel.
float4 EvaluateKernel4(MinMaxCurveKernel kernel, const MinMaxCurve& curve, float4 time, float4 random);

// out[axis][i] for i in [begin, end), begin a multiple of 4 and the arrays padded to whole groups
// of 4 (the spare elements are computed like the others); randoms[axis] may be null for the
// constant and one-curve kernels.
void EvaluateThreeAxes(MinMaxCurveKernel kernel, const MinMaxCurve* const axes[3], const float* times,
                       const float* const randoms[3], float* const out[3], size_t begin, size_t end);
