#pragma once
// ForceModule (force over lifetime): the settings of the module that accelerates particles, in
// units per second² along x, y and z over their normalised age, and its own random generator.
//
//     ForceModule force;                             // disabled, zero force, local axes
//     force.z.scalar = -9.81f;
//     force.z.Rebuild();
//     force.InitSeed(randomSeed);                    // with the other modules, after loading

#include <cstdint>

#include "Runtime/ParticleModules/MinMaxCurve.h"
#include "Runtime/ParticleModules/ParticleRandom.h"
#include "Runtime/ParticleModules/ParticleSystemModule.h"

class ForceModule : public ParticleSystemModule
{
public:
    ForceModule() { Reset(); }

    // Local axes, factors from the particle seed, every scalar 0; "enabled", the curves' states
    // and keys and the generator stay as they are.
    void Reset();

    // Both seed the generator from the main settings' "randomSeed" (stream k from seed + 367·k).
    void InitSeed(uint32_t randomSeed) { SeedRandom4(random, randomSeed); }
    void ResetSeed(uint32_t randomSeed) { SeedRandom4(random, randomSeed); }

    // Serialized as "ForceModule": "enabled" (aligned), "x", "y", "z", "inWorldSpace",
    // "randomizePerFrame" (aligned); the generator is runtime state.
    static const char* GetTypeString() { return "ForceModule"; }
    static constexpr bool MightContainPPtr() { return false; }
    static constexpr bool AllowTransferOptimization() { return false; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(enabled, "enabled");
        transfer.Align();
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
        transfer.Transfer(z, "z");
        transfer.Transfer(inWorldSpace, "inWorldSpace");
        transfer.Transfer(randomizePerFrame, "randomizePerFrame");
        transfer.Align();
    }

    MinMaxCurve x;
    MinMaxCurve y;
    MinMaxCurve z;
    bool inWorldSpace;
    // Blend factors drawn anew in every update instead of from the particle's seed.
    bool randomizePerFrame;
    Xorshift128x4 random;
};
