#include "Runtime/ParticleModules/ClampVelocityModule.h"

#include <algorithm>

void ClampVelocityModule::Reset()
{
    enabled = false;
    separateAxis = false;
    inWorldSpace = false;
    dampen = 1.0f;
}

void ClampVelocityModule::CheckConsistency()
{
    dampen = dampen < 0.0f ? 0.0f : std::min(dampen, 1.0f);
    for (MinMaxCurve* c : {&x, &y, &z, &magnitude})
    {
        c->scalar = c->scalar > 0.0f ? c->scalar : 0.0f;
        c->Rebuild();
    }
}
