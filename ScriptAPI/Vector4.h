#pragma once
// QuellinEngine.Vector4: four float32, laid out as the engine's Vector4f.
#include <cstdint>

#include "scriptrt/Object.h"

namespace QuellinEngine
{
struct Vector4
{
    SCRIPT_STRUCT(Vector4);
    float x, y, z, w;
};
} // namespace QuellinEngine
