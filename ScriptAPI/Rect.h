#pragma once
// QuellinEngine.Rect: x, y (minimum corner), width, height as float32, laid out as the engine's Rectf.
#include <cstdint>

#include "scriptrt/Object.h"

namespace QuellinEngine
{
struct Rect
{
    SCRIPT_STRUCT(Rect);
    float m_XMin, m_YMin, m_Width, m_Height;
};
} // namespace QuellinEngine
