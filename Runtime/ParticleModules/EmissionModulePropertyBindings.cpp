#include "Runtime/Camera/AnimationBindings/AnimationBinding.h"
#include "Runtime/ParticleModules/EmissionModule.h"
#include "Runtime/ParticleModules/ParticleSystemModulePropertyBindings.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"

using namespace ParticlePropertyValues;

namespace
{
const char* const kEmissionNames[EmissionModulePropertyBindings::kPropertyCount] = {
    "EmissionModule.rateOverTime.scalar",
    "EmissionModule.rateOverDistance.scalar",
    "EmissionModule.cnt0",
    "EmissionModule.cnt1",
    "EmissionModule.cnt2",
    "EmissionModule.cnt3",
    "EmissionModule.cntmax0",
    "EmissionModule.cntmax1",
    "EmissionModule.cntmax2",
    "EmissionModule.cntmax3",
    "EmissionModule.time0",
    "EmissionModule.time1",
    "EmissionModule.time2",
    "EmissionModule.time3",
    "EmissionModule.m_BurstCount",
};
} // namespace

void EmissionModulePropertyBindings::GetAnimatableProperties(std::vector<ModulePropertyRecord>& table) const
{
    for (int i = 0; i < kPropertyCount; ++i)
        AddModuleProperty(table, kEmissionNames[i], this, kBoundFloat, i);
}

float EmissionModulePropertyBindings::GetFloatValue(ParticleSystem& system, int index) const
{
    const EmissionModule& m = system.GetEmissionModule();
    if (index == 0)
        return m.rateOverTime.scalar;
    if (index == 1)
        return m.rateOverDistance.scalar;
    if (index >= 2 && index <= 5)
        return static_cast<float>(m.burstMinCount[index - 2]);
    if (index >= 6 && index <= 9)
        return static_cast<float>(m.burstMaxCount[index - 6]);
    if (index >= 10 && index <= 13)
        return m.burstTime[index - 10];
    if (index == 14)
        return static_cast<float>(m.burstCount);
    return 0.0f;
}

void EmissionModulePropertyBindings::SetFloatValue(ParticleSystem& system, int index, float value) const
{
    if (index < 0 || index >= kPropertyCount)
        return;
    SyncBeforeWrite();
    EmissionModule& m = system.GetEmissionModule();
    if (index == 0)
        m.rateOverTime.SetScalar(value);
    else if (index == 1)
        m.rateOverDistance.SetScalar(value);
    else if (index <= 5)
        m.burstMinCount[index - 2] = ToInt(value);
    else if (index <= 9)
        m.burstMaxCount[index - 6] = ToInt(value);
    else if (index <= 13)
        m.burstTime[index - 10] = value;
    else
        m.burstCount = ToInt(value); // stored as written: the emission clamps at use
}
