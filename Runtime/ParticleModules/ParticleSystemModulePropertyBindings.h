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

// Most modules' properties are plain fields of the module: a curve's scalar, a float, a switch, a
// count or one channel of a gradient colour. Such a bindings class lists its names and types and
// says which field a number addresses; reading, the write's wait for the jobs and the curve
// rebuild are shared.
class MinMaxCurve;
struct ModulePropertyName
{
    const char* name;
    int32_t valueType;
};
struct ModulePropertyField
{
    enum Kind
    {
        kCurveScalar, // MinMaxCurve
        kFloat,       // float
        kSwitch,      // bool
        kCount,       // int32_t
        kChannel,     // uint8_t, read 0 to 255
    };
    Kind kind;
    void* address;
};

class MinMaxGradient;
namespace ParticlePropertyValues
{
inline ModulePropertyField CurveField(MinMaxCurve& curve)
{
    return ModulePropertyField{ModulePropertyField::kCurveScalar, &curve};
}
inline ModulePropertyField FloatField(float& value)
{
    return ModulePropertyField{ModulePropertyField::kFloat, &value};
}
inline ModulePropertyField SwitchField(bool& value)
{
    return ModulePropertyField{ModulePropertyField::kSwitch, &value};
}
inline ModulePropertyField CountField(int32_t& value)
{
    return ModulePropertyField{ModulePropertyField::kCount, &value};
}
// Channel k of a gradient's colours: 0-3 the minimum colour's r, g, b, a, 4-7 the maximum's.
ModulePropertyField ChannelField(MinMaxGradient& gradient, int k);
} // namespace ParticlePropertyValues

class ModuleFieldPropertyBindings : public IParticleSystemModulePropertyBindings
{
public:
    void GetAnimatableProperties(std::vector<ModulePropertyRecord>& table) const final;
    float GetFloatValue(ParticleSystem& system, int index) const final;
    void SetFloatValue(ParticleSystem& system, int index, float value) const final;

protected:
    // The module's names in index order.
    virtual const ModulePropertyName* Names(int& count) const = 0;
    // The field of property index (always one of the listed numbers) on system.
    virtual ModulePropertyField Field(ParticleSystem& system, int index) const = 0;
};

#define QUELLIN_MODULE_FIELD_BINDINGS(Class, count)                                  \
    class Class final : public ModuleFieldPropertyBindings                           \
    {                                                                                \
    public:                                                                          \
        enum                                                                         \
        {                                                                            \
            kPropertyCount = count                                                   \
        };                                                                           \
                                                                                     \
    protected:                                                                       \
        const ModulePropertyName* Names(int& n) const override;                      \
        ModulePropertyField Field(ParticleSystem& system, int index) const override; \
    };

QUELLIN_MODULE_FIELD_BINDINGS(ClampVelocityModulePropertyBindings, 5)
QUELLIN_MODULE_FIELD_BINDINGS(CollisionModulePropertyBindings, 8)
QUELLIN_MODULE_FIELD_BINDINGS(ColorBySpeedModulePropertyBindings, 10)
QUELLIN_MODULE_FIELD_BINDINGS(ColorModulePropertyBindings, 8)
QUELLIN_MODULE_FIELD_BINDINGS(ExternalForcesModulePropertyBindings, 1)
QUELLIN_MODULE_FIELD_BINDINGS(ForceModulePropertyBindings, 4)
QUELLIN_MODULE_FIELD_BINDINGS(InheritVelocityModulePropertyBindings, 1)
QUELLIN_MODULE_FIELD_BINDINGS(LightsModulePropertyBindings, 7)
QUELLIN_MODULE_FIELD_BINDINGS(NoiseModulePropertyBindings, 11)
QUELLIN_MODULE_FIELD_BINDINGS(RotationBySpeedModulePropertyBindings, 5)
QUELLIN_MODULE_FIELD_BINDINGS(RotationModulePropertyBindings, 3)
QUELLIN_MODULE_FIELD_BINDINGS(ShapeModulePropertyBindings, 1)
QUELLIN_MODULE_FIELD_BINDINGS(SizeBySpeedModulePropertyBindings, 5)
QUELLIN_MODULE_FIELD_BINDINGS(SizeModulePropertyBindings, 3)
QUELLIN_MODULE_FIELD_BINDINGS(TrailModulePropertyBindings, 24)
QUELLIN_MODULE_FIELD_BINDINGS(TriggerModulePropertyBindings, 1)
QUELLIN_MODULE_FIELD_BINDINGS(UVModulePropertyBindings, 2)
QUELLIN_MODULE_FIELD_BINDINGS(VelocityModulePropertyBindings, 3)

#undef QUELLIN_MODULE_FIELD_BINDINGS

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
