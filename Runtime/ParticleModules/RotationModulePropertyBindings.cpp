// The animatable settings of RotationModule: the angular speed curves.
#include "Runtime/Camera/AnimationBindings/AnimationBinding.h"
#include "Runtime/ParticleModules/RotationModule.h"
#include "Runtime/ParticleModules/ParticleSystemModulePropertyBindings.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"

using namespace ParticlePropertyValues;

namespace
{
const ModulePropertyName kRotationNames[RotationModulePropertyBindings::kPropertyCount] = {
    {"RotationModule.x.scalar", kBoundFloat},
    {"RotationModule.y.scalar", kBoundFloat},
    {"RotationModule.curve.scalar", kBoundFloat},
};
} // namespace

const ModulePropertyName* RotationModulePropertyBindings::Names(int& n) const
{
    n = kPropertyCount;
    return kRotationNames;
}

ModulePropertyField RotationModulePropertyBindings::Field(ParticleSystem& system, int index) const
{
    RotationModule& m = system.GetRotationModule();
    switch (index)
    {
        case 0: return CurveField(m.x);
        case 1: return CurveField(m.y);
        default: return CurveField(m.curve);
    }
}
