#pragma once
// MinMaxGradient: the value of a particle colour setting: one colour, one gradient, a random
// blend of two colours or of two gradients, or a random colour from a gradient; all colour
// arithmetic in 8 bits per channel.
//
//     MinMaxGradient tint;                                   // opaque white
//     tint.minMaxState = kMinMaxGradientTwoColors;
//     ColorRGBA32 c = tint.EvaluateColor(age, RandomFromParticleSeed(seed, offset));
//     GradientSampleTable tables[2];
//     tint.BuildSampleTables(tables);                        // once per evaluation of a range
//     ApplyMinMaxGradient(tint, tables, inputs, AgeGradientTime(), offset, colors);

#include <cstddef>
#include <cstdint>

#include "Runtime/Core/Math/ColorRGBA32.h"
#include "Runtime/Core/Math/ColorRGBAf.h"
#include "Runtime/Core/Math/Gradient.h"

enum MinMaxGradientState : int16_t
{
    kMinMaxGradientColor = 0,
    kMinMaxGradientGradient = 1,
    kMinMaxGradientTwoColors = 2,
    kMinMaxGradientTwoGradients = 3,
    // Any other value behaves as this one.
    kMinMaxGradientRandomColor = 4,
};

// Per channel a + floor(((b - a)·f + 128) / 256), f in 0 … 255.
inline ColorRGBA32 LerpColor32(ColorRGBA32 a, ColorRGBA32 b, int factor)
{
    ColorRGBA32 out;
    for (int c = 0; c < 4; ++c)
        out[c] = static_cast<uint8_t>(a[c] + (((b[c] - a[c]) * factor + 128) >> 8));
    return out;
}

// trunc(u·255) for a factor u in [0, 1]; out-of-range and NaN factors are held to 0 … 255.
inline int ColorFactor(float u)
{
    float scaled = u * 255.0f;
    return scaled >= 255.0f ? 255 : scaled > 0.0f ? static_cast<int>(scaled) : 0;
}

// c·g / 255 rounded half up, per channel.
inline ColorRGBA32 MultiplyColor32(ColorRGBA32 c, ColorRGBA32 g)
{
    ColorRGBA32 out;
    for (int k = 0; k < 4; ++k)
    {
        uint32_t p = static_cast<uint32_t>(c[k]) * g[k] + 128u;
        out[k] = static_cast<uint8_t>((p + (p >> 8)) >> 8);
    }
    return out;
}

struct MinMaxGradient
{
    Gradient maxGradient;
    Gradient minGradient;
    ColorRGBA32 minColor;
    ColorRGBA32 maxColor;
    int16_t minMaxState;

    MinMaxGradient();

    // The mode of the state: values outside 0 … 3 give the random colour.
    int GetMode() const
    {
        uint16_t state = static_cast<uint16_t>(minMaxState);
        return state <= kMinMaxGradientTwoGradients ? static_cast<int>(state)
                                                    : static_cast<int>(kMinMaxGradientRandomColor);
    }

    // Table 0 from the max gradient always, table 1 from the min gradient in mode 3 only (left
    // as it was otherwise).
    void BuildSampleTables(GradientSampleTable tables[2]) const;

    // The colour at time t with random factor u, for one particle.
    ColorRGBA32 EvaluateColor(float time, float random) const;

    // Serialized as "MinMaxGradient" (version 2): "maxGradient", "minGradient", "minColor",
    // "maxColor" (colours as four floats c / 255; version 1 stored packed bytes), "minMaxState",
    // aligned.
    static const char* GetTypeString() { return "MinMaxGradient"; }
    static constexpr bool MightContainPPtr() { return false; }
    static constexpr bool AllowTransferOptimization() { return false; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(maxGradient, "maxGradient");
        transfer.Transfer(minGradient, "minGradient");
        TransferColor(transfer, minColor, "minColor");
        TransferColor(transfer, maxColor, "maxColor");
        transfer.Transfer(minMaxState, "minMaxState");
        transfer.Align();
    }

    // A stored channel: clamped to 0 … 1, times 255, plus 0.5, truncated; NaN reads as 0.
    static ColorRGBA32 ColorFromStored(const ColorRGBAf& stored);

private:
    template<class TransferFunction>
    static void TransferColor(TransferFunction& transfer, ColorRGBA32& color, const char* name)
    {
        if (transfer.IsVersionSmallerOrEqual(1))
        {
            transfer.Transfer(color, name); // packed bytes, r g b a in memory order
            return;
        }
        ColorRGBAf stored(color.r / 255.0f, color.g / 255.0f, color.b / 255.0f, color.a / 255.0f);
        transfer.Transfer(stored, name);
        if (transfer.IsReading() && transfer.DidReadLastProperty())
            color = ColorFromStored(stored);
    }
};

// The particle arrays the range kernels read; every array has room for whole groups of four.
struct ParticleColorInputs
{
    size_t count;
    const float* agePercent;
    const uint32_t* randomSeed;
    const float* velocity[3];
    const float* animatedVelocity[3];
};

// Gradient time from the particle's age: agePercent × 0.01, unclamped.
struct AgeGradientTime
{
    void Get4(const ParticleColorInputs& in, size_t i, float out[4]) const;
};

// Gradient time from the particle's speed: clamp(offset + scale × |velocity + animated|, 0, 1).
struct SpeedGradientTime
{
    float scale;
    float offset;
    void Get4(const ParticleColorInputs& in, size_t i, float out[4]) const;
};

// The range kernels: the evaluated colour of each particle multiplied into colors[0 … count)
// (plus the padding of the last group). The key modes are fixed per instance: kMinFixed and
// kMaxFixed say whether the min and max gradient's "m_Mode" is non-zero.
// Mode 1: table 0.
template<class TimeSource, bool kMinFixed, bool kMaxFixed>
void ApplyGradientColors(const ParticleColorInputs& in, ColorRGBA32* colors, const GradientSampleTable tables[2],
                         const TimeSource& time);
// Mode 3: tables 1 and 0 blended by each particle's random factor.
template<class TimeSource, bool kMinFixed, bool kMaxFixed>
void ApplyTwoGradientColors(const ParticleColorInputs& in, ColorRGBA32* colors, const GradientSampleTable tables[2],
                            const TimeSource& time, uint32_t randomOffset);
// Every other mode, from the value itself.
template<class TimeSource, bool kMinFixed, bool kMaxFixed>
void ApplyMinMaxGradientColors(const ParticleColorInputs& in, ColorRGBA32* colors, const MinMaxGradient& gradient,
                               const TimeSource& time, uint32_t randomOffset);

// Chooses the family by mode (3, then 1, then any other) and the instance by the key modes.
template<class TimeSource>
void ApplyMinMaxGradient(const MinMaxGradient& gradient, const GradientSampleTable tables[2],
                         const ParticleColorInputs& in, const TimeSource& time, uint32_t randomOffset,
                         ColorRGBA32* colors);
