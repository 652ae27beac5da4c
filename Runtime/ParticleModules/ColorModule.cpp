#include "Runtime/ParticleModules/ColorModule.h"

void ColorModule::Reset()
{
    enabled = false;
    gradient.minMaxState = kMinMaxGradientGradient;
}
