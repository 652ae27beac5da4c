#pragma once
// ParticleSystemManager: the list of particle systems that play, and their frame update: the
// preparation on the main thread, one update job a system in two groups (systems that collide or
// trigger, which the frame waits for at once, and the rest, joined by SyncJobs), and the finish
// on the main thread.
//
//     GetParticleSystemManager().BeginFrameUpdate();  // player loop, after the scripts' update
//     GetParticleSystemManager().SyncJobs(true);      // before touching any particle
//     GetParticleSystemManager().EndFrameUpdate();    // after the late update
//
// Main thread only.

#include <cstdint>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Jobs/JobFence.h"
#include "Runtime/ParticleModules/ParticleRandom.h"

class ParticleSystem;

// The time manager's values the update reads; installed at start-up (the time manager lives
// above the engine modules).
struct ParticleSystemTimeHooks
{
    float (*deltaTime)() = nullptr;
    float (*fixedDeltaTime)() = nullptr;
    float (*maximumParticleDeltaTime)() = nullptr;
    double (*currentTime)() = nullptr;
    // The wind's gusts run on the time since the scene was loaded.
    double (*timeSinceLevelLoad)() = nullptr;
};
void SetParticleSystemTimeHooks(const ParticleSystemTimeHooks& hooks);
// Without hooks: delta 0 (nothing updates), fixed 0.02, largest step 0.03, time 0.
float GetParticleDeltaTime();
float GetParticleFixedDeltaTime();
float GetParticleMaximumDeltaTime();
double GetParticleCurrentTime();
// Without a hook: the current time.
double GetParticleTimeSinceLevelLoad();

class ParticleSystemManager
{
public:
    ParticleSystemManager();

    void BeginFrameUpdate();
    void EndFrameUpdate();
    void SyncJobs(bool waitRender);

    // The systems that collide with the world share the quality's cast budget.
    void DistributeCollisionBudget();
    void WaitForRenderFence();

    // Next new random seed (auto seeds and resets).
    uint32_t NextSeed() { return seedGenerator.Get(); }
    // Reseeds the seed generator (tests that need repeatable auto seeds).
    void SetSeedGeneratorSeed(uint32_t seed) { seedGenerator.SetSeed(seed); }

    dynamic_array<ParticleSystem*> systems;
    JobFence fenceCollision;
    JobFence fenceOther;
    uint32_t renderFence;
    bool jobsPending;
    Xorshift128 seedGenerator;
};

// Created by ParticleSystem::InitializeClass.
ParticleSystemManager& GetParticleSystemManager();
ParticleSystemManager* GetParticleSystemManagerPtr();
void CreateParticleSystemManager();
void DestroyParticleSystemManager();
