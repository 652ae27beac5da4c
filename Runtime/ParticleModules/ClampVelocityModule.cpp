#include "Runtime/ParticleModules/ClampVelocityModule.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/ParticleModules/ParticleCurveKernels.h"
#include "Runtime/ParticleModules/ParticleSystemMainSettings.h"
#include "Runtime/ParticleModules/ParticleSystemRuntimeState.h"
#include "Runtime/ParticleSystem/ParticleSystemParticles.h"
#include "Runtime/ParticleSystem/ParticleSystemSpace.h"

void ClampVelocityModule::Reset()
{
    enabled = false;
    separateAxis = false;
    inWorldSpace = false;
    dampen = 1.0f;
}

void ClampVelocityModule::CheckConsistency()
{
    dampen = dampen < 0.0f ? 0.0f : std::min(dampen, 1.0f);
    for (MinMaxCurve* c : {&x, &y, &z, &magnitude})
    {
        c->scalar = c->scalar > 0.0f ? c->scalar : 0.0f;
        c->Rebuild();
    }
}

namespace
{
// A speed above the limit moves towards it by damp; one at or below it stays.
inline float LimitSpeed(float speed, float limit, float damp)
{
    return speed > limit ? speed + damp * (limit - speed) : speed;
}
} // namespace

void ClampVelocityModule::Update(const ParticleSystemMainSettings& settings, const ParticleSystemRuntimeState& state,
                                 ParticleSystemParticles& particles, size_t fromIndex, size_t endIndex,
                                 const float dt[4]) const
{
    float damp[4];
    for (int k = 0; k < 4; ++k)
        damp[k] = 1.0f - std::pow(1.0f - dampen, 30.0f * dt[k]);
    const float* life = particles.lifePercent.data();
    const uint32_t* seeds = particles.randomSeed.data();
    float* velocity[3] = {particles.velocity[0].data(), particles.velocity[1].data(), particles.velocity[2].data()};
    const float* animated[3] = {particles.animatedVelocity[0].data(), particles.animatedVelocity[1].data(),
                                particles.animatedVelocity[2].data()};
    if (!separateAxis)
    {
        DispatchKernel(ChooseSingleCurveKernel(magnitude), [&](auto kernel) {
            constexpr MinMaxCurveKernel K = decltype(kernel)::value;
            for (size_t i = fromIndex; i < endIndex; ++i)
            {
                float r = 0.0f;
                if constexpr (K == kMinMaxKernelTwoCurves || K == kMinMaxKernelGeneric)
                    r = RandomFromParticleSeed(seeds[i], kRandomOffset);
                const float limit = CurveValue<K>(magnitude, life[i] * 0.01f, r);
                const Vector3f c(velocity[0][i] + animated[0][i], velocity[1][i] + animated[1][i],
                                 velocity[2][i] + animated[2][i]);
                const float q = Dot(c, c);
                const float inverse = RefinedInverseSqrt(q);
                const Vector3f direction = q > 1e-5f ? c * inverse : Vector3f(0, 0, 0);
                const float speed = LimitSpeed(q * inverse, limit, damp[(i - fromIndex) & 3]);
                for (int a = 0; a < 3; ++a)
                    velocity[a][i] = direction[a] * speed - animated[a][i];
            }
        });
        return;
    }
    Matrix3x3f toSimulation, toModule;
    const bool convert =
        SelectModuleSpaceTransforms(toSimulation, toModule, settings.moveWithTransform == kSimulationSpaceWorld,
                                    inWorldSpace, state.localToWorld, state.worldToLocal);
    const MinMaxCurve* axes[3] = {&x, &y, &z};
    // Each axis by its own kernel; the limits of a particle are gathered first.
    const size_t count = endIndex - fromIndex;
    dynamic_array<float> limits(kMemTempAlloc);
    limits.resize_uninitialized(count * 3);
    for (int a = 0; a < 3; ++a)
    {
        DispatchKernel(ChooseSingleCurveKernel(*axes[a]), [&](auto kernel) {
            constexpr MinMaxCurveKernel K = decltype(kernel)::value;
            for (size_t i = fromIndex; i < endIndex; ++i)
            {
                float r = 0.0f;
                if constexpr (K == kMinMaxKernelTwoCurves || K == kMinMaxKernelGeneric)
                {
                    float randoms[3];
                    ParticleSeedRandoms3(seeds[i], kRandomOffset, randoms);
                    r = randoms[a];
                }
                limits[(i - fromIndex) * 3 + a] = CurveValue<K>(*axes[a], life[i] * 0.01f, r);
            }
        });
    }
    for (size_t i = fromIndex; i < endIndex; ++i)
    {
        const float d = damp[(i - fromIndex) & 3];
        Vector3f c(velocity[0][i] + animated[0][i], velocity[1][i] + animated[1][i], velocity[2][i] + animated[2][i]);
        if (convert)
            c = toModule.MultiplyVector3(c);
        for (int a = 0; a < 3; ++a)
        {
            const float m = LimitSpeed(std::fabs(c[a]), limits[(i - fromIndex) * 3 + a], d);
            c[a] = c[a] > 0.0f ? m : c[a] < 0.0f ? -m : 0.0f;
        }
        if (convert)
            c = toSimulation.MultiplyVector3(c);
        for (int a = 0; a < 3; ++a)
            velocity[a][i] = c[a] - animated[a][i];
    }
}
