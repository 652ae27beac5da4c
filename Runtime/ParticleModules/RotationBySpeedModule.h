#pragma once
// RotationBySpeedModule (rotation by speed): the settings of the module that spins particles by an
// angular velocity over their speed mapped through a range of speeds.
//
//     RotationBySpeedModule bySpeed;                 // disabled, π/4 per second, speeds 0 … 1
//     bySpeed.range = Vector2f(4.0f, 4.0f);
//     bySpeed.CheckConsistency();                    // range (4, 4.001)

#include <cstddef>
#include <cstdint>

#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/ParticleModules/MinMaxCurve.h"
#include "Runtime/ParticleModules/ParticleSystemModule.h"

class ParticleSystemMainSettings;
class ParticleSystemParticles;
struct ParticleSystemRuntimeState;

class RotationBySpeedModule : public ParticleSystemModule
{
public:
    static constexpr uint32_t kDirectionRandomOffset = 4281053604u;
    static constexpr uint32_t kRandomOffset = 3737431713u;

    RotationBySpeedModule() { Reset(); }

    // As the rotation module's reset, and speeds (0, 1).
    void Reset();
    // Unlike the other by-speed modules this one raises the high speed: it stays at least 0.001
    // above the low one; the low speed is never changed.
    void CheckConsistency();

    // Adds each particle's angular velocity (the curve at its speed mapped through "range", times its direction sign:
    // +1 when its direction value is above randomizeDirection, else −1) to rotationalSpeed z,
    // or x, y and z with separate axes. Nothing without rotational speeds stored. The caller
    // tests "enabled".
    void Update(const ParticleSystemMainSettings& settings, const ParticleSystemRuntimeState& state,
                ParticleSystemParticles& particles, const float randomizeDirection[4], size_t fromIndex,
                size_t endIndex) const;

    // Serialized as "RotationBySpeedModule": "enabled" (aligned), "x", "y", "curve",
    // "separateAxes" (aligned), "range".
    static const char* GetTypeString() { return "RotationBySpeedModule"; }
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
        transfer.Transfer(range, "range", 0x200000);
    }

    MinMaxCurve x;
    MinMaxCurve y;
    MinMaxCurve curve;
    bool separateAxes;
    Vector2f range;
};
