#include "Runtime/Text/TextRenderingModule.h"

#include <cstring>

#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Callbacks/ModuleRegistry.h"
#include "Runtime/Core/Callbacks/PlayerLoopCallbacks.h"
#include "Runtime/Core/Memory/MemoryLabels.h"
#include "Runtime/GfxDevice/GfxDeviceCallbacks.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/TextMeshGenerator.h"

namespace TextRendering
{
namespace
{
constexpr int kTextHook = 107;

void FlushCache()
{
    TextMeshGeneratorCache::Flush();
}

Rectf RectFrom(const float rect[4])
{
    return Rectf(rect[0], rect[1], rect[2], rect[3]);
}
} // namespace

TextMeshGenerator* TextRenderingModule::GetTextGenerator(const char16_t* text, int32_t length, Font& font,
                                                         int32_t anchor, int32_t alignment, bool richText,
                                                         bool pixelSnap, uint32_t colorRGBA, int32_t fontSize,
                                                         float widthLimit, float tabSize, float lineSpacing,
                                                         float pixelScale, int32_t style)
{
    const ColorRGBA32 color(uint8_t(colorRGBA), uint8_t(colorRGBA >> 8), uint8_t(colorRGBA >> 16),
                            uint8_t(colorRGBA >> 24));
    return TextMeshGeneratorCache::Get(text, length, &font, anchor, alignment, richText, pixelSnap, color, fontSize,
                                       widthLimit, tabSize, lineSpacing, pixelScale, style);
}

void TextRenderingModule::GetCursorPosition(const TextMeshGenerator& entry, const float rect[4], int32_t index,
                                            float out[2])
{
    const Vector2f p = TextMeshGeneratorCache::GetCursorPosition(entry, RectFrom(rect), index);
    out[0] = p.x;
    out[1] = p.y;
}

int32_t TextRenderingModule::GetCursorIndexAtPosition(const TextMeshGenerator& entry, const float rect[4],
                                                      const float point[2])
{
    return TextMeshGeneratorCache::GetCursorIndexAtPosition(entry, RectFrom(rect), Vector2f(point[0], point[1]));
}

void TextRenderingModule::Flush()
{
    TextMeshGeneratorCache::Flush();
}

int32_t TextRenderingModule::CountCharactersWithinWidth(Font& font, const char16_t* text, int32_t length,
                                                        int32_t fontSize, int32_t style, float width)
{
    return font.CountCharactersWithinWidth(text, length, fontSize, style, width);
}

void InitializeTextRenderingModule()
{
    void* memory = LabeledNew(sizeof(TextRenderingModule), kMemFont, alignof(TextRenderingModule), __FILE__, __LINE__);
    SetTextRenderingInterface(new (memory) TextRenderingModule());
    PlayerLoopCallbacks[kTextHook] = &TextMeshGeneratorCache::CollectIdle;
    GetGlobalCallbacks().resetForSceneLoad.Register(&FlushCache);
    // The cache's meshes go before shut-down destroys every remaining object.
    GetGlobalCallbacks().beforeDestroyRemainingObjects.Register(&FlushCache);
    GetGfxDeviceCallbacks().second.Register(&RebuildAllFontTextures);
    GetGfxDeviceCallbacks().first.Register(&FlushCache);
}

void CleanupTextRenderingModule()
{
    if (ITextRendering* module = GetTextRenderingInterface())
    {
        SetTextRenderingInterface(nullptr);
        module->~ITextRendering();
        LabeledDelete(module, kMemFont);
    }
    TextMeshGeneratorCache::Flush();
}
} // namespace TextRendering

void RegisterTextRenderingModule()
{
    ModuleRegistry& modules = ModuleRegistry::Get();
    modules.m_InitializeHooks.Register(&TextRendering::InitializeTextRenderingModule);
    modules.m_CleanupHooks.Register(&TextRendering::CleanupTextRenderingModule);
}
