// The animatable settings of LightsModule: the ratio, the four switches and the range and intensity curves.
#include "Runtime/Camera/AnimationBindings/AnimationBinding.h"
#include "Runtime/ParticleModules/LightsModule.h"
#include "Runtime/ParticleModules/ParticleSystemModulePropertyBindings.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"

using namespace ParticlePropertyValues;

namespace
{
const ModulePropertyName kLightsNames[LightsModulePropertyBindings::kPropertyCount] = {
    {"LightsModule.ratio", kBoundFloat},
    {"LightsModule.randomDistribution", kBoundBool},
    {"LightsModule.useParticleColor", kBoundBool},
    {"LightsModule.sizeAffectsRange", kBoundBool},
    {"LightsModule.alphaAffectsIntensity", kBoundBool},
    {"LightsModule.rangeCurve.scalar", kBoundFloat},
    {"LightsModule.intensityCurve.scalar", kBoundFloat},
};
} // namespace

const ModulePropertyName* LightsModulePropertyBindings::Names(int& n) const
{
    n = kPropertyCount;
    return kLightsNames;
}

ModulePropertyField LightsModulePropertyBindings::Field(ParticleSystem& system, int index) const
{
    LightsModule& m = system.GetLightsModule();
    switch (index)
    {
        case 0: return FloatField(m.ratio);
        case 1: return SwitchField(m.randomDistribution);
        case 2: return SwitchField(m.color);
        case 3: return SwitchField(m.range);
        case 4: return SwitchField(m.intensity);
        case 5: return CurveField(m.rangeCurve);
        default: return CurveField(m.intensityCurve);
    }
}
