// The animatable settings of ClampVelocityModule: the limit curves per axis and of the magnitude, and the dampening.
#include "Runtime/Camera/AnimationBindings/AnimationBinding.h"
#include "Runtime/ParticleModules/ClampVelocityModule.h"
#include "Runtime/ParticleModules/ParticleSystemModulePropertyBindings.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"

using namespace ParticlePropertyValues;

namespace
{
const ModulePropertyName kClampVelocityNames[ClampVelocityModulePropertyBindings::kPropertyCount] = {
    {"ClampVelocityModule.x.scalar", kBoundFloat}, {"ClampVelocityModule.y.scalar", kBoundFloat},
    {"ClampVelocityModule.z.scalar", kBoundFloat}, {"ClampVelocityModule.magnitude", kBoundFloat},
    {"ClampVelocityModule.dampen", kBoundFloat},
};
} // namespace

const ModulePropertyName* ClampVelocityModulePropertyBindings::Names(int& n) const
{
    n = kPropertyCount;
    return kClampVelocityNames;
}

ModulePropertyField ClampVelocityModulePropertyBindings::Field(ParticleSystem& system, int index) const
{
    ClampVelocityModule& m = system.GetClampVelocityModule();
    switch (index)
    {
        case 0: return CurveField(m.x);
        case 1: return CurveField(m.y);
        case 2: return CurveField(m.z);
        case 3: return CurveField(m.magnitude);
        default: return FloatField(m.dampen);
    }
}
