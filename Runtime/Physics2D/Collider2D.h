#pragma once
// Collider2D: the abstract base of the 2D collision components (EdgeCollider2D,
// PolygonCollider2D). It owns the fixtures carrying its shapes and places them on the body of the
// Rigidbody2D it belongs to, or on the manager's static ground body when there is none. It decides
// friction, bounciness, density and the trigger flag, and keeps the fixtures in step with
// transform, hierarchy, layer and activation changes. Kinds supply CreateShapes and attach their
// shapes with AttachShapes.
//
//     collider->Recreate(true, nullptr);        // rebuild, pairs continue as stays when touching
//     Rigidbody2D* body = collider->GetAttachedRigidbody(true);
//
// Main thread only.

#include <cstdint>

#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Physics2D/PhysicsMaterial2D.h"

class Polygon2D;
class Rigidbody2D;
class Transform;
class b2RigidBody;
class b2Shape;
class b2ShapeBinding;

class Collider2D : public Behaviour
{
    QUELLIN_OBJECT_CLASS(Collider2D, Behaviour)
    DECLARE_OBJECT_SERIALIZE()
public:
    static constexpr uint32_t kPositionChanged = 1;
    static constexpr uint32_t kRotationChanged = 2;
    static constexpr uint32_t kScaleChanged = 8;
    static constexpr uint32_t kParentChanged = 64;

    Collider2D(MemLabelIdentifier label, ObjectCreationMode mode);
    ~Collider2D() override;

    void CheckConsistency() override;
    void ResetToDefaults() override;
    void AwakeAfterLoad(int32_t mode) override;
    void Deactivate(int32_t mode) override;
    void AddToManager() override;
    void RemoveFromManager() override;
    void CleanupBeforeDestroy() override;

    // Builds the kind's shapes and attaches them (AttachShapes).
    virtual void CreateShapes(Rigidbody2D* ignore) = 0;
    // The "OnSetPolygon2D" handler; nothing in the base.
    virtual void SetPolygon2D(const Polygon2D& polygon) {}

    void Recreate(bool withMessages, Rigidbody2D* ignore);
    void DestroyShapes(bool withMessages);
    // The body receiving the shapes and the matrix from the collider's space to that body's.
    b2RigidBody* ComputeBodyTransform(Rigidbody2D* ignore, Matrix4x4f& matrix) const;
    void AttachShapes(const Matrix4x4f& buildTransform, b2RigidBody* body, const b2Shape* const* shapes, int count);
    void GetMaterialValues(float& friction, float& bounciness) const;
    void ApplyMaterial();
    static void RefilterRigidbodyColliders(Rigidbody2D& rigidbody);
    void TransformChanged(uint32_t flags);
    // Re-filters the fixtures and wakes their body ("OnLayersChanged").
    void ReapplyFilter();
    // Wakes every body touching the fixtures' body.
    void WakeTouchingBodies();
    Rigidbody2D* GetAttachedRigidbody(bool search) const;
    bool OverlapPoint(const Vector2f& point) const;

    const dynamic_array<b2ShapeBinding*>& GetFixtures() const { return m_Fixtures; }
    const Matrix4x4f& GetBuildTransform() const { return m_BuildTransform; }
    Transform* GetTransformPtr() const;

    float GetDensity() const { return m_Density; }
    void SetDensity(float density) { m_Density = density; }
    PhysicsMaterial2D* GetMaterial() const { return m_Material; }
    void SetMaterial(PhysicsMaterial2D* material) { m_Material = material; }
    bool GetIsTrigger() const { return m_IsTrigger; }
    void SetIsTrigger(bool trigger) { m_IsTrigger = trigger; }
    bool GetUsedByEffector() const { return m_UsedByEffector; }
    const Vector2f& GetOffset() const { return m_Offset; }
    void SetOffset(const Vector2f& offset) { m_Offset = offset; }

protected:
    float m_Density = 1.0f;
    PPtr<PhysicsMaterial2D> m_Material;
    bool m_IsTrigger = false;
    bool m_UsedByEffector = false;
    Vector2f m_Offset = Vector2f(0, 0);

private:
    static void InitializeClass();

    dynamic_array<b2ShapeBinding*> m_Fixtures;
    uint32_t m_FixturesGeneration = 0; // the world generation the fixtures belong to
    Matrix4x4f m_BuildTransform;
    Vector3f m_BuildScale = Vector3f(1, 1, 1);
};

template<class TransferFunction>
void Collider2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Density, "m_Density");
    transfer.Transfer(m_Material, "m_Material");
    transfer.Transfer(m_IsTrigger, "m_IsTrigger");
    transfer.Transfer(m_UsedByEffector, "m_UsedByEffector");
    transfer.Align();
    transfer.Transfer(m_Offset, "m_Offset");
}

// Whether each coordinate is finite.
inline bool IsFinite2D(const Vector2f& v)
{
    return __builtin_isfinite(v.x) && __builtin_isfinite(v.y);
}

void RegisterClass_Collider2D();
