#include "Runtime/ParticleModules/ParticleSystemMainSettings.h"

#include <algorithm>

void ParticleSystemMainSettings::Reset()
{
    startDelay.SetConstantScalar(0.0f);
    lengthInSec = 5.0f;
    simulationSpeed = 1.0f;
    randomSeed = 0;
    autoRandomSeed = true;
    looping = true;
    prewarm = false;
    playOnAwake = true;
    moveWithTransform = kSimulationSpaceLocal;
    scalingMode = kScalingModeLocal;
}

void ParticleSystemMainSettings::CheckConsistency()
{
    // A length or speed that is not a number would make every normalised time NaN: the floor.
    lengthInSec = lengthInSec >= 0.1f ? std::min(lengthInSec, 100000.0f) : 0.1f;
    startDelay.SetScalar(std::max(startDelay.scalar, 0.0f));
    simulationSpeed = simulationSpeed > 0.0f ? std::min(simulationSpeed, 100.0f) : 0.0f;
    if (looping && prewarm)
    {
        startDelay.SetConstantScalar(0.0f);
    }
    if (!looping)
        prewarm = false;
}
