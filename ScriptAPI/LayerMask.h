#pragma once
// QuellinEngine.LayerMask: one bit per layer.
#include <cstdint>

#include "scriptrt/Object.h"

namespace QuellinEngine
{
struct LayerMask
{
    SCRIPT_STRUCT(LayerMask);
    int32_t m_Mask;
};
} // namespace QuellinEngine
