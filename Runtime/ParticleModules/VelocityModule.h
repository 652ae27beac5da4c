#pragma once
// VelocityModule (velocity over lifetime): the settings of the module that adds a velocity, in
// units per second along x, y and z, over the particles' normalised age.
//
//     VelocityModule velocity;                       // disabled, zero on every axis, local axes
//     velocity.y.scalar = 2.0f;
//     velocity.y.Rebuild();

#include <cstddef>
#include <cstdint>

#include "Runtime/ParticleModules/MinMaxCurve.h"
#include "Runtime/ParticleModules/ParticleSystemModule.h"

class ParticleSystemMainSettings;
class ParticleSystemParticles;
struct ParticleSystemRuntimeState;
class Matrix4x4f;
struct Vector3f;

class VelocityModule : public ParticleSystemModule
{
public:
    // Added to the particle's seed; the first three steps give the axes' random factors.
    static constexpr uint32_t kRandomOffset = 0xE0FBD834u;

    VelocityModule() { Reset(); }

    // Disabled, local axes, every scalar 0 (the curves' states and keys stay as they are).
    void Reset();

    // Adds the curves' velocity at each particle's age to its animatedVelocity, for the particles
    // [fromIndex, endIndex). The caller tests "enabled".
    void Update(const ParticleSystemMainSettings& settings, const ParticleSystemRuntimeState& state,
                ParticleSystemParticles& particles, size_t fromIndex, size_t endIndex) const;
    // Closed form: every particle moves by the velocity integrated over its life so far; then its
    // velocity joins its animatedVelocity. The curves must fit the polynomial forms.
    void UpdateProcedural(const ParticleSystemMainSettings& settings, const ParticleSystemRuntimeState& state,
                          ParticleSystemParticles& particles) const;
    // The box the integrated velocity can reach within longestLifetime seconds, taken through
    // worldToLocal's rotation for world axes.
    void CalculateProceduralBounds(Vector3f& boxMin, Vector3f& boxMax, const Matrix4x4f& worldToLocal,
                                   float longestLifetime) const;

    // Serialized as "VelocityModule": "enabled" (aligned), "x", "y", "z", "inWorldSpace" (aligned).
    static const char* GetTypeString() { return "VelocityModule"; }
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
        transfer.Align();
    }

    MinMaxCurve x;
    MinMaxCurve y;
    MinMaxCurve z;
    // The curves are world axes (true) or the emitter's local axes.
    bool inWorldSpace;
};

// Sets every curve's scalar to 0 and rebuilds its forms (all coefficients 0); states and keys stay.
void ZeroAxisCurves(MinMaxCurve& x, MinMaxCurve& y, MinMaxCurve& z);
