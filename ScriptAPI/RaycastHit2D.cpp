#include "ScriptAPI/RaycastHit2D.h"

#include <cstddef>

#include "ScriptAPI/Transform.h"
#include "scriptrt/Reflect.h"

namespace QuellinEngine
{
Ref<Rigidbody2D> RaycastHit2D::get_rigidbody() const
{
    if (m_Collider)
        return m_Collider->get_attachedRigidbody();
    return nullptr;
}

Ref<Transform> RaycastHit2D::get_transform() const
{
    if (Ref<Rigidbody2D> body = get_rigidbody())
        return body->get_transform();
    if (m_Collider)
        return m_Collider->get_transform();
    return nullptr;
}
} // namespace QuellinEngine

SCRIPT_REFLECT(QuellinEngine::RaycastHit2D, "QuellinEngine", SCRIPT_FIELD(m_Centroid), SCRIPT_FIELD(m_Point),
               SCRIPT_FIELD(m_Normal), SCRIPT_FIELD(m_Distance), SCRIPT_FIELD(m_Fraction), SCRIPT_FIELD(m_Collider),
               SCRIPT_PROPERTY(point), SCRIPT_PROPERTY(normal), SCRIPT_PROPERTY(distance), SCRIPT_PROPERTY(fraction),
               SCRIPT_PROPERTY(collider), SCRIPT_PROPERTY(rigidbody), SCRIPT_PROPERTY(transform));
// The native 2D queries write the record at exactly these offsets.
static_assert(sizeof(QuellinEngine::RaycastHit2D) == 40);
static_assert(offsetof(QuellinEngine::RaycastHit2D, m_Centroid) == 0 &&
              offsetof(QuellinEngine::RaycastHit2D, m_Point) == 8 &&
              offsetof(QuellinEngine::RaycastHit2D, m_Normal) == 16);
static_assert(offsetof(QuellinEngine::RaycastHit2D, m_Distance) == 24 &&
              offsetof(QuellinEngine::RaycastHit2D, m_Fraction) == 28 &&
              offsetof(QuellinEngine::RaycastHit2D, m_Collider) == 32);
