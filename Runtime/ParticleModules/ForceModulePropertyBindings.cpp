// The animatable settings of ForceModule: the force curves per axis and the per-frame randomisation.
#include "Runtime/Camera/AnimationBindings/AnimationBinding.h"
#include "Runtime/ParticleModules/ForceModule.h"
#include "Runtime/ParticleModules/ParticleSystemModulePropertyBindings.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"

using namespace ParticlePropertyValues;

namespace
{
const ModulePropertyName kForceNames[ForceModulePropertyBindings::kPropertyCount] = {
    {"ForceModule.x.scalar", kBoundFloat},
    {"ForceModule.y.scalar", kBoundFloat},
    {"ForceModule.z.scalar", kBoundFloat},
    {"ForceModule.randomizePerFrame", kBoundBool},
};
} // namespace

const ModulePropertyName* ForceModulePropertyBindings::Names(int& n) const
{
    n = kPropertyCount;
    return kForceNames;
}

ModulePropertyField ForceModulePropertyBindings::Field(ParticleSystem& system, int index) const
{
    ForceModule& m = system.GetForceModule();
    switch (index)
    {
        case 0: return CurveField(m.x);
        case 1: return CurveField(m.y);
        case 2: return CurveField(m.z);
        default: return SwitchField(m.randomizePerFrame);
    }
}
