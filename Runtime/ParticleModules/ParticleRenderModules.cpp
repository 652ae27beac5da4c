// The render-value hooks of the colour, size and texture-sheet modules: what a particle's colour,
// size and sheet frame are when it is drawn. They write the render values the geometry job hands
// them; the stored particles never change.

#include <algorithm>
#include <cmath>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/ParticleModules/ColorBySpeedModule.h"
#include "Runtime/ParticleModules/ColorModule.h"
#include "Runtime/ParticleModules/ParticleRandom.h"
#include "Runtime/ParticleModules/SizeBySpeedModule.h"
#include "Runtime/ParticleModules/SizeModule.h"
#include "Runtime/ParticleModules/UVModule.h"
#include "Runtime/ParticleSystem/ParticleSystemParticles.h"

namespace
{
ParticleColorInputs ColorInputsOf(const ParticleSystemParticles& particles)
{
    ParticleColorInputs in;
    in.count = particles.GetParticleCount();
    in.agePercent = particles.lifePercent.data();
    in.randomSeed = particles.randomSeed.data();
    for (int k = 0; k < 3; ++k)
    {
        in.velocity[k] = particles.velocity[k].data();
        in.animatedVelocity[k] = particles.animatedVelocity[k].data();
    }
    return in;
}

// scale and offset so that offset + scale × speed is 0 at range.x and 1 at range.y.
void InverseLerpOffsetScale(const Vector2f& range, float& scale, float& offset)
{
    scale = 1.0f / (range.y - range.x);
    offset = -(range.x * scale);
}

float SpeedTime(const ParticleRecord& p, const Vector2f& range)
{
    const float x = p.velocity.x + p.animatedVelocity.x;
    const float y = p.velocity.y + p.animatedVelocity.y;
    const float z = p.velocity.z + p.animatedVelocity.z;
    float scale, offset;
    InverseLerpOffsetScale(range, scale, offset);
    const float t = offset + scale * std::sqrt(x * x + y * y + z * z);
    return t < 0.0f ? 0.0f : std::min(t, 1.0f);
}

float AgeTime(const ParticleRecord& p)
{
    return p.startLifetime == 0.0f ? 0.0f : (p.startLifetime - p.remainingLifetime) / p.startLifetime;
}

void MultiplySingle(ColorRGBA32& color, ColorRGBA32 g)
{
    color.r = uint8_t((uint32_t(color.r) * (uint32_t(g.r) + 1)) >> 8);
    color.g = uint8_t((uint32_t(color.g) * (uint32_t(g.g) + 1)) >> 8);
    color.b = uint8_t((uint32_t(color.b) * (uint32_t(g.b) + 1)) >> 8);
    color.a = uint8_t((uint32_t(color.a) * (uint32_t(g.a) + 1)) >> 8);
}

template<class TimeSource>
void ApplyGradient(const MinMaxGradient& gradient, const ParticleSystemParticles& particles, const TimeSource& time,
                   uint32_t offset, ColorRGBA32* colors)
{
    GradientSampleTable tables[2];
    gradient.BuildSampleTables(tables);
    ApplyMinMaxGradient(gradient, tables, ColorInputsOf(particles), time, offset, colors);
}

// sizes[axis][i] × max(curve of the axis at times[i], 0) for the axes the particles have.
void MultiplySizes(const MinMaxCurve& x, const MinMaxCurve& y, const MinMaxCurve& z, bool separateAxes,
                   const ParticleSystemParticles& particles, const float* times, uint32_t randomOffset,
                   float* const sizes[3])
{
    const size_t count = particles.GetParticleCount();
    const size_t rounded = (count + 3) & ~size_t(3);
    if (count == 0)
        return;
    const bool threeD = particles.uses3DSize;
    const MinMaxCurveKernel kernel = !threeD        ? ChooseKernel(x)
                                     : separateAxes ? ChooseThreeAxisKernel(x, y, z)
                                                    : ChooseThreeAxisKernel(x, x, x);
    // The constant and single-curve kernels pick nothing at random.
    const bool random = kernel != kMinMaxKernelConstant && kernel != kMinMaxKernelOneCurve;
    dynamic_array<float> randoms(kMemTempJobAlloc);
    if (random)
    {
        randoms.resize_uninitialized(rounded);
        const uint32_t* seeds = particles.randomSeed.data();
        for (size_t i = 0; i < rounded; ++i)
            randoms[i] = RandomFromParticleSeed(seeds[std::min(i, count - 1)], randomOffset);
    }
    if (!threeD)
    {
        // One axis: four particles a step through the x curve.
        float* size = sizes[0];
        for (size_t i = 0; i < rounded; i += 4)
        {
            float4 t, r = {0, 0, 0, 0};
            __builtin_memcpy(&t, times + i, sizeof(t));
            if (random)
                __builtin_memcpy(&r, randoms.data() + i, sizeof(r));
            const float4 f = EvaluateKernel4(kernel, x, t, r);
            for (int k = 0; k < 4; ++k)
                size[i + k] *= std::max(f[k], 0.0f);
        }
        return;
    }
    dynamic_array<float> factors(kMemTempJobAlloc);
    factors.resize_uninitialized(rounded * 3);
    const MinMaxCurve* curves[3] = {&x, separateAxes ? &y : &x, separateAxes ? &z : &x};
    const float* r = random ? randoms.data() : nullptr;
    const float* randomAxes[3] = {r, r, r};
    float* out[3] = {factors.data(), factors.data() + rounded, factors.data() + 2 * rounded};
    EvaluateThreeAxes(kernel, curves, times, randomAxes, out, 0, rounded);
    for (int a = 0; a < 3; ++a)
    {
        float* size = sizes[a];
        const float* factor = out[a];
        for (size_t i = 0; i < rounded; ++i)
            size[i] *= std::max(factor[i], 0.0f);
    }
}

void SpeedTimes(const ParticleSystemParticles& particles, const Vector2f& range, dynamic_array<float>& times)
{
    const size_t count = particles.GetParticleCount();
    const size_t rounded = (count + 3) & ~size_t(3);
    times.resize_uninitialized(rounded);
    float scale, offset;
    InverseLerpOffsetScale(range, scale, offset);
    for (size_t i = 0; i < rounded; ++i)
    {
        const size_t p = std::min(i, count - 1);
        const float vx = particles.velocity[0][p] + particles.animatedVelocity[0][p];
        const float vy = particles.velocity[1][p] + particles.animatedVelocity[1][p];
        const float vz = particles.velocity[2][p] + particles.animatedVelocity[2][p];
        const float t = offset + scale * std::sqrt(vx * vx + vy * vy + vz * vz);
        times[i] = t < 0.0f ? 0.0f : std::min(t, 1.0f);
    }
}

void SingleSize(const MinMaxCurve& x, const MinMaxCurve& y, const MinMaxCurve& z, bool separateAxes, float t, float u,
                bool is3D, Vector3f& size)
{
    const MinMaxCurve* curves[3] = {&x, separateAxes ? &y : &x, separateAxes ? &z : &x};
    const int axes = is3D ? 3 : 1;
    for (int a = 0; a < axes; ++a)
    {
        const MinMaxCurve& c = *curves[a];
        const float f = uint16_t(c.minMaxState) == kMinMaxStateConstant ? c.scalar : c.Evaluate(t, u);
        size[a] *= std::max(f, 0.0f);
    }
}

float Frac(float v)
{
    return v - std::floor(v);
}
} // namespace

void ColorModule::Evaluate(const ParticleSystemParticles& particles, ColorRGBA32* colors) const
{
    ApplyGradient(gradient, particles, AgeGradientTime(), kRandomOffset, colors);
}

void ColorModule::EvaluateSingle(const ParticleRecord& particle, ColorRGBA32& color) const
{
    MultiplySingle(
        color, gradient.EvaluateColor(AgeTime(particle), RandomFromParticleSeed(particle.randomSeed, kRandomOffset)));
}

void ColorBySpeedModule::Evaluate(const ParticleSystemParticles& particles, ColorRGBA32* colors) const
{
    SpeedGradientTime time;
    InverseLerpOffsetScale(range, time.scale, time.offset);
    ApplyGradient(gradient, particles, time, kRandomOffset, colors);
}

void ColorBySpeedModule::EvaluateSingle(const ParticleRecord& particle, ColorRGBA32& color) const
{
    MultiplySingle(color, gradient.EvaluateColor(SpeedTime(particle, range),
                                                 RandomFromParticleSeed(particle.randomSeed, kRandomOffset)));
}

void SizeModule::Evaluate(const ParticleSystemParticles& particles, float* const sizes[3]) const
{
    const size_t count = particles.GetParticleCount();
    if (count == 0)
        return;
    const size_t rounded = (count + 3) & ~size_t(3);
    dynamic_array<float> times(kMemTempJobAlloc);
    times.resize_uninitialized(rounded);
    const float* life = particles.lifePercent.data();
    for (size_t i = 0; i < rounded; ++i)
        times[i] = life[std::min(i, count - 1)] * 0.01f;
    MultiplySizes(curve, y, z, separateAxes, particles, times.data(), kRandomOffset, sizes);
}

void SizeModule::EvaluateSingle(const ParticleRecord& particle, bool is3D, Vector3f& size) const
{
    SingleSize(curve, y, z, separateAxes, AgeTime(particle), RandomFromParticleSeed(particle.randomSeed, kRandomOffset),
               is3D, size);
}

void SizeBySpeedModule::Evaluate(const ParticleSystemParticles& particles, float* const sizes[3]) const
{
    if (particles.GetParticleCount() == 0)
        return;
    dynamic_array<float> times(kMemTempJobAlloc);
    SpeedTimes(particles, range, times);
    MultiplySizes(curve, y, z, separateAxes, particles, times.data(), kRandomOffset, sizes);
}

void SizeBySpeedModule::EvaluateSingle(const ParticleRecord& particle, bool is3D, Vector3f& size) const
{
    SingleSize(curve, y, z, separateAxes, SpeedTime(particle, range),
               RandomFromParticleSeed(particle.randomSeed, kRandomOffset), is3D, size);
}

void UVModule::Evaluate(const ParticleSystemParticles& particles, float* frames) const
{
    const size_t count = particles.GetParticleCount();
    if (count == 0)
        return;
    const size_t rounded = (count + 3) & ~size_t(3);
    const bool singleRow = animationType == kSingleRow;
    const float rowHeight = float(tilesX) * (1.0f / float(tilesX * tilesY));
    const float fixedRow = std::floor(float(rowIndex) * rowHeight * float(tilesY));
    const bool frameConstant = uint16_t(frameOverTime.minMaxState) == kMinMaxStateConstant;
    const bool startConstant = uint16_t(startFrame.minMaxState) == kMinMaxStateConstant;
    for (size_t i = 0; i < rounded; ++i)
    {
        const size_t p = std::min(i, count - 1);
        const uint32_t seed = particles.randomSeed[p];
        const float t = particles.lifePercent[p] * 0.01f;
        const float f = frameConstant ? frameOverTime.scalar
                                      : frameOverTime.Evaluate(t, RandomFromParticleSeed(seed, kFrameRandomOffset));
        const float s = startConstant
                            ? startFrame.scalar
                            : startFrame.Evaluate(0.0f, RandomFromParticleSeed(seed, kStartFrameRandomOffset));
        const float progress = Frac(s + cycles * f);
        if (!singleRow)
        {
            frames[i] = progress;
            continue;
        }
        float row = fixedRow;
        if (randomRow)
            row =
                std::min(std::floor(float(tilesY) * RandomFromParticleSeed(seed, kRowRandomOffset)), float(tilesY - 1));
        const float rowStart = row * rowHeight;
        const float span = (rowStart + rowHeight) - rowStart;
        frames[i] = rowStart + span * progress;
    }
}
