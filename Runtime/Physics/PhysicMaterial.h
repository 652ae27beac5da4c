#pragma once
// PhysicMaterial: the surface of 3D colliders (two frictions, a bounciness and how each combines
// with the other surface's). Each material owns one kit material; colliders that name it give
// their shapes that kit material, and the physics manager's default material decides the kit's
// first material, which shapes without a material use.
//
//     PhysicMaterial* ice = ...;
//     ice->SetDynamicFriction(0.05f);
//     ice->AwakeAfterLoad(kAwakeFromLoadDefault);     // pushes the values into the kit
//
// Main thread only.

#include "Kits/PhysicsKit/PhysicsKit.h"
#include "Runtime/BaseClasses/NamedObject.h"

class PhysicMaterial : public NamedObject
{
    QUELLIN_OBJECT_CLASS(PhysicMaterial, NamedObject)
    DECLARE_OBJECT_SERIALIZE()
public:
    PhysicMaterial(MemLabelIdentifier label, ObjectCreationMode mode);

    void CleanupBeforeDestroy() override;
    void AwakeAfterLoad(int32_t mode) override;
    void ResetToDefaults() override;

    // Values in the order the kit takes them (bounciness clamped into [0, 1] on the way); the
    // target is the own kit material when null; nothing when neither exists.
    void ApplyToKitMaterial(physkit::Material* target = nullptr) const;
    void ReleaseKitMaterial();
    physkit::Material* GetKitMaterial() const { return m_KitMaterial; }

    float GetDynamicFriction() const { return m_DynamicFriction; }
    float GetStaticFriction() const { return m_StaticFriction; }
    float GetBounciness() const { return m_Bounciness; }
    int32_t GetFrictionCombine() const { return m_FrictionCombine; }
    int32_t GetBounceCombine() const { return m_BounceCombine; }
    void SetDynamicFriction(float value) { m_DynamicFriction = value; }
    void SetStaticFriction(float value) { m_StaticFriction = value; }
    void SetBounciness(float value) { m_Bounciness = value; }
    void SetFrictionCombine(int32_t mode) { m_FrictionCombine = mode; }
    void SetBounceCombine(int32_t mode) { m_BounceCombine = mode; }

private:
    int32_t m_FrictionCombine = 0;
    int32_t m_BounceCombine = 0;
    float m_DynamicFriction = 0.6f;
    float m_StaticFriction = 0.6f;
    float m_Bounciness = 0;
    physkit::Material* m_KitMaterial = nullptr;
};

template<class TransferFunction>
void PhysicMaterial::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_DynamicFriction, "dynamicFriction");
    transfer.Transfer(m_StaticFriction, "staticFriction");
    transfer.Transfer(m_Bounciness, "bounciness");
    transfer.Transfer(m_FrictionCombine, "frictionCombine");
    transfer.Transfer(m_BounceCombine, "bounceCombine");
}

void RegisterClass_PhysicMaterial();
