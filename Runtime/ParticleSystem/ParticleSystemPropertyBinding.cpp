#include "Runtime/ParticleSystem/ParticleSystemPropertyBinding.h"

#include <algorithm>

#include "Runtime/Core/Interfaces/ModuleInterfaces.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"

namespace
{
bool KeyLess(const ModulePropertyRecord& a, uint32_t key)
{
    return static_cast<int32_t>(a.key) < static_cast<int32_t>(key);
}

ParticleSystemPropertyBinding* s_Binding = nullptr;
} // namespace

ParticleSystemPropertyBinding::ParticleSystemPropertyBinding()
{
    const IParticleSystemModulePropertyBindings* modules[] = {
        &m_ClampVelocity, &m_Collision,       &m_ColorBySpeed,    &m_Color,   &m_ExternalForces,
        &m_Emission,      &m_Force,           &m_InheritVelocity, &m_Initial, &m_Lights,
        &m_Noise,         &m_RotationBySpeed, &m_Rotation,        &m_Shape,   &m_SizeBySpeed,
        &m_Size,          &m_Trail,           &m_Trigger,         &m_UV,      &m_Velocity,
    };
    for (const IParticleSystemModulePropertyBindings* module : modules)
        module->GetAnimatableProperties(m_Table);
    std::sort(m_Table.begin(), m_Table.end(), [](const ModulePropertyRecord& a, const ModulePropertyRecord& b) {
        return static_cast<int32_t>(a.key) < static_cast<int32_t>(b.key);
    });
}

const ModulePropertyRecord* ParticleSystemPropertyBinding::FindRecord(uint32_t key) const
{
    auto it = std::lower_bound(m_Table.begin(), m_Table.end(), key, KeyLess);
    if (it == m_Table.end() || it->key != key)
        return nullptr;
    return &*it;
}

float ParticleSystemPropertyBinding::ReadFloat(const BoundCurve& curve) const
{
    const ModulePropertyRecord* record = FindRecord(static_cast<uint32_t>(curve.customValue));
    if (record == nullptr || curve.targetObject == nullptr)
        return 0.0f;
    return record->module->GetFloatValue(*static_cast<ParticleSystem*>(curve.targetObject), record->index);
}

void ParticleSystemPropertyBinding::WriteFloat(const BoundCurve& curve, float value) const
{
    const ModulePropertyRecord* record = FindRecord(static_cast<uint32_t>(curve.customValue));
    if (record == nullptr || curve.targetObject == nullptr)
        return;
    record->module->SetFloatValue(*static_cast<ParticleSystem*>(curve.targetObject), record->index, value);
}

bool ParticleSystemPropertyBinding::CreateBinding(const char* attribute, bool, GenericBinding& out) const
{
    out.attribute = AnimationAttributeHash(attribute);
    const ModulePropertyRecord* record = FindRecord(out.attribute);
    return record != nullptr && record->valueType != kBoundNone;
}

int32_t ParticleSystemPropertyBinding::BindToTarget(Object*, const GenericBinding& binding, BoundCurve& outCurve) const
{
    if (binding.isPPtrCurve)
        return kBoundNone;
    outCurve.customValue = static_cast<uint64_t>(binding.attribute);
    const ModulePropertyRecord* record = FindRecord(binding.attribute);
    return record != nullptr ? record->valueType : kBoundNone;
}

void RegisterParticleSystemAnimationBinding()
{
    IAnimation* animation = GetTorvikAnimationInterface();
    if (animation == nullptr || s_Binding != nullptr)
        return;
    s_Binding = new ParticleSystemPropertyBinding();
    animation->RegisterCustomBinding(ParticleSystemPropertyBinding::kParticleSystemClassID,
                                     ParticleSystemPropertyBinding::kCustomBindingType, s_Binding);
}

void CleanupParticleSystemAnimationBinding()
{
    delete s_Binding;
    s_Binding = nullptr;
}

const ParticleSystemPropertyBinding* GetParticleSystemPropertyBinding()
{
    return s_Binding;
}
