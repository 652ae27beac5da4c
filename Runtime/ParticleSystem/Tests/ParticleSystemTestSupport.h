#pragma once
// What the particle system tests share: the started engine, a frame clock the tests drive, and
// game objects with a particle system whose seed and start values are fixed.

#include <cstdint>
#include <string>
#include <vector>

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

// Records the particle messages its game object receives: "<receiver> <message> <argument>",
// the argument the other game object's name (none for "OnParticleTrigger").
class ParticleMessageTracer : public Component
{
    QUELLIN_OBJECT_CLASS(ParticleMessageTracer, Component)
public:
    ParticleMessageTracer(MemLabelIdentifier label, ObjectCreationMode mode);
    static void InitializeClass();
    // Shared by every tracer, in delivery order.
    static std::vector<std::string> log;
    // Run inside each message this tracer receives (may read or change the sender's particles).
    void (*onMessage)(ParticleMessageTracer& self, const char* message) = nullptr;
};
ParticleMessageTracer& AddParticleMessageTracer(GameObject& go);
