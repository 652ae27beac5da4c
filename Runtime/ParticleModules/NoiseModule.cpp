#include "Runtime/ParticleModules/NoiseModule.h"

namespace
{
const float kCurveLimit = 100000.0f;

template<class T>
T Clamp(T value, T low, T high)
{
    return value < low ? low : value > high ? high : value;
}

void ResetRemap(MinMaxCurve& curve)
{
    curve.minMaxState = kMinMaxStateCurve;
    const Keyframe line[2] = {Keyframe(0.0f, -1.0f), Keyframe(1.0f, 1.0f)};
    curve.maxCurve.Assign(line, line + 2);
    curve.maxCurve.SetTangentsLinear();
    curve.Rebuild();
}
} // namespace

void NoiseModule::Reset()
{
    enabled = false;
    for (MinMaxCurve* c : {&strength, &strengthY, &strengthZ})
    {
        c->minMaxState = kMinMaxStateConstant;
        c->scalar = 1.0f;
        c->Rebuild();
    }
    frequency = 0.5f;
    separateAxes = false;
    damping = true;
    octaves = 1;
    octaveMultiplier = 0.5f;
    octaveScale = 2.0f;
    quality = 2;
    scrollSpeed.scalar = 0.0f;
    scrollSpeed.Rebuild();
    scrollOffset = 0.0f;
    ResetRemap(remap);
    ResetRemap(remapY);
    ResetRemap(remapZ);
    remapEnabled = false;
}

void NoiseModule::CheckConsistency()
{
    for (MinMaxCurve* c : {&strength, &strengthY, &strengthZ})
        c->ClampScalar(-kCurveLimit, kCurveLimit);
    frequency = Clamp(frequency, 0.0001f, 100000.0f);
    octaves = Clamp<int32_t>(octaves, 1, 4);
    octaveMultiplier = Clamp(octaveMultiplier, 0.0f, 1.0f);
    octaveScale = Clamp(octaveScale, 1.0f, 4.0f);
    quality = Clamp<int32_t>(quality, 0, 2);
    for (MinMaxCurve* c : {&scrollSpeed, &remap, &remapY, &remapZ})
        c->ClampScalar(-kCurveLimit, kCurveLimit);
}
