#pragma once
// LightsModule: the settings of the module that gives a share of the particles real-time lights
// copied from a template light, with range and intensity curves over their life, and the
// generator that picks the particles.
//
//     LightsModule lights;                           // disabled, no template, ratio 0
//     lights.light = ParticleLightPPtr(light->GetInstanceID());
//     lights.ratio = 0.25f;
//     lights.CheckConsistency();                     // as after every load

#include <cstdint>

#include "Runtime/ParticleModules/MinMaxCurve.h"
#include "Runtime/ParticleModules/ParticleRandom.h"
#include "Runtime/ParticleModules/ParticleReferences.h"
#include "Runtime/ParticleModules/ParticleSystemModule.h"

class LightsModule : public ParticleSystemModule
{
public:
    LightsModule() { Reset(); }

    // Disabled, ratio 0, random distribution, colour, range and intensity taken from the
    // particles, both curve scalars 1 (rebuilt), 20 lights; the template, the curves' states and
    // keys and the generator stay as they are.
    void Reset();
    // Ratio 0 … 1, curve scalars at least 0 (rebuilt), light count at least 0.
    void CheckConsistency();

    // A single generator from the seed; the even distribution starts over.
    void InitSeed(uint32_t randomSeed)
    {
        random.SetSeed(randomSeed);
        ratioAccumulator = 0.0f;
    }
    void ResetSeed(uint32_t randomSeed) { InitSeed(randomSeed); }

    // Serialized as "LightsModule" (no version): "enabled" (aligned), "ratio", "light",
    // "randomDistribution", "color", "range", "intensity", "rangeCurve", "intensityCurve",
    // "maxLights".
    static const char* GetTypeString() { return "LightsModule"; }
    static constexpr bool MightContainPPtr() { return true; }
    static constexpr bool AllowTransferOptimization() { return false; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(enabled, "enabled");
        transfer.Align();
        transfer.Transfer(ratio, "ratio");
        transfer.Transfer(light, "light");
        transfer.Transfer(randomDistribution, "randomDistribution");
        transfer.Transfer(color, "color");
        transfer.Transfer(range, "range");
        transfer.Transfer(intensity, "intensity");
        transfer.Transfer(rangeCurve, "rangeCurve");
        transfer.Transfer(intensityCurve, "intensityCurve");
        transfer.Transfer(maxLights, "maxLights");
    }

    // Share of new particles that get a light.
    float ratio;
    ParticleLightPPtr light;
    // True: each new particle by chance; false: one every 1/ratio particles.
    bool randomDistribution;
    bool color;
    bool range;
    bool intensity;
    MinMaxCurve rangeCurve;
    MinMaxCurve intensityCurve;
    // Most lights for one camera and light type; 0 sets no limit.
    int32_t maxLights;
    Xorshift128 random;
    // Carry of the even distribution.
    float ratioAccumulator;
    // The template light's instance at the last preparation.
    int32_t lastLightInstanceID;
};
