#pragma once
// QuellinEngine.GradientColorKey: a colour (alpha ignored) at a time from 0 to 1.
#include <cstdint>

#include "ScriptAPI/Color.h"
#include "scriptrt/Object.h"

namespace QuellinEngine
{
struct GradientColorKey
{
    SCRIPT_STRUCT(GradientColorKey);
    Color color;
    float time;
};
} // namespace QuellinEngine
