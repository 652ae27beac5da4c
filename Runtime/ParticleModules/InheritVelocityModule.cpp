#include "Runtime/ParticleModules/InheritVelocityModule.h"

void InheritVelocityModule::Reset()
{
    enabled = false;
    mode = kModeInitial;
    curve.scalar = 0.0f;
    curve.Rebuild();
}

void InheritVelocityModule::CheckConsistency()
{
    const float limit = 100000.0f;
    if (curve.scalar < -limit)
        curve.scalar = -limit;
    else if (curve.scalar > limit)
        curve.scalar = limit;
    curve.Rebuild();
}

void InheritVelocityModule::ApplyLegacyInheritVelocity(float legacyShare)
{
    if (!(legacyShare > 0.0f))
        return;
    enabled = true;
    curve.minMaxState = kMinMaxStateConstant;
    curve.scalar = legacyShare;
    curve.Rebuild();
}
