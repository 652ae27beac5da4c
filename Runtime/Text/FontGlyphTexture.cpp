// The dynamic font's glyph texture: the packer (square blocks filled from free anchors), the
// rebuild that empties the texture when glyphs no longer fit, the growth rule, and the upload of
// glyph pixels (straight to the device texture, or into the texture's CPU image when the device
// asks for that path).

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/BaseClasses/GameClock.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Strings/StringUtilities.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/FontFaces.h"
#include "Runtime/Text/TextFormat.h"
#include "Runtime/Textures/Image/ImageReference.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/TextureFormat.h"

namespace TextRendering
{
namespace
{
int32_t s_RebuildNesting = 0;

uint32_t NextPowerOfTwo(uint64_t value)
{
    uint64_t p = 1;
    while (p < value && p < (uint64_t(1) << 31))
        p <<= 1;
    return static_cast<uint32_t>(p);
}

uint32_t GlyphTextureLimit()
{
    const int32_t deviceMax = GetGraphicsCaps().maxTextureSize;
    return static_cast<uint32_t>(std::min(deviceMax > 0 ? deviceMax : 4096, 4096));
}

void LogTextureLimit(const Font& font, uint32_t limit)
{
    LogErrorMessage(FormatString("Failed to update dynamic font (%s) texture; all the needed characters do not fit "
                                 "onto a single texture (max size %i). Try using less text or a smaller font size.",
                                 font.GetName(), int(limit)));
}

Texture2D* GlyphTexture2D(const Font& font)
{
    Texture* texture = font.GetGlyphTextureObject();
    return texture != nullptr && texture->IsDerivedFrom<Texture2D>() ? static_cast<Texture2D*>(texture) : nullptr;
}

// Copies `width` x `rows` bytes (tightly packed) into the texture's writable image at (x, y),
// clipped to the image.
void BlitIntoImage(Texture2D& texture, const uint8_t* pixels, int32_t x, int32_t y, int32_t width, int32_t rows)
{
    ImageReference image;
    if (!texture.GetWriteImageReference(&image, 0, 0))
        return;
    for (int32_t row = 0; row < rows; ++row)
    {
        const int32_t ty = y + row;
        if (ty < 0 || ty >= image.GetHeight())
            continue;
        const int32_t x0 = std::max(x, 0), x1 = std::min(x + width, image.GetWidth());
        if (x1 <= x0)
            continue;
        std::memcpy(image.GetRowPtr(ty) + x0, pixels + size_t(row) * width + (x0 - x), size_t(x1 - x0));
    }
}

int32_t UploadColorSpace(const Texture2D& texture)
{
    return IsActiveColorSpaceLinear() ? texture.GetStoredColorSpace() : 0;
}
} // namespace

int32_t GetFontRebuildNesting()
{
    return s_RebuildNesting;
}

// ---- Packer ----------------------------------------------------------------------------------

void Font::ResetPacker()
{
    FontContents& c = GetContents();
    c.m_UsedRects.clear();
    c.m_FreeAnchors.clear();
    c.m_FreeAnchors.push_back({0, 0});
    c.m_SearchPosition = 0;
}

bool Font::IsPackRectFree(int32_t x, int32_t y, int32_t width, int32_t height) const
{
    const FontContents& c = GetContents();
    const int64_t block = c.m_BlockSize;
    if (x < 0 || y < 0 || int64_t(x) + width > block || int64_t(y) + height > block)
        return false;
    for (const PackRect& r : c.m_UsedRects)
        if (r.x + r.width > x && r.y + r.height > y && r.x < x + width && r.y < y + height)
            return false;
    return true;
}

void Font::EnlargeGlyphTexture(int32_t glyphSize)
{
    FontContents& c = GetContents();
    const uint32_t limit = GlyphTextureLimit();
    // A side already at the limit stays there; the caller's next rebuild then reports it.
    if (c.m_TexWidth < c.m_TexHeight)
    {
        if (uint64_t(c.m_TexWidth) * 2 <= limit)
            c.m_TexWidth *= 2;
    }
    else if (uint64_t(c.m_TexHeight) * 2 <= limit)
        c.m_TexHeight *= 2;
    c.m_BlockSize =
        std::min(c.m_TexWidth, std::max(c.m_BlockSize, NextPowerOfTwo(uint64_t(4) * std::max(glyphSize, 0))));
}

void Font::StoreGlyph(const Rectf& uv, const Rectf& vert, int32_t character, bool flipped, int32_t size, int32_t style,
                      float advance, float scale)
{
    FontContents& c = GetContents();
    CharacterInfo info;
    info.index = character - c.m_AsciiStartOffset;
    info.uv = uv;
    info.vert = vert;
    info.advance = advance;
    info.size = size == 0 ? m_FontSize : size;
    info.style = style;
    info.scale = scale;
    info.lastUsedFrame = GetGameClock().GetFrameCount();
    info.flipped = flipped;
    c.m_CharacterRects.push_back(info);
    InsertGlyphSorted(c.m_GlyphIndex, info, true);
}

bool Font::PackGlyph(int32_t character, int32_t size, int32_t style, float scale)
{
    FontContents& c = GetContents();
    RasterizedGlyph glyph;
    RasterizeGlyph(*this, character, size, style | int32_t(c.m_DefaultStyle), scale, glyph);
    int32_t width = glyph.width, rows = glyph.rows;
    float advance = glyph.advance;
    if (glyph.bitmap == nullptr && width * rows != 0)
        width = rows = 0, advance = 0.0f;

    // Turned or tightened copies of the bitmap.
    dynamic_array<uint8_t> packed(kMemTempAlloc);
    const uint8_t* pixels = glyph.bitmap;
    bool flipped = false;
    if (glyph.bitmap != nullptr && width > rows)
    {
        packed.resize_uninitialized(size_t(width) * rows);
        const int32_t newWidth = rows, newRows = width;
        for (int32_t j = 0; j < rows; ++j)
            for (int32_t i = 0; i < width; ++i)
                packed[size_t(width - 1 - i) * newWidth + (rows - 1 - j)] = glyph.bitmap[size_t(j) * glyph.pitch + i];
        width = newWidth;
        rows = newRows;
        pixels = packed.data();
        flipped = true;
    }
    else if (glyph.bitmap != nullptr && glyph.pitch > width)
    {
        packed.resize_uninitialized(size_t(width) * rows);
        for (int32_t j = 0; j < rows; ++j)
            std::memcpy(packed.data() + size_t(j) * width, glyph.bitmap + size_t(j) * glyph.pitch, size_t(width));
        pixels = packed.data();
    }

    const float p = float(c.m_CharacterPadding) / scale;
    Rectf vert(glyph.vert.x - p, glyph.vert.y + p, glyph.vert.width + 2 * p, glyph.vert.height - 2 * p);
    const int32_t padding = c.m_CharacterPadding, spacing = c.m_CharacterSpacing;
    const int32_t w = width + spacing + 2 * padding, h = rows + spacing + 2 * padding;

    // Search the current block from the search position, then from its first anchor, then the
    // following blocks.
    const uint32_t blocksPerRow = std::max(c.m_TexWidth / std::max(c.m_BlockSize, 1u), 1u);
    const uint32_t blockCount = (c.m_TexHeight / std::max(c.m_BlockSize, 1u)) * blocksPerRow;
    size_t found = c.m_FreeAnchors.size();
    for (;;)
    {
        for (size_t i = c.m_SearchPosition; i < c.m_FreeAnchors.size() && found == c.m_FreeAnchors.size(); ++i)
            if (IsPackRectFree(c.m_FreeAnchors[i].x, c.m_FreeAnchors[i].y, w, h))
                found = i;
        if (found == c.m_FreeAnchors.size() && c.m_SearchPosition != 0)
            for (size_t i = 0; i < c.m_FreeAnchors.size() && found == c.m_FreeAnchors.size(); ++i)
                if (IsPackRectFree(c.m_FreeAnchors[i].x, c.m_FreeAnchors[i].y, w, h))
                    found = i;
        if (found != c.m_FreeAnchors.size())
            break;
        if (c.m_BlockIndex + 1 >= blockCount)
            return false;
        ++c.m_BlockIndex;
        ResetPacker();
        found = c.m_FreeAnchors.size();
    }

    int32_t x = c.m_FreeAnchors[found].x, y = c.m_FreeAnchors[found].y;
    while (IsPackRectFree(x - 1, y, w, h))
        --x;
    while (IsPackRectFree(x, y - 1, w, h))
        --y;
    c.m_UsedRects.push_back({x, y, w, h});
    c.m_FreeAnchors.erase(c.m_FreeAnchors.begin() + found);
    c.m_SearchPosition = found; // the anchor after the used one now sits at its place
    auto addAnchor = [&c](PackPoint point) {
        auto at = std::lower_bound(c.m_FreeAnchors.begin(), c.m_FreeAnchors.end(), point, PackPointLess());
        if (at != c.m_FreeAnchors.end() && at->x == point.x && at->y == point.y)
            return;
        const size_t position = size_t(at - c.m_FreeAnchors.begin());
        c.m_FreeAnchors.insert(at, point);
        if (position < c.m_SearchPosition)
            ++c.m_SearchPosition;
    };
    if (uint32_t(x + w) < c.m_BlockSize)
        addAnchor({x + w, y});
    if (uint32_t(y + h) < c.m_BlockSize)
        addAnchor({x, y + h});

    const uint64_t blockStart = uint64_t(c.m_BlockSize) * c.m_BlockIndex;
    const int32_t X = x + int32_t(blockStart % c.m_TexWidth);
    const int32_t Y = y + int32_t(c.m_BlockSize * (blockStart / c.m_TexWidth));

    if (pixels != nullptr && width * rows != 0)
    {
        if (Texture2D* texture = GlyphTexture2D(*this))
        {
            if (FontTextureUpdatesOnCPU())
                BlitIntoImage(*texture, pixels, X + padding, Y + padding, width, rows);
            else if (IsGfxDevice())
                GetGfxDevice().UploadTextureSubData2D(texture->GetTextureID(), pixels, uint32_t(width * rows), 0,
                                                      X + padding, Y + padding, width, rows, 1,
                                                      UploadColorSpace(*texture));
        }
    }

    const float texWidth = float(c.m_TexWidth), texHeight = float(c.m_TexHeight);
    const Rectf uv(float(X) / texWidth, float(Y + rows + 2 * padding) / texHeight,
                   float(width + 2 * padding) / texWidth, -float(rows + 2 * padding) / texHeight);
    StoreGlyph(uv, vert, character, flipped, size, style, advance, scale);
    return true;
}

// ---- Rebuild ---------------------------------------------------------------------------------

bool Font::RebuildGlyphTexture()
{
    if (!IsDynamic())
        return true;
    FontContents& c = GetContents();
    const uint32_t limit = GlyphTextureLimit();
    if (c.m_TexWidth > limit || c.m_TexHeight > limit)
    {
        LogTextureLimit(*this, limit);
        c.m_TexWidth = c.m_TexHeight = limit;
        return false;
    }
    c.m_CharacterRects.clear();
    c.m_CharacterRects.shrink_to_fit();
    c.m_GlyphIndex.clear();

    Texture2D* texture = GlyphTexture2D(*this);
    if (texture == nullptr)
        return false;
    const bool cpu = FontTextureUpdatesOnCPU();
    if (cpu)
        texture->SetIsReadable(true);
    const int32_t width = int32_t(c.m_TexWidth), height = int32_t(c.m_TexHeight);
    const int32_t renderer = IsGfxDevice() ? GetGfxDevice().GetRenderer() : 0;
    const bool recreate = texture->GetDataWidth() != width || texture->GetDataHeight() != height ||
                          !texture->IsUploaded() || renderer == 8 || renderer == 11 || renderer == 16 || renderer == 17;
    if (recreate)
    {
        if (!texture->InitTexture(width, height, kTexFormatAlpha8, 0, 1, 1, 0))
            return false;
        // The GPU path keeps no CPU copy to reload from; the CPU path keeps its image readable.
        texture->Apply(false, !cpu);
    }

    const size_t bytes = size_t(width) * size_t(height);
    uint8_t stackZeros[2000];
    dynamic_array<uint8_t> heapZeros(kMemTempAlloc);
    uint8_t* zeros = stackZeros;
    if (bytes >= sizeof(stackZeros))
    {
        heapZeros.resize_initialized(bytes, 0);
        zeros = heapZeros.data();
    }
    else
        std::memset(stackZeros, 0, sizeof(stackZeros));
    if (cpu)
    {
        BlitIntoImage(*texture, zeros, 0, 0, width, height);
        texture->Apply(false, false);
    }
    else if (IsGfxDevice())
        GetGfxDevice().UploadTextureSubData2D(texture->GetTextureID(), zeros, uint32_t(bytes), 0, 0, 0, width, height,
                                              1, UploadColorSpace(*texture));

    ResetPacker();
    c.m_BlockIndex = 0;
    c.m_BlockSize = std::min(c.m_TexWidth,
                             std::max(c.m_BlockSize, NextPowerOfTwo(uint64_t(8) * uint64_t(std::max(m_FontSize, 0)))));
    return true;
}

// ---- Caching the glyphs of a text ------------------------------------------------------------

bool Font::CacheGlyphsForText(const char16_t* text, int32_t count, int32_t size, int32_t style,
                              const std::vector<FormatChange>* formatChanges, float scale)
{
    if (!IsDynamic())
        return true;
    if (GetGlyphTextureObject() == nullptr && !RebuildGlyphTexture())
        return false;
    FontContents& c = GetContents();

    // The glyph keys the text needs, in key order.
    dynamic_array<CharacterInfo> needed(kMemTempAlloc);
    int32_t largest = 0;
    double sum = 0.0;
    auto need = [&](const CharacterInfo& key) {
        if (!InsertGlyphSorted(needed, key))
            return;
        largest = std::max(largest, key.size);
        sum += double(key.size) * double(key.size);
    };
    TextFormatStack stack;
    TextFormat base;
    base.style = style;
    base.size = size;
    stack.push_back(base);
    size_t nextChange = 0;
    for (int32_t i = 0; i < count;)
    {
        bool stop = false;
        while (formatChanges != nullptr && nextChange < formatChanges->size() &&
               (*formatChanges)[nextChange].start <= i)
        {
            ApplyFormatChange(stack, (*formatChanges)[nextChange]);
            i += (*formatChanges)[nextChange].length;
            ++nextChange;
            if (i >= count)
            {
                stop = true;
                break;
            }
        }
        if (stop || i >= count)
            break;
        CharacterInfo key;
        key.index = CharacterToGlyphCode(text[i]);
        key.size = std::min(stack.back().size != 0 ? stack.back().size : m_FontSize, int32_t(kFontMaxSize));
        key.style = stack.back().style;
        key.scale = scale;
        need(key);
        ++i;
    }

    const int32_t frame = GetGameClock().GetFrameCount();
    bool added = false, rebuilt = false, roomMadeOnce = false;
    for (;;)
    {
        bool noRoom = false;
        for (size_t k = 0; k < needed.size(); ++k)
        {
            const CharacterInfo& key = needed[k];
            const int32_t character = (key.index + c.m_AsciiStartOffset) & 0xFFFF;
            if (character < 32)
                continue;
            if (TouchCachedGlyph(character, key.size, key.style, key.scale))
                continue;
            if (!PackGlyph(character, key.size, key.style, key.scale))
            {
                noRoom = true;
                break;
            }
            added = true;
        }
        if (!noRoom)
            break;
        const int32_t glyphSize = SaturatingInt(std::floor(float(largest) * scale + 0.5f));
        if (!roomMadeOnce)
        {
            roomMadeOnce = true;
            double total = 0.0;
            const dynamic_array<CharacterInfo> cached(c.m_GlyphIndex);
            for (const CharacterInfo& glyph : cached)
            {
                total += double(glyph.size) * double(glyph.size);
                if (glyph.lastUsedFrame == frame)
                    need(glyph);
            }
            const double area = double(c.m_TexWidth) * double(c.m_TexHeight);
            const double density = total != 0.0 ? total / area : 2.0;
            const uint64_t estimate = uint64_t(std::floor(sum / density * 1.1 + 0.5));
            while (estimate > uint64_t(c.m_TexWidth) * uint64_t(c.m_TexHeight))
            {
                const uint64_t before = uint64_t(c.m_TexWidth) * c.m_TexHeight;
                EnlargeGlyphTexture(glyphSize);
                if (uint64_t(c.m_TexWidth) * c.m_TexHeight == before)
                    break; // at the size limit
            }
        }
        else
        {
            const uint64_t before = uint64_t(c.m_TexWidth) * c.m_TexHeight;
            EnlargeGlyphTexture(glyphSize);
            if (uint64_t(c.m_TexWidth) * c.m_TexHeight == before)
            {
                // Both sides at the limit and still no room.
                LogTextureLimit(*this, GlyphTextureLimit());
                return false;
            }
        }
        if (!RebuildGlyphTexture())
            return false;
        rebuilt = true;
    }

    if (added && FontTextureUpdatesOnCPU())
        if (Texture2D* texture = GlyphTexture2D(*this))
            texture->Apply(false, false);
    if (rebuilt)
    {
        ++s_RebuildNesting;
        RefreshTextMeshes();
        --s_RebuildNesting;
        if (s_RebuildNesting == 0)
            RaiseFontTextureRebuilt(*this);
    }
    return true;
}
} // namespace TextRendering
