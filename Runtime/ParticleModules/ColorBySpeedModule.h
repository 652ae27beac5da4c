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

class ParticleSystemParticles;
struct ParticleRecord;

class ColorBySpeedModule : public ParticleSystemModule
{
public:
    static constexpr uint32_t kRandomOffset = 1089181156u;

    ColorBySpeedModule() { Reset(); }

    // Disabled, gradient mode, speeds (0, 1).
    void Reset();
    // The low speed stays at least 0.001 below the high one (a NaN keeps the low speed).
    void CheckConsistency();

    // Every render colour multiplied by the module's colour for its particle (the callers test
    // "enabled"); colors has room for the count rounded up to 4.
    void Evaluate(const ParticleSystemParticles& particles, ColorRGBA32* colors) const;
    // One particle's colour multiplied, (c × (g + 1)) >> 8 a channel.
    void EvaluateSingle(const ParticleRecord& particle, ColorRGBA32& color) const;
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
