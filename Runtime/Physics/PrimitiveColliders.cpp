#include "Runtime/Physics/PrimitiveColliders.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Transform/Transform.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Serialize/SerializeTransfer.h"

IMPLEMENT_OBJECT_CLASS(BoxCollider, 65, "")
IMPLEMENT_OBJECT_SERIALIZE(BoxCollider)
IMPLEMENT_OBJECT_CLASS(SphereCollider, 135, "")
IMPLEMENT_OBJECT_SERIALIZE(SphereCollider)
IMPLEMENT_OBJECT_CLASS(CapsuleCollider, 136, "")
IMPLEMENT_OBJECT_SERIALIZE(CapsuleCollider)

namespace
{
const float kMinimumSize = 0.00001f;

Vector3f ScaleOf(const Collider& collider, const Vector3f& multiplier)
{
    Transform* transform = collider.GetTransformPtr();
    const Vector3f s = transform != nullptr ? transform->GetWorldScaleLossy() : Vector3f::one();
    return Scale(s, multiplier);
}

void SetStaticPose(physkit::Shape* shape, const Vector3f& p, const Quaternionf& q)
{
    if (shape != nullptr)
        shape->getActor()->setGlobalPose(
            physkit::Pose(physkit::Vec3(p.x, p.y, p.z), physkit::Quat(q.x, q.y, q.z, q.w)));
}

Quaternionf CapsuleAxisRotation(int32_t direction)
{
    if (direction == 1)
        return Quaternionf(0, 0, -0.70710677f, 0.70710677f);
    if (direction == 2)
        return Quaternionf(0, 0.70710677f, 0, 0.70710677f);
    return Quaternionf(0, 0, 0, 1);
}
} // namespace

// ---- box ----------------------------------------------------------------------------------------

const char* const BoxCollider::kNegativeScaleWarning =
    "BoxColliders does not support negative scale or size.\nThe effective box size has been forced positive and is "
    "likely to give unexpected collision geometry.\nIf you absolutely need to use negative scaling you can use the "
    "convex MeshCollider.";

BoxCollider::BoxCollider(MemLabelIdentifier label, ObjectCreationMode mode) : Super(label, mode)
{
    m_NegativeScaleMessage.text = kNegativeScaleWarning;
    m_NegativeScaleMessage.collider = this;
    m_NegativeScaleMessage.warning = true;
    m_StaticMeshMessage.text =
        "BoxColliders created at Runtime does not work well with Statically Combined meshes.\nStatically Combined "
        "meshes cannot be expected to have the same size as the original Mesh.\nPlease either add the BoxColliders in "
        "the Editor or avoid setting the GameObject to Static.";
    m_StaticMeshMessage.collider = this;
}

BoxCollider::~BoxCollider()
{
    UnlinkMessage(m_NegativeScaleMessage);
    UnlinkMessage(m_StaticMeshMessage);
}

void BoxCollider::CleanupBeforeDestroy()
{
    UnlinkMessage(m_NegativeScaleMessage);
    UnlinkMessage(m_StaticMeshMessage);
    Super::CleanupBeforeDestroy();
}

void BoxCollider::Cleanup()
{
    UnlinkMessage(m_NegativeScaleMessage);
    UnlinkMessage(m_StaticMeshMessage);
    Super::Cleanup();
}

void BoxCollider::ResetToDefaults()
{
    Super::ResetToDefaults();
    m_Center = Vector3f::zero();
    m_Size = Vector3f::one();
}

void BoxCollider::ResetWithScripts()
{
    GameObject* go = GetGameObjectPtr();
    Vector3f center, extents;
    if (go != nullptr && CalculateRendererWorldBounds(*go, center, extents))
    {
        SetSize(extents * 2.0f);
        SetCenter(center);
        // A new collider has no shape yet (the after-load step makes it), and the warning is for
        // exactly those colliders: so it does not wait for one.
        if (IsRendererStaticallyCombined(*go))
            LinkMessage(m_StaticMeshMessage);
        return;
    }
    SetSize(Vector3f::one());
    SetCenter(Vector3f::zero());
}

Vector3f BoxCollider::GetScaledSize(const Vector3f& multiplier)
{
    UnlinkMessage(m_NegativeScaleMessage);
    const Vector3f p = Scale(m_Size, ScaleOf(*this, multiplier));
    const float epsilon = std::numeric_limits<float>::epsilon();
    const Vector3f half(std::max(std::fabs(p.x) / 2, epsilon), std::max(std::fabs(p.y) / 2, epsilon),
                        std::max(std::fabs(p.z) / 2, epsilon));
    if (m_Shape != nullptr && (p.x < 0 || p.y < 0 || p.z < 0))
        LinkMessage(m_NegativeScaleMessage);
    return half;
}

Vector3f BoxCollider::GetWorldCenter() const
{
    Transform* transform = GetTransformPtr();
    return transform != nullptr ? transform->TransformPoint(m_Center) : m_Center;
}

void BoxCollider::Create(Rigidbody* ignore)
{
    if (m_Shape != nullptr)
        Cleanup();
    const Vector3f half = GetScaledSize(Vector3f::one());
    CreateWithGeometry(physkit::Geometry::Box(physkit::Vec3(half.x, half.y, half.z)), ignore);
}

void BoxCollider::ScaleChanged()
{
    if (m_Shape == nullptr)
        return;
    const Vector3f half = GetScaledSize(Vector3f::one());
    m_Shape->setGeometry(physkit::Geometry::Box(physkit::Vec3(half.x, half.y, half.z)));
}

void BoxCollider::SetSize(const Vector3f& size)
{
    if (size == m_Size)
        return;
    m_Size = size;
    if (m_Shape == nullptr)
        return;
    ScaleChanged();
    UpdateAttachedRigidbodyMass();
}

void BoxCollider::SetCenter(const Vector3f& center)
{
    m_Center = center;
    if (m_Shape != nullptr)
        TransformChanged(kOwnGeometryChanged | kPositionChanged | kRotationChanged);
}

Matrix4x4f BoxCollider::GetUnscaledWorldMatrix(const Transform& transform) const
{
    Matrix4x4f m;
    m.SetTR(transform.TransformPoint(m_Center), transform.GetRotation());
    return m;
}

void BoxCollider::UpdateStaticPose()
{
    if (Transform* transform = GetTransformPtr())
        SetStaticPose(m_Shape, transform->TransformPoint(m_Center), transform->GetRotation());
}

void BoxCollider::TransformChanged(uint32_t flags)
{
    TransformChangedBase(flags);
    TransformChangedGeometry(flags);
}

void BoxCollider::AwakeAfterLoad(int32_t mode)
{
    if (m_Shape != nullptr)
    {
        ScaleChanged();
        TransformChanged(kOwnGeometryChanged | kPositionChanged | kRotationChanged);
    }
    Super::AwakeAfterLoad(mode);
}

// ---- sphere -------------------------------------------------------------------------------------

SphereCollider::SphereCollider(MemLabelIdentifier label, ObjectCreationMode mode) : Super(label, mode)
{
}

void SphereCollider::ResetToDefaults()
{
    Super::ResetToDefaults();
    m_Radius = 0.5f;
    m_Center = Vector3f::zero();
}

void SphereCollider::ResetWithScripts()
{
    GameObject* go = GetGameObjectPtr();
    Vector3f center, extents;
    if (go != nullptr && CalculateRendererWorldBounds(*go, center, extents))
    {
        SetRadius(std::max(extents.x, std::max(extents.y, extents.z)));
        SetCenter(center);
        return;
    }
    SetRadius(0.5f);
    SetCenter(Vector3f::zero());
}

float SphereCollider::GetScaledRadius(const Vector3f& multiplier) const
{
    const Vector3f s = Abs(ScaleOf(*this, multiplier));
    return std::max(std::fabs(m_Radius * std::max(s.x, std::max(s.y, s.z))), kMinimumSize);
}

void SphereCollider::Create(Rigidbody* ignore)
{
    if (m_Shape != nullptr)
        Cleanup();
    CreateWithGeometry(physkit::Geometry::Sphere(GetScaledRadius(Vector3f::one())), ignore);
}

void SphereCollider::ScaleChanged()
{
    if (m_Shape != nullptr)
        m_Shape->setGeometry(physkit::Geometry::Sphere(GetScaledRadius(Vector3f::one())));
}

void SphereCollider::SetRadius(float radius)
{
    if (radius == m_Radius)
        return;
    m_Radius = radius;
    if (m_Shape == nullptr)
        return;
    ScaleChanged();
    UpdateAttachedRigidbodyMass();
}

void SphereCollider::SetCenter(const Vector3f& center)
{
    m_Center = center;
    if (m_Shape != nullptr)
        TransformChanged(kOwnGeometryChanged | kPositionChanged | kRotationChanged);
}

Matrix4x4f SphereCollider::GetUnscaledWorldMatrix(const Transform& transform) const
{
    Matrix4x4f m;
    m.SetTR(transform.TransformPoint(m_Center), transform.GetRotation());
    return m;
}

void SphereCollider::UpdateStaticPose()
{
    if (Transform* transform = GetTransformPtr())
        SetStaticPose(m_Shape, transform->TransformPoint(m_Center), transform->GetRotation());
}

void SphereCollider::GetBounds(Vector3f& center, Vector3f& extents) const
{
    Transform* transform = GetTransformPtr();
    if (m_Shape == nullptr || transform == nullptr)
    {
        center = transform != nullptr ? transform->GetPosition() : Vector3f::zero();
        extents = Vector3f::zero();
        return;
    }
    const float r = GetScaledRadius(Vector3f::one());
    center = transform->TransformPoint(m_Center);
    extents = Vector3f(r, r, r);
}

void SphereCollider::AwakeAfterLoad(int32_t mode)
{
    if (m_Shape != nullptr)
    {
        ScaleChanged();
        TransformChanged(kOwnGeometryChanged | kPositionChanged | kRotationChanged);
    }
    Super::AwakeAfterLoad(mode);
}

// ---- capsule ------------------------------------------------------------------------------------

CapsuleCollider::CapsuleCollider(MemLabelIdentifier label, ObjectCreationMode mode) : Super(label, mode)
{
}

void CapsuleCollider::ResetToDefaults()
{
    Super::ResetToDefaults();
    m_Radius = 0.5f;
    m_Height = 1;
    m_Direction = 1;
    m_Center = Vector3f::zero();
}

void CapsuleCollider::ResetWithScripts()
{
    GameObject* go = GetGameObjectPtr();
    Vector3f center, extents;
    if (go != nullptr && CalculateRendererWorldBounds(*go, center, extents))
    {
        SetRadius(std::max(extents.x, extents.z));
        SetHeight(extents.y * 2.0f);
        SetCenter(center);
    }
    else
    {
        SetRadius(0.5f);
        SetHeight(1);
        SetCenter(Vector3f::zero());
    }
    // The direction's setter rebuilds a live shape along the new axis and moves its pose.
    SetDirection(1);
}

void CapsuleCollider::GetScaledRadiusAndHeight(const Vector3f& multiplier, float& radius, float& length) const
{
    const Vector3f s = ScaleOf(*this, multiplier);
    const float axes[3] = {s.x, s.y, s.z};
    const int a = (m_Direction >= 0 && m_Direction <= 2) ? m_Direction : 1;
    const int b = (a + 1) % 3, c = (a + 2) % 3;
    const float r = m_Radius * std::max(std::fabs(axes[b]), std::fabs(axes[c]));
    length = std::max(std::max(std::fabs(m_Height * axes[a]), kMinimumSize) - 2 * r, kMinimumSize);
    radius = std::max(r, kMinimumSize);
}

Vector3f CapsuleCollider::GetWorldCenter() const
{
    Transform* transform = GetTransformPtr();
    return transform != nullptr ? transform->TransformPoint(m_Center) : m_Center;
}

physkit::Geometry CapsuleCollider::MakeGeometry() const
{
    float r = 0, length = 0;
    GetScaledRadiusAndHeight(Vector3f::one(), r, length);
    return physkit::Geometry::Capsule(r, length / 2);
}

void CapsuleCollider::Create(Rigidbody* ignore)
{
    if (m_Shape != nullptr)
        Cleanup();
    CreateWithGeometry(MakeGeometry(), ignore);
}

void CapsuleCollider::ScaleChanged()
{
    if (m_Shape != nullptr)
        m_Shape->setGeometry(MakeGeometry());
}

void CapsuleCollider::SetRadius(float radius)
{
    if (radius == m_Radius)
        return;
    m_Radius = radius;
    if (m_Shape == nullptr)
        return;
    ScaleChanged();
    UpdateAttachedRigidbodyMass();
}

void CapsuleCollider::SetHeight(float height)
{
    if (height == m_Height)
        return;
    m_Height = height;
    if (m_Shape == nullptr)
        return;
    ScaleChanged();
    UpdateAttachedRigidbodyMass();
}

void CapsuleCollider::SetDirection(int32_t direction)
{
    m_Direction = direction;
    if (m_Shape != nullptr)
    {
        ScaleChanged();
        TransformChanged(kOwnGeometryChanged);
    }
}

void CapsuleCollider::SetCenter(const Vector3f& center)
{
    m_Center = center;
    if (m_Shape != nullptr)
        TransformChanged(kOwnGeometryChanged | kPositionChanged | kRotationChanged);
}

Matrix4x4f CapsuleCollider::GetUnscaledWorldMatrix(const Transform& transform) const
{
    Matrix4x4f m;
    m.SetTR(transform.TransformPoint(m_Center), transform.GetRotation() * CapsuleAxisRotation(m_Direction));
    return m;
}

void CapsuleCollider::UpdateStaticPose()
{
    if (Transform* transform = GetTransformPtr())
        SetStaticPose(m_Shape, transform->TransformPoint(m_Center),
                      transform->GetRotation() * CapsuleAxisRotation(m_Direction));
}

void CapsuleCollider::GetBounds(Vector3f& center, Vector3f& extents) const
{
    Transform* transform = GetTransformPtr();
    if (m_Shape == nullptr || transform == nullptr)
    {
        center = transform != nullptr ? transform->GetPosition() : Vector3f::zero();
        extents = Vector3f::zero();
        return;
    }
    float r = 0, length = 0;
    GetScaledRadiusAndHeight(Vector3f::one(), r, length);
    Vector3f e = Vector3f::zero();
    const int a = (m_Direction >= 0 && m_Direction <= 2) ? m_Direction : 1;
    (a == 0 ? e.x : (a == 1 ? e.y : e.z)) = length / 2;
    e = transform->TransformDirection(e);
    center = transform->TransformPoint(m_Center);
    extents = Vector3f(std::fabs(e.x) + r, std::fabs(e.y) + r, std::fabs(e.z) + r);
}

void CapsuleCollider::AwakeAfterLoad(int32_t mode)
{
    if (m_Shape != nullptr)
    {
        ScaleChanged();
        TransformChanged(kOwnGeometryChanged | kPositionChanged | kRotationChanged);
    }
    Super::AwakeAfterLoad(mode);
}
