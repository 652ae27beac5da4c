#pragma once
// ClampVelocityModule (limit velocity over lifetime): the settings of the module that limits the
// particles' speed, as a whole or per axis, removing a share of the excess in every update.
//
//     ClampVelocityModule limit;                     // disabled, limit 1 on the speed, dampen 1
//     limit.magnitude.scalar = 5.0f;
//     limit.CheckConsistency();                      // clamps and rebuilds the curves

#include <cstddef>
#include <cstdint>

#include "Runtime/ParticleModules/MinMaxCurve.h"
#include "Runtime/ParticleModules/ParticleSystemModule.h"

class ParticleSystemMainSettings;
class ParticleSystemParticles;
struct ParticleSystemRuntimeState;

class ClampVelocityModule : public ParticleSystemModule
{
public:
    // Added to the particle's seed; the first step serves "magnitude" and "x", then "y", "z".
    static constexpr uint32_t kRandomOffset = 322376503u;

    ClampVelocityModule() { Reset(); }

    // Disabled, the speed as a whole, local axes, dampen 1; the curves keep what they hold.
    void Reset();
    // "dampen" held to 0 … 1; each curve's scalar to at least 0 (NaN becomes 0), then rebuilt.
    void CheckConsistency();

    // Removes the share 1 − (1 − "dampen")^(30·dt) of the total speed above the limit (as a whole,
    // or per axis of the module's space) from each particle's velocity; a speed equal to the
    // limit stays, and in the whole-speed mode a total below √1e-5 comes to rest. The caller
    // tests "enabled".
    void Update(const ParticleSystemMainSettings& settings, const ParticleSystemRuntimeState& state,
                ParticleSystemParticles& particles, size_t fromIndex, size_t endIndex, const float dt[4]) const;

    // Serialized as "ClampVelocityModule": "enabled" (aligned), "x", "y", "z", "magnitude",
    // "separateAxis", "inWorldSpace" (aligned), "dampen".
    static const char* GetTypeString() { return "ClampVelocityModule"; }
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
        transfer.Transfer(magnitude, "magnitude");
        transfer.Transfer(separateAxis, "separateAxis");
        transfer.Transfer(inWorldSpace, "inWorldSpace");
        transfer.Align();
        transfer.Transfer(dampen, "dampen");
    }

    MinMaxCurve x;
    MinMaxCurve y;
    MinMaxCurve z;
    // The limit of the speed when the axes are not limited separately.
    MinMaxCurve magnitude;
    bool inWorldSpace;
    bool separateAxis;
    // Share of the excess speed removed per 1/30 s.
    float dampen;
};
