#pragma once
// Colour texts of rich-text tags: "#rgb", "#rgba", "#rrggbb", "#rrggbbaa" (hex digits, any case)
// or one of the named colours ("red", "teal", ...; case ignored).
//
//     ColorRGBA32 c;
//     if (ParseHtmlColor("#F008", c)) ...   // 255, 0, 0, 136
//
// The output is set to opaque white first, so a failed parse leaves white.

#include "Runtime/Core/Math/ColorRGBA32.h"

bool ParseHtmlColor(const char* text, ColorRGBA32& outColor);
