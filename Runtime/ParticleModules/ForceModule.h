#pragma once
// ForceModule (force over lifetime): the settings of the module that accelerates particles, in
// units per second² along x, y and z over their normalised age, and its own random generator.
//
//     ForceModule force;                             // disabled, zero force, local axes
//     force.z.scalar = -9.81f;
//     force.z.Rebuild();
//     force.InitSeed(randomSeed);                    // with the other modules, after loading

#include <cstddef>
#include <cstdint>

#include "Runtime/ParticleModules/MinMaxCurve.h"
#include "Runtime/ParticleModules/ParticleRandom.h"
#include "Runtime/ParticleModules/ParticleSystemModule.h"

class ParticleSystemMainSettings;
class ParticleSystemParticles;
struct ParticleSystemRuntimeState;
class Matrix4x4f;
struct Vector3f;

class ForceModule : public ParticleSystemModule
{
public:
    ForceModule() { Reset(); }

    // Local axes, factors from the particle seed, every scalar 0; "enabled", the curves' states
    // and keys and the generator stay as they are.
    void Reset();

    // Both seed the generator from the main settings' "randomSeed" (stream k from seed + 367·k).
    void InitSeed(uint32_t randomSeed) { SeedRandom4(random, randomSeed); }
    void ResetSeed(uint32_t randomSeed) { SeedRandom4(random, randomSeed); }

    // Added to the particle's seed for its stable factors (without "randomizePerFrame").
    static constexpr uint32_t kRandomOffset = 0x12460F3Bu;

    // Adds force × dt to the velocity of the particles [fromIndex, endIndex) (dt one value per
    // particle of a group of four). With "randomizePerFrame" the generator takes three steps per
    // group, whichever kernel runs. The caller tests "enabled".
    void Update(const ParticleSystemMainSettings& settings, const ParticleSystemRuntimeState& state,
                ParticleSystemParticles& particles, size_t fromIndex, size_t endIndex, const float dt[4]);
    // Closed form: velocity gains L·∫force and position L²·∬force over the life so far (L the
    // start lifetime); the curves must fit the polynomial forms and the factors come from the seed.
    void UpdateProcedural(const ParticleSystemMainSettings& settings, const ParticleSystemRuntimeState& state,
                          ParticleSystemParticles& particles) const;
    // The box of the doubly integrated force over longestLifetime seconds.
    void CalculateProceduralBounds(Vector3f& boxMin, Vector3f& boxMax, const Matrix4x4f& worldToLocal,
                                   float longestLifetime) const;

    // Serialized as "ForceModule": "enabled" (aligned), "x", "y", "z", "inWorldSpace",
    // "randomizePerFrame" (aligned); the generator is runtime state.
    static const char* GetTypeString() { return "ForceModule"; }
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
        transfer.Transfer(randomizePerFrame, "randomizePerFrame");
        transfer.Align();
    }

    MinMaxCurve x;
    MinMaxCurve y;
    MinMaxCurve z;
    bool inWorldSpace;
    // Blend factors drawn anew in every update instead of from the particle's seed.
    bool randomizePerFrame;
    Xorshift128x4 random;
};
