// The animatable settings of ColorBySpeedModule: the gradient's colour channels and the speed range.
#include "Runtime/Camera/AnimationBindings/AnimationBinding.h"
#include "Runtime/ParticleModules/ColorBySpeedModule.h"
#include "Runtime/ParticleModules/MinMaxGradient.h"
#include "Runtime/ParticleModules/ParticleSystemModulePropertyBindings.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"

using namespace ParticlePropertyValues;

namespace
{
const ModulePropertyName kColorBySpeedNames[ColorBySpeedModulePropertyBindings::kPropertyCount] = {
    {"ColorBySpeedModule.gradient.minColor.r", kBoundFloat},
    {"ColorBySpeedModule.gradient.minColor.g", kBoundFloat},
    {"ColorBySpeedModule.gradient.minColor.b", kBoundFloat},
    {"ColorBySpeedModule.gradient.minColor.a", kBoundFloat},
    {"ColorBySpeedModule.gradient.maxColor.r", kBoundFloat},
    {"ColorBySpeedModule.gradient.maxColor.g", kBoundFloat},
    {"ColorBySpeedModule.gradient.maxColor.b", kBoundFloat},
    {"ColorBySpeedModule.gradient.maxColor.a", kBoundFloat},
    {"ColorBySpeedModule.range.x", kBoundFloat},
    {"ColorBySpeedModule.range.y", kBoundFloat},
};
} // namespace

const ModulePropertyName* ColorBySpeedModulePropertyBindings::Names(int& n) const
{
    n = kPropertyCount;
    return kColorBySpeedNames;
}

ModulePropertyField ColorBySpeedModulePropertyBindings::Field(ParticleSystem& system, int index) const
{
    ColorBySpeedModule& m = system.GetColorBySpeedModule();
    switch (index)
    {
        case 0: return ChannelField(m.gradient, 0);
        case 1: return ChannelField(m.gradient, 1);
        case 2: return ChannelField(m.gradient, 2);
        case 3: return ChannelField(m.gradient, 3);
        case 4: return ChannelField(m.gradient, 4);
        case 5: return ChannelField(m.gradient, 5);
        case 6: return ChannelField(m.gradient, 6);
        case 7: return ChannelField(m.gradient, 7);
        case 8: return FloatField(m.range.x);
        default: return FloatField(m.range.y);
    }
}
