#pragma once
// The per-update records of the sub-emitter path: ParticleSystemState, what this update needs to
// know of one sub-emitter system (its emission settings, start lifetime, start delay, duration
// and what its particles inherit), and SubEmitterEvent, one queued emission into a sub-emitter
// that the particle system delivers after its update.
//
//     ParticleSystemState snapshot;
//     snapshot.CopyFromSystem(child, kSubEmitterInheritColor);
//     float until = snapshot.startDelay + snapshot.duration;   // a birth entry's window

#include <cstdint>

#include "Runtime/Core/Math/ColorRGBA32.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/ParticleModules/EmissionModule.h"
#include "Runtime/ParticleModules/ParticleSystemRuntimeState.h"

class ParticleSystem;

struct ParticleSystemState
{
    EmissionModule emission;
    // The scalar of the sub-emitter's start lifetime.
    float startLifetime = 0.0f;
    // The sub-emitter's start delay evaluated with its seed's one-shot random value.
    float startDelay = 0.0f;
    // The sub-emitter's duration, or the largest float when it loops.
    float duration = 0.0f;
    // The entry's inherit bits (SubEmitterProperties).
    int32_t properties = 0;

    void CopyFromSystem(const ParticleSystem& system, int32_t inheritProperties);
};

struct SubEmitterEvent
{
    ParticleSystemEmissionState emission;
    // Where and how fast the parent particle was, world space.
    Vector3f position;
    Vector3f velocity;
    // What the emitted particles start with (white, 1 and 0 without the inherit bits).
    ColorRGBA32 color;
    Vector3f size;
    Vector3f rotation;
    Vector3f axisOfRotation;
    // Birth entries first, then collision, then death.
    int32_t subEmitterIndex;
    int32_t particleCount;
    int32_t spreadCount;
    // The interval the event's particles are spread over, its playback time in the sub-emitter,
    // and the time still to simulate after it (grown by every later sub-step of the parent).
    float spreadInterval;
    float time;
    float remainingTime;
};
