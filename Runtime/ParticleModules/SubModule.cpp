#include "Runtime/ParticleModules/SubModule.h"

#include <algorithm>
#include <cmath>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/ParticleModules/ParticleSystemRuntimeState.h"
#include "Runtime/ParticleModules/ParticleSystemState.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"

namespace
{
struct UsableEntry
{
    ParticleSystem* system;
    int32_t instanceID;
    int32_t type;
    int32_t properties;
};

// By type, then by the emitter's instance identifier.
bool CompareSubEmitters(const UsableEntry& a, const UsableEntry& b)
{
    if (a.type != b.type)
        return a.type < b.type;
    return a.instanceID < b.instanceID;
}

ParticleSystem* ResolveSystem(const ParticleSystemPPtr& emitter)
{
    Object* object = emitter.Resolve();
    if (object == nullptr || !object->IsDerivedFrom<ParticleSystem>())
        return nullptr;
    return static_cast<ParticleSystem*>(object);
}
} // namespace

void SubModule::Reset()
{
    enabled = false;
    if (subEmitters.empty())
        subEmitters.push_back(SubEmitterData());
    else
        subEmitters.resize_initialized(1);
}

int SubModule::GetSubEmitterCount() const
{
    if (subEmitters.size() == 1 && ResolveSystem(subEmitters[0].emitter) == nullptr)
        return 0;
    return static_cast<int>(subEmitters.size());
}

int SubModule::GetSubEmitters(ParticleSystem** systems, int32_t* properties, int32_t& birthCount,
                              int32_t& collisionCount, int32_t& deathCount) const
{
    birthCount = collisionCount = deathCount = 0;
    if (!enabled)
        return 0;
    dynamic_array<UsableEntry> usable(kMemTempAlloc);
    usable.reserve(subEmitters.size());
    for (const SubEmitterData& entry : subEmitters)
    {
        // A type outside the three kinds has no meaning: it is left out like an unusable entry.
        if (entry.type < kSubEmitterBirth || entry.type > kSubEmitterDeath)
            continue;
        ParticleSystem* system = ResolveSystem(entry.emitter);
        if (system == nullptr)
            continue;
        GameObject* go = system->GetGameObjectPtr();
        if (go == nullptr || !go->IsActiveInHierarchy())
            continue;
        usable.push_back(UsableEntry{system, system->GetInstanceID(), entry.type, entry.properties});
    }
    std::sort(usable.begin(), usable.end(), CompareSubEmitters);
    int total = 0;
    int32_t* counts[3] = {&birthCount, &collisionCount, &deathCount};
    for (size_t i = 0; i < usable.size(); ++i)
    {
        if (i > 0 && usable[i].type == usable[i - 1].type && usable[i].system == usable[i - 1].system)
            continue;
        systems[total] = usable[i].system;
        if (properties != nullptr)
            properties[total] = usable[i].properties;
        *counts[usable[i].type] += 1;
        ++total;
    }
    return total;
}

void SubModule::Update(const ParticleSystemMainSettings& settings, ParticleSystemRuntimeState& state,
                       ParticleSystemParticles& particles, size_t fromIndex, size_t toIndex, const float dt[4])
{
    const int32_t birthCount = state.GetSubEmitterCount(kSubEmitterBirth);
    if (fromIndex >= toIndex || birthCount == 0)
        return;
    const ParticleSystemState* births = state.GetSubEmitterStates(kSubEmitterBirth);
    const float* life = particles.lifePercent.data();
    const float* reciprocal = particles.lifetimeReciprocal.data();
    for (int32_t i = 0; i < birthCount; ++i)
    {
        const ParticleSystemState& entry = births[i];
        const float rate = entry.emission.rateOverTime.scalar + entry.emission.rateOverDistance.scalar;
        float* accumulator =
            i < 2 && i < particles.emitAccumulatorCount ? particles.emitAccumulator[i].data() : nullptr;
        for (size_t j = fromIndex; j < toIndex; j += 4)
        {
            float t[4];
            bool active[4];
            bool any = false;
            for (int k = 0; k < 4; ++k)
            {
                const size_t at = std::min(j + k, toIndex - 1);
                t[k] = life[at] * 0.01f / reciprocal[at] - entry.startDelay;
                active[k] = j + k < toIndex && t[k] >= 0.0f && t[k] < entry.duration;
                any = any || active[k];
            }
            if (!any)
                continue;
            for (int k = 0; k < 4; ++k)
            {
                if (!active[k])
                    continue;
                const size_t g = j + k;
                ParticleSystemEmissionState emission;
                emission.inverseEmissionAmount = 0.0f;
                emission.emissionRemainder =
                    accumulator != nullptr ? accumulator[g] : t[k] * rate - std::floor(t[k] * rate);
                emission.random.SetSeed(state.emissionState.random.x);
                ParticleSystem::RecordSubEmitterEvent(emission, entry, settings, state, particles, kSubEmitterBirth, i,
                                                      g, t[k], dt[k], entry.duration);
                if (accumulator != nullptr)
                    accumulator[g] = emission.emissionRemainder;
            }
        }
    }
}
