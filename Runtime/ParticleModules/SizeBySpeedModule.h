#pragma once
// SizeBySpeedModule (size by speed): the settings of the module that scales the drawn size of
// particles by a curve over their speed mapped through a range of speeds.
//
//     SizeBySpeedModule bySpeed;                     // disabled, factor 1, speeds 0 … 1
//     bySpeed.range = Vector2f(0.0f, 20.0f);
//     bySpeed.CheckConsistency();                    // as after every load

#include <cstdint>

#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/ParticleModules/MinMaxCurve.h"
#include "Runtime/ParticleModules/ParticleSystemModule.h"

class ParticleSystemParticles;
struct ParticleRecord;

class SizeBySpeedModule : public ParticleSystemModule
{
public:
    static constexpr uint32_t kRandomOffset = 4085612399u;

    SizeBySpeedModule() { Reset(); }

    // Disabled, one axis, fresh curves in curve mode, speeds (0, 1).
    void Reset();
    // The low speed stays at least 0.001 below the high one.
    void CheckConsistency() { ClampSpeedRange(range); }

    // Every render size multiplied by max(factor, 0) for its particle and axis: x, and y and z
    // when the particles have 3D sizes (the callers test "enabled").
    void Evaluate(const ParticleSystemParticles& particles, float* const sizes[3]) const;
    // One particle's size (three axes with is3D, else x only) multiplied in place.
    void EvaluateSingle(const ParticleRecord& particle, bool is3D, Vector3f& size) const;
    // Serialized as "SizeBySpeedModule": "enabled" (aligned), "curve", "y", "z", "range",
    // "separateAxes" (aligned).
    static const char* GetTypeString() { return "SizeBySpeedModule"; }
    static constexpr bool MightContainPPtr() { return false; }
    static constexpr bool AllowTransferOptimization() { return false; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(enabled, "enabled");
        transfer.Align();
        transfer.Transfer(curve, "curve");
        transfer.Transfer(y, "y");
        transfer.Transfer(z, "z");
        transfer.Transfer(range, "range", 0x200000);
        transfer.Transfer(separateAxes, "separateAxes");
        transfer.Align();
    }

    MinMaxCurve curve;
    MinMaxCurve y;
    MinMaxCurve z;
    Vector2f range;
    bool separateAxes;
};
