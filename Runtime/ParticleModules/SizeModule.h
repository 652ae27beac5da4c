#pragma once
// SizeModule (size over lifetime): the settings of the module that scales the drawn size of
// particles by a curve over their normalised age, one curve for all axes or one per axis.
//
//     SizeModule size;                               // disabled, factor 1 at every age
//     size.curve.maxCurve.SetLinearRamp();
//     size.curve.Rebuild();

#include <cstdint>

#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/ParticleModules/MinMaxCurve.h"
#include "Runtime/ParticleModules/ParticleSystemModule.h"

class ParticleSystemParticles;
struct ParticleRecord;

class SizeModule : public ParticleSystemModule
{
public:
    // Added to the particle's seed for its random pick (all three axes share it).
    static constexpr uint32_t kRandomOffset = 2368504881u;

    SizeModule() { Reset(); }

    // Disabled, one axis, each curve a fresh MinMaxCurve in curve mode (factor 1).
    void Reset();

    // Every render size multiplied by max(factor, 0) for its particle and axis: x, and y and z
    // when the particles have 3D sizes (the callers test "enabled").
    void Evaluate(const ParticleSystemParticles& particles, float* const sizes[3]) const;
    // One particle's size (three axes with is3D, else x only) multiplied in place.
    void EvaluateSingle(const ParticleRecord& particle, bool is3D, Vector3f& size) const;
    // Serialized as "SizeModule": "enabled" (aligned), "curve", "y", "z", "separateAxes" (aligned).
    static const char* GetTypeString() { return "SizeModule"; }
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
        transfer.Transfer(separateAxes, "separateAxes");
        transfer.Align();
    }

    // The x factor with separate axes, the factor of every axis without.
    MinMaxCurve curve;
    MinMaxCurve y;
    MinMaxCurve z;
    bool separateAxes;
};

// The curves of a size module reset: fresh, in curve mode, rebuilt.
void ResetSizeCurves(MinMaxCurve& x, MinMaxCurve& y, MinMaxCurve& z);
