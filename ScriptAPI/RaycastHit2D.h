#pragma once
// QuellinEngine.RaycastHit2D: what a 2D physics query writes back (40 bytes; the native side
// writes it in place because it holds a reference to the collider).
//
//     float along = hit.get_fraction();   // of the cast length
#include <cstdint>

#include "ScriptAPI/Collider2D.h"
#include "ScriptAPI/Vector2.h"
#include "scriptrt/Object.h"

namespace QuellinEngine
{
class Transform;

struct RaycastHit2D
{
    SCRIPT_STRUCT(RaycastHit2D);
    Vector2 m_Centroid; // carried over from the native 2D record; read by no member here
    Vector2 m_Point;
    Vector2 m_Normal;
    float m_Distance;
    float m_Fraction;
    Ref<Collider2D> m_Collider;

    Vector2 get_point() const { return m_Point; }
    Vector2 get_normal() const { return m_Normal; }
    float get_distance() const { return m_Distance; }
    float get_fraction() const { return m_Fraction; }
    Ref<Collider2D> get_collider() const { return m_Collider; }
    // Null when the collider is missing or destroyed.
    Ref<Rigidbody2D> get_rigidbody() const;
    Ref<Transform> get_transform() const;
};
} // namespace QuellinEngine
