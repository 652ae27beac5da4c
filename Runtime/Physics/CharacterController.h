#pragma once
// CharacterController: a collider that moves its game object by explicit displacement instead of
// by simulation, over the kit's upright capsule controller. Move sweeps the capsule through the
// scene (sliding, steps and slopes are the kit's), writes the new position to the transform, keeps
// a velocity and the last collision flags, and sends "OnControllerColliderHit" for every shape the
// move touched, in hit order.
//
//     CharacterController* walker = ...;
//     uint32_t flags = walker->Move(Vector3f(0.1f, -0.2f, 0));   // 1 sides, 2 above, 4 below
//     bool grounded = walker->IsGrounded();
//
// The hit message's argument is a script ControllerColliderHit made by the function the scripting
// side installs (SetControllerHitScriptFunction); the native record travels with it. Main thread.

#include <cstdint>

#include "Runtime/Physics/Collider.h"

class CharacterController;
struct AnimatorMoveRecord;

// One shape hit during a move.
struct ControllerHitRecord
{
    Collider* collider = nullptr;
    Vector3f point = Vector3f::zero();
    Vector3f normal = Vector3f::zero();
    Vector3f moveDirection = Vector3f::zero();
    float moveLength = 0;
};
typedef void* ControllerHitScriptFunction(CharacterController& controller, const ControllerHitRecord& hit);
void SetControllerHitScriptFunction(ControllerHitScriptFunction* function);

// The scene-query pre-filter of a move: the controller's own shape, colliders on its game object or
// below it, ignored layers and ignored pairs never block.
class ControllerContactFilter : public physkit::QueryFilterCallback
{
public:
    physkit::QueryHitType preFilter(const physkit::FilterData& queryData, const physkit::Shape* shape,
                                    const physkit::RigidActor* actor, uint32_t& hitFlags) override;
    physkit::QueryHitType postFilter(const physkit::FilterData&, const physkit::QueryHit&) override
    {
        return physkit::kQueryHitBlock;
    }
    physkit::Shape* ownShape = nullptr;
    CharacterController* owner = nullptr;
};

class CharacterController : public Collider
{
    QUELLIN_OBJECT_CLASS(CharacterController, Collider)
    DECLARE_OBJECT_SERIALIZE()
public:
    static const char* const kTriggerText;

    CharacterController(MemLabelIdentifier label, ObjectCreationMode mode);
    ~CharacterController() override;
    void CleanupBeforeDestroy() override;
    void AwakeAfterLoad(int32_t mode) override;
    void ResetToDefaults() override;
    // Stands the capsule on the renderer's bounds (radius and height from their far sides).
    void ResetWithScripts() override;
    void SetIsTrigger(bool trigger) override;
    void GetBounds(Vector3f& center, Vector3f& extents) const override;
    void Create(Rigidbody* ignore) override;
    void ScaleChanged() override;
    void Cleanup() override;
    void TransformChanged(uint32_t flags) override;

    uint32_t Move(const Vector3f& motion);
    // Root motion: the animator's delta moves the controller, its vertical part blended by the
    // record's gravity weight with the fall the controller accumulates in verticalSpeed.
    void AnimatorMove(AnimatorMoveRecord& record);
    bool IsGrounded() const { return (m_CollisionFlags & 4) != 0; }
    uint8_t GetCollisionFlags() const { return m_CollisionFlags; }
    const Vector3f& GetVelocity() const { return m_Velocity; }
    float GetVerticalSpeed() const { return m_VerticalSpeed; }
    void SetVerticalSpeed(float speed) { m_VerticalSpeed = speed; }

    void SetRadius(float radius);
    void SetHeight(float height);
    float GetRadius() const { return m_Radius; }
    float GetHeight() const { return m_Height; }
    void SetSlopeLimit(float degrees) { m_SlopeLimit = degrees; }
    void SetStepOffset(float offset) { m_StepOffset = offset; }
    void SetSkinWidth(float width) { m_SkinWidth = width; }
    void SetMinMoveDistance(float distance) { m_MinMoveDistance = distance; }
    void SetCenter(const Vector3f& center) { m_Center = center; }
    void SetDetectCollisions(bool detect);
    float GetSlopeLimit() const { return m_SlopeLimit; }
    float GetStepOffset() const { return m_StepOffset; }
    const Vector3f& GetCenter() const { return m_Center; }
    // Radius and cylinder length under the lossy world scale (the capsule stays upright).
    void GetScaledRadiusAndHeight(float& radius, float& cylinderLength) const;
    physkit::Controller* GetKitController() const { return m_Controller; }
    // Time of the previous move (0 before the first).
    double GetLastMoveTime() const { return m_LastMoveTime; }

private:
    static void InitializeClass();
    bool Validate();
    void ApplySize();
    Vector3f WorldCenter() const;

    physkit::Controller* m_Controller = nullptr;
    ControllerContactFilter m_ContactFilter;
    float m_MinMoveDistance = 0.001f;
    float m_SkinWidth = 0.08f;
    float m_SlopeLimit = 45;
    float m_StepOffset = 0.3f;
    float m_Height = 2;
    float m_Radius = 0.3f;
    Vector3f m_Center = Vector3f::zero();
    bool m_DetectCollisions = true;
    float m_VerticalSpeed = 0;
    Vector3f m_Velocity = Vector3f::zero();
    uint8_t m_CollisionFlags = 0;
    double m_LastMoveTime = 0;
};

template<class TransferFunction>
void CharacterController::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_Height, "m_Height");
    transfer.Transfer(m_Radius, "m_Radius");
    transfer.Transfer(m_SlopeLimit, "m_SlopeLimit");
    transfer.Transfer(m_StepOffset, "m_StepOffset");
    transfer.Transfer(m_SkinWidth, "m_SkinWidth");
    transfer.Transfer(m_MinMoveDistance, "m_MinMoveDistance");
    transfer.Transfer(m_Center, "m_Center");
    if (transfer.IsReading() && transfer.IsVersionSmallerOrEqual(1) && m_SlopeLimit > 45)
        m_SlopeLimit = 45;
}

void RegisterClass_CharacterController();
