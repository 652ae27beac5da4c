#pragma once
// QuellinEngine.Quaternion: x, y, z, w as float32, laid out as the engine's quaternion.
#include <cstdint>

#include "scriptrt/Object.h"

namespace QuellinEngine
{
struct Quaternion
{
    SCRIPT_STRUCT(Quaternion);
    float x, y, z, w;
};
} // namespace QuellinEngine
