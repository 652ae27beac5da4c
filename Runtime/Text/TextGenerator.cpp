#include "Runtime/Text/TextGenerator.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "Runtime/Core/Utilities/UnicodeConversion.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/TextLayoutState.h"

namespace TextRendering
{
namespace
{
int32_t CappedSize(float value)
{
    return std::min(SaturatingInt(std::floor(value)), int32_t(kFontMaxSize));
}
} // namespace

TextGenerator::TextGenerator() : vertices(kMemDynamicArray), characters(kMemDynamicArray), lines(kMemDynamicArray)
{
}

bool TextGenerator::Populate_Internal(TextGenerator& generator, const std::string& text, Font* font,
                                      const TextGenerationParams& params, uint32_t* outErrors)
{
    uint32_t errors = 0;
    generator.valid = false;
    if (font == nullptr)
    {
        if (outErrors != nullptr)
            *outErrors = kTextGeneratorNoFont;
        return false;
    }
    const int32_t anchor = params.anchor;
    const int32_t alignment = (anchor >= 0 && anchor <= 8) ? anchor % 3 : 0;
    const float scaledWidth = params.extentsWidth * params.scaleFactor + 0.0001f;
    const float scaledHeight = params.extentsHeight * params.scaleFactor + 0.0001f;
    const float widthLimit = params.horizontalOverflow == 1 ? FLT_MAX : scaledWidth;
    const float heightLimit = params.verticalOverflow == 1 ? FLT_MAX : scaledHeight;
    int32_t fontSize = params.fontSize;
    if (fontSize == 0 && font->IsDynamic())
        fontSize = font->GetFontSize();
    const bool bestFit = params.bestFit && !(params.horizontalOverflow == 1 && params.verticalOverflow == 1);
    const int32_t F = CappedSize(float(fontSize) * params.scaleFactor);
    int32_t lo = CappedSize(float(params.minSize) * params.scaleFactor);
    int32_t hi = CappedSize(float(std::max(params.minSize, params.maxSize)) * params.scaleFactor);
    int32_t G = F;
    if (bestFit)
        G = F < lo ? lo : (F > hi ? hi : F);

    dynamic_array<char16_t> units(kMemTempAlloc);
    units.resize_uninitialized(text.size() + 1);
    int32_t unitCount = 0;
    if (!ConvertUTF8ToUTF16(text.data(), int32_t(text.size()), units.data(), &unitCount))
        unitCount = 0;

    TextLayoutSettings settings;
    settings.color = params.color;
    settings.fontSize = F;
    settings.widthLimit = widthLimit;
    settings.heightLimit = heightLimit;
    settings.richText = params.richText;
    settings.style = params.style;
    settings.scaleFactor = params.scaleFactor;
    settings.lineSpacing = params.lineSpacing;
    settings.pixelScale = 1.0f;
    settings.alignment = alignment;
    settings.tabSize = 4;
    settings.pixelSnap = true;
    settings.generateOutOfBounds = params.generateOutOfBounds;
    settings.alignByGeometry = params.alignByGeometry;

    Rectf bounds(0, 0, 0, 0);
    dynamic_array<Vector2f> cursors(kMemTempAlloc);
    dynamic_array<float> advances(kMemTempAlloc);
    int32_t written = 0;
    auto pass = [&]() {
        generator.vertices.clear();
        generator.vertices.resize_initialized(4 * text.size() + 4, UIVertex());
        settings.sizeRatio = F != 0 ? float(G) / float(F) : 1.0f;
        TextLayoutState layout(units.data(), unitCount, *font, settings, generator.vertices);
        layout.Prepare();
        int32_t fontErrors = 0;
        const bool fits = layout.Layout(&fontErrors);
        errors |= uint32_t(fontErrors) & (kTextGeneratorSizeNotSupported | kTextGeneratorStyleNotSupported);
        bounds = layout.GetBounds();
        written = layout.GetVerticesWritten();
        cursors = layout.GetCursorPositions();
        advances = layout.GetAdvances();
        generator.lines = layout.GetLines();
        return fits;
    };
    bool fits = pass();
    while (bestFit && lo < hi)
    {
        if (fits)
            lo = G;
        else
            hi = G - 1;
        G = (lo + hi + 1) / 2;
        fits = pass();
    }

    generator.fontSizeUsed = G;
    generator.extentsWidth = (params.horizontalOverflow == 1 && params.updateBounds) ? bounds.width : scaledWidth;
    generator.extentsHeight = (params.verticalOverflow == 1 && params.updateBounds) ? bounds.height : scaledHeight;
    const float w = generator.extentsWidth, h = generator.extentsHeight;

    float ox = 0.0f, oy = 0.0f;
    if (anchor == 1 || anchor == 4 || anchor == 7)
        ox = w / 2;
    else if (anchor == 2 || anchor == 5 || anchor == 8)
        ox = w;
    ox -= params.pivotX * w;
    if (anchor >= 0 && anchor <= 2)
        oy = -bounds.y;
    else if (anchor >= 3 && anchor <= 5)
        oy = (h - bounds.height) / 2 - bounds.y;
    else if (anchor >= 6 && anchor <= 8)
        oy = h - (bounds.y + bounds.height);
    oy -= (1.0f - params.pivotY) * h;
    ox = std::floor(ox + 0.5f);
    oy = std::floor(oy + 0.5f);

    generator.vertices.resize_uninitialized(size_t(written));
    for (UIVertex& vertex : generator.vertices)
    {
        vertex.position.x += ox;
        vertex.position.y = -(vertex.position.y + oy);
    }
    generator.characters.resize_uninitialized(cursors.size());
    for (size_t i = 0; i < cursors.size(); ++i)
    {
        generator.characters[i].cursorPos = Vector2f(cursors[i].x + ox, -(cursors[i].y + oy));
        generator.characters[i].charWidth = advances[i];
    }
    for (UILineInfo& line : generator.lines)
        line.topY = -(line.topY + oy);
    generator.vertexCount = written;
    generator.valid = true;
    if (outErrors != nullptr)
        *outErrors = errors;
    return true;
}
} // namespace TextRendering
