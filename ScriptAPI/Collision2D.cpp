#include "ScriptAPI/Collision2D.h"

#include <cstddef>

#include "ScriptAPI/GameObject.h"
#include "ScriptAPI/Transform.h"
#include "scriptrt/Reflect.h"

namespace QuellinEngine
{
Ref<Component> Collision2D::Reporter()
{
    // A destroyed body compares equal to null: the collider reports instead.
    if (QuellinEngine::Object::op_Implicit(m_Rigidbody))
        return m_Rigidbody;
    return m_Collider;
}

Ref<Transform> Collision2D::get_transform()
{
    return Reporter()->get_transform();
}

Ref<GameObject> Collision2D::get_gameObject()
{
    return Reporter()->get_gameObject();
}
} // namespace QuellinEngine

SCRIPT_REFLECT(QuellinEngine::ContactPoint2D, "QuellinEngine", SCRIPT_FIELD(m_Point), SCRIPT_FIELD(m_Normal),
               SCRIPT_FIELD(m_Collider), SCRIPT_FIELD(m_OtherCollider));
SCRIPT_REFLECT(QuellinEngine::Collision2D, "QuellinEngine", SCRIPT_FIELD(m_Rigidbody), SCRIPT_FIELD(m_Collider),
               SCRIPT_FIELD(m_Contacts), SCRIPT_FIELD(m_RelativeVelocity), SCRIPT_FIELD(m_Enabled), SCRIPT_CTOR(),
               SCRIPT_PROPERTY(enabled), SCRIPT_PROPERTY(rigidbody), SCRIPT_PROPERTY(collider),
               SCRIPT_PROPERTY(transform), SCRIPT_PROPERTY(gameObject), SCRIPT_PROPERTY(contacts),
               SCRIPT_PROPERTY(relativeVelocity));
// The native 2D physics writes the contact elements at exactly these offsets.
static_assert(sizeof(QuellinEngine::ContactPoint2D) == 32);
static_assert(offsetof(QuellinEngine::ContactPoint2D, m_Normal) == 8 &&
              offsetof(QuellinEngine::ContactPoint2D, m_Collider) == 16 &&
              offsetof(QuellinEngine::ContactPoint2D, m_OtherCollider) == 24);
