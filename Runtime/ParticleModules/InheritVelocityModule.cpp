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
    curve.ClampScalar(-100000.0f, 100000.0f);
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
