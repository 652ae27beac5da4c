// Native half of QuellinEngine.ParticleSystem, its emission module and QuellinEngine.ParticleSystemRenderer.
// Every call that reads or writes a system finishes the particle jobs first.
#include <algorithm>
#include <cstdint>

#include "Runtime/Bindings/RegisterInternalCalls.h"
#include "Runtime/Core/Math/AnimationCurve.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/ParticleSystem/ParticleSystemManager.h"
#include "Runtime/ParticleSystem/ParticleSystemRenderer.h"
#include "Runtime/Scripting/InternalCallConventions.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/ScriptingExceptionRaisers.h"
#include "Runtime/Scripting/ScriptingObjectBinding.h"

namespace
{
const char kModuleError[] = "Do not create your own module instances, get them from a ParticleSystem instance";

// The script MinMaxCurve as it is passed by reference.
struct ScriptMinMaxCurve
{
    int32_t mode;
    float scalar;
    ScriptingObjectPtr minCurve;
    ScriptingObjectPtr maxCurve;
    float minConstant;
    float maxConstant;
};

void SyncParticleJobs()
{
    if (ParticleSystemManager* manager = GetParticleSystemManagerPtr())
        manager->SyncJobs(true);
}

ParticleSystem& System(ScriptingObjectPtr self)
{
    ParticleSystem& system = GetNativeOrRaise<ParticleSystem>(self);
    SyncParticleJobs();
    return system;
}

ParticleSystem* SystemOrNull(ScriptingObjectPtr system)
{
    Object* native = system != nullptr ? ScriptingObjectGetCachedPtr(system) : nullptr;
    return native != nullptr && native->IsDerivedFrom<ParticleSystem>() ? static_cast<ParticleSystem*>(native)
                                                                        : nullptr;
}

ParticleSystem& ModuleSystem(ScriptingObjectPtr system)
{
    ParticleSystem* native = SystemOrNull(system);
    if (native == nullptr)
        RaiseNullReferenceException("%s", kModuleError);
    SyncParticleJobs();
    return *native;
}

// The native curve behind a script AnimationCurve, or the single key (0, 1) without one.
void CopyCurve(ScriptingObjectPtr script, AnimationCurve& into)
{
    const AnimationCurve* source =
        script != nullptr ? static_cast<AnimationCurve*>(ScriptingObjectGetRecordPtr(script)) : nullptr;
    if (source != nullptr)
        into = *source;
    else
        into.SetConstant(1.0f);
}

// The script value into the native curve, its polynomial forms rebuilt.
void ConvertMinMaxCurve(const ScriptMinMaxCurve& script, MinMaxCurve& curve)
{
    curve.minMaxState = static_cast<int16_t>(script.mode);
    switch (script.mode)
    {
        case kMinMaxStateConstant:
            curve.minCurve.SetConstant(1.0f);
            curve.maxCurve.SetConstant(1.0f);
            curve.scalar = script.maxConstant;
            break;
        case kMinMaxStateCurve:
            curve.minCurve.SetConstant(1.0f);
            CopyCurve(script.maxCurve, curve.maxCurve);
            curve.scalar = script.scalar;
            break;
        case kMinMaxStateRandomBetweenTwoCurves:
            CopyCurve(script.minCurve, curve.minCurve);
            CopyCurve(script.maxCurve, curve.maxCurve);
            curve.scalar = script.scalar;
            break;
        default:
        {
            const float m = std::max(std::max(script.minConstant, script.maxConstant), 0.001f);
            curve.minCurve.SetConstant(script.minConstant / m);
            curve.maxCurve.SetConstant(script.maxConstant / m);
            curve.scalar = m;
            break;
        }
    }
    curve.Rebuild();
}

void ParticleSystem_set_startDelay(ScriptingObjectPtr self, float value)
{
    System(self).SetStartDelay(value);
}
bool ParticleSystem_get_isStopped(ScriptingObjectPtr self)
{
    return System(self).IsStopped();
}
int32_t ParticleSystem_get_particleCount(ScriptingObjectPtr self)
{
    const size_t count = System(self).GetParticleCount();
    return static_cast<int32_t>(std::min<size_t>(count, INT32_MAX));
}
bool ParticleSystem_get_loop(ScriptingObjectPtr self)
{
    return System(self).GetLoop();
}
float ParticleSystem_get_duration(ScriptingObjectPtr self)
{
    return System(self).GetDuration();
}
void ParticleSystem_set_startSize(ScriptingObjectPtr self, float value)
{
    System(self).SetStartSize(value);
}
float ParticleSystem_get_startLifetime(ScriptingObjectPtr self)
{
    return System(self).GetStartLifetime();
}
void ParticleSystem_Internal_Pause(ScriptingObjectPtr system)
{
    System(system).Pause();
}
bool ParticleSystem_Internal_IsAlive(ScriptingObjectPtr system)
{
    return System(system).IsAlive();
}
void ParticleSystem_SeedAutoRandomSeeds(uint32_t seed)
{
    if (ParticleSystemManager* manager = GetParticleSystemManagerPtr())
        manager->SetSeedGeneratorSeed(seed);
}

void EmissionModule_SetEnabled(ScriptingObjectPtr system, bool enabled)
{
    ParticleSystem& native = ModuleSystem(system);
    native.GetEmissionModule().enabled = enabled;
}
void EmissionModule_SetRateOverTime(ScriptingObjectPtr system, const ScriptMinMaxCurve* curve)
{
    ParticleSystem& native = ModuleSystem(system);
    if (curve != nullptr)
        ConvertMinMaxCurve(*curve, native.GetEmissionModule().rateOverTime);
}
float EmissionModule_GetRateOverTimeMultiplier(ScriptingObjectPtr system)
{
    ParticleSystem* native = SystemOrNull(system);
    return native != nullptr ? native->GetEmissionModule().rateOverTime.scalar : 0.0f;
}

ParticleSystemRenderer& Renderer(ScriptingObjectPtr self)
{
    return GetNativeOrRaise<ParticleSystemRenderer>(self);
}
ScriptingObjectPtr ParticleSystemRenderer_get_mesh(ScriptingObjectPtr self)
{
    Mesh* mesh = Renderer(self).GetMesh();
    return mesh != nullptr ? GetOrCreateScriptingWrapper(mesh) : nullptr;
}
void ParticleSystemRenderer_set_mesh(ScriptingObjectPtr self, ScriptingObjectPtr mesh)
{
    Object* native = mesh != nullptr ? ScriptingObjectGetCachedPtr(mesh) : nullptr;
    Renderer(self).SetMesh(native != nullptr && native->IsDerivedFrom<Mesh>() ? static_cast<Mesh*>(native) : nullptr);
}
} // namespace

void RegisterParticleSystemInternalCalls()
{
    RegisterInternalCall("QuellinEngine.ParticleSystem::set_startDelay", &ParticleSystem_set_startDelay);
    RegisterInternalCall("QuellinEngine.ParticleSystem::get_isStopped", &ParticleSystem_get_isStopped);
    RegisterInternalCall("QuellinEngine.ParticleSystem::get_particleCount", &ParticleSystem_get_particleCount);
    RegisterInternalCall("QuellinEngine.ParticleSystem::get_loop", &ParticleSystem_get_loop);
    RegisterInternalCall("QuellinEngine.ParticleSystem::get_duration", &ParticleSystem_get_duration);
    RegisterInternalCall("QuellinEngine.ParticleSystem::set_startSize", &ParticleSystem_set_startSize);
    RegisterInternalCall("QuellinEngine.ParticleSystem::get_startLifetime", &ParticleSystem_get_startLifetime);
    RegisterInternalCall("QuellinEngine.ParticleSystem::Internal_Pause", &ParticleSystem_Internal_Pause);
    RegisterInternalCall("QuellinEngine.ParticleSystem::Internal_IsAlive", &ParticleSystem_Internal_IsAlive);
    RegisterInternalCall("QuellinEngine.ParticleSystem::SeedAutoRandomSeeds", &ParticleSystem_SeedAutoRandomSeeds);
    RegisterInternalCall("QuellinEngine.ParticleSystem/EmissionModule::SetEnabled", &EmissionModule_SetEnabled);
    RegisterInternalCall("QuellinEngine.ParticleSystem/EmissionModule::SetRateOverTime",
                         &EmissionModule_SetRateOverTime);
    RegisterInternalCall("QuellinEngine.ParticleSystem/EmissionModule::GetRateOverTimeMultiplier",
                         &EmissionModule_GetRateOverTimeMultiplier);
    RegisterInternalCall("QuellinEngine.ParticleSystemRenderer::get_mesh", &ParticleSystemRenderer_get_mesh);
    RegisterInternalCall("QuellinEngine.ParticleSystemRenderer::set_mesh", &ParticleSystemRenderer_set_mesh);
}
