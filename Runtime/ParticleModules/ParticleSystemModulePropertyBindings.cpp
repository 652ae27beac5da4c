#include "Runtime/ParticleModules/ParticleSystemModulePropertyBindings.h"

#include <cmath>

#include "Runtime/Camera/AnimationBindings/AnimationBinding.h"
#include "Runtime/ParticleModules/MinMaxCurve.h"
#include "Runtime/ParticleModules/MinMaxGradient.h"
#include "Runtime/ParticleSystem/ParticleSystemManager.h"

using namespace ParticlePropertyValues;

void AddModuleProperty(std::vector<ModulePropertyRecord>& table, const char* name,
                       const IParticleSystemModulePropertyBindings* module, int32_t valueType, int32_t index)
{
    table.push_back(ModulePropertyRecord{AnimationAttributeHash(name), module, valueType, index});
}

namespace ParticlePropertyValues
{
void SyncBeforeWrite()
{
    if (ParticleSystemManager* manager = GetParticleSystemManagerPtr())
        manager->SyncJobs(true);
}

int32_t ToInt(float value)
{
    // A plain cast is undefined outside the int range and for NaN.
    if (std::isnan(value))
        return 0;
    if (value >= 2147483648.0f)
        return INT32_MAX;
    if (value <= -2147483648.0f)
        return INT32_MIN;
    return static_cast<int32_t>(value);
}

uint8_t ToChannel(float value)
{
    return static_cast<uint8_t>(static_cast<uint32_t>(ToInt(value)) & 0xffu);
}
} // namespace ParticlePropertyValues

namespace ParticlePropertyValues
{
ModulePropertyField ChannelField(MinMaxGradient& gradient, int k)
{
    ColorRGBA32& c = k < 4 ? gradient.minColor : gradient.maxColor;
    uint8_t* channels[4] = {&c.r, &c.g, &c.b, &c.a};
    return ModulePropertyField{ModulePropertyField::kChannel, channels[k & 3]};
}
} // namespace ParticlePropertyValues

void ModuleFieldPropertyBindings::GetAnimatableProperties(std::vector<ModulePropertyRecord>& table) const
{
    int count = 0;
    const ModulePropertyName* names = Names(count);
    for (int i = 0; i < count; ++i)
        AddModuleProperty(table, names[i].name, this, names[i].valueType, i);
}

float ModuleFieldPropertyBindings::GetFloatValue(ParticleSystem& system, int index) const
{
    int count = 0;
    Names(count);
    if (index < 0 || index >= count)
        return 0.0f;
    const ModulePropertyField field = Field(system, index);
    switch (field.kind)
    {
        case ModulePropertyField::kCurveScalar: return static_cast<MinMaxCurve*>(field.address)->scalar;
        case ModulePropertyField::kFloat: return *static_cast<float*>(field.address);
        case ModulePropertyField::kSwitch: return FromBool(*static_cast<bool*>(field.address));
        case ModulePropertyField::kCount: return static_cast<float>(*static_cast<int32_t*>(field.address));
        case ModulePropertyField::kChannel: return static_cast<float>(*static_cast<uint8_t*>(field.address));
    }
    return 0.0f;
}

void ModuleFieldPropertyBindings::SetFloatValue(ParticleSystem& system, int index, float value) const
{
    int count = 0;
    Names(count);
    if (index < 0 || index >= count)
        return;
    // The update jobs read the modules: the store waits for them.
    SyncBeforeWrite();
    const ModulePropertyField field = Field(system, index);
    switch (field.kind)
    {
        case ModulePropertyField::kCurveScalar: static_cast<MinMaxCurve*>(field.address)->SetScalar(value); break;
        case ModulePropertyField::kFloat: *static_cast<float*>(field.address) = value; break;
        case ModulePropertyField::kSwitch: *static_cast<bool*>(field.address) = ToBool(value); break;
        case ModulePropertyField::kCount: *static_cast<int32_t*>(field.address) = ToInt(value); break;
        case ModulePropertyField::kChannel: *static_cast<uint8_t*>(field.address) = ToChannel(value); break;
    }
}
