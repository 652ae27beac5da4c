#pragma once
// QuellinEngine.RaycastHit: what a 3D physics query writes back (48 bytes; the native side writes
// it in place, never field by field, because it holds a reference to the collider).
//
//     if (hit.get_transform()) ...   // the rigid body's transform, else the collider's, else null
#include <cstdint>

#include "ScriptAPI/Collider.h"
#include "ScriptAPI/Vector2.h"
#include "ScriptAPI/Vector3.h"
#include "scriptrt/Object.h"

namespace QuellinEngine
{
class Transform;

struct RaycastHit
{
    SCRIPT_STRUCT(RaycastHit);
    Vector3 m_Point;
    Vector3 m_Normal;
    int32_t m_FaceID; // -1 when the shape has no triangles
    float m_Distance;
    Vector2 m_UV; // carried by the native record; read by no member here
    Ref<Collider> m_Collider;

    Vector3 get_point() const { return m_Point; }
    Vector3 get_normal() const { return m_Normal; }
    float get_distance() const { return m_Distance; }
    void set_distance(float value) { m_Distance = value; }
    Ref<Collider> get_collider() const { return m_Collider; }
    // Null when the collider is missing or destroyed.
    Ref<Rigidbody> get_rigidbody() const;
    Ref<Transform> get_transform() const;
};
} // namespace QuellinEngine
