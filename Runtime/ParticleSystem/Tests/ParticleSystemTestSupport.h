#pragma once
// What the particle system tests share: the started engine, a frame clock the tests drive, and
// game objects with a particle system whose seed and start values are fixed.

#include <cstdint>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"

// The delta the manager's frame update and the step-time rules read.
struct ParticleTestClock
{
    static float deltaTime;
    static float fixedDeltaTime;
    static float maximumDeltaTime;
    static double now;
    static void Install();
};

// A game object with a transform, a particle system and its renderer; the system stopped and
// cleared, seeded with seed and its seed kept on every restart.
ParticleSystem* CreateTestSystem(const char* name, uint32_t seed);
void DestroyTestSystem(ParticleSystem* system);
