#pragma once
// QuellinEngine.Vector3: three float32, laid out as the engine's Vector3f.
#include <cstdint>

#include "scriptrt/Object.h"

namespace QuellinEngine
{
struct Vector3
{
    SCRIPT_STRUCT(Vector3);
    float x, y, z;
};
} // namespace QuellinEngine
