#pragma once
// RotationModule (rotation over lifetime): the settings of the module that spins particles by an
// angular velocity (radians per second) over their normalised age, about z or about every axis.
//
//     RotationModule rotation;                       // disabled, π/4 per second about z
//     rotation.separateAxes = true;
//     rotation.x.scalar = 1.0f;
//     rotation.x.Rebuild();

#include <cstddef>
#include <cstdint>

#include "Runtime/ParticleModules/MinMaxCurve.h"
#include "Runtime/ParticleModules/ParticleSystemModule.h"

class ParticleSystemMainSettings;
class ParticleSystemParticles;
struct ParticleSystemRuntimeState;

class RotationModule : public ParticleSystemModule
{
public:
    // Added to the particle's seed: the direction value (shared with the initial module's
    // rotation direction) and the pick between two curves or constants.
    static constexpr uint32_t kDirectionRandomOffset = 4281053604u;
    static constexpr uint32_t kRandomOffset = 1793934638u;

    RotationModule() { Reset(); }

    // Disabled, z only; fresh constant curves with scalar 0 about x and y and π/4 about z.
    void Reset();

    // Adds each particle's angular velocity (the curve at its normalised age, times its direction sign:
    // +1 when its direction value is above randomizeDirection, else −1) to rotationalSpeed z,
    // or x, y and z with separate axes. Nothing without rotational speeds stored. The caller
    // tests "enabled".
    void Update(const ParticleSystemMainSettings& settings, const ParticleSystemRuntimeState& state,
                ParticleSystemParticles& particles, const float randomizeDirection[4], size_t fromIndex,
                size_t endIndex) const;
    // Closed form: rotation grows by the start lifetime times the signed angular velocity
    // integrated over the life so far, for every particle.
    void UpdateProcedural(const ParticleSystemRuntimeState& state, ParticleSystemParticles& particles,
                          const float randomizeDirection[4]) const;

    // Serialized as "RotationModule": "enabled" (aligned), "x", "y", "curve", "separateAxes"
    // (aligned).
    static const char* GetTypeString() { return "RotationModule"; }
    static constexpr bool MightContainPPtr() { return false; }
    static constexpr bool AllowTransferOptimization() { return false; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(enabled, "enabled");
        transfer.Align();
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
        transfer.Transfer(curve, "curve");
        transfer.Transfer(separateAxes, "separateAxes");
        transfer.Align();
    }

    MinMaxCurve x;
    MinMaxCurve y;
    // About z; the only curve used without separate axes.
    MinMaxCurve curve;
    bool separateAxes;
};

// The curves of a rotation module reset: fresh, x and y at scalar 0, z at π/4, rebuilt.
void ResetRotationCurves(MinMaxCurve& x, MinMaxCurve& y, MinMaxCurve& z);

// The rotation modules' shared loop: for z (and x, y with separateAxes and 3D rotations stored)
// rotationalSpeed += sign × curve(times[i − fromIndex], pick), the sign and the pick stable from
// the particle's seed at the two offsets.
void AddRotationalSpeeds(const MinMaxCurve* const curves[3], bool separateAxes, uint32_t directionOffset,
                         uint32_t randomOffset, ParticleSystemParticles& particles, const float randomizeDirection[4],
                         size_t fromIndex, size_t endIndex, const float* times);
