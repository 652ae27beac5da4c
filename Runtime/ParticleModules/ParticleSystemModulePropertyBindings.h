#pragma once
// The animatable settings of one particle module: each module's bindings object appends the names
// it handles (with their value type and their number within the module) to the particle system's
// property table, and reads or writes setting number i of a system as a float. Writes wait for
// the particle jobs first, and a curve scalar's write rebuilds the curve's polynomial form.
//
//     std::vector<ModulePropertyRecord> table;
//     s_InitialBindings.GetAnimatableProperties(table);   // "looping" is its index 0
//     s_InitialBindings.SetFloatValue(system, 0, 0.0f);    // no longer loops

#include <cstdint>
#include <vector>

class ParticleSystem;
class IParticleSystemModulePropertyBindings;

// One property name of the table: the name's CRC-32, the module that registered it, its value
// type (100001 bool, 100002 float) and its number within the module.
struct ModulePropertyRecord
{
    uint32_t key;
    const IParticleSystemModulePropertyBindings* module;
    int32_t valueType;
    int32_t index;
};

class IParticleSystemModulePropertyBindings
{
public:
    virtual ~IParticleSystemModulePropertyBindings() = default;
    virtual void GetAnimatableProperties(std::vector<ModulePropertyRecord>& table) const = 0;
    // 0 for an index the module does not define.
    virtual float GetFloatValue(ParticleSystem& system, int index) const = 0;
    // Nothing happens (and nothing waits) for an index the module does not define.
    virtual void SetFloatValue(ParticleSystem& system, int index, float value) const = 0;
};

void AddModuleProperty(std::vector<ModulePropertyRecord>& table, const char* name,
                       const IParticleSystemModulePropertyBindings* module, int32_t valueType, int32_t index);

namespace ParticlePropertyValues
{
// Waits for every particle job (render fence included) before a setting changes.
void SyncBeforeWrite();
// A float as a count: toward zero, saturated at the 32-bit range, NaN 0.
int32_t ToInt(float value);
// A float as an 8-bit colour channel: toward zero (saturated as above), the low 8 bits kept.
uint8_t ToChannel(float value);
inline float FromBool(bool value)
{
    return value ? 1.0f : 0.0f;
}
inline bool ToBool(float value)
{
    return value != 0.0f;
}
} // namespace ParticlePropertyValues

// The main settings ("looping", "simulationSpeed", "startDelay", indices 0-2) and the initial
// module (indices 3-20).
class InitialModulePropertyBindings : public IParticleSystemModulePropertyBindings
{
public:
    enum
    {
        kPropertyCount = 21
    };
    void GetAnimatableProperties(std::vector<ModulePropertyRecord>& table) const override;
    float GetFloatValue(ParticleSystem& system, int index) const override;
    void SetFloatValue(ParticleSystem& system, int index, float value) const override;
};

// Rates, the four bursts' counts and times, and the used burst count.
class EmissionModulePropertyBindings : public IParticleSystemModulePropertyBindings
{
public:
    enum
    {
        kPropertyCount = 15
    };
    void GetAnimatableProperties(std::vector<ModulePropertyRecord>& table) const override;
    float GetFloatValue(ParticleSystem& system, int index) const override;
    void SetFloatValue(ParticleSystem& system, int index, float value) const override;
};
