#include "Runtime/Text/TextPlacement.h"

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Utilities/UnicodeConversion.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/TextMeshGenerator.h"

namespace TextRendering
{
namespace
{
int32_t s_BuiltinFontID = 0;
} // namespace

bool PlaceText(const EngineString& text, Font& font, const TextPlacementSettings& settings, TextPlacement& out)
{
    out = TextPlacement();
    dynamic_array<char16_t> units(kMemTempAlloc);
    units.resize_uninitialized(text.size() + 1);
    int32_t count = 0;
    if (!ConvertUTF8ToUTF16(text.data(), int32_t(text.size()), units.data(), &count))
        count = 0;
    TextMeshGenerator* entry = TextMeshGeneratorCache::Get(
        units.data(), count, &font, settings.anchor, settings.alignment, settings.richText, settings.pixelSnap,
        settings.color, settings.fontSize, 0.0f, settings.tabSize, settings.lineSpacing, 1.0f, settings.style);
    if (entry == nullptr)
        return false;
    out.entry = entry;
    out.width = entry->GetBounds().width;
    out.height = entry->GetBounds().height;
    out.offset = TextMeshGeneratorCache::GetTextOffset(*entry, Rectf(0.0f, 0.0f, -out.width, 2.0f * out.height));
    return true;
}

Font* GetRememberedBuiltinFont()
{
    if (s_BuiltinFontID != 0)
        if (Font* font = PPtr<Font>(s_BuiltinFontID).Resolve())
            return font;
    Font* font = GetBuiltinFont();
    s_BuiltinFontID = font != nullptr ? font->GetInstanceID() : 0;
    return font;
}
} // namespace TextRendering
