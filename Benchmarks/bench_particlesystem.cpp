// Particle systems: one frame of a system of 10,000 live particles through the manager (its
// preparation, the update job and the finish), and a burst of 10,000 particles through the
// initial module's start, each against a plain loop over the same arrays doing the same work.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "Benchmarks/BenchEngine.h"
#include "Runtime/BaseClasses/ComponentRules.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/Core/Callbacks/PlayerLoopCallbacks.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/ParticleSystem/ParticleSystemManager.h"

namespace
{
const uint32_t kParticles = 10000;
const float kFrame = 1.0f / 60.0f;

ParticleSystem* MakeSystem()
{
    EngineStartupOptions options;
    options.scriptRuntime = false;
    options.playerPreferences = false;
    StartBenchEngine(options);
    SetParticleSystemTimeHooks({[] { return kFrame; }, [] { return 0.02f; }, [] { return 0.03f; }, [] { return 0.0; }});
    GameObject* go = CreateGameObjectWithTransform("Bench");
    ParticleSystem* ps = static_cast<ParticleSystem*>(AddComponentChecked(*go, 198, nullptr, nullptr));
    ps->GetMainSettings().autoRandomSeed = false;
    ps->GetMainSettings().randomSeed = 7;
    ps->GetShapeModule().enabled = false;
    InitialModule& initial = ps->GetInitialModule();
    initial.maxNumParticles = 20000;
    initial.startLifetime.SetConstantScalar(100000.0f); // nobody dies while it is measured
    initial.gravityModifier.SetConstantScalar(1.0f);
    ps->Stop(false);
    ps->Play(true);
    return ps;
}

void ParticleFrame(benchmark::State& state)
{
    ParticleSystem* ps = MakeSystem();
    ps->GetEmissionModule().enabled = false;
    ps->EmitParticles(kParticles, 0, 0.0f, 0.0f, 0.0f);
    SetWorldPlayingThisFrame(true);
    ParticleSystemManager& manager = GetParticleSystemManager();
    for (auto _ : state)
    {
        manager.BeginFrameUpdate();
        manager.SyncJobs(true);
    }
    if (ps->GetParticleCount() != kParticles)
        state.SkipWithError("particles died or were emitted");
    state.SetItemsProcessed(state.iterations() * kParticles);
    // Each run of the benchmark makes its own system: only one may be listed.
    DestroyGameObjectHierarchy(ps->GetGameObject());
}

// The same arrays and the same work: gravity, integration, ageing, the dead test and the bounds.
void PlainFrameReference(benchmark::State& state)
{
    std::vector<float> position[3], velocity[3], life(kParticles, 0.0f), reciprocal(kParticles, 1e-5f);
    for (int c = 0; c < 3; ++c)
    {
        position[c].assign(kParticles, 0.0f);
        velocity[c].assign(kParticles, c == 2 ? 5.0f : 0.0f);
    }
    const float g[3] = {0.0f, -9.81f, 0.0f};
    float low[3], high[3];
    size_t dead = 0;
    for (auto _ : state)
    {
        const float h = kFrame, scale = h * 100.0f;
        for (int c = 0; c < 3; ++c)
            for (uint32_t i = 0; i < kParticles; ++i)
                velocity[c][i] += g[c] * h;
        for (uint32_t i = 0; i < kParticles; ++i)
            life[i] = std::min(life[i] + scale * reciprocal[i], 100.00001f);
        for (int c = 0; c < 3; ++c)
            for (uint32_t i = 0; i < kParticles; ++i)
                position[c][i] += velocity[c][i] * h;
        for (uint32_t i = 0; i < kParticles; ++i)
            dead += life[i] > 100.0f;
        for (int c = 0; c < 3; ++c)
        {
            low[c] = high[c] = position[c][0];
            for (uint32_t i = 0; i < kParticles; ++i)
            {
                low[c] = std::min(low[c], position[c][i]);
                high[c] = std::max(high[c], position[c][i]);
            }
        }
        benchmark::DoNotOptimize(low);
        benchmark::DoNotOptimize(high);
        benchmark::DoNotOptimize(dead);
    }
    state.SetItemsProcessed(state.iterations() * kParticles);
}

void ParticleBurst(benchmark::State& state)
{
    ParticleSystem* ps = MakeSystem();
    for (auto _ : state)
    {
        ps->GetParticles().ResizeArrays(0);
        ps->EmitParticles(kParticles, 0, 0.5f, kFrame, 0.0f);
        benchmark::DoNotOptimize(ps->GetParticles().position[0].data());
    }
    if (ps->GetParticleCount() != kParticles)
        state.SkipWithError("the burst was cut");
    state.SetItemsProcessed(state.iterations() * kParticles);
    DestroyGameObjectHierarchy(ps->GetGameObject());
}

// The same generator steps (five a group of four), each particle's rotation-direction draw from
// its seed, and the same arrays written.
void PlainBurstReference(benchmark::State& state)
{
    Xorshift128x4 random;
    SeedRandom4(random, 7);
    std::vector<float> position[3], velocity[3], animated[3], life(kParticles), reciprocal(kParticles),
        size(kParticles), rotation(kParticles);
    std::vector<uint32_t> seed(kParticles), color(kParticles);
    for (int c = 0; c < 3; ++c)
    {
        position[c].resize(kParticles);
        velocity[c].resize(kParticles);
        animated[c].resize(kParticles);
    }
    for (auto _ : state)
    {
        for (uint32_t group = 0; group < kParticles; group += 4)
        {
            const uint4 seeds = random.Get4();
            // Lifetime, size, rotation and colour: one step each, whatever their values.
            for (int draw = 0; draw < 4; ++draw)
                benchmark::DoNotOptimize(random.Get4());
            for (uint32_t k = 0; k < 4; ++k)
            {
                const uint32_t i = group + k;
                seed[i] = seeds[k];
                for (int c = 0; c < 3; ++c)
                {
                    position[c][i] = 0.0f;
                    animated[c][i] = 0.0f;
                }
                velocity[0][i] = velocity[1][i] = 0.0f;
                velocity[2][i] = 5.0f;
                life[i] = 0.0f;
                reciprocal[i] = 1.0f / 100000.0f;
                size[i] = 1.0f;
                rotation[i] = RandomFromParticleSeed(seeds[k], 0xFF2BB1A4u) > 0.0f ? 0.0f : -0.0f;
                color[i] = 0xFFFFFFFFu;
            }
        }
        benchmark::DoNotOptimize(seed.data());
        benchmark::DoNotOptimize(velocity[2].data());
    }
    state.SetItemsProcessed(state.iterations() * kParticles);
}

BENCHMARK(ParticleFrame);
BENCHMARK(PlainFrameReference);
BENCHMARK(ParticleBurst);
BENCHMARK(PlainBurstReference);
} // namespace
