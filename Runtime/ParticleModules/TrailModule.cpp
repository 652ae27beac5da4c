#include "Runtime/ParticleModules/TrailModule.h"

namespace
{
void SetConstantOne(MinMaxCurve& curve)
{
    curve.minMaxState = kMinMaxStateConstant;
    curve.scalar = 1.0f;
    curve.Rebuild();
}

// NaN stays as it is, as with every clamp of the stored settings.
float Clamp(float value, float low, float high)
{
    return value < low ? low : value > high ? high : value;
}
} // namespace

void TrailModule::Reset()
{
    enabled = false;
    ratio = 1.0f;
    SetConstantOne(lifetime);
    minVertexDistance = 0.2f;
    textureMode = 0;
    worldSpace = false;
    dieWithParticles = true;
    sizeAffectsWidth = true;
    sizeAffectsLifetime = false;
    inheritParticleColor = true;
    colorOverLifetime.minMaxState = kMinMaxGradientColor;
    colorOverTrail.minMaxState = kMinMaxGradientColor;
    SetConstantOne(widthOverTrail);
    trailTime = 0.0f;
    trailVertexCount = 0;
}

void TrailModule::CheckConsistency()
{
    ratio = Clamp(ratio, 0.0f, 1.0f);
    lifetime.ClampScalar(0.0f, 1.0f);
    if (minVertexDistance < 0.0f)
        minVertexDistance = 0.0f;
    if (widthOverTrail.scalar <= 0.0f)
        widthOverTrail.scalar = 0.0f;
    widthOverTrail.Rebuild();
}
