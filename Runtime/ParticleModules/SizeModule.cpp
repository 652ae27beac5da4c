#include "Runtime/ParticleModules/SizeModule.h"

void ResetSizeCurves(MinMaxCurve& x, MinMaxCurve& y, MinMaxCurve& z)
{
    for (MinMaxCurve* c : {&x, &y, &z})
    {
        *c = MinMaxCurve();
        c->minMaxState = kMinMaxStateCurve;
        c->Rebuild();
    }
}

void SizeModule::Reset()
{
    enabled = false;
    separateAxes = false;
    ResetSizeCurves(curve, y, z);
}
