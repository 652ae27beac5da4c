#include "Runtime/ParticleModules/VelocityModule.h"

void ZeroAxisCurves(MinMaxCurve& x, MinMaxCurve& y, MinMaxCurve& z)
{
    for (MinMaxCurve* c : {&x, &y, &z})
    {
        c->scalar = 0.0f;
        c->Rebuild();
    }
}

void VelocityModule::Reset()
{
    enabled = false;
    inWorldSpace = false;
    ZeroAxisCurves(x, y, z);
}
