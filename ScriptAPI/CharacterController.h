#pragma once
// QuellinEngine.CharacterController and ControllerColliderHit: a collider moved by explicit
// displacement, and what its "OnControllerColliderHit" handlers receive for each shape a move
// touched (filled by the native physics, in hit order).
//
//     int flags = controller->Move(Vector3{0, -9.81f * dt, speed * dt});  // 1 sides, 2 above, 4 below
//     if (controller->get_isGrounded()) ...
//     void OnControllerColliderHit(Ref<ControllerColliderHit> hit) { hit->get_gameObject(); }
#include <cstdint>

#include "ScriptAPI/Collider.h"
#include "ScriptAPI/Vector3.h"
#include "scriptrt/Object.h"

namespace QuellinEngine
{
using scriptrt::Ref;
class GameObject;
class Transform;

class CharacterController : public Collider
{
    SCRIPT_CLASS(CharacterController, Collider);

public:
    int32_t Move(Vector3 motion);
    bool get_isGrounded();
};

class ControllerColliderHit : public System::Object
{
    SCRIPT_CLASS(ControllerColliderHit, System::Object);

public:
    void ctor() {}

    Ref<CharacterController> get_controller() const { return m_Controller; }
    Ref<Collider> get_collider() const { return m_Collider; }
    // Through the collider: NullReferenceException without one.
    Ref<Rigidbody> get_rigidbody();
    Ref<GameObject> get_gameObject();
    Ref<Transform> get_transform();
    Vector3 get_point() const { return m_Point; }
    Vector3 get_normal() const { return m_Normal; }
    Vector3 get_moveDirection() const { return m_MoveDirection; }
    float get_moveLength() const { return m_MoveLength; }
    bool get_push() const { return m_Push != 0; }
    void set_push(bool value) { m_Push = value ? 1 : 0; }

    Ref<CharacterController> m_Controller;
    Ref<Collider> m_Collider;
    Vector3 m_Point;
    Vector3 m_Normal;
    Vector3 m_MoveDirection;
    float m_MoveLength;
    int32_t m_Push;
};
} // namespace QuellinEngine
