#pragma once
// QuellinEngine.Color: r, g, b, a as float32, laid out as the engine's ColorRGBAf.
#include <cstdint>

#include "scriptrt/Object.h"

namespace QuellinEngine
{
struct Color
{
    SCRIPT_STRUCT(Color);
    float r, g, b, a;
};
} // namespace QuellinEngine
