#include "Runtime/ParticleModules/ForceModule.h"

#include "Runtime/ParticleModules/VelocityModule.h"

void ForceModule::Reset()
{
    inWorldSpace = false;
    randomizePerFrame = false;
    ZeroAxisCurves(x, y, z);
}
