#pragma once
// QuellinEngine.Plane: a normal and a distance, laid out as the engine's Plane: the points p with
// Dot(normal, p) + distance = 0. Only the constructors normalise the normal.
//
//     Plane ground(Vector3::get_up(), 0.0f);
//     float enter;
//     if (ground.Raycast(ray, enter)) hit = ray.GetPoint(enter);
#include <cstdint>

#include "ScriptAPI/Vector3.h"
#include "scriptrt/Object.h"

namespace QuellinEngine
{
struct Ray;

struct Plane
{
    SCRIPT_STRUCT(Plane);
    Vector3 m_Normal;
    float m_Distance;

    Plane() = default;
    // The distance uses inNormal as given, so it passes through inPoint only for a unit inNormal.
    Plane(Vector3 inNormal, Vector3 inPoint);
    Plane(Vector3 inNormal, float d);

    Vector3 get_normal() const { return m_Normal; }
    float get_distance() const { return m_Distance; }
    // Signed: positive on the side the normal points to.
    float GetDistanceToPoint(Vector3 point) const { return Vector3::Dot(m_Normal, point) + m_Distance; }
    // False for a parallel ray (enter 0) and for a plane behind the origin (enter negative).
    bool Raycast(const Ray& ray, float& enter) const;
};
} // namespace QuellinEngine
