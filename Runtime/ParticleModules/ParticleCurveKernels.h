#pragma once
// Per-particle helpers of the motion modules: one curve value by a kernel chosen once per range
// (the loop is instantiated per kernel, so no particle branches on a curve's state), the three
// stable random factors of a particle, and the module-to-simulation conversion of a vector.
//
//     DispatchKernel(ChooseThreeAxisKernel(x, y, z), [&](auto kernel) {
//         for (size_t i = from; i < end; ++i)
//             v += CurveValue<decltype(kernel)::value>(x, t[i], r[i]);
//     });
//     float r[3];
//     ParticleSeedRandoms3(seed, VelocityModule::kRandomOffset, r);

#include <cstdint>
#include <type_traits>
#include <xmmintrin.h>

#include "Runtime/Core/Math/Matrix3x3.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/ParticleModules/MinMaxCurve.h"
#include "Runtime/ParticleModules/ParticleRandom.h"

template<MinMaxCurveKernel K>
using KernelTag = std::integral_constant<MinMaxCurveKernel, K>;

// Calls body with a KernelTag of kernel: each kernel gets its own instantiation of the loop.
template<class Body>
inline void DispatchKernel(MinMaxCurveKernel kernel, Body&& body)
{
    switch (kernel)
    {
        case kMinMaxKernelConstant: body(KernelTag<kMinMaxKernelConstant>()); break;
        case kMinMaxKernelTwoCurves: body(KernelTag<kMinMaxKernelTwoCurves>()); break;
        case kMinMaxKernelOneCurve: body(KernelTag<kMinMaxKernelOneCurve>()); break;
        default: body(KernelTag<kMinMaxKernelGeneric>()); break;
    }
}

// One value of curve at normalised time t with random factor r, by kernel K.
template<MinMaxCurveKernel K>
inline float CurveValue(const MinMaxCurve& curve, float t, float r)
{
    if constexpr (K == kMinMaxKernelConstant)
        return curve.scalar;
    else if constexpr (K == kMinMaxKernelTwoCurves)
    {
        const float m = curve.minOptimizedCurve.Evaluate(t);
        return m + r * (curve.maxOptimizedCurve.Evaluate(t) - m);
    }
    else if constexpr (K == kMinMaxKernelOneCurve)
        return curve.maxOptimizedCurve.Evaluate(t);
    else
    {
        const float v = curve.maxCurve.Evaluate(t) * curve.scalar;
        if (curve.minMaxState != kMinMaxStateRandomBetweenTwoCurves)
            return v;
        const float m = curve.minCurve.Evaluate(t) * curve.scalar;
        return m + r * (v - m);
    }
}

// The single-curve choice: constant, the optimized blend (states 2 and 3), the optimized curve,
// or the curves themselves.
inline MinMaxCurveKernel ChooseSingleCurveKernel(const MinMaxCurve& curve)
{
    if (curve.minMaxState == kMinMaxStateConstant)
        return kMinMaxKernelConstant;
    if (!curve.isOptimized)
        return kMinMaxKernelGeneric;
    return curve.UsesMinCurve() ? kMinMaxKernelTwoCurves : kMinMaxKernelOneCurve;
}

// Random01 of the first three steps of an Xorshift128 seeded with seed + offset.
inline void ParticleSeedRandoms3(uint32_t seed, uint32_t offset, float out[3])
{
    Xorshift128 random(seed + offset);
    out[0] = Random01(random.Get());
    out[1] = Random01(random.Get());
    out[2] = Random01(random.Get());
}

// A module vector taken into the simulation space when the two differ (x·column₀ + y·column₁ +
// z·column₂), unchanged otherwise.
struct ParticleSpaceConversion
{
    Matrix3x3f matrix;
    bool apply = false;

    Vector3f operator()(const Vector3f& v) const { return apply ? matrix.MultiplyVector3(v) : v; }
};

class ParticleSystemMainSettings;
struct ParticleSystemRuntimeState;

// The conversion of a module whose vectors are world axes (inWorldSpace) or the emitter's: the
// 3x3 of localToWorld in world simulation with local axes, of worldToLocal in local or custom
// simulation with world axes, none otherwise.
ParticleSpaceConversion GetModuleSpaceConversion(const ParticleSystemMainSettings& settings,
                                                 const ParticleSystemRuntimeState& state, bool inWorldSpace);

// The box through the eight corners turned by rotation (no translation).
void RotateBox(Vector3f& boxMin, Vector3f& boxMax, const Matrix3x3f& rotation);

// A curve's max/min pair integrated once or twice: from its optimized forms when asked (they
// must be valid), otherwise from the eight-segment forms built at its scalar.
struct IntegratedCurvePair
{
    void Build(const MinMaxCurve& curve, bool useOptimized, bool twice);
    // min + r·(max − min) of the integrals from 0 to t.
    float Value(float t, float r) const;

    OptimizedPolynomialCurve optimizedMax, optimizedMin;
    PolynomialCurve polynomialMax, polynomialMin;
    bool optimized = false;
    bool doubleIntegrated = false;
};

// 1/x by the hardware reciprocal estimate refined by two Newton-Raphson steps (the bare estimate,
// infinity, for 0).
inline float RefinedReciprocal(float x)
{
    float r = _mm_cvtss_f32(_mm_rcp_ss(_mm_set_ss(x)));
    if (x == 0.0f)
        return r;
    r = r * (2.0f - x * r);
    return r * (2.0f - x * r);
}

// 1/√q the same way; 0 for 0 (callers multiply it by q or by a vector of length 0).
inline float RefinedInverseSqrt(float q)
{
    if (!(q > 0.0f))
        return 0.0f;
    float r = _mm_cvtss_f32(_mm_rsqrt_ss(_mm_set_ss(q)));
    r = r * (1.5f - 0.5f * q * r * r);
    return r * (1.5f - 0.5f * q * r * r);
}
