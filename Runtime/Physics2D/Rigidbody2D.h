#pragma once
// Rigidbody2D: makes a game object a moving 2D body. It owns one core body while its game object
// is active, keeps the body's settings in step with its stored fields, moves the body when
// scripts, animation or the transform move the game object, and carries the pose record the
// manager writes back and interpolates. Colliders on its game object, and on children without a
// rigidbody of their own, put their fixtures on its body.
//
//     Rigidbody2D* body = ship->QueryComponent<Rigidbody2D>();
//     body->SetVelocity(Vector2f(2, 0));
//     body->AddForce(Vector2f(0, 50), Rigidbody2D::kForce);
//     body->MovePosition(Vector2f(3, 1));   // a kinematic body arrives after one fixed step
//
// Non-finite arguments to the velocity setters, forces, moves and transform changes are refused
// with a warning: one NaN would spread through the contacts to every touching body.
//
// Main thread only.

#include <cstdint>

#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Physics2D/Core/b2Body.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Physics2D/PhysicsMaterial2D.h"

class Collider2D;
class Transform;
class b2Joint;
struct AnimatorMoveRecord;

class Rigidbody2D : public Component
{
    QUELLIN_OBJECT_CLASS(Rigidbody2D, Component)
    DECLARE_OBJECT_SERIALIZE()
public:
    enum BodyType
    {
        kDynamic = 0,
        kKinematic = 1,
        kStatic = 2
    };
    enum Constraints
    {
        kFreezePositionX = 1,
        kFreezePositionY = 2,
        kFreezeRotation = 4
    };
    enum ForceMode
    {
        kForce = 0,
        kImpulse = 1
    };
    // Transform change bits read here.
    static constexpr uint32_t kPositionChanged = 1;
    static constexpr uint32_t kRotationChanged = 2;
    static constexpr uint32_t kScaleChanged = 8;
    static constexpr uint32_t kMoveRequested = 32;
    static constexpr uint32_t kParentChanged = 64;

    struct Pose
    {
        Vector3f position = Vector3f(0, 0, 0);
        Quaternionf rotation = Quaternionf(0, 0, 0, 1);
    };

    Rigidbody2D(MemLabelIdentifier label, ObjectCreationMode mode);
    ~Rigidbody2D() override;

    void CheckConsistency() override;
    void ResetToDefaults() override;
    void AwakeAfterLoad(int32_t mode) override;
    void Deactivate(int32_t mode) override;
    void CleanupBeforeDestroy() override;

    float GetMass() const { return m_Mass; }
    // With "m_UseAutoMass" set the mass follows the colliders: warns and changes nothing.
    void SetMass(float mass);
    bool GetUseAutoMass() const { return m_UseAutoMass; }

    void CreateBody();
    void DestroyBody();
    // Null without a body, and for a body of a world that is gone.
    b2RigidBody* GetBody() const { return m_BodyGeneration == GetPhysics2DWorldGeneration() ? m_Body : nullptr; }
    Transform* GetTransformPtr() const;

    Vector2f GetVelocity() const;
    void SetVelocity(const Vector2f& velocity);
    // Degrees per second.
    float GetAngularVelocity() const;
    void SetAngularVelocity(float degreesPerSecond);
    void AddForce(const Vector2f& force, int32_t mode);
    void MovePosition(const Vector2f& target);
    void MoveRotation(float degrees);
    void FinishMovePosition();
    void FinishMoveRotation();
    void TransformChanged(uint32_t flags);
    void AnimatorMove(AnimatorMoveRecord& record);
    void UpdateConstraints(bool destroying);
    void ResetNonFinite();

    BodyType GetBodyType() const { return static_cast<BodyType>(m_BodyType); }
    void SetBodyType(int32_t type, bool force = false);
    void SetGravityScale(float scale);
    float GetGravityScale() const { return m_GravityScale; }
    void SetSleepMode(int32_t mode);
    int32_t GetSleepMode() const { return m_SleepingMode; }
    void SetAsleep(bool asleep);
    bool IsSleeping() const;
    void SetMaterial(PhysicsMaterial2D* material);
    PhysicsMaterial2D* GetMaterial() const { return m_Material; }
    void SetSimulated(bool simulated);
    bool GetSimulated() const { return m_Simulated; }
    void SetUseAutoMass(bool automatic) { m_UseAutoMass = automatic; }
    bool GetUseFullKinematicContacts() const { return m_UseFullKinematicContacts; }
    void SetUseFullKinematicContacts(bool value) { m_UseFullKinematicContacts = value; }
    int32_t GetConstraints() const { return m_Constraints; }
    // Stores the bits and rebuilds fixed rotation and the axis joints.
    void SetConstraints(int32_t bits);
    int32_t GetInterpolation() const { return m_Interpolate; }
    // Stores the mode; the interpolation list is rebuilt at the next fixed step.
    void SetInterpolation(int32_t mode);
    int32_t GetCollisionDetection() const { return m_CollisionDetection; }
    float GetLinearDrag() const { return m_LinearDrag; }
    float GetAngularDrag() const { return m_AngularDrag; }
    void SetLinearDrag(float drag);
    void SetAngularDrag(float drag);
    // The distinct colliders owning fixtures of the body, appended; their count.
    int GetAttachedColliders(dynamic_array<Collider2D*>& out) const;
    // The rigidbody of the game object (not `skip`, active in hierarchy), else of the nearest
    // such parent.
    static Rigidbody2D* FindForGameObject(GameObject* go, const Rigidbody2D* skip);

    b2Joint* GetConstraintJointX() const { return m_JointX; }
    b2Joint* GetConstraintJointY() const { return m_JointY; }

    // The manager's pose record.
    Rigidbody2DListNode& GetDepthNode() { return m_DepthNode; }
    Rigidbody2DListNode& GetInterpolationNode() { return m_InterpolationNode; }
    Pose& GetPreviousPose() { return m_PreviousPose; }
    Pose& GetLastWrittenPose() { return m_LastWrittenPose; }
    Pose& GetCurrentPose() { return m_CurrentPose; }
    bool HasPreviousPose() const { return m_HasPreviousPose; }
    void SetHasPreviousPose(bool value) { m_HasPreviousPose = value; }
    bool IsWriting() const { return m_Writing; }
    void SetWriting(bool value) { m_Writing = value; }
    // The manager writes the poses of bodies that lie apart in memory, each one a chain of
    // dependent loads (rigidbody, core body, game object, its component list); it asks for the
    // next body's lines while it writes the current one. A hint only: nothing is read for use.
    void PrefetchForWriteBack() const;
    bool IsMovePositionPending() const { return m_MovePositionPending; }
    bool IsMoveRotationPending() const { return m_MoveRotationPending; }
    // Angular velocity in radians per second, the saved one while a rotation move is pending.
    float GetAngularVelocityRadians() const;

    // The angle about z of a world rotation, in radians.
    static float AngleAboutZ(Quaternionf q);

private:
    // What the core's mass reset asks of the rigidbody (the computed mass comes back through it).
    class MassOwner : public b2BodyOwner
    {
    public:
        explicit MassOwner(Rigidbody2D& owner) : m_Owner(owner) {}
        bool UsesAutoMass() const override { return m_Owner.m_UseAutoMass; }
        float GetMass() const override { return m_Owner.m_Mass; }
        void SetMass(float mass) override;
        bool GetExplicitInertia(float* inertia) const override;
        bool GetExplicitCenterOfMass(b2Vector2* center) const override;
        void UpdateConstraints() override { m_Owner.UpdateConstraints(false); }

    private:
        Rigidbody2D& m_Owner;
    };

    static void InitializeClass();
    void ResetPoses();
    // Forgets a body (and its joints) whose world is gone; true when it did.
    bool ForgetStaleBody();
    // One warning naming the member; true when any value is not finite.
    bool RefuseNonFinite(const char* member, const float* values, int count) const;

    float m_Mass = 1.0f;
    float m_LinearDrag = 0.0f;
    float m_AngularDrag = 0.05f;
    float m_GravityScale = 1.0f;
    bool m_Simulated = true;
    bool m_UseAutoMass = false;
    bool m_UseFullKinematicContacts = false;
    int32_t m_Constraints = 0;
    int32_t m_Interpolate = 0;
    int32_t m_SleepingMode = 1;
    int32_t m_CollisionDetection = 0;
    int32_t m_BodyType = kDynamic;
    PPtr<PhysicsMaterial2D> m_Material;
    bool m_ExplicitCenterOfMass = false;
    bool m_ExplicitInertia = false;
    Vector2f m_CenterOfMass = Vector2f(0, 0);
    float m_Inertia = 1.0f;

    MassOwner m_MassOwner;
    b2RigidBody* m_Body = nullptr;
    uint32_t m_BodyGeneration = 0; // the world generation the body belongs to
    b2Joint* m_JointX = nullptr;
    b2Joint* m_JointY = nullptr;
    Rigidbody2DListNode m_DepthNode;
    Rigidbody2DListNode m_InterpolationNode;
    Pose m_PreviousPose;
    Pose m_LastWrittenPose;
    Pose m_CurrentPose;
    Vector2f m_SavedVelocity = Vector2f(0, 0);
    float m_SavedAngularVelocity = 0;
    bool m_Writing = false;
    bool m_HasPreviousPose = false;
    bool m_MovePositionPending = false;
    bool m_MoveRotationPending = false;
};

template<class TransferFunction>
void Rigidbody2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(4);
    transfer.Transfer(m_BodyType, "m_BodyType", 0x800000);
    transfer.Transfer(m_Simulated, "m_Simulated");
    transfer.Transfer(m_UseFullKinematicContacts, "m_UseFullKinematicContacts");
    transfer.Transfer(m_UseAutoMass, "m_UseAutoMass");
    transfer.Align();
    transfer.Transfer(m_Mass, "m_Mass");
    transfer.Transfer(m_LinearDrag, "m_LinearDrag");
    transfer.Transfer(m_AngularDrag, "m_AngularDrag");
    transfer.Transfer(m_GravityScale, "m_GravityScale");
    transfer.Transfer(m_Material, "m_Material");
    transfer.Transfer(m_Interpolate, "m_Interpolate");
    transfer.Transfer(m_SleepingMode, "m_SleepingMode");
    transfer.Transfer(m_CollisionDetection, "m_CollisionDetection");
    transfer.Transfer(m_Constraints, "m_Constraints", 0x400000);
    if (transfer.IsVersionSmallerOrEqual(1))
    {
        bool fixedAngle = false;
        transfer.Transfer(fixedAngle, "m_FixedAngle");
        if (transfer.DidReadLastProperty())
            m_Constraints = fixedAngle ? (m_Constraints | kFreezeRotation) : (m_Constraints & ~kFreezeRotation);
    }
    if (transfer.IsVersionSmallerOrEqual(3))
    {
        bool kinematic = false;
        transfer.Transfer(kinematic, "m_IsKinematic");
        if (transfer.DidReadLastProperty())
            m_BodyType = kinematic ? kKinematic : kDynamic;
    }
}

void RegisterClass_Rigidbody2D();
