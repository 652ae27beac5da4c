#pragma once
// Rich-text markup: tags stay in the text (their characters take no room and draw nothing, so
// indices of the laid-out text are indices of the source), parsed beforehand into a list of
// format changes that the layout engine and the glyph cache apply to a format stack:
//
//     std::vector<FormatChange> changes;
//     ParseFormatChanges(text, length, changes);          // empty when the markup is not nested
//     TextFormatStack stack(TextFormat{style, colour, size, 0, {0, 0, 1, 1}});
//     ApplyFormatChange(stack, changes[0]);               // push or pop
//
// Tags: "b", "i", "color=...", "size=...", "material=...", "quad ..." (names compare without
// case); closing tags are "</name>". Markup errors are silent.

#include <cstdint>
#include <vector>

#include "Runtime/Core/Math/ColorRGBA32.h"
#include "Runtime/Core/Math/Rect.h"

namespace TextRendering
{
enum FormatChangeFlags : uint32_t
{
    kFormatBold = 1,
    kFormatItalic = 2,
    kFormatColor = 4,
    kFormatSize = 8,
    kFormatMaterial = 0x10,
    kFormatQuad = 0x20,
    kFormatClosing = 0x8000,
};

struct FormatChange
{
    int32_t start = 0;  // index of the tag's "<"
    int32_t length = 0; // units through the closing ">"
    int32_t style = 0;
    ColorRGBA32 color{255, 255, 255, 255};
    int32_t size = 0;
    int32_t material = 0;
    float x = 0.0f, y = 0.0f, width = 1.0f, height = 1.0f;
    uint32_t flags = 0;

    bool IsOpeningQuad() const { return (flags & (kFormatClosing | kFormatQuad)) == kFormatQuad; }
};

struct TextFormat
{
    int32_t style = 0;
    ColorRGBA32 color{255, 255, 255, 255};
    int32_t size = 0; // 0: the font's own size
    int32_t material = 0;
    Rectf quad{0, 0, 1, 1};
};

typedef std::vector<TextFormat> TextFormatStack;

// Fills `changes` (emptied first) with the tags of the text; unbalanced or crossed tags empty it.
void ParseFormatChanges(const char16_t* text, int32_t length, std::vector<FormatChange>& changes);
// A closing change pops (never the base entry); an opening one pushes a modified copy of the top.
void ApplyFormatChange(TextFormatStack& stack, const FormatChange& change);
} // namespace TextRendering
