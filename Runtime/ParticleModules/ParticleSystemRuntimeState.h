#pragma once
// ParticleSystemRuntimeState: what a particle system knows between updates: playback time and
// loops, play state and start delay, the emitter's matrices, motion and scales, the emission
// counters, the bounds, and the per-update buffers the modules fill. Never stored.
//
//     ParticleSystemRuntimeState state;              // time 0, identity matrices
//     state.AdvanceTime(settings, 0.3f);             // wraps once past the loop's length

#include <cstdint>

#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/ParticleModules/ParticleRandom.h"

class ParticleSystemMainSettings;
class SharedLightData;
struct ExternalForceSource;
struct ParticleSystemState;
struct SubEmitterEvent;

// One collision plane of this update: points p with normal · p + distance = 0, the normal side
// outside; the instance identifier of the transform that gives it.
struct CollisionPlane
{
    Vector3f normal;
    float distance;
    int32_t instanceID;
};

enum ParticleSystemPlayState
{
    kParticleSystemStopped = 0,
    kParticleSystemPlaying = 1,
    kParticleSystemPaused = 2,
};

// The continuous-emission counters: the spacing of the new particles over the step, the
// fraction of a particle carried to the next count, and the generator of the counts' draws.
struct ParticleSystemEmissionState
{
    float inverseEmissionAmount = 0.0f;
    float emissionRemainder = 0.0f;
    Xorshift128 random = Xorshift128(0);

    // Every start of playback: both floats 0, the generator from the seed.
    void Restart(uint32_t seed)
    {
        inverseEmissionAmount = 0.0f;
        emissionRemainder = 0.0f;
        random.SetSeed(seed);
    }
};

// One emission of the procedural path: the particles born in one step, kept as the step's
// playback time, their age since (the first particle's), the share of the first, the spacing of
// the others over the step, how many and how many of them are spread (the rest, a burst, share
// the record's age).
struct ParticleEmissionRecord
{
    float time;
    float age;
    float accumulator;
    float spacing;
    int64_t count;
    int32_t spreadCount;
    int32_t spreadSecond;
};

struct ParticleSystemRuntimeState
{
    ParticleSystemRuntimeState();

    // time += dt; a looping system wraps once past its length and counts the loop, any other
    // stops at its length.
    void AdvanceTime(const ParticleSystemMainSettings& settings, float dt);

    int32_t loopCount;
    Matrix4x4f localToWorld;
    // Where new particles start (translation) and which way they leave (third column); the
    // identity is used in its place in local simulation space.
    Matrix4x4f emitterMatrix;
    Matrix4x4f worldToLocal;
    Vector3f emitterPosition;
    Vector3f previousEmitterPosition;
    Vector3f emitterVelocity;
    // The scale shape positions take (the world scale in shape scaling mode).
    Vector3f emitterScale;
    // The scale of the simulation (world scale in hierarchy mode, local scale in local mode).
    Vector3f simulationScale;
    Vector3f worldBoundsMin;
    Vector3f worldBoundsMax;
    // Playback time within the current loop, seconds.
    float time;
    ParticleSystemEmissionState emissionState;
    int64_t collisionCastBudget;
    uint64_t collisionCastStart;

    // Playback.
    float accumulatedTime;
    float delayRemaining;
    int32_t playState;
    bool needRestart;
    bool stopEmitting;
    bool firstFrame;
    bool proceduralCapable;
    bool proceduralInvalid;
    bool scalingModeChanged;
    bool keep3DRotation;
    bool keep3DSize;
    bool culled;
    double cullTime;
    double stopTime;

    // Rigid-body motion that world-space emitter velocities leave out.
    bool useRigidbodyVelocity;
    Vector3f previousRigidbodyPosition;
    Vector3f rigidbodyPosition;
    Vector3f rigidbodyVelocity;

    // The largest particle size seen: the bounds margin's floor.
    float maxSizeSeen;

    // The wind sources the external forces module prepared for this update (null between
    // updates), and the time their gusts were taken at.
    ExternalForceSource* externalForceSources;
    uint64_t externalForceSourceCount;
    float externalForcesTime;

    // The collision module's planes of this update (its Prepare fills them, its Clear empties
    // them); at most six, so they live here.
    CollisionPlane* collisionPlanes;
    uint32_t collisionPlaneCount;
    CollisionPlane collisionPlaneStorage[6];

    // The sub-emitters of this update: their records in the order birth, collision, death, with
    // the count of each kind, and the queue of emissions recorded for them (fixed capacity, held
    // by the particle system from its preparation to its finish).
    ParticleSystemState* subEmitterStates;
    int32_t subEmitterCounts[3];
    SubEmitterEvent* subEmitterEvents;
    uint32_t subEmitterEventCount;
    uint32_t subEmitterEventCapacity;

    int32_t GetSubEmitterCount(int kind) const { return subEmitterCounts[kind]; }
    // The records of one kind (0 birth, 1 collision, 2 death).
    const ParticleSystemState* GetSubEmitterStates(int kind) const;

    // The lights module's template light, held (one reference) from its preparation to the clear
    // after the update; null otherwise.
    SharedLightData* templateLightData = nullptr;
};
