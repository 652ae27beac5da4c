// The animatable settings of VelocityModule: the velocity curves per axis.
#include "Runtime/Camera/AnimationBindings/AnimationBinding.h"
#include "Runtime/ParticleModules/VelocityModule.h"
#include "Runtime/ParticleModules/ParticleSystemModulePropertyBindings.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"

using namespace ParticlePropertyValues;

namespace
{
const ModulePropertyName kVelocityNames[VelocityModulePropertyBindings::kPropertyCount] = {
    {"VelocityModule.x.scalar", kBoundFloat},
    {"VelocityModule.y.scalar", kBoundFloat},
    {"VelocityModule.z.scalar", kBoundFloat},
};
} // namespace

const ModulePropertyName* VelocityModulePropertyBindings::Names(int& n) const
{
    n = kPropertyCount;
    return kVelocityNames;
}

ModulePropertyField VelocityModulePropertyBindings::Field(ParticleSystem& system, int index) const
{
    VelocityModule& m = system.GetVelocityModule();
    switch (index)
    {
        case 0: return CurveField(m.x);
        case 1: return CurveField(m.y);
        default: return CurveField(m.z);
    }
}
