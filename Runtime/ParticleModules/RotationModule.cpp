#include "Runtime/ParticleModules/RotationModule.h"

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/ParticleModules/ParticleCurveKernels.h"
#include "Runtime/ParticleSystem/ParticleSystemParticles.h"

void ResetRotationCurves(MinMaxCurve& x, MinMaxCurve& y, MinMaxCurve& z)
{
    x = MinMaxCurve();
    y = MinMaxCurve();
    z = MinMaxCurve();
    x.scalar = 0.0f;
    y.scalar = 0.0f;
    z.scalar = 0.7853982f; // 45 degrees per second
    x.Rebuild();
    y.Rebuild();
    z.Rebuild();
}

void RotationModule::Reset()
{
    enabled = false;
    separateAxes = false;
    ResetRotationCurves(x, y, curve);
}

void AddRotationalSpeeds(const MinMaxCurve* const curves[3], bool separateAxes, uint32_t directionOffset,
                         uint32_t randomOffset, ParticleSystemParticles& particles, const float randomizeDirection[4],
                         size_t fromIndex, size_t endIndex, const float* times)
{
    if (!particles.usesRotationalSpeed)
        return;
    const uint32_t* seeds = particles.randomSeed.data();
    // The x and y speeds exist only with 3D rotations.
    const int first = separateAxes && particles.uses3DRotation ? 0 : 2;
    for (int axis = first; axis < 3; ++axis)
    {
        const MinMaxCurve& curve = *curves[axis];
        float* speed = particles.rotationalSpeed[axis].data();
        DispatchKernel(ChooseSingleCurveKernel(curve), [&](auto kernel) {
            constexpr MinMaxCurveKernel K = decltype(kernel)::value;
            for (size_t i = fromIndex; i < endIndex; ++i)
            {
                const float p = randomizeDirection[(i - fromIndex) & 3];
                const float sign = RandomFromParticleSeed(seeds[i], directionOffset) > p ? 1.0f : -1.0f;
                float r = 0.0f;
                if constexpr (K == kMinMaxKernelTwoCurves || K == kMinMaxKernelGeneric)
                    r = RandomFromParticleSeed(seeds[i], randomOffset);
                speed[i] += sign * CurveValue<K>(curve, times[i - fromIndex], r);
            }
        });
    }
}

void RotationModule::Update(const ParticleSystemMainSettings& settings, const ParticleSystemRuntimeState& state,
                            ParticleSystemParticles& particles, const float randomizeDirection[4], size_t fromIndex,
                            size_t endIndex) const
{
    (void)settings;
    (void)state;
    if (!particles.usesRotationalSpeed || fromIndex >= endIndex)
        return;
    const float* life = particles.lifePercent.data();
    dynamic_array<float> times(kMemTempAlloc);
    times.resize_uninitialized(endIndex - fromIndex);
    for (size_t i = fromIndex; i < endIndex; ++i)
        times[i - fromIndex] = life[i] * 0.01f;
    const MinMaxCurve* curves[3] = {&x, &y, &curve};
    AddRotationalSpeeds(curves, separateAxes, kDirectionRandomOffset, kRandomOffset, particles, randomizeDirection,
                        fromIndex, endIndex, times.data());
}

void RotationModule::UpdateProcedural(const ParticleSystemRuntimeState& state, ParticleSystemParticles& particles,
                                      const float randomizeDirection[4]) const
{
    (void)state;
    const MinMaxCurve* curves[3] = {&x, &y, &curve};
    const int first = separateAxes && particles.uses3DRotation ? 0 : 2;
    const size_t count = particles.GetParticleCount();
    const float* life = particles.lifePercent.data();
    const float* reciprocal = particles.lifetimeReciprocal.data();
    const uint32_t* seeds = particles.randomSeed.data();
    for (int axis = first; axis < 3; ++axis)
    {
        IntegratedCurvePair integral;
        integral.Build(*curves[axis], curves[axis]->isOptimized, false);
        float* rotation = particles.rotation[axis].data();
        for (size_t i = 0; i < count; ++i)
        {
            const float sign =
                RandomFromParticleSeed(seeds[i], kDirectionRandomOffset) > randomizeDirection[i & 3] ? 1.0f : -1.0f;
            const float r = RandomFromParticleSeed(seeds[i], kRandomOffset);
            rotation[i] += RefinedReciprocal(reciprocal[i]) * sign * integral.Value(life[i] * 0.01f, r);
        }
    }
}
