#pragma once
// InheritVelocityModule: the settings of the module that gives particles a share of the emitter's
// velocity, the one at their birth (mode 0) or the current one (mode 1), scaled by a curve over
// their normalised age.
//
//     InheritVelocityModule inherit;                 // disabled, initial mode, factor 0
//     inherit.curve.scalar = 0.5f;
//     inherit.CheckConsistency();                    // clamps the factor and rebuilds the curve

#include <cstddef>
#include <cstdint>

#include "Runtime/ParticleModules/MinMaxCurve.h"
#include "Runtime/ParticleModules/ParticleSystemModule.h"

class ParticleSystemMainSettings;
class ParticleSystemParticles;
struct ParticleSystemRuntimeState;

class InheritVelocityModule : public ParticleSystemModule
{
public:
    enum Mode : int32_t
    {
        kModeInitial = 0,
        kModeCurrent = 1,
    };
    // Added to the particle's seed for its blend factor, at birth and in the updates.
    static constexpr uint32_t kRandomOffset = 0x33E627u;

    InheritVelocityModule() { Reset(); }

    // Disabled, initial mode, factor 0 (the curve's state and keys stay as they are).
    void Reset();
    // The factor is held to ±100000 and the curve rebuilt with it; the mode is not clamped.
    void CheckConsistency();
    // Particle systems stored before this module existed kept a constant share in the initial
    // module ("inheritVelocity"); a positive share becomes this module, enabled, constant.
    void ApplyLegacyInheritVelocity(float legacyShare);

    // World simulation only: adds the emitter's velocity (current mode, and any mode other than
    // 0) or the particle's birth velocity (initial mode with a curve) times the curve at the
    // particle's age to its animatedVelocity. The initial mode with a constant factor gave its
    // share at birth and adds nothing here. The caller tests "enabled".
    void Update(const ParticleSystemMainSettings& settings, const ParticleSystemRuntimeState& state,
                ParticleSystemParticles& particles, size_t fromIndex, size_t endIndex) const;

    // Serialized as "InheritVelocityModule": "enabled" (aligned), "m_Mode", "m_Curve".
    static const char* GetTypeString() { return "InheritVelocityModule"; }
    static constexpr bool MightContainPPtr() { return false; }
    static constexpr bool AllowTransferOptimization() { return false; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(enabled, "enabled");
        transfer.Align();
        transfer.Transfer(mode, "m_Mode");
        transfer.Transfer(curve, "m_Curve");
    }

    int32_t mode;
    MinMaxCurve curve;
};
