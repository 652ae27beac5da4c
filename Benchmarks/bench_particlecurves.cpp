// Particle curves and colours: the four-wide optimized forms of a two-curve MinMaxCurve against the
// curves' own evaluation of the same blend, and the gradient colour kernel against evaluating the
// gradient per particle with the same 8-bit multiply.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <vector>

#include "Runtime/ParticleModules/MinMaxCurve.h"
#include "Runtime/ParticleModules/MinMaxGradient.h"
#include "Runtime/ParticleModules/ParticleRandom.h"

namespace
{
const size_t kParticles = 10000;

struct CurveSetup
{
    MinMaxCurve curve;
    std::vector<float> ages;
    std::vector<float> randoms;
    std::vector<float> out;

    CurveSetup() : ages(kParticles), randoms(kParticles), out(kParticles)
    {
        const Keyframe maxKeys[3] = {Keyframe(0.0f, 0.0f, 0.0f, 2.0f), Keyframe(0.4f, 1.0f, 0.5f, 0.5f),
                                     Keyframe(1.0f, 0.2f, -1.0f, 0.0f)};
        const Keyframe minKeys[3] = {Keyframe(0.0f, 0.5f, 0.0f, 0.0f), Keyframe(0.7f, -0.5f, 0.0f, 0.0f),
                                     Keyframe(1.0f, 0.0f, 1.0f, 0.0f)};
        curve.maxCurve.Assign(maxKeys, maxKeys + 3);
        curve.minCurve.Assign(minKeys, minKeys + 3);
        curve.minMaxState = kMinMaxStateRandomBetweenTwoCurves;
        curve.scalar = 2.0f;
        curve.isOptimized = curve.BuildPolynomialCurves(curve.scalar);
        for (size_t i = 0; i < kParticles; ++i)
        {
            ages[i] = static_cast<float>(i) / kParticles;
            randoms[i] = RandomFromParticleSeed(static_cast<uint32_t>(i), 0x1234u);
        }
        std::shuffle(ages.begin(), ages.end(), std::mt19937(7));
    }
};

void MinMaxCurveOptimized4(benchmark::State& state)
{
    CurveSetup s;
    for (auto _ : state)
    {
        for (size_t i = 0; i < kParticles; i += 4)
        {
            float4 t, r;
            __builtin_memcpy(&t, &s.ages[i], sizeof(t));
            __builtin_memcpy(&r, &s.randoms[i], sizeof(r));
            float4 v = EvaluateKernel4(kMinMaxKernelTwoCurves, s.curve, t, r);
            __builtin_memcpy(&s.out[i], &v, sizeof(v));
        }
        benchmark::DoNotOptimize(s.out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kParticles);
}
BENCHMARK(MinMaxCurveOptimized4);

void AnimationCurveBlendReference(benchmark::State& state)
{
    CurveSetup s;
    for (auto _ : state)
    {
        for (size_t i = 0; i < kParticles; ++i)
        {
            float m = s.curve.minCurve.Evaluate(s.ages[i]) * s.curve.scalar;
            float M = s.curve.maxCurve.Evaluate(s.ages[i]) * s.curve.scalar;
            s.out[i] = m + s.randoms[i] * (M - m);
        }
        benchmark::DoNotOptimize(s.out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kParticles);
}
BENCHMARK(AnimationCurveBlendReference);

struct GradientSetup
{
    MinMaxGradient gradient;
    GradientSampleTable tables[2];
    std::vector<float> ages;
    std::vector<uint32_t> seeds;
    std::vector<float> zero;
    std::vector<ColorRGBA32> colors;
    ParticleColorInputs inputs;

    GradientSetup() : ages(kParticles), seeds(kParticles), zero(kParticles, 0.0f), colors(kParticles)
    {
        GradientColorKey keys[5] = {{ColorRGBAf(1, 0, 0), 0.0f},
                                    {ColorRGBAf(1, 1, 0), 0.2f},
                                    {ColorRGBAf(0, 1, 0), 0.45f},
                                    {ColorRGBAf(0, 1, 1), 0.7f},
                                    {ColorRGBAf(0, 0, 1), 1.0f}};
        gradient.maxGradient.SetColorKeys(keys, 5);
        gradient.minMaxState = kMinMaxGradientGradient;
        gradient.BuildSampleTables(tables);
        for (size_t i = 0; i < kParticles; ++i)
        {
            ages[i] = 100.0f * i / kParticles;
            seeds[i] = static_cast<uint32_t>(i);
        }
        std::shuffle(ages.begin(), ages.end(), std::mt19937(11));
        inputs.count = kParticles;
        inputs.agePercent = ages.data();
        inputs.randomSeed = seeds.data();
        for (int a = 0; a < 3; ++a)
            inputs.velocity[a] = inputs.animatedVelocity[a] = zero.data();
    }
};

void ApplyGradientColorsBlend(benchmark::State& state)
{
    GradientSetup s;
    for (auto _ : state)
    {
        std::fill(s.colors.begin(), s.colors.end(), ColorRGBA32(200, 180, 160, 255));
        ApplyGradientColors<AgeGradientTime, false, false>(s.inputs, s.colors.data(), s.tables, AgeGradientTime());
        benchmark::DoNotOptimize(s.colors.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kParticles);
}
BENCHMARK(ApplyGradientColorsBlend);

void GradientEvaluateReference(benchmark::State& state)
{
    GradientSetup s;
    for (auto _ : state)
    {
        std::fill(s.colors.begin(), s.colors.end(), ColorRGBA32(200, 180, 160, 255));
        for (size_t i = 0; i < kParticles; ++i)
            s.colors[i] = MultiplyColor32(s.colors[i], s.gradient.maxGradient.Evaluate(s.ages[i] * 0.01f));
        benchmark::DoNotOptimize(s.colors.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kParticles);
}
BENCHMARK(GradientEvaluateReference);
} // namespace
