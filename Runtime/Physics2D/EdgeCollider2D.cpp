#include "Runtime/Physics2D/EdgeCollider2D.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Core/Geometry/Polygon2D.h"
#include "Runtime/Physics2D/Core/b2Body.h"
#include "Runtime/Serialize/SerializeTransfer.h"

IMPLEMENT_OBJECT_CLASS(EdgeCollider2D, 68, "")
IMPLEMENT_OBJECT_SERIALIZE(EdgeCollider2D)

namespace
{
const float kWeldDistanceSquared = 5.0249997e-5f;

Vector2f Sanitized(const Vector2f& point)
{
    return IsFinite2D(point) ? point : Vector2f(0, 0);
}
} // namespace

EdgeCollider2D::EdgeCollider2D(MemLabelIdentifier label, ObjectCreationMode mode)
    : Super(label, mode), m_Points(kMemPhysics2D)
{
}

void EdgeCollider2D::CheckConsistency()
{
    Super::CheckConsistency();
    for (Vector2f& point : m_Points)
        point = Sanitized(point);
}

void EdgeCollider2D::ResetToDefaults()
{
    Super::ResetToDefaults();
    m_Points.clear();
    m_Points.push_back(Vector2f(-0.5f, 0));
    m_Points.push_back(Vector2f(0.5f, 0));
}

bool EdgeCollider2D::SetPoints(const Vector2f* points, int count)
{
    if (points == nullptr || count < 2)
        return false;
    m_Points.clear();
    for (int i = 0; i < count; ++i)
        m_Points.push_back(Sanitized(points[i]));
    Recreate(true, nullptr);
    return true;
}

void EdgeCollider2D::SetPolygon2D(const Polygon2D& polygon)
{
    if (polygon.GetPathCount() == 0)
    {
        SetPoints(nullptr, 0);
        return;
    }
    const Polygon2D::Path& path = polygon.GetPath(0);
    SetPoints(path.data(), static_cast<int>(path.size()));
}

void EdgeCollider2D::CreateShapes(Rigidbody2D* ignore)
{
    GameObject* go = GetGameObjectPtr();
    if (go == nullptr || !go->IsActiveInHierarchy() || m_Points.size() < 2)
        return;
    Matrix4x4f matrix;
    b2RigidBody* body = ComputeBodyTransform(ignore, matrix);
    dynamic_array<b2Vector2> kept(kMemTempAlloc);
    kept.reserve(m_Points.size());
    for (const Vector2f& point : m_Points)
    {
        const Vector3f q = matrix.MultiplyPoint3(Vector3f(point.x + m_Offset.x, point.y + m_Offset.y, 0));
        const b2Vector2 p(q.x, q.y);
        if (!kept.empty() && b2DistanceSquared(p, kept.back()) <= kWeldDistanceSquared)
            continue;
        kept.push_back(p);
    }
    if (kept.size() < 2)
        return;
    b2ChainShape chain;
    chain.CreateChain(kept.data(), static_cast<int>(kept.size()));
    chain.m_radius = b2_polygonRadius;
    const b2Shape* shapes[1] = {&chain};
    AttachShapes(matrix, body, shapes, 1);
}
