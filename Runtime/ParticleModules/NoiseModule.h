#pragma once
// NoiseModule: the settings of the module that moves particles through a scrolling noise field,
// with its strength per axis, octaves, quality and remap curves.
//
//     NoiseModule noise;                             // disabled, strength 1, 3D noise, 1 octave
//     noise.frequency = 2.0f;
//     noise.CheckConsistency();                      // as after every load
//     noise.InitScrollOffset();                      // where the other modules are seeded

#include <cstdint>

#include "Runtime/ParticleModules/MinMaxCurve.h"
#include "Runtime/ParticleModules/ParticleSystemModule.h"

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
