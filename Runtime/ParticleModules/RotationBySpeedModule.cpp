#include "Runtime/ParticleModules/RotationBySpeedModule.h"

#include "Runtime/ParticleModules/RotationModule.h"

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/ParticleModules/ParticleCurveKernels.h"
#include "Runtime/ParticleSystem/ParticleSystemParticles.h"
#include "Runtime/ParticleSystem/ParticleSystemSpace.h"

void RotationBySpeedModule::Reset()
{
    enabled = false;
    separateAxes = false;
    ResetRotationCurves(x, y, curve);
    range = Vector2f(0.0f, 1.0f);
}

void RotationBySpeedModule::CheckConsistency()
{
    const float lowest = range.x + 0.001f;
    if (lowest > range.y)
        range.y = lowest;
}

void RotationBySpeedModule::Update(const ParticleSystemMainSettings& settings, const ParticleSystemRuntimeState& state,
                                   ParticleSystemParticles& particles, const float randomizeDirection[4],
                                   size_t fromIndex, size_t endIndex) const
{
    (void)settings;
    (void)state;
    if (!particles.usesRotationalSpeed || fromIndex >= endIndex)
        return;
    float scale, offset;
    CalculateInverseLerpOffsetScale(range, scale, offset);
    dynamic_array<float> times(kMemTempAlloc);
    times.resize_uninitialized(endIndex - fromIndex);
    for (size_t i = fromIndex; i < endIndex; ++i)
    {
        Vector3f v;
        for (int c = 0; c < 3; ++c)
            v[c] = particles.velocity[c][i] + particles.animatedVelocity[c][i];
        const float q = Dot(v, v);
        const float t = offset + scale * (q * RefinedInverseSqrt(q));
        // Held to [0, 1]; a range too large for its width to show gives no number, taken as 0.
        times[i - fromIndex] = t > 0.0f ? (t < 1.0f ? t : 1.0f) : 0.0f;
    }
    const MinMaxCurve* curves[3] = {&x, &y, &curve};
    AddRotationalSpeeds(curves, separateAxes, kDirectionRandomOffset, kRandomOffset, particles, randomizeDirection,
                        fromIndex, endIndex, times.data());
}
