#pragma once
// The text-rendering module: published behind TextRendering::ITextRendering
// (GetTextRenderingInterface, null while the module is absent) between engine initialisation and
// shut-down. It forwards to the text-mesh generator cache and the font, and on behalf of both it
// subscribes to the per-frame text hook (the cache's idle collection), the scene-load reset, the
// player's shut-down (a flush before the remaining objects are destroyed) and the graphics device's
// callback lists (flush on the first, font texture rebuilds on the second).
//
//     RegisterTextRenderingModule();            // one entry of the engine's module list
//     ...
//     if (TextRendering::ITextRendering* text = GetTextRenderingInterface())
//         entry = text->GetTextGenerator(units, count, *font, 0, 0, true, true, white, 0, 0, 4, 1, 1, 0);
//
// Main thread only.

#include "Runtime/Core/Interfaces/ModuleInterfaces.h"

namespace TextRendering
{
class TextRenderingModule : public ITextRendering
{
public:
    TextMeshGenerator* GetTextGenerator(const char16_t* text, int32_t length, Font& font, int32_t anchor,
                                        int32_t alignment, bool richText, bool pixelSnap, uint32_t colorRGBA,
                                        int32_t fontSize, float widthLimit, float tabSize, float lineSpacing,
                                        float pixelScale, int32_t style) override;
    void GetCursorPosition(const TextMeshGenerator& entry, const float rect[4], int32_t index, float out[2]) override;
    int32_t GetCursorIndexAtPosition(const TextMeshGenerator& entry, const float rect[4],
                                     const float point[2]) override;
    void Flush() override;
    int32_t CountCharactersWithinWidth(Font& font, const char16_t* text, int32_t length, int32_t fontSize,
                                       int32_t style, float width) override;
};

void InitializeTextRenderingModule();
void CleanupTextRenderingModule();
} // namespace TextRendering

void RegisterTextRenderingModule();
