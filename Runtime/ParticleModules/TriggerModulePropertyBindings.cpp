// The animatable settings of TriggerModule: the radius scale.
#include "Runtime/Camera/AnimationBindings/AnimationBinding.h"
#include "Runtime/ParticleModules/TriggerModule.h"
#include "Runtime/ParticleModules/ParticleSystemModulePropertyBindings.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"

using namespace ParticlePropertyValues;

namespace
{
const ModulePropertyName kTriggerNames[TriggerModulePropertyBindings::kPropertyCount] = {
    {"TriggerModule.radiusScale", kBoundFloat},
};
} // namespace

const ModulePropertyName* TriggerModulePropertyBindings::Names(int& n) const
{
    n = kPropertyCount;
    return kTriggerNames;
}

ModulePropertyField TriggerModulePropertyBindings::Field(ParticleSystem& system, int index) const
{
    TriggerModule& m = system.GetTriggerModule();
    (void)index;
    return FloatField(m.radiusScale);
}
