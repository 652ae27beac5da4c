#pragma once
// QuellinEngine.GradientAlphaKey: an alpha value at a time from 0 to 1.
#include <cstdint>

#include "scriptrt/Object.h"

namespace QuellinEngine
{
struct GradientAlphaKey
{
    SCRIPT_STRUCT(GradientAlphaKey);
    float alpha;
    float time;
};
} // namespace QuellinEngine
