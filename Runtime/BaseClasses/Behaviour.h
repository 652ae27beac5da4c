#pragma once
// Behaviour: a component that can be switched on and off. While it is enabled and its game
// object is active in hierarchy it is a member of the update managers its class chooses
// (BehaviourManager.h), which call Update, FixedUpdate or LateUpdate once per pass.
//
//     class Turret : public Behaviour
//     {
//         QUELLIN_OBJECT_CLASS(Turret, Behaviour)
//     public:
//         Turret(MemLabelIdentifier label, ObjectCreationMode mode) : Behaviour(label, mode), m_Node(this) {}
//         void Update() override { ... }
//         void AddToManager() override { GetBehaviourManager().AppendBehaviour(m_Node, 0); }
//         void RemoveFromManager() override { m_Node.RemoveFromList(); }
//     private:
//         BehaviourListNode m_Node;
//     };
//
//     turret->SetEnabled(false);   // leaves its managers
//
// Main thread only.

#include <cstdint>

#include "Runtime/BaseClasses/BehaviourManager.h"
#include "Runtime/BaseClasses/Component.h"

class Behaviour : public Component
{
    QUELLIN_OBJECT_CLASS(Behaviour, Component)
    // Component's fields, "m_Enabled" (UInt8), then alignment to 4.
    DECLARE_OBJECT_SERIALIZE()
public:
    Behaviour(MemLabelIdentifier label, ObjectCreationMode mode);
    ~Behaviour() override;

    // Component's after-load operation, then the membership rule.
    void AwakeAfterLoad(int32_t mode) override;
    // Leaves the managers; the enabled switch is kept.
    void Deactivate(int32_t mode) override;
    bool HasEnabledProperty() const override { return true; }
    bool GetEnabled() const override { return m_Enabled != 0; }
    // Stores the switch and joins or leaves the managers accordingly.
    void SetEnabled(bool enabled) override;

    // The passes' calls.
    virtual void Update() {}
    virtual void FixedUpdate() {}
    virtual void LateUpdate() {}
    // Join and leave the managers the concrete class serves.
    virtual void AddToManager() = 0;
    virtual void RemoveFromManager() = 0;

    // Joins when enabled and `activeInHierarchy`, leaves otherwise.
    void UpdateManagerMembership(bool activeInHierarchy);
    bool IsAddedToManager() const { return m_IsAddedToManager != 0; }

private:
    bool IsOwnerActiveInHierarchy() const;

    uint8_t m_Enabled;
    uint8_t m_IsAddedToManager;
};

template<class TransferFunction>
void Behaviour::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Enabled, "m_Enabled", 0x0101);
    transfer.Align();
}

void RegisterClass_Behaviour();
