// The animatable settings of RotationBySpeedModule: the angular speed curves and the speed range.
#include "Runtime/Camera/AnimationBindings/AnimationBinding.h"
#include "Runtime/ParticleModules/RotationBySpeedModule.h"
#include "Runtime/ParticleModules/ParticleSystemModulePropertyBindings.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"

using namespace ParticlePropertyValues;

namespace
{
const ModulePropertyName kRotationBySpeedNames[RotationBySpeedModulePropertyBindings::kPropertyCount] = {
    {"RotationBySpeedModule.x.scalar", kBoundFloat},     {"RotationBySpeedModule.y.scalar", kBoundFloat},
    {"RotationBySpeedModule.curve.scalar", kBoundFloat}, {"RotationBySpeedModule.range.x", kBoundFloat},
    {"RotationBySpeedModule.range.y", kBoundFloat},
};
} // namespace

const ModulePropertyName* RotationBySpeedModulePropertyBindings::Names(int& n) const
{
    n = kPropertyCount;
    return kRotationBySpeedNames;
}

ModulePropertyField RotationBySpeedModulePropertyBindings::Field(ParticleSystem& system, int index) const
{
    RotationBySpeedModule& m = system.GetRotationBySpeedModule();
    switch (index)
    {
        case 0: return CurveField(m.x);
        case 1: return CurveField(m.y);
        case 2: return CurveField(m.curve);
        case 3: return FloatField(m.range.x);
        default: return FloatField(m.range.y);
    }
}
