#include "ScriptAPI/CharacterController.h"

#include "ScriptAPI/GameObject.h"
#include "ScriptAPI/Transform.h"
#include "scriptrt/ICall.h"
#include "scriptrt/Reflect.h"

namespace QuellinEngine
{
int32_t CharacterController::Move(Vector3 motion)
{
    return SCRIPT_ICALL("QuellinEngine.CharacterController::INTERNAL_CALL_Move(QuellinEngine.CharacterController,"
                        "QuellinEngine.Vector3&)",
                        int32_t(CharacterController*, Vector3*))(this, &motion);
}
bool CharacterController::get_isGrounded()
{
    return SCRIPT_ICALL("QuellinEngine.CharacterController::get_isGrounded()", bool(CharacterController*))(this);
}

Ref<Rigidbody> ControllerColliderHit::get_rigidbody()
{
    return m_Collider->get_attachedRigidbody();
}
Ref<GameObject> ControllerColliderHit::get_gameObject()
{
    return m_Collider->get_gameObject();
}
Ref<Transform> ControllerColliderHit::get_transform()
{
    return m_Collider->get_transform();
}
} // namespace QuellinEngine

SCRIPT_REFLECT(QuellinEngine::CharacterController, "QuellinEngine", SCRIPT_PROPERTY(isGrounded));
SCRIPT_REFLECT(QuellinEngine::ControllerColliderHit, "QuellinEngine", SCRIPT_FIELD(m_Controller),
               SCRIPT_FIELD(m_Collider), SCRIPT_FIELD(m_Point), SCRIPT_FIELD(m_Normal), SCRIPT_FIELD(m_MoveDirection),
               SCRIPT_FIELD(m_MoveLength), SCRIPT_FIELD(m_Push), SCRIPT_CTOR(), SCRIPT_PROPERTY(controller),
               SCRIPT_PROPERTY(collider), SCRIPT_PROPERTY(rigidbody), SCRIPT_PROPERTY(gameObject),
               SCRIPT_PROPERTY(transform), SCRIPT_PROPERTY(point), SCRIPT_PROPERTY(normal),
               SCRIPT_PROPERTY(moveDirection), SCRIPT_PROPERTY(moveLength), SCRIPT_PROPERTY(push));
