#include "ScriptAPI/Plane.h"

#include "ScriptAPI/Mathf.h"
#include "ScriptAPI/Ray.h"
#include "scriptrt/Reflect.h"

namespace QuellinEngine
{
Plane::Plane(Vector3 inNormal, Vector3 inPoint)
    : m_Normal(Vector3::Normalize(inNormal)), m_Distance(-Vector3::Dot(inNormal, inPoint))
{
}

Plane::Plane(Vector3 inNormal, float d) : m_Normal(Vector3::Normalize(inNormal)), m_Distance(d)
{
}

bool Plane::Raycast(const Ray& ray, float& enter) const
{
    const float a = Vector3::Dot(ray.get_direction(), m_Normal);
    const float b = -Vector3::Dot(ray.get_origin(), m_Normal) - m_Distance;
    if (Mathf::Approximately(a, 0.0f))
    {
        enter = 0.0f;
        return false;
    }
    enter = b / a;
    return enter > 0.0f;
}
} // namespace QuellinEngine

SCRIPT_REFLECT(QuellinEngine::Plane, "QuellinEngine", SCRIPT_FIELD(m_Normal), SCRIPT_FIELD(m_Distance),
               SCRIPT_PROPERTY(normal), SCRIPT_PROPERTY(distance), SCRIPT_METHOD(GetDistanceToPoint),
               SCRIPT_METHOD(Raycast));
static_assert(sizeof(QuellinEngine::Plane) == 16, "Plane keeps the engine's layout");
