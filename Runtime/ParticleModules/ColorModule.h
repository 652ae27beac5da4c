#pragma once
// ColorModule (colour over lifetime): the settings of the module that tints particles by their
// normalised age (0 at birth, 1 at death).
//
//     ColorModule color;                             // disabled, white gradient mode
//     color.gradient.maxGradient = fadeOut;

#include <cstdint>

#include "Runtime/ParticleModules/MinMaxGradient.h"
#include "Runtime/ParticleModules/ParticleSystemModule.h"

class ParticleSystemParticles;
struct ParticleRecord;

class ColorModule : public ParticleSystemModule
{
public:
    // Added to the particle's seed for its random pick between colours or gradients.
    static constexpr uint32_t kRandomOffset = 1494990940u;

    ColorModule() { Reset(); }

    // Disabled, the gradient in gradient mode; the gradients and colours stay as they are.
    void Reset();

    // Every render colour multiplied by the module's colour for its particle (the callers test
    // "enabled"); colors has room for the count rounded up to 4.
    void Evaluate(const ParticleSystemParticles& particles, ColorRGBA32* colors) const;
    // One particle's colour multiplied, (c × (g + 1)) >> 8 a channel.
    void EvaluateSingle(const ParticleRecord& particle, ColorRGBA32& color) const;
    // Serialized as "ColorModule": "enabled" (aligned), "gradient".
    static const char* GetTypeString() { return "ColorModule"; }
    static constexpr bool MightContainPPtr() { return false; }
    static constexpr bool AllowTransferOptimization() { return false; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(enabled, "enabled");
        transfer.Align();
        transfer.Transfer(gradient, "gradient");
    }

    MinMaxGradient gradient;
};
