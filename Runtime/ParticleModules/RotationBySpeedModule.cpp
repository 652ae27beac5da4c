#include "Runtime/ParticleModules/RotationBySpeedModule.h"

#include "Runtime/ParticleModules/RotationModule.h"

void RotationBySpeedModule::Reset()
{
    enabled = false;
    separateAxes = false;
    ResetRotationCurves(x, y, curve);
    range = Vector2f(0.0f, 1.0f);
}

void RotationBySpeedModule::CheckConsistency()
{
    const float lowest = range.x + 0.001f;
    if (lowest > range.y)
        range.y = lowest;
}
