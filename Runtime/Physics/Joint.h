#pragma once
// Joint: the component base of the 3D joints; FixedJoint is the one kind. A joint holds the
// Rigidbody on its own game object to another body (or to the world) through a kit joint, keeps
// the anchors and axis that define the two joint frames, the break limits and the collision and
// preprocessing switches. The physics manager delivers a break as "OnJointBreak" (the force's
// magnitude) and then destroys the joint.
//
//     FixedJoint* joint = ...;
//     joint->SetConnectedBody(crane->GetInstanceID());
//     joint->SetBreakForce(1000);
//
// A joint whose game object has no Rigidbody makes no kit joint and stays inert. Main thread only.

#include <cstdint>

#include "Kits/PhysicsKit/PhysicsKit.h"
#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Core/Math/Vector3.h"

class Rigidbody;
class Transform;

class Joint : public Component
{
    QUELLIN_OBJECT_CLASS(Joint, Component)
    DECLARE_OBJECT_SERIALIZE()
public:
    // Frames UpdateFrames computes.
    enum
    {
        kFrameRotations = 1,
        kFramePositions = 2,
        kFrameBoth = 3,
    };
    static const char* const kConnectToItselfText;

    Joint(MemLabelIdentifier label, ObjectCreationMode mode);
    ~Joint() override;
    void CleanupBeforeDestroy() override;
    void AwakeAfterLoad(int32_t mode) override;
    void CheckConsistency() override;
    void ResetToDefaults() override;
    void Deactivate(int32_t mode) override;

    virtual void SetAxis(const Vector3f& axis);
    virtual void SetAnchor(const Vector3f& anchor);
    virtual void SetConnectedAnchor(const Vector3f& anchor);
    virtual void SetAutoConfigureConnectedAnchor(bool value);
    virtual void SetEnableCollision(bool value);
    virtual void CalculateGlobalAnchorAndAxes(Vector3f& anchor, Vector3f& axis, Vector3f& normal) const;
    virtual void Create() = 0;
    virtual void UpdateFrames(int which) = 0;

    void SetConnectedBody(int32_t bodyInstanceID);
    // The body the joint connects to, when it resolves (on any game object, active or not).
    Rigidbody* GetConnectedBody() const;
    void SetBreakForce(float force);
    void SetBreakTorque(float torque);
    float GetBreakForce() const { return m_BreakForce; }
    float GetBreakTorque() const { return m_BreakTorque; }
    void SetEnablePreprocessing(bool value);
    bool GetEnablePreprocessing() const { return m_EnablePreprocessing; }
    bool GetEnableCollision() const { return m_EnableCollision; }
    const Vector3f& GetAnchor() const { return m_Anchor; }
    const Vector3f& GetConnectedAnchor() const { return m_ConnectedAnchor; }
    const Vector3f& GetAxis() const { return m_Axis; }
    void GetConstraintForce(Vector3f& linear, Vector3f& angular) const;
    physkit::Joint* GetKitJoint() const { return m_KitJoint; }
    // The kit objects are going away (physics shut-down): release the kit joint first.
    void ReleaseKitObjects();

protected:
    Rigidbody* GetOwnBody() const;
    bool IsBroken() const;
    // Applies the settings and actors to the kit joint.
    void UpdateKitJoint();
    void ReleaseKitJoint();
    // Frame 0 and 1 from the anchors and axes (which: rotations 1, positions 2).
    void ComputeFrames(int which);

    physkit::Joint* m_KitJoint = nullptr;
    bool m_AutoConfigureConnectedAnchor = true;
    Vector3f m_Anchor = Vector3f::zero();
    Vector3f m_ConnectedAnchor = Vector3f::zero();
    Vector3f m_Axis = Vector3f(1, 0, 0);
    bool m_FramesDirty = true;
    float m_BreakForce;
    float m_BreakTorque;
    bool m_EnableCollision = false;
    bool m_EnablePreprocessing = true;
    PPtr<Rigidbody> m_ConnectedBody;
};

class FixedJoint : public Joint
{
    QUELLIN_OBJECT_CLASS(FixedJoint, Joint)
    DECLARE_OBJECT_SERIALIZE()
public:
    FixedJoint(MemLabelIdentifier label, ObjectCreationMode mode);
    void ResetToDefaults() override;
    void Create() override;
    void UpdateFrames(int which) override;
};

template<class TransferFunction>
void Joint::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}

template<class TransferFunction>
void FixedJoint::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_ConnectedBody, "m_ConnectedBody");
    transfer.Transfer(m_BreakForce, "m_BreakForce");
    transfer.Transfer(m_BreakTorque, "m_BreakTorque");
    transfer.Transfer(m_EnableCollision, "m_EnableCollision");
    transfer.Transfer(m_EnablePreprocessing, "m_EnablePreprocessing");
}

void RegisterClass_Joint();
void RegisterClass_FixedJoint();
