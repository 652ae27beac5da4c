#include "Runtime/ParticleModules/RotationModule.h"

void ResetRotationCurves(MinMaxCurve& x, MinMaxCurve& y, MinMaxCurve& z)
{
    x = MinMaxCurve();
    y = MinMaxCurve();
    z = MinMaxCurve();
    x.scalar = 0.0f;
    y.scalar = 0.0f;
    z.scalar = 0.7853982f; // 45 degrees per second
    x.Rebuild();
    y.Rebuild();
    z.Rebuild();
}

void RotationModule::Reset()
{
    enabled = false;
    separateAxes = false;
    ResetRotationCurves(x, y, curve);
}
