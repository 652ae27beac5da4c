#pragma once
// QuellinEngine.Color32: r, g, b, a as bytes, laid out as the engine's ColorRGBA32 (r the lowest
// byte of the little-endian word).
//
//     Color32 packed = Color(1.2f, 0.999f, -0.3f, 0.5f);   // (255, 254, 0, 127): clamped, truncated
//     Color back = packed;                                   // each byte / 255
#include <cstdint>

#include "ScriptAPI/Color.h"
#include "scriptrt/Object.h"

namespace QuellinEngine
{
struct Color32
{
    SCRIPT_STRUCT(Color32);
    uint8_t r, g, b, a;

    Color32() = default;
    Color32(uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha) : r(red), g(green), b(blue), a(alpha) {}
    // Each channel clamped to 0 … 1, times 255, truncated toward zero: only 1.0 and above give 255.
    Color32(const Color& c);
    operator Color() const;

    // t clamped to 0 … 1; each channel a + (b - a) * t, truncated toward zero.
    static Color32 Lerp(Color32 a, Color32 b, float t);
    scriptrt::Ref<System::String> ToString() const;
};
} // namespace QuellinEngine
