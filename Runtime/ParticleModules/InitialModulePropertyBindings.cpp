#include "Runtime/Camera/AnimationBindings/AnimationBinding.h"
#include "Runtime/ParticleModules/InitialModule.h"
#include "Runtime/ParticleModules/ParticleSystemMainSettings.h"
#include "Runtime/ParticleModules/ParticleSystemModulePropertyBindings.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"

using namespace ParticlePropertyValues;

namespace
{
const char* const kInitialNames[InitialModulePropertyBindings::kPropertyCount] = {
    "looping",
    "simulationSpeed",
    "startDelay",
    "InitialModule.startLifetime.scalar",
    "InitialModule.startSpeed.scalar",
    "InitialModule.startSize.scalar",
    "InitialModule.startSizeY.scalar",
    "InitialModule.startSizeZ.scalar",
    "InitialModule.startRotationX.scalar",
    "InitialModule.startRotationY.scalar",
    "InitialModule.startRotation.scalar",
    "InitialModule.startColor.minColor.r",
    "InitialModule.startColor.minColor.g",
    "InitialModule.startColor.minColor.b",
    "InitialModule.startColor.minColor.a",
    "InitialModule.startColor.maxColor.r",
    "InitialModule.startColor.maxColor.g",
    "InitialModule.startColor.maxColor.b",
    "InitialModule.startColor.maxColor.a",
    "InitialModule.randomizeRotationDirection",
    "InitialModule.gravityModifier.scalar",
};

// Indices 3-10 and 20: the curves whose scalar a name addresses.
MinMaxCurve* InitialCurve(InitialModule& m, int index)
{
    switch (index)
    {
        case 3: return &m.startLifetime;
        case 4: return &m.startSpeed;
        case 5: return &m.startSize;
        case 6: return &m.startSizeY;
        case 7: return &m.startSizeZ;
        case 8: return &m.startRotationX;
        case 9: return &m.startRotationY;
        case 10: return &m.startRotation;
        case 20: return &m.gravityModifier;
        default: return nullptr;
    }
}

// Indices 11-18: the channels of the start colour's minimum and maximum colours.
uint8_t* InitialChannel(InitialModule& m, int index)
{
    if (index < 11 || index > 18)
        return nullptr;
    ColorRGBA32& c = index < 15 ? m.startColor.minColor : m.startColor.maxColor;
    uint8_t* channels[4] = {&c.r, &c.g, &c.b, &c.a};
    return channels[(index - 11) % 4];
}
} // namespace

void InitialModulePropertyBindings::GetAnimatableProperties(std::vector<ModulePropertyRecord>& table) const
{
    for (int i = 0; i < kPropertyCount; ++i)
        AddModuleProperty(table, kInitialNames[i], this, i == 0 ? kBoundBool : kBoundFloat, i);
}

float InitialModulePropertyBindings::GetFloatValue(ParticleSystem& system, int index) const
{
    ParticleSystemMainSettings& main = system.GetMainSettings();
    InitialModule& initial = system.GetInitialModule();
    if (index == 0)
        return FromBool(main.looping);
    if (index == 1)
        return main.simulationSpeed;
    if (index == 2)
        return main.startDelay.scalar;
    if (MinMaxCurve* curve = InitialCurve(initial, index))
        return curve->scalar;
    if (uint8_t* channel = InitialChannel(initial, index))
        return static_cast<float>(*channel);
    if (index == 19)
        return initial.randomizeRotationDirection;
    return 0.0f;
}

void InitialModulePropertyBindings::SetFloatValue(ParticleSystem& system, int index, float value) const
{
    if (index < 0 || index >= kPropertyCount)
        return;
    SyncBeforeWrite();
    ParticleSystemMainSettings& main = system.GetMainSettings();
    InitialModule& initial = system.GetInitialModule();
    if (index == 0)
        main.looping = ToBool(value);
    else if (index == 1)
        main.simulationSpeed = value;
    else if (index == 2)
        main.startDelay.SetScalar(value);
    else if (MinMaxCurve* curve = InitialCurve(initial, index))
        curve->SetScalar(value);
    else if (uint8_t* channel = InitialChannel(initial, index))
        *channel = ToChannel(value);
    else if (index == 19)
        initial.randomizeRotationDirection = value;
}
