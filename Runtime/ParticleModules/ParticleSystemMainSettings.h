#pragma once
// ParticleSystemMainSettings: a particle system's own settings: the loop's length, looping,
// prewarm, start delay, playback speed, the simulation space and scaling mode, and the seed of
// every module generator. Stored inline at the start of the particle system's own block.
//
//     ParticleSystemMainSettings main;               // 5 s looping, local space, auto seed
//     main.lengthInSec = 0.0f;
//     main.CheckConsistency();                       // 0.1 s: as after every load

#include <cstdint>

#include "Runtime/ParticleModules/MinMaxCurve.h"
#include "Runtime/ParticleModules/ParticleReferences.h"

enum ParticleSystemSimulationSpace
{
    kSimulationSpaceLocal = 0,
    kSimulationSpaceWorld = 1,
    kSimulationSpaceCustom = 2,
};

enum ParticleSystemScalingMode
{
    kScalingModeHierarchy = 0,
    kScalingModeLocal = 1,
    kScalingModeShape = 2,
};

class ParticleSystemMainSettings
{
public:
    // The particle system's class version, which the inline fields' upgrades test.
    enum
    {
        kParticleSystemVersion = 5
    };

    ParticleSystemMainSettings() { Reset(); }

    // 5 s, speed 1, seed 0 drawn anew at every start, looping, no prewarm, plays on awake, local
    // space, local scaling, no start delay.
    void Reset();
    // Length 0.1 … 100000, start delay at least 0, speed 0 … 100; a looping prewarmed system has
    // no start delay and a system that does not loop does not prewarm.
    void CheckConsistency();

    // The fields inline in the particle system's block, whose version (kParticleSystemVersion)
    // the caller has set: "lengthInSec", "simulationSpeed", "looping", "prewarm", "playOnAwake",
    // "autoRandomSeed" (aligned), "startDelay" (aligned), "moveWithTransform" (aligned),
    // "moveWithCustomTransform", "scalingMode", "randomSeed". The type-tree read upgrades
    // version 1 (a float start delay, shape scaling), version 3 (a seed of 0 meant a new one at
    // every start) and version 4 (a bool "moveWithTransform": true was local space).
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(lengthInSec, "lengthInSec");
        transfer.Transfer(simulationSpeed, "simulationSpeed");
        transfer.Transfer(looping, "looping");
        transfer.Transfer(prewarm, "prewarm");
        transfer.Transfer(playOnAwake, "playOnAwake");
        const bool seedWithoutFlag = transfer.IsVersionSmallerOrEqual(3);
        if (!seedWithoutFlag)
            transfer.Transfer(autoRandomSeed, "autoRandomSeed");
        transfer.Align();
        if (transfer.IsVersionSmallerOrEqual(1))
        {
            float legacyDelay = 0.0f;
            transfer.Transfer(legacyDelay, "startDelay");
            startDelay.SetConstantScalar(legacyDelay);
        }
        else
        {
            transfer.Transfer(startDelay, "startDelay");
        }
        transfer.Align();
        if (transfer.IsVersionSmallerOrEqual(4))
        {
            bool moveWithEmitter = moveWithTransform == kSimulationSpaceLocal;
            transfer.Transfer(moveWithEmitter, "moveWithTransform");
            moveWithTransform = moveWithEmitter ? kSimulationSpaceLocal : kSimulationSpaceWorld;
        }
        else
        {
            transfer.Transfer(moveWithTransform, "moveWithTransform");
        }
        transfer.Align();
        transfer.Transfer(moveWithCustomTransform, "moveWithCustomTransform");
        if (transfer.IsVersionSmallerOrEqual(1))
            scalingMode = kScalingModeShape;
        else
            transfer.Transfer(scalingMode, "scalingMode");
        if (seedWithoutFlag)
        {
            // A missing seed is 0, which draws a new one at every start.
            randomSeed = 0;
            transfer.Transfer(randomSeed, "randomSeed");
            autoRandomSeed = randomSeed == 0;
        }
        else
        {
            transfer.Transfer(randomSeed, "randomSeed");
        }
    }

    MinMaxCurve startDelay;
    // One loop, seconds.
    float lengthInSec;
    float simulationSpeed;
    // Stored as "int".
    int32_t randomSeed;
    bool autoRandomSeed;
    bool looping;
    bool prewarm;
    bool playOnAwake;
    // The simulation space (ParticleSystemSimulationSpace).
    int32_t moveWithTransform;
    // How the emitter's scale applies (ParticleSystemScalingMode).
    int32_t scalingMode;
    ParticleTransformPPtr moveWithCustomTransform;
};
