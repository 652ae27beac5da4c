#pragma once
// Rigidbody: makes a game object's colliders move under the simulation. It owns one dynamic kit
// actor, keeps the engine-side copy of the body's settings (mass, damping, gravity, kinematic
// state, freeze constraints, collision detection, interpolation), mirrors its transform into the
// actor when other code moves it, and offers forces, velocities, positions and rotations. Colliders
// on the game object or its children attach their shapes to this actor.
//
//     Rigidbody* body = ship->QueryComponent<Rigidbody>();
//     body->SetMass(1200);
//     body->AddForce(Vector3f(0, 0, 5000), 0);          // script force mode 0: force
//     body->SetConstraints(Rigidbody::kFreezeRotationX | Rigidbody::kFreezeRotationZ);
//
// Main thread only.

#include <cstdint>
#include <vector>

#include "Kits/PhysicsKit/PhysicsKit.h"
#include "Runtime/BaseClasses/Component.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Math/Vector3.h"

class Transform;
class Collider;
struct AnimatorMoveRecord;
struct InterpolationNode;

class Rigidbody : public Component
{
    QUELLIN_OBJECT_CLASS(Rigidbody, Component)
    DECLARE_OBJECT_SERIALIZE()
public:
    enum
    {
        kFreezePositionX = 2,
        kFreezePositionY = 4,
        kFreezePositionZ = 8,
        kFreezeRotationX = 16,
        kFreezeRotationY = 32,
        kFreezeRotationZ = 64,
        kFreezeRotation = 112,
    };

    Rigidbody(MemLabelIdentifier label, ObjectCreationMode mode);
    ~Rigidbody() override;

    void CleanupBeforeDestroy() override;
    void AwakeAfterLoad(int32_t mode) override;
    void CheckConsistency() override;
    void ResetToDefaults() override;
    void SupportedMessagesDidChange(uint32_t mask) override;
    void Deactivate(int32_t mode) override;

    physkit::RigidDynamic* GetActor() const { return m_Actor; }
    Transform* GetTransformPtr() const;
    void CreateActor(bool inScene);
    void ReleaseActor(bool reattach);

    void SetMass(float mass);
    float GetMass() const { return m_Mass; }
    void SetDrag(float drag);
    float GetDrag() const { return m_Drag; }
    void SetAngularDrag(float drag);
    float GetAngularDrag() const { return m_AngularDrag; }
    void SetUseGravity(bool use);
    bool GetUseGravity() const { return m_UseGravity; }
    void SetIsKinematic(bool kinematic);
    bool GetIsKinematic() const { return m_IsKinematic; }
    void SetConstraints(int32_t bits);
    int32_t GetConstraints() const { return m_Constraints; }
    void SetCollisionDetectionMode(int32_t mode);
    int32_t GetCollisionDetectionMode() const { return m_CollisionDetection; }
    void SetDetectCollisions(bool detect);
    bool GetDetectCollisions() const { return m_DetectCollisions; }
    void SetInterpolation(uint8_t mode);
    uint8_t GetInterpolation() const { return m_Interpolate; }
    void SetCenterOfMass(const Vector3f& position);
    void SetInertiaTensor(const Vector3f& tensor);
    // Turns the principal axes of the tensor (the centre of mass stays where it is); the tensor
    // is no longer computed from the shapes.
    void SetInertiaTensorRotation(const Quaternionf& rotation);
    // Root motion: a kinematic body is moved by the animator's delta, a dynamic one takes it as
    // velocity, keeping its own vertical motion by the record's gravity weight.
    void AnimatorMove(AnimatorMoveRecord& record);

    Vector3f GetVelocity() const;
    void SetVelocity(const Vector3f& velocity);
    Vector3f GetAngularVelocity() const;
    void SetAngularVelocity(const Vector3f& velocity);
    Vector3f GetPosition() const;
    Quaternionf GetRotation() const;
    void SetPosition(const Vector3f& position);
    void SetRotation(const Quaternionf& rotation);
    void MovePosition(const Vector3f& position);
    void MoveRotation(const Quaternionf& rotation);
    // Script force modes: 1 impulse, 2 velocity change, 5 acceleration, others force.
    void AddForce(const Vector3f& force, int32_t mode);
    void AddRelativeForce(const Vector3f& force, int32_t mode);
    void AddTorque(const Vector3f& torque, int32_t mode);
    void AddRelativeTorque(const Vector3f& torque, int32_t mode);
    void WakeUp();

    void UpdateMassDistribution();
    void ApplyConstraints();
    void UpdatePoseFromTransform();
    void TransformChanged(uint32_t mask);

    bool GetKinematicTargetFlag() const { return (m_Flags & 1u) != 0; }
    int GetBucketIndex() const { return m_Bucket; }
    void SetBucketIndex(int bucket) { m_Bucket = bucket; }
    InterpolationNode* GetInterpolationNode() const { return m_InterpolationNode; }

    static bool IsValidRotation(const Quaternionf& q);
    // Concave mesh colliders that found this body: re-created when the kinematic flag changes.
    void LinkConcaveMeshCollider(Collider* collider);
    void UnlinkConcaveMeshCollider(Collider* collider);
    const std::vector<Collider*>& GetConcaveMeshColliders() const { return m_ConcaveMeshColliders; }

private:
    void UpdateInterpolationNode();
    void RecreateAttachedColliders();
    static void InitializeClass();

    physkit::RigidDynamic* m_Actor = nullptr;
    float m_Mass = 1;
    float m_Drag = 0;
    float m_AngularDrag = 0.05f;
    bool m_InScene = false;
    bool m_AutomaticInertiaTensor = true;
    bool m_AutomaticCenterOfMass = true;
    bool m_UseGravity = true;
    bool m_IsKinematic = false;
    int32_t m_Constraints = 0;
    int32_t m_CollisionDetection = 0;
    int32_t m_AppliedCollisionDetection = 0;
    bool m_DetectCollisions = true;
    bool m_AppliedDetectCollisions = true;
    uint8_t m_Interpolate = 0;
    uint8_t m_Flags = 0;
    int m_Bucket = -1;
    InterpolationNode* m_InterpolationNode = nullptr;
    std::vector<Collider*> m_ConcaveMeshColliders;
};

template<class TransferFunction>
void Rigidbody::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_Mass, "m_Mass");
    transfer.Transfer(m_Drag, "m_Drag");
    transfer.Transfer(m_AngularDrag, "m_AngularDrag");
    transfer.Transfer(m_UseGravity, "m_UseGravity");
    transfer.Transfer(m_IsKinematic, "m_IsKinematic");
    transfer.Transfer(m_Interpolate, "m_Interpolate");
    if (transfer.IsOldVersion(1))
    {
        bool freezeRotation = false;
        transfer.Transfer(freezeRotation, "m_FreezeRotation");
        m_Constraints = freezeRotation ? kFreezeRotation : 0;
    }
    else
    {
        transfer.Align();
        transfer.Transfer(m_Constraints, "m_Constraints", static_cast<TransferMetaFlags>(0x400001));
    }
    transfer.Transfer(m_CollisionDetection, "m_CollisionDetection");
}

void RegisterClass_Rigidbody();
