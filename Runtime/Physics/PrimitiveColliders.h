#pragma once
// The three primitive colliders: a box (centre and size), a sphere (radius and centre) and a
// capsule (radius, total height, axis and centre). Each turns its fields and the transform's lossy
// world scale into a kit geometry and keeps it in step when the fields or the scale change; actors,
// flags, filter data and poses are the Collider base's.
//
//     BoxCollider* hull = ...;
//     hull->SetSize(Vector3f(2, 1, 6));
//     Vector3f half = hull->GetScaledSize(Vector3f::one());
//
// Main thread only.

#include "Runtime/Physics/Collider.h"
#include "Runtime/Physics/PhysicsManager.h"

class BoxCollider : public Collider
{
    QUELLIN_OBJECT_CLASS(BoxCollider, Collider)
    DECLARE_OBJECT_SERIALIZE()
public:
    static const char* const kNegativeScaleWarning;

    BoxCollider(MemLabelIdentifier label, ObjectCreationMode mode);
    ~BoxCollider() override;
    void CleanupBeforeDestroy() override;
    void AwakeAfterLoad(int32_t mode) override;
    void ResetToDefaults() override;
    // Fits the box around the renderer's bounds (a statically combined mesh warns: its bounds
    // are the combined mesh's, not the object's).
    void ResetWithScripts() override;
    void Create(Rigidbody* ignore) override;
    void ScaleChanged() override;
    void Cleanup() override;
    Matrix4x4f GetUnscaledWorldMatrix(const Transform& transform) const override;
    void TransformChanged(uint32_t flags) override;
    void UpdateStaticPose() override;

    void SetSize(const Vector3f& size);
    void SetCenter(const Vector3f& center);
    const Vector3f& GetSize() const { return m_Size; }
    const Vector3f& GetCenter() const { return m_Center; }
    // Half extents under the world scale times the multiplier (each at least the float epsilon).
    Vector3f GetScaledSize(const Vector3f& multiplier);
    Vector3f GetWorldCenter() const;

private:
    Vector3f m_Center = Vector3f::zero();
    Vector3f m_Size = Vector3f::one();
    DeferredColliderMessage m_NegativeScaleMessage;
    DeferredColliderMessage m_StaticMeshMessage;
};

class SphereCollider : public Collider
{
    QUELLIN_OBJECT_CLASS(SphereCollider, Collider)
    DECLARE_OBJECT_SERIALIZE()
public:
    SphereCollider(MemLabelIdentifier label, ObjectCreationMode mode);
    void AwakeAfterLoad(int32_t mode) override;
    void ResetToDefaults() override;
    // Fits itself around the renderer's bounds.
    void ResetWithScripts() override;
    void GetBounds(Vector3f& center, Vector3f& extents) const override;
    void Create(Rigidbody* ignore) override;
    void ScaleChanged() override;
    Matrix4x4f GetUnscaledWorldMatrix(const Transform& transform) const override;
    void UpdateStaticPose() override;

    void SetRadius(float radius);
    void SetCenter(const Vector3f& center);
    float GetRadius() const { return m_Radius; }
    const Vector3f& GetCenter() const { return m_Center; }
    float GetScaledRadius(const Vector3f& multiplier) const;

private:
    float m_Radius = 0.5f;
    Vector3f m_Center = Vector3f::zero();
};

class CapsuleCollider : public Collider
{
    QUELLIN_OBJECT_CLASS(CapsuleCollider, Collider)
    DECLARE_OBJECT_SERIALIZE()
public:
    CapsuleCollider(MemLabelIdentifier label, ObjectCreationMode mode);
    void AwakeAfterLoad(int32_t mode) override;
    void ResetToDefaults() override;
    // Fits itself around the renderer's bounds.
    void ResetWithScripts() override;
    void GetBounds(Vector3f& center, Vector3f& extents) const override;
    void Create(Rigidbody* ignore) override;
    void ScaleChanged() override;
    Matrix4x4f GetUnscaledWorldMatrix(const Transform& transform) const override;
    void UpdateStaticPose() override;

    void SetRadius(float radius);
    void SetHeight(float height);
    void SetDirection(int32_t direction);
    void SetCenter(const Vector3f& center);
    float GetRadius() const { return m_Radius; }
    float GetHeight() const { return m_Height; }
    int32_t GetDirection() const { return m_Direction; }
    const Vector3f& GetCenter() const { return m_Center; }
    // Radius and cylinder length under the world scale times the multiplier.
    void GetScaledRadiusAndHeight(const Vector3f& multiplier, float& radius, float& length) const;
    Vector3f GetWorldCenter() const;

private:
    physkit::Geometry MakeGeometry() const;
    float m_Radius = 0.5f;
    float m_Height = 1;
    int32_t m_Direction = 1;
    Vector3f m_Center = Vector3f::zero();
};

template<class TransferFunction>
void BoxCollider::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    if (transfer.IsOldVersion(1))
    {
        Vector3f extents = m_Size * 0.5f;
        transfer.Transfer(extents, "m_Extents");
        m_Size = extents * 2.0f;
    }
    else
        transfer.Transfer(m_Size, "m_Size");
    transfer.Transfer(m_Center, "m_Center");
}

template<class TransferFunction>
void SphereCollider::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_Radius, "m_Radius");
    transfer.Transfer(m_Center, "m_Center");
}

template<class TransferFunction>
void CapsuleCollider::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Radius, "m_Radius");
    transfer.Transfer(m_Height, "m_Height");
    transfer.Transfer(m_Direction, "m_Direction");
    transfer.Transfer(m_Center, "m_Center");
}

void RegisterClass_BoxCollider();
void RegisterClass_SphereCollider();
void RegisterClass_CapsuleCollider();
