#pragma once
// ParticleSystemPropertyBinding: the animation binding (custom kind 27 of the particle system
// class) that lets clips animate particle settings by name, "looping" or
// "InitialModule.startSpeed.scalar". It gathers the names every module's bindings object
// registers into one table sorted by key (the name's CRC-32 compared as a signed integer) and
// forwards each read and write to the module that registered the name. Main thread only.
//
//     GenericBinding binding;
//     if (GetParticleSystemPropertyBinding()->CreateBinding("looping", false, binding))
//         ...; // binding.attribute holds the name's key either way

#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Camera/AnimationBindings/AnimationBinding.h"
#include "Runtime/ParticleModules/ParticleSystemModulePropertyBindings.h"

class ParticleSystemPropertyBinding : public IAnimationBinding
{
public:
    enum
    {
        kCustomBindingType = 27,
        kParticleSystemClassID = 198,
    };
    ParticleSystemPropertyBinding();

    float ReadFloat(const BoundCurve& curve) const override;
    void WriteFloat(const BoundCurve& curve, float value) const override;
    void WriteObjectReference(const BoundCurve&, int32_t) const override {}
    int32_t ReadObjectReference(const BoundCurve&) const override { return 0; }
    bool CreateBinding(const char* attribute, bool isObjectReference, GenericBinding& out) const override;
    int32_t BindToTarget(Object* target, const GenericBinding& binding, BoundCurve& outCurve) const override;
    std::string AttributeNameQuery(const char*) const override { return std::string(); }
    std::string DefaultAttributeName() const override { return std::string(); }

    // The entry of a key (lower-bound search in signed key order), null when absent.
    const ModulePropertyRecord* FindRecord(uint32_t key) const;
    const std::vector<ModulePropertyRecord>& GetTable() const { return m_Table; }

private:
    // One of each module's bindings, in the order their names enter the table.
    ClampVelocityModulePropertyBindings m_ClampVelocity;
    CollisionModulePropertyBindings m_Collision;
    ColorBySpeedModulePropertyBindings m_ColorBySpeed;
    ColorModulePropertyBindings m_Color;
    ExternalForcesModulePropertyBindings m_ExternalForces;
    EmissionModulePropertyBindings m_Emission;
    ForceModulePropertyBindings m_Force;
    InheritVelocityModulePropertyBindings m_InheritVelocity;
    InitialModulePropertyBindings m_Initial;
    LightsModulePropertyBindings m_Lights;
    NoiseModulePropertyBindings m_Noise;
    RotationBySpeedModulePropertyBindings m_RotationBySpeed;
    RotationModulePropertyBindings m_Rotation;
    ShapeModulePropertyBindings m_Shape;
    SizeBySpeedModulePropertyBindings m_SizeBySpeed;
    SizeModulePropertyBindings m_Size;
    TrailModulePropertyBindings m_Trail;
    TriggerModulePropertyBindings m_Trigger;
    UVModulePropertyBindings m_UV;
    VelocityModulePropertyBindings m_Velocity;
    std::vector<ModulePropertyRecord> m_Table;
};

// Made and registered with the animation module (when there is one) by the particle system's
// class start-up; released after the particle system manager at its cleanup.
void RegisterParticleSystemAnimationBinding();
void CleanupParticleSystemAnimationBinding();
// Null when the engine has no animation module.
const ParticleSystemPropertyBinding* GetParticleSystemPropertyBinding();
