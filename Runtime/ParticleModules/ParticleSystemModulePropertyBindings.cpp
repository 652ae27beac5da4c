#include "Runtime/ParticleModules/ParticleSystemModulePropertyBindings.h"

#include <cmath>

#include "Runtime/Camera/AnimationBindings/AnimationBinding.h"
#include "Runtime/ParticleSystem/ParticleSystemManager.h"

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
