#pragma once
// QuellinEngine.Color32: r, g, b, a as bytes, laid out as the engine's ColorRGBA32.
#include <cstdint>

#include "scriptrt/Object.h"

namespace QuellinEngine
{
struct Color32
{
    SCRIPT_STRUCT(Color32);
    uint8_t r, g, b, a;
};
} // namespace QuellinEngine
