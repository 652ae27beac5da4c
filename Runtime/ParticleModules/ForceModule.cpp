#include "Runtime/ParticleModules/ForceModule.h"

#include "Runtime/ParticleModules/VelocityModule.h"

#include <algorithm>

#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/ParticleModules/ParticleCurveKernels.h"
#include "Runtime/ParticleModules/ParticleSystemMainSettings.h"
#include "Runtime/ParticleModules/ParticleSystemRuntimeState.h"
#include "Runtime/ParticleSystem/ParticleSystemParticles.h"

void ForceModule::Reset()
{
    inWorldSpace = false;
    randomizePerFrame = false;
    ZeroAxisCurves(x, y, z);
}

void ForceModule::Update(const ParticleSystemMainSettings& settings, const ParticleSystemRuntimeState& state,
                         ParticleSystemParticles& particles, size_t fromIndex, size_t endIndex, const float dt[4])
{
    const ParticleSpaceConversion convert = GetModuleSpaceConversion(settings, state, inWorldSpace);
    const float* life = particles.lifePercent.data();
    const uint32_t* seeds = particles.randomSeed.data();
    float* velocity[3] = {particles.velocity[0].data(), particles.velocity[1].data(), particles.velocity[2].data()};
    DispatchKernel(ChooseThreeAxisKernel(x, y, z), [&](auto kernel) {
        constexpr MinMaxCurveKernel K = decltype(kernel)::value;
        const Vector3f constantForce = convert(Vector3f(x.scalar, y.scalar, z.scalar));
        for (size_t group = fromIndex; group < endIndex; group += 4)
        {
            float4 frameRandom[3];
            if (randomizePerFrame)
                for (int a = 0; a < 3; ++a)
                    frameRandom[a] = Random01(random.Get4());
            const size_t groupEnd = std::min(group + 4, endIndex);
            for (size_t i = group; i < groupEnd; ++i)
            {
                const int lane = static_cast<int>(i - group);
                Vector3f f;
                if constexpr (K == kMinMaxKernelConstant)
                    f = constantForce;
                else
                {
                    const float t = life[i] * 0.01f;
                    float r[3] = {0, 0, 0};
                    if (randomizePerFrame)
                        for (int a = 0; a < 3; ++a)
                            r[a] = frameRandom[a][lane];
                    else if constexpr (K == kMinMaxKernelTwoCurves || K == kMinMaxKernelGeneric)
                        ParticleSeedRandoms3(seeds[i], kRandomOffset, r);
                    f = convert(
                        Vector3f(CurveValue<K>(x, t, r[0]), CurveValue<K>(y, t, r[1]), CurveValue<K>(z, t, r[2])));
                }
                const float step = dt[lane];
                velocity[0][i] += f.x * step;
                velocity[1][i] += f.y * step;
                velocity[2][i] += f.z * step;
            }
        }
    });
}

void ForceModule::UpdateProcedural(const ParticleSystemMainSettings& settings, const ParticleSystemRuntimeState& state,
                                   ParticleSystemParticles& particles) const
{
    const ParticleSpaceConversion convert = GetModuleSpaceConversion(settings, state, inWorldSpace);
    const MinMaxCurve* axes[3] = {&x, &y, &z};
    const bool optimized = x.isOptimized && y.isOptimized && z.isOptimized;
    IntegratedCurvePair once[3], twice[3];
    for (int a = 0; a < 3; ++a)
    {
        once[a].Build(*axes[a], optimized, false);
        twice[a].Build(*axes[a], optimized, true);
    }
    const size_t count = particles.GetParticleCount();
    const float* life = particles.lifePercent.data();
    const float* reciprocal = particles.lifetimeReciprocal.data();
    const uint32_t* seeds = particles.randomSeed.data();
    for (size_t i = 0; i < count; ++i)
    {
        const float t = life[i] * 0.01f;
        const float L = RefinedReciprocal(reciprocal[i]);
        float r[3];
        ParticleSeedRandoms3(seeds[i], kRandomOffset, r);
        Vector3f dv, dp;
        for (int a = 0; a < 3; ++a)
        {
            dv[a] = L * once[a].Value(t, r[a]);
            dp[a] = L * L * twice[a].Value(t, r[a]);
        }
        dv = convert(dv);
        dp = convert(dp);
        for (int a = 0; a < 3; ++a)
        {
            particles.position[a][i] += dp[a];
            particles.velocity[a][i] += dv[a];
        }
    }
}

void ForceModule::CalculateProceduralBounds(Vector3f& boxMin, Vector3f& boxMax, const Matrix4x4f& worldToLocal,
                                            float longestLifetime) const
{
    const MinMaxCurve* axes[3] = {&x, &y, &z};
    const float l2 = longestLifetime * longestLifetime;
    for (int a = 0; a < 3; ++a)
    {
        const Vector2f range = axes[a]->FindMinMaxDoubleIntegrated();
        boxMin[a] = l2 * range.x;
        boxMax[a] = l2 * range.y;
    }
    if (inWorldSpace)
        RotateBox(boxMin, boxMax, Matrix3x3f(worldToLocal));
}
