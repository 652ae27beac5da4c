#include "ScriptAPI/RaycastHit.h"

#include <cstddef>

#include "ScriptAPI/Transform.h"
#include "scriptrt/Reflect.h"

namespace QuellinEngine
{
Ref<Rigidbody> RaycastHit::get_rigidbody() const
{
    if (m_Collider)
        return m_Collider->get_attachedRigidbody();
    return nullptr;
}

Ref<Transform> RaycastHit::get_transform() const
{
    if (Ref<Rigidbody> body = get_rigidbody())
        return body->get_transform();
    if (m_Collider)
        return m_Collider->get_transform();
    return nullptr;
}
} // namespace QuellinEngine

SCRIPT_REFLECT(QuellinEngine::RaycastHit, "QuellinEngine", SCRIPT_FIELD(m_Point), SCRIPT_FIELD(m_Normal),
               SCRIPT_FIELD(m_FaceID), SCRIPT_FIELD(m_Distance), SCRIPT_FIELD(m_UV), SCRIPT_FIELD(m_Collider),
               SCRIPT_PROPERTY(point), SCRIPT_PROPERTY(normal), SCRIPT_PROPERTY(distance), SCRIPT_PROPERTY(collider),
               SCRIPT_PROPERTY(rigidbody), SCRIPT_PROPERTY(transform));
// The native physics queries write the record at exactly these offsets.
static_assert(sizeof(QuellinEngine::RaycastHit) == 48);
static_assert(offsetof(QuellinEngine::RaycastHit, m_Point) == 0 && offsetof(QuellinEngine::RaycastHit, m_Normal) == 12);
static_assert(offsetof(QuellinEngine::RaycastHit, m_FaceID) == 24 &&
              offsetof(QuellinEngine::RaycastHit, m_Distance) == 28);
static_assert(offsetof(QuellinEngine::RaycastHit, m_UV) == 32 && offsetof(QuellinEngine::RaycastHit, m_Collider) == 40);
