#pragma once
// ColorBySpeedModule (colour by speed): the settings of the module that tints particles by their
// speed mapped through a range of speeds onto the gradient's time.
//
//     ColorBySpeedModule bySpeed;                    // disabled, gradient mode, speeds 0 … 1
//     bySpeed.range = Vector2f(2.0f, 10.0f);
//     bySpeed.CheckConsistency();                    // as after every load

#include <cstdint>

#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/ParticleModules/MinMaxGradient.h"
#include "Runtime/ParticleModules/ParticleSystemModule.h"

class ColorBySpeedModule : public ParticleSystemModule
{
public:
    static constexpr uint32_t kRandomOffset = 1089181156u;

    ColorBySpeedModule() { Reset(); }

    // Disabled, gradient mode, speeds (0, 1).
    void Reset();
    // The low speed stays at least 0.001 below the high one (a NaN keeps the low speed).
    void CheckConsistency();

    // Serialized as "ColorBySpeedModule": "enabled" (aligned), "gradient", "range".
    static const char* GetTypeString() { return "ColorBySpeedModule"; }
    static constexpr bool MightContainPPtr() { return false; }
    static constexpr bool AllowTransferOptimization() { return false; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(enabled, "enabled");
        transfer.Align();
        transfer.Transfer(gradient, "gradient");
        transfer.Transfer(range, "range", 0x200000);
    }

    MinMaxGradient gradient;
    Vector2f range;
};
