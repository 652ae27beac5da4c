#include "ScriptAPI/Collision.h"

#include <cstddef>

#include "ScriptAPI/GameObject.h"
#include "ScriptAPI/Transform.h"
#include "scriptrt/Reflect.h"

namespace QuellinEngine
{
Ref<Component> Collision::Reporter()
{
    // A destroyed body compares equal to null: the collider reports instead.
    if (QuellinEngine::Object::op_Implicit(m_Rigidbody))
        return m_Rigidbody;
    return m_Collider;
}

Ref<Transform> Collision::get_transform()
{
    return Reporter()->get_transform();
}

Ref<GameObject> Collision::get_gameObject()
{
    return Reporter()->get_gameObject();
}

Ref<Component> Collision::get_obsoleteOther()
{
    return Reporter();
}
} // namespace QuellinEngine

SCRIPT_REFLECT(QuellinEngine::ContactPoint, "QuellinEngine", SCRIPT_FIELD(m_Point), SCRIPT_FIELD(m_Normal),
               SCRIPT_FIELD(m_ThisColliderID), SCRIPT_FIELD(m_OtherColliderID), SCRIPT_FIELD(m_Separation),
               SCRIPT_PROPERTY(point), SCRIPT_PROPERTY(normal), SCRIPT_PROPERTY(separation));
SCRIPT_REFLECT(QuellinEngine::Collision, "QuellinEngine", SCRIPT_FIELD(m_Impulse), SCRIPT_FIELD(m_RelativeVelocity),
               SCRIPT_FIELD(m_Rigidbody), SCRIPT_FIELD(m_Collider), SCRIPT_FIELD(m_Contacts), SCRIPT_CTOR(),
               SCRIPT_PROPERTY(relativeVelocity), SCRIPT_PROPERTY(rigidbody), SCRIPT_PROPERTY(collider),
               SCRIPT_PROPERTY(transform), SCRIPT_PROPERTY(gameObject), SCRIPT_PROPERTY(contacts),
               SCRIPT_PROPERTY(impulse), SCRIPT_PROPERTY(obsoleteImpactForce), SCRIPT_PROPERTY(obsoleteFrictionForce),
               SCRIPT_PROPERTY(obsoleteOther));
// The native physics writes the contact elements at exactly these offsets.
static_assert(sizeof(QuellinEngine::ContactPoint) == 36);
static_assert(offsetof(QuellinEngine::ContactPoint, m_ThisColliderID) == 24 &&
              offsetof(QuellinEngine::ContactPoint, m_Separation) == 32);
