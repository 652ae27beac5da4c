#pragma once
// NoiseModule: the settings of the module that moves particles through a scrolling noise field,
// with its strength per axis, octaves, quality and remap curves.
//
//     NoiseModule noise;                             // disabled, strength 1, 3D noise, 1 octave
//     noise.frequency = 2.0f;
//     noise.CheckConsistency();                      // as after every load
//     noise.InitScrollOffset();                      // where the other modules are seeded

#include <cstddef>
#include <cstdint>

#include "Runtime/ParticleModules/MinMaxCurve.h"
#include "Runtime/ParticleModules/ParticleSystemModule.h"

class ParticleSystemMainSettings;
class ParticleSystemParticles;

class NoiseModule : public ParticleSystemModule
{
public:
    NoiseModule() { Reset(); }

    // Disabled; strength 1 on every axis; frequency 0.5; damped; one octave (multiplier 0.5,
    // scale 2); three-dimensional; no scroll; remap curves the line from -1 to 1, off.
    void Reset();
    // Strength, scroll and remap scalars to ±100000 (rebuilt); frequency 0.0001 … 100000;
    // octaves 1 … 4, multiplier 0 … 1, scale 1 … 4, quality 0 … 2.
    void CheckConsistency();
    // Both start the scroll through the field again.
    void InitScrollOffset() { scrollOffset = 0.0f; }
    void ResetScrollOffset() { scrollOffset = 0.0f; }

    // Jobs of at most this many particles.
    static constexpr int32_t kParticlesPerJob = 500;
    // Added to the particle's seed for its strength factors.
    static constexpr uint32_t kRandomOffset = 0x3EDCBA94u;

    // Scrolls by dt[0] × the scroll speed at the system's normalised time, then adds the curl of
    // the noise field at each particle of [fromIndex, toIndex), times its strength, to its
    // animatedVelocity, in jobs of at most 500 particles that it waits for. A "quality" outside
    // 0 … 2 logs an error and leaves the particles. The caller tests "enabled".
    void Update(const ParticleSystemMainSettings& settings, ParticleSystemParticles& particles, size_t fromIndex,
                size_t toIndex, const float dt[4], float time);
    // The split of n particles: the job count, and in chunk the particles of every job but the
    // last (a multiple of 4).
    static int32_t ComputeJobSplit(int32_t n, int32_t& chunk);

    // Serialized as "NoiseModule": "enabled" (aligned), "strength", "strengthY", "strengthZ",
    // "separateAxes" (aligned), "frequency", "damping" (aligned), "octaves", "octaveMultiplier",
    // "octaveScale", "quality", "scrollSpeed", "remap", "remapY", "remapZ", "remapEnabled"
    // (not aligned).
    static const char* GetTypeString() { return "NoiseModule"; }
    static constexpr bool MightContainPPtr() { return false; }
    static constexpr bool AllowTransferOptimization() { return false; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(enabled, "enabled");
        transfer.Align();
        transfer.Transfer(strength, "strength");
        transfer.Transfer(strengthY, "strengthY");
        transfer.Transfer(strengthZ, "strengthZ");
        transfer.Transfer(separateAxes, "separateAxes");
        transfer.Align();
        transfer.Transfer(frequency, "frequency");
        transfer.Transfer(damping, "damping");
        transfer.Align();
        transfer.Transfer(octaves, "octaves");
        transfer.Transfer(octaveMultiplier, "octaveMultiplier");
        transfer.Transfer(octaveScale, "octaveScale");
        transfer.Transfer(quality, "quality");
        transfer.Transfer(scrollSpeed, "scrollSpeed");
        transfer.Transfer(remap, "remap");
        transfer.Transfer(remapY, "remapY");
        transfer.Transfer(remapZ, "remapZ");
        transfer.Transfer(remapEnabled, "remapEnabled");
    }

    MinMaxCurve strength;
    MinMaxCurve strengthY;
    MinMaxCurve strengthZ;
    bool separateAxes;
    float frequency;
    bool damping;
    int32_t octaves;
    float octaveMultiplier;
    float octaveScale;
    // Noise dimensions minus one.
    int32_t quality;
    MinMaxCurve scrollSpeed;
    // Runtime only: the distance scrolled so far.
    float scrollOffset;
    MinMaxCurve remap;
    MinMaxCurve remapY;
    MinMaxCurve remapZ;
    bool remapEnabled;
};
