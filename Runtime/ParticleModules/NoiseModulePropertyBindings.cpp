// The animatable settings of NoiseModule: the strength, scroll and remap curves, the frequency, the damping switch and
// the octave settings.
#include "Runtime/Camera/AnimationBindings/AnimationBinding.h"
#include "Runtime/ParticleModules/NoiseModule.h"
#include "Runtime/ParticleModules/ParticleSystemModulePropertyBindings.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"

using namespace ParticlePropertyValues;

namespace
{
const ModulePropertyName kNoiseNames[NoiseModulePropertyBindings::kPropertyCount] = {
    {"NoiseModule.strength.scalar", kBoundFloat},  {"NoiseModule.strengthY.scalar", kBoundFloat},
    {"NoiseModule.strengthZ.scalar", kBoundFloat}, {"NoiseModule.frequency", kBoundFloat},
    {"NoiseModule.damping", kBoundBool},           {"NoiseModule.octaveMultiplier", kBoundFloat},
    {"NoiseModule.octaveScale", kBoundFloat},      {"NoiseModule.scrollSpeed.scalar", kBoundFloat},
    {"NoiseModule.remap.scalar", kBoundFloat},     {"NoiseModule.remapY.scalar", kBoundFloat},
    {"NoiseModule.remapZ.scalar", kBoundFloat},
};
} // namespace

const ModulePropertyName* NoiseModulePropertyBindings::Names(int& n) const
{
    n = kPropertyCount;
    return kNoiseNames;
}

ModulePropertyField NoiseModulePropertyBindings::Field(ParticleSystem& system, int index) const
{
    NoiseModule& m = system.GetNoiseModule();
    switch (index)
    {
        case 0: return CurveField(m.strength);
        case 1: return CurveField(m.strengthY);
        case 2: return CurveField(m.strengthZ);
        case 3: return FloatField(m.frequency);
        case 4: return SwitchField(m.damping);
        case 5: return FloatField(m.octaveMultiplier);
        case 6: return FloatField(m.octaveScale);
        case 7: return CurveField(m.scrollSpeed);
        case 8: return CurveField(m.remap);
        case 9: return CurveField(m.remapY);
        default: return CurveField(m.remapZ);
    }
}
