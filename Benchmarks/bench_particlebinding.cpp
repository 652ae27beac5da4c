// Animated particle settings: 1,000 writes of "InitialModule.startSpeed.scalar" through the
// particle system's animation binding (the key's lookup, the wait for the particle jobs, the store
// and the curve's rebuild) on an idle system, against setting the scalar and rebuilding the
// curve's polynomial form directly.

#include <benchmark/benchmark.h>

#include "Benchmarks/BenchEngine.h"
#include "Runtime/BaseClasses/ComponentRules.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/ParticleModules/InitialModule.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/ParticleSystem/ParticleSystemPropertyBinding.h"

namespace
{
const int kWrites = 1000;

ParticleSystem* MakeIdleSystem()
{
    EngineStartupOptions options;
    options.scriptRuntime = false;
    options.playerPreferences = false;
    StartBenchEngine(options);
    GameObject* go = CreateGameObjectWithTransform("Bench");
    ParticleSystem* ps = static_cast<ParticleSystem*>(AddComponentChecked(*go, 198, nullptr, nullptr));
    ps->Stop(true);
    // A curve of two keys, so that each rebuild has a polynomial to make.
    MinMaxCurve& speed = ps->GetInitialModule().startSpeed;
    speed.minMaxState = kMinMaxStateCurve;
    speed.maxCurve.SetConstant(1.0f);
    speed.Rebuild();
    return ps;
}

float Value(int i)
{
    return 1.0f + 0.001f * static_cast<float>(i);
}

void BindingWrites(benchmark::State& state)
{
    ParticleSystem* ps = MakeIdleSystem();
    const ParticleSystemPropertyBinding* binding = GetParticleSystemPropertyBinding();
    if (binding == nullptr)
    {
        state.SkipWithError("no animation module: the binding was not made");
        return;
    }
    GenericBinding generic;
    binding->CreateBinding("InitialModule.startSpeed.scalar", false, generic);
    BoundCurve curve;
    curve.targetObject = ps;
    if (binding->BindToTarget(ps, generic, curve) != kBoundFloat)
    {
        state.SkipWithError("the name did not bind");
        return;
    }
    for (auto _ : state)
        for (int i = 0; i < kWrites; ++i)
            binding->WriteFloat(curve, Value(i));
    benchmark::DoNotOptimize(ps->GetInitialModule().startSpeed.scalar);
    state.SetItemsProcessed(state.iterations() * kWrites);
    DestroyObjectChecked(&ps->GetGameObject(), true);
}

void DirectScalarReference(benchmark::State& state)
{
    ParticleSystem* ps = MakeIdleSystem();
    MinMaxCurve& speed = ps->GetInitialModule().startSpeed;
    for (auto _ : state)
        for (int i = 0; i < kWrites; ++i)
        {
            speed.scalar = Value(i);
            speed.isOptimized = speed.BuildPolynomialCurves(speed.scalar);
        }
    benchmark::DoNotOptimize(speed.scalar);
    state.SetItemsProcessed(state.iterations() * kWrites);
    DestroyObjectChecked(&ps->GetGameObject(), true);
}

BENCHMARK(BindingWrites);
BENCHMARK(DirectScalarReference);
} // namespace
