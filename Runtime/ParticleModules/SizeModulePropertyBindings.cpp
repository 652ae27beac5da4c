// The animatable settings of SizeModule: the size curves.
#include "Runtime/Camera/AnimationBindings/AnimationBinding.h"
#include "Runtime/ParticleModules/SizeModule.h"
#include "Runtime/ParticleModules/ParticleSystemModulePropertyBindings.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"

using namespace ParticlePropertyValues;

namespace
{
const ModulePropertyName kSizeNames[SizeModulePropertyBindings::kPropertyCount] = {
    {"SizeModule.curve.scalar", kBoundFloat},
    {"SizeModule.y.scalar", kBoundFloat},
    {"SizeModule.z.scalar", kBoundFloat},
};
} // namespace

const ModulePropertyName* SizeModulePropertyBindings::Names(int& n) const
{
    n = kPropertyCount;
    return kSizeNames;
}

ModulePropertyField SizeModulePropertyBindings::Field(ParticleSystem& system, int index) const
{
    SizeModule& m = system.GetSizeModule();
    switch (index)
    {
        case 0: return CurveField(m.curve);
        case 1: return CurveField(m.y);
        default: return CurveField(m.z);
    }
}
