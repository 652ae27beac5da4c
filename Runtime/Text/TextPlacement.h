#pragma once
// What text meshes and GUI texts share: their string laid out through the generator cache with
// the settings both pass (no wrapping, pixel scale 1), and where the anchor puts the block. The
// offset is the generator's text offset for the rectangle (0, 0, -w, 2h): the anchor's corner of
// the block lands on the origin, x before the alignment correction, y down.
//
//     TextPlacement placed;
//     if (PlaceText(text, font, anchor, alignment, richText, pixelSnap, color, fontSize, style,
//                   tabSize, lineSpacing, placed))
//         DrawAt(placed.entry->GetMesh(), placed.offset);
//
// Main thread only; the entry lives until the cache's next collection or flush.

#include <cstdint>

#include "Runtime/Core/Math/ColorRGBA32.h"
#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Core/Strings/EngineString.h"

namespace TextRendering
{
class Font;
class TextMeshGenerator;

struct TextPlacement
{
    TextMeshGenerator* entry = nullptr;
    float width = 0.0f; // the generator's bounds
    float height = 0.0f;
    Vector2f offset{0.0f, 0.0f};
};

struct TextPlacementSettings
{
    int32_t anchor = 0;
    int32_t alignment = 0;
    bool richText = true;
    bool pixelSnap = false;
    ColorRGBA32 color{255, 255, 255, 255};
    int32_t fontSize = 0;
    int32_t style = 0;
    float tabSize = 4.0f;
    float lineSpacing = 1.0f;
};

// False (and `out` cleared) when the cache gives no generator (no font resolves).
bool PlaceText(const EngineString& text, Font& font, const TextPlacementSettings& settings, TextPlacement& out);

// The built-in font, looked up once and remembered while it stays alive.
Font* GetRememberedBuiltinFont();
} // namespace TextRendering
