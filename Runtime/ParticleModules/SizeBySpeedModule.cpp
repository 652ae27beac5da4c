#include "Runtime/ParticleModules/SizeBySpeedModule.h"

#include "Runtime/ParticleModules/SizeModule.h"

void SizeBySpeedModule::Reset()
{
    enabled = false;
    separateAxes = false;
    ResetSizeCurves(curve, y, z);
    range = Vector2f(0.0f, 1.0f);
}
