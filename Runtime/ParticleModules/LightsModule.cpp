#include "Runtime/ParticleModules/LightsModule.h"

#include <algorithm>

void LightsModule::Reset()
{
    enabled = false;
    ratio = 0.0f;
    randomDistribution = true;
    color = true;
    range = true;
    intensity = true;
    rangeCurve.SetScalar(1.0f);
    intensityCurve.SetScalar(1.0f);
    maxLights = 20;
    ratioAccumulator = 0.0f;
    lastLightInstanceID = 0;
}

void LightsModule::CheckConsistency()
{
    ratio = ratio < 0.0f ? 0.0f : ratio > 1.0f ? 1.0f : ratio;
    rangeCurve.SetScalar(std::max(rangeCurve.scalar, 0.0f));
    intensityCurve.SetScalar(std::max(intensityCurve.scalar, 0.0f));
    if (maxLights < 0)
        maxLights = 0;
}
