#include "Runtime/ParticleModules/VelocityModule.h"

#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/ParticleModules/ParticleCurveKernels.h"
#include "Runtime/ParticleModules/ParticleSystemMainSettings.h"
#include "Runtime/ParticleModules/ParticleSystemRuntimeState.h"
#include "Runtime/ParticleSystem/ParticleSystemParticles.h"

void ZeroAxisCurves(MinMaxCurve& x, MinMaxCurve& y, MinMaxCurve& z)
{
    for (MinMaxCurve* c : {&x, &y, &z})
    {
        c->scalar = 0.0f;
        c->Rebuild();
    }
}

void VelocityModule::Reset()
{
    enabled = false;
    inWorldSpace = false;
    ZeroAxisCurves(x, y, z);
}

void VelocityModule::Update(const ParticleSystemMainSettings& settings, const ParticleSystemRuntimeState& state,
                            ParticleSystemParticles& particles, size_t fromIndex, size_t endIndex) const
{
    const ParticleSpaceConversion convert = GetModuleSpaceConversion(settings, state, inWorldSpace);
    const float* life = particles.lifePercent.data();
    const uint32_t* seeds = particles.randomSeed.data();
    float* animated[3] = {particles.animatedVelocity[0].data(), particles.animatedVelocity[1].data(),
                          particles.animatedVelocity[2].data()};
    DispatchKernel(ChooseThreeAxisKernel(x, y, z), [&](auto kernel) {
        constexpr MinMaxCurveKernel K = decltype(kernel)::value;
        const Vector3f constant(x.scalar, y.scalar, z.scalar);
        const Vector3f constantAdd = convert(constant);
        for (size_t i = fromIndex; i < endIndex; ++i)
        {
            Vector3f v;
            if constexpr (K == kMinMaxKernelConstant)
                v = constantAdd;
            else
            {
                const float t = life[i] * 0.01f;
                float r[3] = {0, 0, 0};
                if constexpr (K == kMinMaxKernelTwoCurves || K == kMinMaxKernelGeneric)
                    ParticleSeedRandoms3(seeds[i], kRandomOffset, r);
                v = convert(Vector3f(CurveValue<K>(x, t, r[0]), CurveValue<K>(y, t, r[1]), CurveValue<K>(z, t, r[2])));
            }
            animated[0][i] += v.x;
            animated[1][i] += v.y;
            animated[2][i] += v.z;
        }
    });
}

void VelocityModule::UpdateProcedural(const ParticleSystemMainSettings& settings,
                                      const ParticleSystemRuntimeState& state, ParticleSystemParticles& particles) const
{
    const ParticleSpaceConversion convert = GetModuleSpaceConversion(settings, state, inWorldSpace);
    const MinMaxCurve* axes[3] = {&x, &y, &z};
    IntegratedCurvePair pairs[3];
    for (int a = 0; a < 3; ++a)
        pairs[a].Build(*axes[a], x.isOptimized && y.isOptimized && z.isOptimized, false);
    const size_t count = particles.GetParticleCount();
    const float* life = particles.lifePercent.data();
    const float* reciprocal = particles.lifetimeReciprocal.data();
    const uint32_t* seeds = particles.randomSeed.data();
    for (size_t i = 0; i < count; ++i)
    {
        const float t = life[i] * 0.01f;
        float r[3];
        ParticleSeedRandoms3(seeds[i], kRandomOffset, r);
        Vector3f moved;
        for (int a = 0; a < 3; ++a)
            moved[a] = pairs[a].Value(t, r[a]) / reciprocal[i];
        moved = convert(moved);
        for (int a = 0; a < 3; ++a)
        {
            particles.position[a][i] += moved[a];
            particles.animatedVelocity[a][i] += particles.velocity[a][i];
        }
    }
}

void VelocityModule::CalculateProceduralBounds(Vector3f& boxMin, Vector3f& boxMax, const Matrix4x4f& worldToLocal,
                                               float longestLifetime) const
{
    const MinMaxCurve* axes[3] = {&x, &y, &z};
    for (int a = 0; a < 3; ++a)
    {
        const Vector2f range = axes[a]->FindMinMaxIntegrated();
        boxMin[a] = longestLifetime * range.x;
        boxMax[a] = longestLifetime * range.y;
    }
    if (inWorldSpace)
        RotateBox(boxMin, boxMax, Matrix3x3f(worldToLocal));
}
