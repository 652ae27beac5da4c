// The animatable settings of UVModule: the frame curves.
#include "Runtime/Camera/AnimationBindings/AnimationBinding.h"
#include "Runtime/ParticleModules/UVModule.h"
#include "Runtime/ParticleModules/ParticleSystemModulePropertyBindings.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"

using namespace ParticlePropertyValues;

namespace
{
const ModulePropertyName kUVNames[UVModulePropertyBindings::kPropertyCount] = {
    {"UVModule.frameOverTime.scalar", kBoundFloat},
    {"UVModule.startFrame.scalar", kBoundFloat},
};
} // namespace

const ModulePropertyName* UVModulePropertyBindings::Names(int& n) const
{
    n = kPropertyCount;
    return kUVNames;
}

ModulePropertyField UVModulePropertyBindings::Field(ParticleSystem& system, int index) const
{
    UVModule& m = system.GetUVModule();
    switch (index)
    {
        case 0: return CurveField(m.frameOverTime);
        default: return CurveField(m.startFrame);
    }
}
