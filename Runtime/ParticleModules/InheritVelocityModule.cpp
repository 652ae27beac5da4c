#include "Runtime/ParticleModules/InheritVelocityModule.h"

#include "Runtime/ParticleModules/ParticleCurveKernels.h"
#include "Runtime/ParticleModules/ParticleSystemMainSettings.h"
#include "Runtime/ParticleModules/ParticleSystemRuntimeState.h"
#include "Runtime/ParticleSystem/ParticleSystemParticles.h"

void InheritVelocityModule::Reset()
{
    enabled = false;
    mode = kModeInitial;
    curve.scalar = 0.0f;
    curve.Rebuild();
}

void InheritVelocityModule::CheckConsistency()
{
    curve.ClampScalar(-100000.0f, 100000.0f);
}

void InheritVelocityModule::ApplyLegacyInheritVelocity(float legacyShare)
{
    if (!(legacyShare > 0.0f))
        return;
    enabled = true;
    curve.minMaxState = kMinMaxStateConstant;
    curve.scalar = legacyShare;
    curve.Rebuild();
}

void InheritVelocityModule::Update(const ParticleSystemMainSettings& settings, const ParticleSystemRuntimeState& state,
                                   ParticleSystemParticles& particles, size_t fromIndex, size_t endIndex) const
{
    if (settings.moveWithTransform != kSimulationSpaceWorld)
        return;
    const bool constantFactor =
        curve.minMaxState == kMinMaxStateConstant || curve.minMaxState == kMinMaxStateRandomBetweenTwoConstants;
    // Only mode 0 keeps birth velocities; any other stored mode reads the current velocity.
    const bool atBirth = mode == kModeInitial;
    if (atBirth && constantFactor)
        return;
    if (atBirth && !particles.usesEmitterVelocity)
        return;
    const Vector3f current = state.emitterVelocity;
    const float* life = particles.lifePercent.data();
    const uint32_t* seeds = particles.randomSeed.data();
    float* animated[3] = {particles.animatedVelocity[0].data(), particles.animatedVelocity[1].data(),
                          particles.animatedVelocity[2].data()};
    DispatchKernel(ChooseSingleCurveKernel(curve), [&](auto kernel) {
        constexpr MinMaxCurveKernel K = decltype(kernel)::value;
        for (size_t i = fromIndex; i < endIndex; ++i)
        {
            const float t = life[i] * 0.01f;
            float r = 0.0f;
            if constexpr (K == kMinMaxKernelTwoCurves || K == kMinMaxKernelGeneric)
                r = RandomFromParticleSeed(seeds[i], kRandomOffset);
            const float k = CurveValue<K>(curve, t, r);
            for (int c = 0; c < 3; ++c)
                animated[c][i] += (atBirth ? particles.emitterVelocity[c][i] : current[c]) * k;
        }
    });
}
