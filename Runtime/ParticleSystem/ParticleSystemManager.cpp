#include "Runtime/ParticleSystem/ParticleSystemManager.h"

#include <algorithm>
#include <ctime>
#include <new>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/QualitySettings.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Callbacks/ModuleRegistry.h"
#include "Runtime/Core/Callbacks/PlayerLoopCallbacks.h"
#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/Core/Jobs/JobSystem.h"
#include "Runtime/Core/Memory/MemoryLabels.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/ParticleSystem/ParticleSystemRenderer.h"
#include "Runtime/ParticleSystem/ParticlesModule.h"

namespace
{
ParticleSystemTimeHooks s_TimeHooks;
ParticleSystemManager* s_Manager = nullptr;

void UpdateJob(void* data)
{
    ParticleSystem& system = *static_cast<ParticleSystem*>(data);
    system.Update(0, system.collisionBudget, system.frameDeltaTime);
}

void BeginFrameHook()
{
    if (s_Manager != nullptr)
        s_Manager->BeginFrameUpdate();
}

void EndFrameHook()
{
    if (s_Manager != nullptr)
        s_Manager->EndFrameUpdate();
}

void ResetForSceneLoad()
{
    BeginFrameHook();
    EndFrameHook();
}

// Largest first, for at most 64 systems; a longer list keeps its order.
void SortByParticleCount(JobDescription* jobs, size_t count)
{
    if (count > 64)
        return;
    std::stable_sort(jobs, jobs + count, [](const JobDescription& a, const JobDescription& b) {
        return static_cast<ParticleSystem*>(a.userData)->GetParticleCount() >
               static_cast<ParticleSystem*>(b.userData)->GetParticleCount();
    });
}

// A frame's update of a few small systems (a ship's wake and smoke, a muzzle flash) takes less than
// waking a sleeping worker would, so the scheduling thread runs it itself; the live particles, and
// each system's own fixed cost counted as that many particles, tell when the update is worth one.
const uint64_t kParticlesWorthAWorker = 512;
const uint64_t kSystemCostInParticles = 16;

uint64_t UpdateWork(const dynamic_array<JobDescription>& jobs)
{
    uint64_t items = 0;
    for (const JobDescription& job : jobs)
        items += static_cast<ParticleSystem*>(job.userData)->GetParticleCount() + kSystemCostInParticles;
    return items;
}

void ScheduleGroup(JobFence& fence, dynamic_array<JobDescription>& jobs, int32_t kind)
{
    if (jobs.empty())
        return;
    if (UpdateWork(jobs) < kParticlesWorthAWorker)
    {
        for (const JobDescription& job : jobs)
            job.function(job.userData);
        return;
    }
    SortByParticleCount(jobs.data(), jobs.size());
    ScheduleDifferentJobsConcurrent(fence, jobs.data(), static_cast<int32_t>(jobs.size()), kind);
}
} // namespace

void SetParticleSystemTimeHooks(const ParticleSystemTimeHooks& hooks)
{
    s_TimeHooks = hooks;
}

float GetParticleDeltaTime()
{
    return s_TimeHooks.deltaTime != nullptr ? s_TimeHooks.deltaTime() : 0.0f;
}

float GetParticleFixedDeltaTime()
{
    return s_TimeHooks.fixedDeltaTime != nullptr ? s_TimeHooks.fixedDeltaTime() : 0.02f;
}

float GetParticleMaximumDeltaTime()
{
    return s_TimeHooks.maximumParticleDeltaTime != nullptr ? s_TimeHooks.maximumParticleDeltaTime() : 0.03f;
}

double GetParticleCurrentTime()
{
    return s_TimeHooks.currentTime != nullptr ? s_TimeHooks.currentTime() : 0.0;
}

double GetParticleTimeSinceLevelLoad()
{
    return s_TimeHooks.timeSinceLevelLoad != nullptr ? s_TimeHooks.timeSinceLevelLoad() : GetParticleCurrentTime();
}

ParticleSystemManager::ParticleSystemManager()
    : systems(kMemDynamicArray)
    , renderFence(0)
    , jobsPending(false)
    , seedGenerator(static_cast<uint32_t>(std::time(nullptr)))
{
    systems.reserve(32);
}

void ParticleSystemManager::WaitForRenderFence()
{
    // The render thread must have consumed the last geometry commands before particles move.
    if (renderFence != 0 && IsGfxDevice())
        GetGfxDevice().WaitOnCPUFence(int32_t(renderFence));
    renderFence = 0;
}

void ParticleSystemManager::BeginFrameUpdate()
{
    const float deltaTime = GetParticleDeltaTime();
    if (deltaTime == 0.0f || !IsWorldPlayingThisFrame())
        return;
    WaitForRenderFence();
    for (size_t i = 0; i < systems.size();)
    {
        ParticleSystem* system = systems[i];
        GameObject* go = system->GetGameObjectPtr();
        if (go != nullptr && go->IsActiveInHierarchy())
        {
            system->PrepareUpdate(deltaTime, 0);
            ++i;
        }
        else
        {
            // The last entry moves into this place and is prepared next frame.
            system->RemoveFromManager();
            ++i;
        }
    }
    jobsPending = true;
    DistributeCollisionBudget();
    dynamic_array<JobDescription> colliding(kMemTempAlloc), others(kMemTempAlloc);
    for (ParticleSystem* system : systems)
    {
        system->frameDeltaTime = deltaTime;
        const bool collides = system->GetCollisionModule().enabled || system->GetTriggerModule().enabled;
        (collides ? colliding : others).push_back(JobDescription{&UpdateJob, system});
    }
    ScheduleGroup(fenceCollision, colliding, JobQueue::kKindImmediate);
    ScheduleGroup(fenceOther, others, JobQueue::kKindWorkers);
    WaitForJobFence(fenceCollision);
}

void ParticleSystemManager::SyncJobs(bool waitRender)
{
    if (jobsPending)
    {
        WaitForJobFence(fenceOther);
        jobsPending = false;
        if (GetParticleDeltaTime() != 0.0f)
            for (size_t i = 0; i < systems.size(); ++i)
                systems[i]->FinishUpdate();
    }
    if (waitRender)
        WaitForRenderFence();
}

void ParticleSystemManager::EndFrameUpdate()
{
    SyncJobs(true);
    for (size_t i = 0; i < systems.size();)
    {
        ParticleSystem* system = systems[i];
        if (system->GetParticleCount() == 0 && system->GetState().stopEmitting)
        {
            system->GetState().playState = kParticleSystemStopped;
            system->RemoveFromManager();
            continue;
        }
        ++i;
    }
}

void ParticleSystemManager::DistributeCollisionBudget()
{
    dynamic_array<ParticleSystem*> shared(kMemTempAlloc);
    for (ParticleSystem* system : systems)
    {
        const CollisionModule& collision = system->GetCollisionModule();
        if (collision.quality != system->lastCollisionQuality)
        {
            system->collisionPeriod = collision.quality == 2 ? 4 : 0;
            system->collisionCountdown = system->collisionPeriod;
            system->lastCollisionQuality = collision.quality;
        }
        system->collisionBudget = 0;
        GameObject* go = system->GetGameObjectPtr();
        const bool wants = collision.enabled && collision.type == kParticleCollisionWorld &&
                           system->collisionCountdown == 0 && go != nullptr && go->IsActiveInHierarchy();
        if (wants)
        {
            if (collision.quality == 0)
                system->collisionBudget = static_cast<int32_t>(std::min<size_t>(system->GetParticleCount(), INT32_MAX));
            else
                shared.push_back(system);
        }
        if (system->collisionCountdown == 0)
            system->collisionCountdown = system->collisionPeriod;
        else
            system->collisionCountdown -= 1;
    }
    if (shared.empty())
        return;
    // Without the quality settings (a player started without its global managers) the level's
    // default budget applies.
    const QualitySettings* quality = GetQualitySettingsPtr();
    int64_t budget =
        quality != nullptr ? quality->GetCurrent().particleRaycastBudget : QualitySetting().particleRaycastBudget;
    const int64_t share = std::max<int64_t>(budget / static_cast<int64_t>(shared.size()), 0);
    for (ParticleSystem* system : shared)
    {
        const int64_t given = std::min<int64_t>(share, static_cast<int64_t>(system->GetParticleCount()));
        system->collisionBudget = static_cast<int32_t>(given);
        budget = std::max<int64_t>(budget - given, 0);
    }
    for (ParticleSystem* system : shared)
    {
        const int64_t more =
            std::min<int64_t>(static_cast<int64_t>(system->GetParticleCount()) - system->collisionBudget, budget);
        system->collisionBudget += static_cast<int32_t>(more);
        budget -= more;
    }
}

ParticleSystemManager& GetParticleSystemManager()
{
    return *s_Manager;
}

ParticleSystemManager* GetParticleSystemManagerPtr()
{
    return s_Manager;
}

namespace
{
// The culling's preparation of visible particle renderers, after the particle jobs are done.
void PrepareParticleRenderers(BaseRenderer* const* renderers, int32_t count, Camera& camera,
                              const Matrix4x4f& viewMatrix)
{
    if (s_Manager != nullptr)
        s_Manager->SyncJobs(false);
    ParticleSystemRenderer::PrepareRenderers(renderers, count, camera, viewMatrix);
}
} // namespace

void CreateParticleSystemManager()
{
    if (s_Manager != nullptr)
        return;
    void* memory = LabeledNew(sizeof(ParticleSystemManager), kMemParticles, 16, __FILE__, __LINE__);
    s_Manager = new (memory) ParticleSystemManager();
    auto& list = GetGlobalCallbacks().rendererTypeVisible[ParticleSystemRenderer::kRendererType];
    if (!list.Contains(&PrepareParticleRenderers))
        list.Register(&PrepareParticleRenderers);
}

void DestroyParticleSystemManager()
{
    if (s_Manager == nullptr)
        return;
    s_Manager->SyncJobs(true);
    GetGlobalCallbacks().rendererTypeVisible[ParticleSystemRenderer::kRendererType].Unregister(
        &PrepareParticleRenderers);
    ParticleSystem::UnregisterLightCallback();
    s_Manager->~ParticleSystemManager();
    LabeledDelete(s_Manager, kMemParticles);
    s_Manager = nullptr;
}

void ParticlesModule::SyncJobs()
{
    if (s_Manager != nullptr)
        s_Manager->SyncJobs(true);
}

void ParticlesModule::PreRender()
{
    if (s_Manager != nullptr)
        s_Manager->SyncJobs(false);
}

void CreateParticlesModule()
{
    void* memory = LabeledNew(sizeof(ParticlesModule), kMemParticles, 16, __FILE__, __LINE__);
    SetParticlesModuleInterface(new (memory) ParticlesModule());
}

void DestroyParticlesModule()
{
    IParticleSystem* module = GetParticlesModuleInterface();
    if (module == nullptr)
        return;
    SetParticlesModuleInterface(nullptr);
    module->~IParticleSystem();
    LabeledDelete(module, kMemParticles);
}

void RegisterParticleSystemModule()
{
    ModuleRegistry& modules = ModuleRegistry::Get();
    modules.m_InitializeHooks.Register(&CreateParticlesModule);
    modules.m_CleanupHooks.Register(&DestroyParticlesModule);
}

void InstallParticleSystemFrameCallbacks()
{
    PlayerLoopCallbacks[kParticleLoopUnusedSlot] = nullptr;
    PlayerLoopCallbacks[kParticleLoopBeginSlot] = &BeginFrameHook;
    PlayerLoopCallbacks[kParticleLoopEndSlot] = &EndFrameHook;
    GetGlobalCallbacks().resetForSceneLoad.Register(&ResetForSceneLoad);
}

void RemoveParticleSystemFrameCallbacks()
{
    if (PlayerLoopCallbacks[kParticleLoopBeginSlot] == &BeginFrameHook)
        PlayerLoopCallbacks[kParticleLoopBeginSlot] = nullptr;
    if (PlayerLoopCallbacks[kParticleLoopEndSlot] == &EndFrameHook)
        PlayerLoopCallbacks[kParticleLoopEndSlot] = nullptr;
    GetGlobalCallbacks().resetForSceneLoad.Unregister(&ResetForSceneLoad);
}
