// The animatable settings of SizeBySpeedModule: the size curves and the speed range.
#include "Runtime/Camera/AnimationBindings/AnimationBinding.h"
#include "Runtime/ParticleModules/SizeBySpeedModule.h"
#include "Runtime/ParticleModules/ParticleSystemModulePropertyBindings.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"

using namespace ParticlePropertyValues;

namespace
{
const ModulePropertyName kSizeBySpeedNames[SizeBySpeedModulePropertyBindings::kPropertyCount] = {
    {"SizeBySpeedModule.curve.scalar", kBoundFloat}, {"SizeBySpeedModule.y.scalar", kBoundFloat},
    {"SizeBySpeedModule.z.scalar", kBoundFloat},     {"SizeBySpeedModule.range.x", kBoundFloat},
    {"SizeBySpeedModule.range.y", kBoundFloat},
};
} // namespace

const ModulePropertyName* SizeBySpeedModulePropertyBindings::Names(int& n) const
{
    n = kPropertyCount;
    return kSizeBySpeedNames;
}

ModulePropertyField SizeBySpeedModulePropertyBindings::Field(ParticleSystem& system, int index) const
{
    SizeBySpeedModule& m = system.GetSizeBySpeedModule();
    switch (index)
    {
        case 0: return CurveField(m.curve);
        case 1: return CurveField(m.y);
        case 2: return CurveField(m.z);
        case 3: return FloatField(m.range.x);
        default: return FloatField(m.range.y);
    }
}
