// Particle motion modules: one frame of 10,000 live particles under gravity, velocity over
// lifetime (three-key curves), force, limit velocity and rotation over lifetime, as one system
// and as eight systems on the workers, each against a plain structure-of-arrays loop doing the
// same integration, ageing, bounds and two-segment polynomial lookups; and the noise module's
// update of 10,000 particles against a plain loop of the same three derivative samples and curl.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "Benchmarks/BenchEngine.h"
#include "Runtime/BaseClasses/ComponentRules.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/Core/Callbacks/PlayerLoopCallbacks.h"
#include "Runtime/Core/Jobs/JobSystem.h"
#include "Runtime/ParticleModules/ParticleNoise.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/ParticleSystem/ParticleSystemManager.h"

namespace
{
const uint32_t kParticles = 10000;
const float kFrame = 1.0f / 60.0f;

void StartEngineOnce()
{
    EngineStartupOptions options;
    options.scriptRuntime = false;
    options.playerPreferences = false;
    StartBenchEngine(options);
    SetParticleSystemTimeHooks({[] { return kFrame; }, [] { return 0.02f; }, [] { return 0.03f; }, [] { return 0.0; }});
}

// Three keys: up from 0 to 1 at the middle, down to 0.5.
void SetThreeKeys(MinMaxCurve& curve, float scalar)
{
    const Keyframe keys[3] = {Keyframe(0.0f, 0.0f, 2.0f, 2.0f), Keyframe(0.5f, 1.0f, 0.0f, 0.0f),
                              Keyframe(1.0f, 0.5f, -1.0f, -1.0f)};
    curve.minMaxState = kMinMaxStateCurve;
    curve.maxCurve.Assign(keys, keys + 3);
    curve.SetScalar(scalar);
}

ParticleSystem* MakeMotionSystem(uint32_t particles, uint32_t seed)
{
    GameObject* go = CreateGameObjectWithTransform("Motion");
    ParticleSystem* ps = static_cast<ParticleSystem*>(AddComponentChecked(*go, 198, nullptr, nullptr));
    ps->GetMainSettings().autoRandomSeed = false;
    ps->GetMainSettings().randomSeed = static_cast<int32_t>(seed);
    ps->GetShapeModule().enabled = false;
    ps->GetEmissionModule().enabled = false;
    InitialModule& initial = ps->GetInitialModule();
    initial.maxNumParticles = 20000;
    initial.startLifetime.SetConstantScalar(100000.0f); // nobody dies while it is measured
    initial.gravityModifier.SetConstantScalar(1.0f);
    VelocityModule& velocity = ps->GetVelocityModule();
    velocity.enabled = true;
    SetThreeKeys(velocity.x, 1.0f);
    SetThreeKeys(velocity.y, 2.0f);
    SetThreeKeys(velocity.z, -1.0f);
    ForceModule& force = ps->GetForceModule();
    force.enabled = true;
    force.y.SetConstantScalar(3.0f);
    ClampVelocityModule& limit = ps->GetClampVelocityModule();
    limit.enabled = true;
    limit.magnitude.SetConstantScalar(4.0f);
    ps->GetRotationModule().enabled = true;
    ps->Stop(false);
    ps->Play(true);
    ps->UpdateNow(0, 0.0f);
    ps->EmitParticles(particles, 0, 0.0f, 0.0f, 0.0f);
    return ps;
}

void RunFrames(benchmark::State& state, const std::vector<ParticleSystem*>& systems)
{
    SetWorldPlayingThisFrame(true);
    ParticleSystemManager& manager = GetParticleSystemManager();
    for (auto _ : state)
    {
        manager.BeginFrameUpdate();
        manager.SyncJobs(true);
    }
    size_t alive = 0;
    for (ParticleSystem* ps : systems)
        alive += ps->GetParticleCount();
    if (alive != kParticles)
        state.SkipWithError("particles died or were emitted");
    state.SetItemsProcessed(state.iterations() * kParticles);
    for (ParticleSystem* ps : systems)
        DestroyGameObjectHierarchy(ps->GetGameObject());
}

void MotionFrame(benchmark::State& state)
{
    StartEngineOnce();
    RunFrames(state, {MakeMotionSystem(kParticles, 7u)});
}

void MotionFrameEightSystems(benchmark::State& state)
{
    StartEngineOnce();
    std::vector<ParticleSystem*> systems;
    for (uint32_t k = 0; k < 8; ++k)
        systems.push_back(MakeMotionSystem(kParticles / 8, 7u + k));
    RunFrames(state, systems);
}

// The plain loop's particles and its two-segment forms of the three-key curves.
struct PlainParticles
{
    size_t begin = 0, end = 0;
    std::vector<float>* position;
    std::vector<float>* velocity;
    std::vector<float>* animated;
    std::vector<float>* life;
    std::vector<float>* rotation;
    std::vector<float>* spin;
    float low[3], high[3];
};

struct PlainArrays
{
    std::vector<float> position[3], velocity[3], animated[3], life, rotation, spin;
    OptimizedPolynomialCurve forms[3];

    PlainArrays()
    {
        MinMaxCurve curves[3];
        SetThreeKeys(curves[0], 1.0f);
        SetThreeKeys(curves[1], 2.0f);
        SetThreeKeys(curves[2], -1.0f);
        for (int c = 0; c < 3; ++c)
        {
            forms[c] = curves[c].maxOptimizedCurve;
            position[c].assign(kParticles, 0.0f);
            velocity[c].assign(kParticles, c == 2 ? 5.0f : 0.0f);
            animated[c].assign(kParticles, 0.0f);
        }
        life.assign(kParticles, 0.0f);
        rotation.assign(kParticles, 0.0f);
        spin.assign(kParticles, 0.0f);
    }

    void Step(size_t begin, size_t end, float out[6])
    {
        const float h = kFrame, scale = h * 100.0f * 1e-5f;
        const float g[3] = {0.0f, -9.81f, 0.0f};
        for (size_t i = begin; i < end; ++i)
        {
            const float t = life[i] * 0.01f;
            for (int c = 0; c < 3; ++c)
            {
                velocity[c][i] += g[c] * h + (c == 1 ? 3.0f * h : 0.0f);
                animated[c][i] = forms[c].Evaluate(t);
            }
            spin[i] = 0.7853982f;
            const float tx = velocity[0][i] + animated[0][i], ty = velocity[1][i] + animated[1][i],
                        tz = velocity[2][i] + animated[2][i];
            const float speed = std::sqrt(tx * tx + ty * ty + tz * tz);
            const float k = speed > 4.0f ? 4.0f / speed : 1.0f;
            velocity[0][i] = tx * k - animated[0][i];
            velocity[1][i] = ty * k - animated[1][i];
            velocity[2][i] = tz * k - animated[2][i];
            life[i] = std::min(life[i] + scale, 100.00001f);
            for (int c = 0; c < 3; ++c)
                position[c][i] += (velocity[c][i] + animated[c][i]) * h;
            rotation[i] += spin[i] * h;
        }
        for (int c = 0; c < 3; ++c)
        {
            float lo = position[c][begin], hi = lo;
            for (size_t i = begin; i < end; ++i)
            {
                lo = std::min(lo, position[c][i]);
                hi = std::max(hi, position[c][i]);
            }
            out[c] = lo;
            out[3 + c] = hi;
        }
    }
};

void PlainMotionReference(benchmark::State& state)
{
    PlainArrays arrays;
    float bounds[6];
    for (auto _ : state)
    {
        arrays.Step(0, kParticles, bounds);
        benchmark::DoNotOptimize(bounds);
    }
    state.SetItemsProcessed(state.iterations() * kParticles);
}

struct PlainJobs
{
    PlainArrays arrays;
    float bounds[8][6];
};

void PlainMotionJob(void* data, uint32_t index)
{
    PlainJobs& jobs = *static_cast<PlainJobs*>(data);
    const size_t per = kParticles / 8;
    jobs.arrays.Step(index * per, (index + 1) * per, jobs.bounds[index]);
}

void PlainMotionEightJobsReference(benchmark::State& state)
{
    StartEngineOnce();
    PlainJobs jobs;
    for (auto _ : state)
    {
        JobFence fence;
        ScheduleJobForEach(fence, &PlainMotionJob, &jobs, 8, nullptr);
        WaitForJobFence(fence);
        benchmark::DoNotOptimize(jobs.bounds);
    }
    state.SetItemsProcessed(state.iterations() * kParticles);
}

// The noise module on the calling thread (its jobs run where no engine queue exists).
void NoiseUpdate(benchmark::State& state)
{
    ParticleSystemParticles particles;
    particles.Reserve(kParticles + 32);
    particles.ResizeArrays(kParticles);
    for (uint32_t i = 0; i < kParticles; ++i)
    {
        particles.randomSeed[i] = i * 2654435761u;
        particles.lifePercent[i] = static_cast<float>(i % 100);
        for (int c = 0; c < 3; ++c)
        {
            particles.position[c][i] = std::sin(0.37f * i + c) * 10.0f;
            particles.animatedVelocity[c][i] = 0.0f;
        }
    }
    ParticleSystemMainSettings settings;
    NoiseModule noise;
    noise.enabled = true;
    const float dt[4] = {kFrame, kFrame, kFrame, kFrame};
    for (auto _ : state)
    {
        noise.Update(settings, particles, 0, kParticles, dt, 0.5f);
        benchmark::DoNotOptimize(particles.animatedVelocity[0].data());
    }
    state.SetItemsProcessed(state.iterations() * kParticles);
}

void PlainNoiseReference(benchmark::State& state)
{
    std::vector<float> position[3], animated[3];
    for (int c = 0; c < 3; ++c)
    {
        position[c].resize(kParticles + 4);
        animated[c].assign(kParticles + 4, 0.0f);
        for (uint32_t i = 0; i < kParticles + 4; ++i)
            position[c][i] = std::sin(0.37f * i + c) * 10.0f;
    }
    const float4 f = MakeFloat4(0.5f);
    for (auto _ : state)
    {
        for (uint32_t i = 0; i < kParticles; i += 4)
        {
            float4 X, Y, Z;
            __builtin_memcpy(&X, position[0].data() + i, sizeof(X));
            __builtin_memcpy(&Y, position[1].data() + i, sizeof(Y));
            __builtin_memcpy(&Z, position[2].data() + i, sizeof(Z));
            const NoiseDerivatives a = PerlinNoiseDerivatives<3>({Z, Y, X}, f);
            const NoiseDerivatives b = PerlinNoiseDerivatives<3>({X + 100.0f, Z, Y}, f);
            const NoiseDerivatives c = PerlinNoiseDerivatives<3>({Y, X + 100.0f, Z}, f);
            const float4 w[3] = {c.d0 - b.d1, a.d0 - c.d1, b.d0 - a.d1};
            for (int k = 0; k < 3; ++k)
                for (int lane = 0; lane < 4; ++lane)
                    animated[k][i + lane] += 2.0f * w[k][lane];
        }
        benchmark::DoNotOptimize(animated[0].data());
    }
    state.SetItemsProcessed(state.iterations() * kParticles);
}
} // namespace

BENCHMARK(MotionFrame);
BENCHMARK(PlainMotionReference);
BENCHMARK(MotionFrameEightSystems)->UseRealTime();
BENCHMARK(PlainMotionEightJobsReference)->UseRealTime();
BENCHMARK(NoiseUpdate);
BENCHMARK(PlainNoiseReference);
BENCHMARK_MAIN();
