#pragma once
// ExternalForcesModule: the settings of the module that lets the scene's wind sources push the
// particles, with one factor on every source's strength.
//
//     ExternalForcesModule wind;                     // disabled, multiplier 1
//     wind.multiplier = 0.5f;

#include "Runtime/ParticleModules/ParticleSystemModule.h"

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
