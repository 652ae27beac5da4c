#pragma once
// QuellinEngine.Plane: a normal and a distance, laid out as the engine's Plane; a point p is in
// front when dot(normal, p) + distance >= 0. (Its members come with the planes-and-rays types.)
#include <cstdint>

#include "ScriptAPI/Vector3.h"
#include "scriptrt/Object.h"

namespace QuellinEngine
{
struct Plane
{
    SCRIPT_STRUCT(Plane);
    Vector3 m_Normal;
    float m_Distance;
};
} // namespace QuellinEngine
