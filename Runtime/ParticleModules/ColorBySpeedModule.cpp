#include "Runtime/ParticleModules/ColorBySpeedModule.h"

void ColorBySpeedModule::Reset()
{
    enabled = false;
    gradient.minMaxState = kMinMaxGradientGradient;
    range = Vector2f(0.0f, 1.0f);
}

void ColorBySpeedModule::CheckConsistency()
{
    ClampSpeedRange(range);
}
