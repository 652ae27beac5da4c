#pragma once
// QuellinEngine.Bounds: an axis-aligned box as centre and extents (half sizes), laid out as the engine's AABB.
#include <cstdint>

#include "ScriptAPI/Vector3.h"
#include "scriptrt/Object.h"

namespace QuellinEngine
{
struct Bounds
{
    SCRIPT_STRUCT(Bounds);
    Vector3 m_Center, m_Extents;
};
} // namespace QuellinEngine
