#pragma once
// Collider: the base of every 3D collision component. A collider owns at most one kit shape,
// placed on the kit actor of the nearest active Rigidbody on its game object or a parent, or else
// on a static actor of its own. The base does everything that does not depend on the geometry:
// finding the actor, creating and releasing the shape, flags, filter data, material, contact
// offset, the shape's pose relative to its actor, reactions to transform, layer, enable and
// trigger changes, and the list of ignored colliders. Subclasses (BoxCollider, SphereCollider,
// CapsuleCollider) supply the geometry.
//
// Filter data of every shape, four 32-bit words (simulation / query):
//   0: layer (bits 0-7) | report bits (0x21C00 stay receivers, 0x21400 enter/exit receivers)
//   1: low 32 bits of the collider's address
//   2: 1 static actor, 2 dynamic actor, +4 continuous, +8 continuous dynamic, +16 no collisions
//      (simulation only; 0 in the query data)
//   3: high 32 bits of the collider's address
//
// It also keeps the box test the physics queries use to cull candidate colliders, four query boxes
// at a time:
//
//     Collider::QueryBoxes queries = ...;              // four boxes, structure of arrays
//     Collider::Box boxes[2] = {{{0, 0, 0}, {1, 1, 1}}, {{5, 0, 0}, {1, 1, 1}}};
//     bool hit = Collider::IntersectsBounds(queries, boxes, 2);
//
// Main thread only (IntersectsBounds: any thread).

#include <cstdint>
#include <string>
#include <vector>

#include "Kits/PhysicsKit/PhysicsKit.h"
#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Physics/PhysicMaterial.h"

class GameObject;
class Rigidbody;
class Transform;
struct DeferredColliderMessage;

// The bounds of the game object's renderer in the game object's own space (centre and extents, an
// axis-aligned box around the renderer's box), refreshed first when stale. False, with a zero box,
// without a renderer or when the renderer's box has no extent. Colliders added from code fit
// themselves to it.
bool CalculateRendererWorldBounds(GameObject& gameObject, Vector3f& center, Vector3f& extents);
// Whether the game object's renderer draws from a statically combined mesh.
bool IsRendererStaticallyCombined(GameObject& gameObject);

class Collider : public Component
{
    QUELLIN_OBJECT_CLASS(Collider, Component)
    DECLARE_OBJECT_SERIALIZE()
public:
    // Four axis-aligned boxes, one per lane: centres and extents (half sizes).
    struct QueryBoxes
    {
        float centerX[4];
        float centerY[4];
        float centerZ[4];
        float extentX[4];
        float extentY[4];
        float extentZ[4];
    };
    // One box: centre x, y, z, then extent x, y, z.
    struct Box
    {
        float center[3];
        float extent[3];
    };

    // True as soon as a listed box overlaps one of the four query boxes: on every axis the centres
    // lie no further apart than the sum of the extents (touching boxes overlap). False after the
    // whole list, for a count of 0 or less, and for a null list.
    static bool IntersectsBounds(const QueryBoxes& queries, const Box* boxes, int32_t count);

    // Transform change flags handled here.
    static constexpr uint32_t kPositionChanged = 1;
    static constexpr uint32_t kRotationChanged = 2;
    static constexpr uint32_t kScaleChanged = 8;
    static constexpr uint32_t kParentChanged = 0x40;
    static constexpr uint32_t kOwnGeometryChanged = 0x80000000u;
    static constexpr uint32_t kStayReportBits = 0x21C00;
    static constexpr uint32_t kEnterExitReportBits = 0x21400;

    Collider(MemLabelIdentifier label, ObjectCreationMode mode);
    ~Collider() override;

    void CleanupBeforeDestroy() override;
    void AwakeAfterLoad(int32_t mode) override;
    void ResetToDefaults() override;
    void SupportedMessagesDidChange(uint32_t mask) override;
    void Deactivate(int32_t mode) override;
    bool HasEnabledProperty() const override { return true; }
    bool GetEnabled() const override { return m_Enabled; }
    void SetEnabled(bool enabled) override;

    virtual bool SupportsMaterial() const { return true; }
    virtual bool SupportsIsTrigger() const { return true; }
    virtual void SetIsTrigger(bool trigger);
    bool GetIsTrigger() const { return m_IsTrigger; }
    // The rigid body whose actor holds the shape (null without a shape or on a static actor).
    Rigidbody* GetRigidbody() const;
    // World bounds: centre and extents.
    virtual void GetBounds(Vector3f& center, Vector3f& extents) const;
    // Builds the geometry and attaches it (ignoring that body when looking for one).
    virtual void Create(Rigidbody* ignore) = 0;
    virtual void ScaleChanged() = 0;
    virtual void Cleanup();
    void ReCreate();
    void CreateIfEnabled();
    // Rotation and translation of the collider's frame in world space, no scale.
    virtual Matrix4x4f GetUnscaledWorldMatrix(const Transform& transform) const;
    virtual void TransformChanged(uint32_t flags);
    virtual void UpdateStaticPose();

    physkit::Shape* GetShape() const { return m_Shape; }
    Transform* GetTransformPtr() const;
    bool CalculateTransform(const Transform& bodyTransform, Matrix4x4f& out) const;
    void SetLocalPoseAndWake(const Matrix4x4f& matrix);
    void UpdateAttachedRigidbodyMass();
    Rigidbody* FindAttachedRigidbody(Rigidbody* ignore) const;
    void SetIgnoreCollision(Collider* other, bool ignore);
    bool IsIgnoringCollisionWith(const Collider* other) const;
    int32_t GetMaterial() const { return m_Material.GetInstanceID(); }
    void SetMaterial(int32_t instanceID);
    physkit::Material* GetKitMaterial() const;
    void RecreateIgnoringRigidbody(Rigidbody* body);
    void UpdateLayer();
    void SetCollisionDetectionDisabled(bool disabled);
    float GetContactOffset() const { return m_ContactOffset; }
    // "Scene hierarchy path \"<path>\"".
    std::string GetHierarchyPathText() const;
    // Report bits of word 0 for one message mask.
    static uint32_t ReportBitsForMask(uint32_t mask);

protected:
    // Attaches the geometry to the found body's actor or to a new static actor of its own.
    void CreateWithGeometry(const physkit::Geometry& geometry, Rigidbody* ignore);
    void AttachShapeToActor(const physkit::Geometry& geometry, physkit::RigidActor& actor, int32_t mode,
                            bool collisionsDisabled);
    void TransformChangedBase(uint32_t flags);
    // Steps 1-5 shared by the geometry subclasses after the base part.
    void TransformChangedGeometry(uint32_t flags);
    void LinkMessage(DeferredColliderMessage& node);
    void UnlinkMessage(DeferredColliderMessage& node);
    // A static collider's own actor leaves the scene with its object and is kept, with its shape,
    // until the object comes back (a pooled object makes that trip over and over).
    bool CanKeepStaticActor(physkit::Shape& shape) const;
    bool ReviveKeptShape(physkit::Shape& shape, const physkit::Geometry& geometry, physkit::Material* material);
    void ReleaseKeptShape();
    void SetShapeFilterData(physkit::Shape& shape, uint32_t messageMask, uint32_t word2) const;

    PPtr<PhysicMaterial> m_Material;
    physkit::Shape* m_Shape = nullptr;
    // The shape of the static actor kept out of the scene while the object is inactive, and the
    // physics generation it belongs to; m_Shape stays null meanwhile, as with no actor at all.
    physkit::Shape* m_KeptShape = nullptr;
    uint32_t m_KeptGeneration = 0;
    bool m_KeepOnCleanup = false;
    bool m_IsTrigger = false;
    bool m_Enabled = true;
    std::vector<Collider*> m_IgnoredColliders; // sorted by address
    float m_ContactOffset = 0;

    static void InitializeClass();
};

template<class TransferFunction>
void Collider::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    if (SupportsMaterial())
        transfer.Transfer(m_Material, "m_Material");
    if (SupportsIsTrigger())
        transfer.Transfer(m_IsTrigger, "m_IsTrigger");
    transfer.Transfer(m_Enabled, "m_Enabled");
    transfer.Align();
}

void RegisterClass_Collider();
