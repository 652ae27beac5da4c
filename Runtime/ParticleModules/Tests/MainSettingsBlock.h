#pragma once
// The main settings as the particle system stores them: inline in its version-5 block.

#include "Runtime/ParticleModules/ParticleSystemMainSettings.h"

struct MainSettingsBlock
{
    ParticleSystemMainSettings settings;
    static const char* GetTypeString() { return "ParticleSystem"; }
    static constexpr bool MightContainPPtr() { return true; }
    static constexpr bool AllowTransferOptimization() { return false; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(ParticleSystemMainSettings::kParticleSystemVersion);
        settings.Transfer(transfer);
    }
};
