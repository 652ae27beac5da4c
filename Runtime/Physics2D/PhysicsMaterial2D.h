#pragma once
// PhysicsMaterial2D: friction and bounciness of 2D contacts. A collider takes them from its own
// material, else from its rigidbody's, else from the 2D settings' default material, else the
// defaults below (Collider2D::GetMaterialValues). Colliders read the values when they build their
// fixtures; changing a material does not reach fixtures that already exist.
//
//     PhysicsMaterial2D* ice = ...;
//     ice->SetFriction(0.02f);
//     ice->CheckConsistency();          // both values kept in [0, 100000]

#include "Runtime/BaseClasses/NamedObject.h"

class PhysicsMaterial2D : public NamedObject
{
    QUELLIN_OBJECT_CLASS(PhysicsMaterial2D, NamedObject)
    DECLARE_OBJECT_SERIALIZE()
public:
    static constexpr float kDefaultFriction = 0.4f;
    static constexpr float kDefaultBounciness = 0.0f;

    PhysicsMaterial2D(MemLabelIdentifier label, ObjectCreationMode mode);

    void CheckConsistency() override;
    void ResetToDefaults() override;

    float GetFriction() const { return m_Friction; }
    float GetBounciness() const { return m_Bounciness; }
    void SetFriction(float value) { m_Friction = value; }
    void SetBounciness(float value) { m_Bounciness = value; }

private:
    float m_Friction = kDefaultFriction;
    float m_Bounciness = kDefaultBounciness;
};

template<class TransferFunction>
void PhysicsMaterial2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Friction, "friction");
    transfer.Transfer(m_Bounciness, "bounciness");
}

void RegisterClass_PhysicsMaterial2D();
