#include "Runtime/ParticleModules/ParticleCurveKernels.h"

#include <algorithm>
#include <limits>

#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/ParticleModules/ParticleSystemMainSettings.h"
#include "Runtime/ParticleModules/ParticleSystemRuntimeState.h"
#include "Runtime/ParticleSystem/ParticleSystemSpace.h"

ParticleSpaceConversion GetModuleSpaceConversion(const ParticleSystemMainSettings& settings,
                                                 const ParticleSystemRuntimeState& state, bool inWorldSpace)
{
    ParticleSpaceConversion conversion;
    conversion.apply =
        SelectModuleSpaceTransform(conversion.matrix, settings.moveWithTransform == kSimulationSpaceWorld, inWorldSpace,
                                   state.localToWorld, state.worldToLocal);
    return conversion;
}

void RotateBox(Vector3f& boxMin, Vector3f& boxMax, const Matrix3x3f& rotation)
{
    const Vector3f a = boxMin, b = boxMax;
    const float inf = std::numeric_limits<float>::infinity();
    Vector3f low(inf, inf, inf), high(-inf, -inf, -inf);
    for (int corner = 0; corner < 8; ++corner)
    {
        const Vector3f p((corner & 1) ? b.x : a.x, (corner & 2) ? b.y : a.y, (corner & 4) ? b.z : a.z);
        const Vector3f q = rotation.MultiplyVector3(p);
        low = Min(low, q);
        high = Max(high, q);
    }
    boxMin = low;
    boxMax = high;
}

void IntegratedCurvePair::Build(const MinMaxCurve& curve, bool useOptimized, bool twice)
{
    optimized = useOptimized;
    doubleIntegrated = twice;
    if (useOptimized)
    {
        optimizedMax = curve.maxOptimizedCurve;
        optimizedMin = curve.minOptimizedCurve;
        if (twice)
        {
            optimizedMax.DoubleIntegrate();
            optimizedMin.DoubleIntegrate();
        }
        else
        {
            optimizedMax.Integrate();
            optimizedMin.Integrate();
        }
        return;
    }
    curve.BuildIntegratedCurves(polynomialMax, polynomialMin, curve.scalar);
    if (twice)
    {
        polynomialMax.DoubleIntegrate();
        polynomialMin.DoubleIntegrate();
    }
    else
    {
        polynomialMax.Integrate();
        polynomialMin.Integrate();
    }
}

float IntegratedCurvePair::Value(float t, float r) const
{
    const float4 at = MakeFloat4(t);
    float low, high;
    if (optimized)
    {
        low = (doubleIntegrated ? optimizedMin.EvaluateDoubleIntegrated4(at) : optimizedMin.EvaluateIntegrated4(at))[0];
        high =
            (doubleIntegrated ? optimizedMax.EvaluateDoubleIntegrated4(at) : optimizedMax.EvaluateIntegrated4(at))[0];
    }
    else
    {
        low =
            (doubleIntegrated ? polynomialMin.EvaluateDoubleIntegrated4(at) : polynomialMin.EvaluateIntegrated4(at))[0];
        high =
            (doubleIntegrated ? polynomialMax.EvaluateDoubleIntegrated4(at) : polynomialMax.EvaluateIntegrated4(at))[0];
    }
    return low + r * (high - low);
}
