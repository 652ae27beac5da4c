// The animatable settings of TrailModule: the ratio, the lifetime and width curves, the vertex distance, four switches
// and the two gradients.
#include "Runtime/Camera/AnimationBindings/AnimationBinding.h"
#include "Runtime/ParticleModules/TrailModule.h"
#include "Runtime/ParticleModules/MinMaxGradient.h"
#include "Runtime/ParticleModules/ParticleSystemModulePropertyBindings.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"

using namespace ParticlePropertyValues;

namespace
{
const ModulePropertyName kTrailNames[TrailModulePropertyBindings::kPropertyCount] = {
    {"TrailModule.ratio", kBoundFloat},
    {"TrailModule.lifetime.scalar", kBoundFloat},
    {"TrailModule.minVertexDistance", kBoundFloat},
    {"TrailModule.dieWithParticles", kBoundBool},
    {"TrailModule.sizeAffectsWidth", kBoundBool},
    {"TrailModule.sizeAffectsLifetime", kBoundBool},
    {"TrailModule.inheritParticleColor", kBoundBool},
    {"TrailModule.colorOverLifetime.minColor.r", kBoundFloat},
    {"TrailModule.colorOverLifetime.minColor.g", kBoundFloat},
    {"TrailModule.colorOverLifetime.minColor.b", kBoundFloat},
    {"TrailModule.colorOverLifetime.minColor.a", kBoundFloat},
    {"TrailModule.colorOverLifetime.maxColor.r", kBoundFloat},
    {"TrailModule.colorOverLifetime.maxColor.g", kBoundFloat},
    {"TrailModule.colorOverLifetime.maxColor.b", kBoundFloat},
    {"TrailModule.colorOverLifetime.maxColor.a", kBoundFloat},
    {"TrailModule.widthOverTrail.scalar", kBoundFloat},
    {"TrailModule.colorOverTrail.minColor.r", kBoundFloat},
    {"TrailModule.colorOverTrail.minColor.g", kBoundFloat},
    {"TrailModule.colorOverTrail.minColor.b", kBoundFloat},
    {"TrailModule.colorOverTrail.minColor.a", kBoundFloat},
    {"TrailModule.colorOverTrail.maxColor.r", kBoundFloat},
    {"TrailModule.colorOverTrail.maxColor.g", kBoundFloat},
    {"TrailModule.colorOverTrail.maxColor.b", kBoundFloat},
    {"TrailModule.colorOverTrail.maxColor.a", kBoundFloat},
};
} // namespace

const ModulePropertyName* TrailModulePropertyBindings::Names(int& n) const
{
    n = kPropertyCount;
    return kTrailNames;
}

ModulePropertyField TrailModulePropertyBindings::Field(ParticleSystem& system, int index) const
{
    TrailModule& m = system.GetTrailModule();
    switch (index)
    {
        case 0: return FloatField(m.ratio);
        case 1: return CurveField(m.lifetime);
        case 2: return FloatField(m.minVertexDistance);
        case 3: return SwitchField(m.dieWithParticles);
        case 4: return SwitchField(m.sizeAffectsWidth);
        case 5: return SwitchField(m.sizeAffectsLifetime);
        case 6: return SwitchField(m.inheritParticleColor);
        case 7: return ChannelField(m.colorOverLifetime, 0);
        case 8: return ChannelField(m.colorOverLifetime, 1);
        case 9: return ChannelField(m.colorOverLifetime, 2);
        case 10: return ChannelField(m.colorOverLifetime, 3);
        case 11: return ChannelField(m.colorOverLifetime, 4);
        case 12: return ChannelField(m.colorOverLifetime, 5);
        case 13: return ChannelField(m.colorOverLifetime, 6);
        case 14: return ChannelField(m.colorOverLifetime, 7);
        case 15: return CurveField(m.widthOverTrail);
        case 16: return ChannelField(m.colorOverTrail, 0);
        case 17: return ChannelField(m.colorOverTrail, 1);
        case 18: return ChannelField(m.colorOverTrail, 2);
        case 19: return ChannelField(m.colorOverTrail, 3);
        case 20: return ChannelField(m.colorOverTrail, 4);
        case 21: return ChannelField(m.colorOverTrail, 5);
        case 22: return ChannelField(m.colorOverTrail, 6);
        default: return ChannelField(m.colorOverTrail, 7);
    }
}
