#pragma once
// ColorModule (colour over lifetime): the settings of the module that tints particles by their
// normalised age (0 at birth, 1 at death).
//
//     ColorModule color;                             // disabled, white gradient mode
//     color.gradient.maxGradient = fadeOut;

#include <cstdint>

#include "Runtime/ParticleModules/MinMaxGradient.h"
#include "Runtime/ParticleModules/ParticleSystemModule.h"

class ColorModule : public ParticleSystemModule
{
public:
    // Added to the particle's seed for its random pick between colours or gradients.
    static constexpr uint32_t kRandomOffset = 1494990940u;

    ColorModule() { Reset(); }

    // Disabled, the gradient in gradient mode; the gradients and colours stay as they are.
    void Reset();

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
