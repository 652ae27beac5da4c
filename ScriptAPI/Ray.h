#pragma once
// QuellinEngine.Ray: an origin and a direction, normalised whenever it is set (a direction no
// longer than 1e-5 becomes zero, and GetPoint then stays at the origin).
//
//     Ray down(Vector3(0, 10, 0), Vector3::get_down());
//     Vector3 p = down.GetPoint(4.0f);   // (0, 6, 0)
#include <cstdint>

#include "ScriptAPI/Vector3.h"
#include "scriptrt/Object.h"

namespace QuellinEngine
{
struct Ray
{
    SCRIPT_STRUCT(Ray);
    Vector3 m_Origin;
    Vector3 m_Direction;

    Ray() = default;
    Ray(Vector3 origin, Vector3 direction) : m_Origin(origin), m_Direction(Vector3::Normalize(direction)) {}

    Vector3 get_origin() const { return m_Origin; }
    void set_origin(Vector3 value) { m_Origin = value; }
    Vector3 get_direction() const { return m_Direction; }
    void set_direction(Vector3 value) { m_Direction = Vector3::Normalize(value); }
    Vector3 GetPoint(float distance) const { return m_Origin + m_Direction * distance; }
    scriptrt::Ref<System::String> ToString() const;
};
} // namespace QuellinEngine
