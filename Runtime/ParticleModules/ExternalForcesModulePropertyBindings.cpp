// The animatable settings of ExternalForcesModule: the force multiplier.
#include "Runtime/Camera/AnimationBindings/AnimationBinding.h"
#include "Runtime/ParticleModules/ExternalForcesModule.h"
#include "Runtime/ParticleModules/ParticleSystemModulePropertyBindings.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"

using namespace ParticlePropertyValues;

namespace
{
const ModulePropertyName kExternalForcesNames[ExternalForcesModulePropertyBindings::kPropertyCount] = {
    {"ExternalForcesModule.multiplier", kBoundFloat},
};
} // namespace

const ModulePropertyName* ExternalForcesModulePropertyBindings::Names(int& n) const
{
    n = kPropertyCount;
    return kExternalForcesNames;
}

ModulePropertyField ExternalForcesModulePropertyBindings::Field(ParticleSystem& system, int index) const
{
    ExternalForcesModule& m = system.GetExternalForcesModule();
    (void)index;
    return FloatField(m.multiplier);
}
