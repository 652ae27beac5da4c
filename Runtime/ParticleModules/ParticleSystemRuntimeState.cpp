#include "Runtime/ParticleModules/ParticleSystemRuntimeState.h"

#include <algorithm>

#include "Runtime/ParticleModules/ParticleSystemMainSettings.h"
#include "Runtime/ParticleModules/ParticleSystemState.h"

ParticleSystemRuntimeState::ParticleSystemRuntimeState()
    : loopCount(0)
    , localToWorld(Matrix4x4f::identity)
    , emitterMatrix(Matrix4x4f::identity)
    , worldToLocal(Matrix4x4f::identity)
    , emitterPosition(0, 0, 0)
    , previousEmitterPosition(0, 0, 0)
    , emitterVelocity(0, 0, 0)
    , emitterScale(1, 1, 1)
    , simulationScale(1, 1, 1)
    , worldBoundsMin(0, 0, 0)
    , worldBoundsMax(0, 0, 0)
    , time(0.0f)
    , collisionCastBudget(0)
    , collisionCastStart(0)
    , accumulatedTime(0.0f)
    , delayRemaining(0.0f)
    , playState(kParticleSystemStopped)
    , needRestart(true)
    , stopEmitting(true)
    , firstFrame(true)
    , proceduralCapable(true)
    , proceduralInvalid(false)
    , scalingModeChanged(false)
    , keep3DRotation(false)
    , keep3DSize(false)
    , culled(false)
    , cullTime(0.0)
    , stopTime(0.0)
    , useRigidbodyVelocity(false)
    , previousRigidbodyPosition(0, 0, 0)
    , rigidbodyPosition(0, 0, 0)
    , rigidbodyVelocity(0, 0, 0)
    , maxSizeSeen(0.0f)
    , externalForceSources(nullptr)
    , externalForceSourceCount(0)
    , externalForcesTime(0.0f)
    , collisionPlanes(nullptr)
    , collisionPlaneCount(0)
    , subEmitterStates(nullptr)
    , subEmitterCounts{0, 0, 0}
    , subEmitterEvents(nullptr)
    , subEmitterEventCount(0)
    , subEmitterEventCapacity(0)
{
}

const ParticleSystemState* ParticleSystemRuntimeState::GetSubEmitterStates(int kind) const
{
    int32_t first = 0;
    for (int k = 0; k < kind; ++k)
        first += subEmitterCounts[k];
    return subEmitterStates != nullptr ? subEmitterStates + first : nullptr;
}

void ParticleSystemRuntimeState::AdvanceTime(const ParticleSystemMainSettings& settings, float dt)
{
    time += dt;
    // Events queued earlier in this update are simulated for the sub-steps that follow them.
    for (uint32_t i = 0; i < subEmitterEventCount; ++i)
        subEmitterEvents[i].remainingTime += dt;
    if (settings.looping)
    {
        if (time > settings.lengthInSec)
        {
            time -= settings.lengthInSec;
            loopCount += 1;
        }
    }
    else
    {
        time = std::min(time, settings.lengthInSec);
    }
}
