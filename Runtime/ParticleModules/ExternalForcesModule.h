#pragma once
// ExternalForcesModule: the settings of the module that lets the scene's wind sources push the
// particles, with one factor on every source's strength.
//
//     ExternalForcesModule wind;                     // disabled, multiplier 1
//     wind.multiplier = 0.5f;

#include <cstddef>
#include <cstdint>

#include "Runtime/ParticleModules/ParticleSystemModule.h"

class ParticleSystemMainSettings;
class ParticleSystemParticles;
struct ParticleSystemRuntimeState;

// One wind source as an update sees it: where it is, its forward axis (with its transform's
// scale), directional (0) or spherical (1), its radius and its strength with this moment's gust.
struct ExternalForceSource
{
    float position[3];
    float direction[3];
    int32_t mode;
    float radius;
    float strength;
};

class ExternalForcesModule : public ParticleSystemModule
{
public:
    ExternalForcesModule() { Reset(); }

    // Disabled, multiplier 1.
    void Reset()
    {
        enabled = false;
        multiplier = 1.0f;
    }

    // Main thread, before the update: copies every wind source into the state's array (allocated
    // also for none), with the gusts at the time since the scene was loaded. The caller tests
    // "enabled".
    static void Prepare(ParticleSystemRuntimeState& state);
    // Adds each prepared source's push, strength × "multiplier" × dt, to the velocity of the
    // particles [fromIndex, endIndex): directional sources everywhere along their axis, spherical
    // ones towards their centre fading to nothing at their radius, and only when their sphere
    // reaches the system's bounds. The caller tests "enabled".
    void Update(const ParticleSystemMainSettings& settings, const ParticleSystemRuntimeState& state,
                ParticleSystemParticles& particles, size_t fromIndex, size_t endIndex, const float dt[4]) const;
    // After the update, enabled or not: frees the prepared array.
    static void Clear(ParticleSystemRuntimeState& state);

    // Serialized as "ExternalForcesModule": "enabled" (aligned), "multiplier".
    static const char* GetTypeString() { return "ExternalForcesModule"; }
    static constexpr bool MightContainPPtr() { return false; }
    static constexpr bool AllowTransferOptimization() { return false; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(enabled, "enabled");
        transfer.Align();
        transfer.Transfer(multiplier, "multiplier");
    }

    float multiplier;
};
