#include "Runtime/ParticleModules/MinMaxGradient.h"

#include <cmath>

#include "Runtime/ParticleModules/ParticleRandom.h"

namespace
{
const ColorRGBA32 kWhite(255, 255, 255, 255);

uint8_t ChannelFromStored(float value)
{
    if (!(value >= 0.0f)) // NaN and negatives
        return 0;
    if (value > 1.0f)
        value = 1.0f;
    return static_cast<uint8_t>(value * 255.0f + 0.5f);
}

// Blend key mode: each particle interpolates in the first entry j ≥ 1 whose time exceeds its
// time (or the last); a keyless table leaves white.
void LookupBlend4(const GradientSampleTable& table, const float t[4], ColorRGBA32 out[4])
{
    const uint32_t count = table.count;
    uint32_t start = count;
    for (uint32_t k = 1; k < count; ++k)
        if (t[0] <= table.times[k] || t[1] <= table.times[k] || t[2] <= table.times[k] || t[3] <= table.times[k])
        {
            start = k;
            break;
        }
    bool resolved[4] = {false, false, false, false};
    for (int p = 0; p < 4; ++p)
        out[p] = kWhite;
    for (uint32_t j = start; j < count; ++j)
    {
        for (int p = 0; p < 4; ++p)
        {
            if (resolved[p])
                continue;
            float d = t[p] - table.times[j - 1];
            d = d > 0.0f ? (d < 1.0f ? d : 1.0f) : 0.0f;
            out[p] = LerpColor32(table.colors[j - 1], table.colors[j], ColorFactor(d * table.spans[j]));
        }
        bool all = true;
        for (int p = 0; p < 4; ++p)
        {
            resolved[p] = resolved[p] || table.times[j] > t[p];
            all = all && resolved[p];
        }
        if (all)
            break;
    }
}

// Fixed key mode: the colour of the first entry whose time exceeds the particle's (or the last).
void LookupFixed4(const GradientSampleTable& table, const float t[4], ColorRGBA32 out[4])
{
    const uint32_t count = table.count;
    uint32_t start = count;
    for (uint32_t k = 0; k < count; ++k)
        if (t[0] <= table.times[k] || t[1] <= table.times[k] || t[2] <= table.times[k] || t[3] <= table.times[k])
        {
            start = k;
            break;
        }
    bool resolved[4] = {false, false, false, false};
    for (int p = 0; p < 4; ++p)
        out[p] = kWhite;
    for (uint32_t j = start; j < count; ++j)
    {
        bool all = true;
        for (int p = 0; p < 4; ++p)
        {
            if (!resolved[p])
                out[p] = table.colors[j];
            resolved[p] = resolved[p] || table.times[j] > t[p];
            all = all && resolved[p];
        }
        if (all)
            break;
    }
}

template<bool kFixed>
inline void Lookup4(const GradientSampleTable& table, const float t[4], ColorRGBA32 out[4])
{
    if (kFixed)
        LookupFixed4(table, t, out);
    else
        LookupBlend4(table, t, out);
}

inline void Random4(const ParticleColorInputs& in, size_t i, uint32_t offset, float out[4])
{
    uint4 seeds;
    __builtin_memcpy(&seeds, in.randomSeed + i, sizeof(seeds));
    float4 u = RandomFromParticleSeed4(seeds, offset);
    for (int p = 0; p < 4; ++p)
        out[p] = u[p];
}

inline void MultiplyInto(ColorRGBA32* colors, size_t i, const ColorRGBA32 evaluated[4])
{
    for (int p = 0; p < 4; ++p)
        colors[i + p] = MultiplyColor32(colors[i + p], evaluated[p]);
}
} // namespace

MinMaxGradient::MinMaxGradient() : minColor(kWhite), maxColor(kWhite), minMaxState(kMinMaxGradientColor)
{
}

ColorRGBA32 MinMaxGradient::ColorFromStored(const ColorRGBAf& stored)
{
    return ColorRGBA32(ChannelFromStored(stored.r), ChannelFromStored(stored.g), ChannelFromStored(stored.b),
                       ChannelFromStored(stored.a));
}

void MinMaxGradient::BuildSampleTables(GradientSampleTable tables[2]) const
{
    maxGradient.BuildSampledTable(tables[0]);
    if (minMaxState == kMinMaxGradientTwoGradients)
        minGradient.BuildSampledTable(tables[1]);
}

ColorRGBA32 MinMaxGradient::EvaluateColor(float time, float random) const
{
    switch (GetMode())
    {
        case kMinMaxGradientColor: return maxColor;
        case kMinMaxGradientTwoColors: return LerpColor32(minColor, maxColor, ColorFactor(random));
        case kMinMaxGradientGradient: return maxGradient.Evaluate(time);
        case kMinMaxGradientTwoGradients:
        {
            ColorRGBA32 low = minGradient.Evaluate(time);
            return LerpColor32(low, maxGradient.Evaluate(time), ColorFactor(random));
        }
        default: return maxGradient.Evaluate(random);
    }
}

void AgeGradientTime::Get4(const ParticleColorInputs& in, size_t i, float out[4]) const
{
    for (int p = 0; p < 4; ++p)
        out[p] = in.agePercent[i + p] * 0.01f;
}

void SpeedGradientTime::Get4(const ParticleColorInputs& in, size_t i, float out[4]) const
{
    for (int p = 0; p < 4; ++p)
    {
        float squared = 0.0f;
        for (int axis = 0; axis < 3; ++axis)
        {
            float v = in.velocity[axis][i + p] + in.animatedVelocity[axis][i + p];
            squared += v * v;
        }
        float length = 0.0f;
        if (squared > 0.0f)
        {
            float r = 1.0f / std::sqrt(squared);
            r = r * (3.0f - squared * r * r) * 0.5f;
            r = r * (3.0f - squared * r * r) * 0.5f;
            length = squared * r;
        }
        float t = offset + scale * length;
        out[p] = t < 1.0f ? (t > 0.0f ? t : 0.0f) : 1.0f;
    }
}

template<class TimeSource, bool kMinFixed, bool kMaxFixed>
void ApplyGradientColors(const ParticleColorInputs& in, ColorRGBA32* colors, const GradientSampleTable tables[2],
                         const TimeSource& time)
{
    for (size_t i = 0; i < in.count; i += 4)
    {
        float t[4];
        time.Get4(in, i, t);
        ColorRGBA32 evaluated[4];
        Lookup4<kMaxFixed>(tables[0], t, evaluated);
        MultiplyInto(colors, i, evaluated);
    }
}

template<class TimeSource, bool kMinFixed, bool kMaxFixed>
void ApplyTwoGradientColors(const ParticleColorInputs& in, ColorRGBA32* colors, const GradientSampleTable tables[2],
                            const TimeSource& time, uint32_t randomOffset)
{
    for (size_t i = 0; i < in.count; i += 4)
    {
        float t[4], u[4];
        time.Get4(in, i, t);
        Random4(in, i, randomOffset, u);
        ColorRGBA32 low[4], high[4], evaluated[4];
        Lookup4<kMinFixed>(tables[1], t, low);
        Lookup4<kMaxFixed>(tables[0], t, high);
        for (int p = 0; p < 4; ++p)
            evaluated[p] = LerpColor32(low[p], high[p], ColorFactor(u[p]));
        MultiplyInto(colors, i, evaluated);
    }
}

template<class TimeSource, bool kMinFixed, bool kMaxFixed>
void ApplyMinMaxGradientColors(const ParticleColorInputs& in, ColorRGBA32* colors, const MinMaxGradient& gradient,
                               const TimeSource&, uint32_t randomOffset)
{
    const int mode = gradient.GetMode();
    for (size_t i = 0; i < in.count; i += 4)
    {
        ColorRGBA32 evaluated[4];
        if (mode == kMinMaxGradientColor)
        {
            for (int p = 0; p < 4; ++p)
                evaluated[p] = gradient.maxColor;
        }
        else
        {
            float u[4];
            Random4(in, i, randomOffset, u);
            if (mode == kMinMaxGradientTwoColors)
                for (int p = 0; p < 4; ++p)
                    evaluated[p] = LerpColor32(gradient.minColor, gradient.maxColor, ColorFactor(u[p]));
            else
                gradient.maxGradient.Evaluate4(u, evaluated); // the random factors as times
        }
        MultiplyInto(colors, i, evaluated);
    }
}

template<class TimeSource>
void ApplyMinMaxGradient(const MinMaxGradient& gradient, const GradientSampleTable tables[2],
                         const ParticleColorInputs& in, const TimeSource& time, uint32_t randomOffset,
                         ColorRGBA32* colors)
{
    const bool minFixed = gradient.minGradient.GetMode() != 0;
    const bool maxFixed = gradient.maxGradient.GetMode() != 0;
    const int instance = (minFixed ? 2 : 0) + (maxFixed ? 1 : 0);
#define QUELLIN_GRADIENT_INSTANCES(call)   \
    switch (instance)                      \
    {                                      \
        case 0: call(false, false); break; \
        case 1: call(false, true); break;  \
        case 2: call(true, false); break;  \
        default: call(true, true); break;  \
    }
#define QUELLIN_TWO(minF, maxF) ApplyTwoGradientColors<TimeSource, minF, maxF>(in, colors, tables, time, randomOffset)
#define QUELLIN_ONE(minF, maxF) ApplyGradientColors<TimeSource, minF, maxF>(in, colors, tables, time)
#define QUELLIN_OTHER(minF, maxF) \
    ApplyMinMaxGradientColors<TimeSource, minF, maxF>(in, colors, gradient, time, randomOffset)
    if (gradient.minMaxState == kMinMaxGradientTwoGradients)
        QUELLIN_GRADIENT_INSTANCES(QUELLIN_TWO)
    else if (gradient.minMaxState == kMinMaxGradientGradient)
        QUELLIN_GRADIENT_INSTANCES(QUELLIN_ONE)
    else
        QUELLIN_GRADIENT_INSTANCES(QUELLIN_OTHER)
#undef QUELLIN_TWO
#undef QUELLIN_ONE
#undef QUELLIN_OTHER
#undef QUELLIN_GRADIENT_INSTANCES
}

// Every family for both time sources and the four key-mode instances.
#define QUELLIN_INSTANTIATE_FAMILIES(Time, minF, maxF)                                                           \
    template void ApplyGradientColors<Time, minF, maxF>(const ParticleColorInputs&, ColorRGBA32*,                \
                                                        const GradientSampleTable[2], const Time&);              \
    template void ApplyTwoGradientColors<Time, minF, maxF>(const ParticleColorInputs&, ColorRGBA32*,             \
                                                           const GradientSampleTable[2], const Time&, uint32_t); \
    template void ApplyMinMaxGradientColors<Time, minF, maxF>(const ParticleColorInputs&, ColorRGBA32*,          \
                                                              const MinMaxGradient&, const Time&, uint32_t);
#define QUELLIN_INSTANTIATE_TIME(Time)                                                           \
    QUELLIN_INSTANTIATE_FAMILIES(Time, false, false)                                             \
    QUELLIN_INSTANTIATE_FAMILIES(Time, false, true)                                              \
    QUELLIN_INSTANTIATE_FAMILIES(Time, true, false)                                              \
    QUELLIN_INSTANTIATE_FAMILIES(Time, true, true)                                               \
    template void ApplyMinMaxGradient<Time>(const MinMaxGradient&, const GradientSampleTable[2], \
                                            const ParticleColorInputs&, const Time&, uint32_t, ColorRGBA32*);
QUELLIN_INSTANTIATE_TIME(AgeGradientTime)
QUELLIN_INSTANTIATE_TIME(SpeedGradientTime)
#undef QUELLIN_INSTANTIATE_TIME
#undef QUELLIN_INSTANTIATE_FAMILIES
