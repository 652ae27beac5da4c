#pragma once
// QuellinEngine.Vector2: two float32, laid out as the engine's Vector2f.
#include <cstdint>

#include "scriptrt/Object.h"

namespace QuellinEngine
{
struct Vector2
{
    SCRIPT_STRUCT(Vector2);
    float x, y;
};
} // namespace QuellinEngine
