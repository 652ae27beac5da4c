// The animatable settings of ColorModule: the gradient's colour channels.
#include "Runtime/Camera/AnimationBindings/AnimationBinding.h"
#include "Runtime/ParticleModules/ColorModule.h"
#include "Runtime/ParticleModules/MinMaxGradient.h"
#include "Runtime/ParticleModules/ParticleSystemModulePropertyBindings.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"

using namespace ParticlePropertyValues;

namespace
{
const ModulePropertyName kColorNames[ColorModulePropertyBindings::kPropertyCount] = {
    {"ColorModule.gradient.minColor.r", kBoundFloat}, {"ColorModule.gradient.minColor.g", kBoundFloat},
    {"ColorModule.gradient.minColor.b", kBoundFloat}, {"ColorModule.gradient.minColor.a", kBoundFloat},
    {"ColorModule.gradient.maxColor.r", kBoundFloat}, {"ColorModule.gradient.maxColor.g", kBoundFloat},
    {"ColorModule.gradient.maxColor.b", kBoundFloat}, {"ColorModule.gradient.maxColor.a", kBoundFloat},
};
} // namespace

const ModulePropertyName* ColorModulePropertyBindings::Names(int& n) const
{
    n = kPropertyCount;
    return kColorNames;
}

ModulePropertyField ColorModulePropertyBindings::Field(ParticleSystem& system, int index) const
{
    ColorModule& m = system.GetColorModule();
    switch (index)
    {
        case 0: return ChannelField(m.gradient, 0);
        case 1: return ChannelField(m.gradient, 1);
        case 2: return ChannelField(m.gradient, 2);
        case 3: return ChannelField(m.gradient, 3);
        case 4: return ChannelField(m.gradient, 4);
        case 5: return ChannelField(m.gradient, 5);
        case 6: return ChannelField(m.gradient, 6);
        default: return ChannelField(m.gradient, 7);
    }
}
