// The animatable settings of InheritVelocityModule: the inherited share's curve.
#include "Runtime/Camera/AnimationBindings/AnimationBinding.h"
#include "Runtime/ParticleModules/InheritVelocityModule.h"
#include "Runtime/ParticleModules/ParticleSystemModulePropertyBindings.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"

using namespace ParticlePropertyValues;

namespace
{
const ModulePropertyName kInheritVelocityNames[InheritVelocityModulePropertyBindings::kPropertyCount] = {
    {"InheritVelocityModule.m_Curve.scalar", kBoundFloat},
};
} // namespace

const ModulePropertyName* InheritVelocityModulePropertyBindings::Names(int& n) const
{
    n = kPropertyCount;
    return kInheritVelocityNames;
}

ModulePropertyField InheritVelocityModulePropertyBindings::Field(ParticleSystem& system, int index) const
{
    InheritVelocityModule& m = system.GetInheritVelocityModule();
    (void)index;
    return CurveField(m.curve);
}
