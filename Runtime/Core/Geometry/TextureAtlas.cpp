#include "Runtime/Core/Geometry/TextureAtlas.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Logging/LogAssert.h"

// Images ---------------------------------------------------------------------------------

int GetAtlasFormatBytesPerPixel(int format)
{
    switch (format)
    {
        case kAtlasFormatAlpha8: return 1;
        case kAtlasFormatARGB4444:
        case kAtlasFormatRGB565:
        case kAtlasFormatRGBA4444: return 2;
        case kAtlasFormatRGB24: return 3;
        case kAtlasFormatRGBA32:
        case kAtlasFormatARGB32: return 4;
        default: return 0;
    }
}

AtlasImage ClipAtlasImage(const AtlasImage& image, int x, int y, int width, int height)
{
    const int x0 = std::clamp(x, 0, image.width), y0 = std::clamp(y, 0, image.height);
    const int x1 = std::clamp(x + width, x0, image.width), y1 = std::clamp(y + height, y0, image.height);
    AtlasImage clipped = image;
    clipped.width = x1 - x0;
    clipped.height = y1 - y0;
    if (image.data)
        clipped.data = image.data + static_cast<size_t>(y0) * image.rowBytes +
                       static_cast<size_t>(x0) * GetAtlasFormatBytesPerPixel(image.format);
    return clipped;
}

namespace
{
void ReadRGBA(int format, const uint8_t* p, uint8_t out[4])
{
    auto four = [](unsigned v) { return static_cast<uint8_t>(v * 17); };
    uint16_t w = 0;
    if (GetAtlasFormatBytesPerPixel(format) == 2)
        w = static_cast<uint16_t>(p[0] | (p[1] << 8));
    switch (format)
    {
        case kAtlasFormatAlpha8:
            out[0] = out[1] = out[2] = 255;
            out[3] = p[0];
            break;
        case kAtlasFormatARGB4444:
            out[3] = four(w >> 12);
            out[0] = four((w >> 8) & 15);
            out[1] = four((w >> 4) & 15);
            out[2] = four(w & 15);
            break;
        case kAtlasFormatRGBA4444:
            out[0] = four(w >> 12);
            out[1] = four((w >> 8) & 15);
            out[2] = four((w >> 4) & 15);
            out[3] = four(w & 15);
            break;
        case kAtlasFormatRGB565:
            out[0] = static_cast<uint8_t>(((w >> 11) & 31) * 255 / 31);
            out[1] = static_cast<uint8_t>(((w >> 5) & 63) * 255 / 63);
            out[2] = static_cast<uint8_t>((w & 31) * 255 / 31);
            out[3] = 255;
            break;
        case kAtlasFormatRGB24:
            out[0] = p[0];
            out[1] = p[1];
            out[2] = p[2];
            out[3] = 255;
            break;
        case kAtlasFormatRGBA32: std::memcpy(out, p, 4); break;
        case kAtlasFormatARGB32:
            out[3] = p[0];
            out[0] = p[1];
            out[1] = p[2];
            out[2] = p[3];
            break;
        default: out[0] = out[1] = out[2] = out[3] = 0; break;
    }
}

void WriteRGBA(int format, uint8_t* p, const uint8_t c[4])
{
    auto four = [](uint8_t v) { return static_cast<unsigned>((v + 8) / 17); };
    uint16_t w = 0;
    switch (format)
    {
        case kAtlasFormatAlpha8: p[0] = c[3]; return;
        case kAtlasFormatARGB4444:
            w = static_cast<uint16_t>(four(c[3]) << 12 | four(c[0]) << 8 | four(c[1]) << 4 | four(c[2]));
            break;
        case kAtlasFormatRGBA4444:
            w = static_cast<uint16_t>(four(c[0]) << 12 | four(c[1]) << 8 | four(c[2]) << 4 | four(c[3]));
            break;
        case kAtlasFormatRGB565:
            w = static_cast<uint16_t>((c[0] * 31 + 127) / 255 << 11 | (c[1] * 63 + 127) / 255 << 5 |
                                      (c[2] * 31 + 127) / 255);
            break;
        case kAtlasFormatRGB24:
            p[0] = c[0];
            p[1] = c[1];
            p[2] = c[2];
            return;
        case kAtlasFormatRGBA32: std::memcpy(p, c, 4); return;
        case kAtlasFormatARGB32:
            p[0] = c[3];
            p[1] = c[0];
            p[2] = c[1];
            p[3] = c[2];
            return;
        default: return;
    }
    p[0] = static_cast<uint8_t>(w & 0xFF);
    p[1] = static_cast<uint8_t>(w >> 8);
}
} // namespace

bool BlitAtlasImage(const AtlasImage& destination, const AtlasImage& source, int mode)
{
    const int dstBytes = GetAtlasFormatBytesPerPixel(destination.format);
    const int srcBytes = GetAtlasFormatBytesPerPixel(source.format);
    if (!dstBytes || !srcBytes || !destination.data || !source.data || source.width <= 0 || source.height <= 0)
        return false;
    const bool scale = mode != 0 && (source.width != destination.width || source.height != destination.height);
    const int width = scale ? destination.width : std::min(destination.width, source.width);
    const int height = scale ? destination.height : std::min(destination.height, source.height);
    for (int y = 0; y < height; ++y)
    {
        const int sy = scale ? static_cast<int>((static_cast<int64_t>(y) * 2 + 1) * source.height / (2 * height)) : y;
        uint8_t* dst = destination.data + static_cast<size_t>(y) * destination.rowBytes;
        const uint8_t* srcRow = source.data + static_cast<size_t>(sy) * source.rowBytes;
        if (!scale && source.format == destination.format)
        {
            std::memcpy(dst, srcRow, static_cast<size_t>(width) * dstBytes);
            continue;
        }
        for (int x = 0; x < width; ++x)
        {
            const int sx = scale ? static_cast<int>((static_cast<int64_t>(x) * 2 + 1) * source.width / (2 * width)) : x;
            uint8_t rgba[4];
            ReadRGBA(source.format, srcRow + static_cast<size_t>(sx) * srcBytes, rgba);
            WriteRGBA(destination.format, dst + static_cast<size_t>(x) * dstBytes, rgba);
        }
    }
    return true;
}

AtlasDeviceCaps& GetAtlasDeviceCaps()
{
    static AtlasDeviceCaps caps;
    return caps;
}

// Split tree -----------------------------------------------------------------------------

void PackNode::Reset()
{
    delete left;
    delete right;
    left = right = nullptr;
    used = false;
    edgeFlags = 0;
}

PackNode* PackNode::Insert(int itemWidth, int itemHeight, bool alignTo4, int padding)
{
    PackNode* node = this;
    for (;;)
    {
        if (node->left)
        {
            if (PackNode* placed = node->left->Insert(itemWidth, itemHeight, alignTo4, padding))
                return placed;
            node = node->right;
            continue;
        }
        if (node->used)
            return nullptr;
        const float w = static_cast<float>(itemWidth), h = static_cast<float>(itemHeight),
                    pad = static_cast<float>(padding);
        if (!(w <= node->width - pad + 0.5f && h <= node->height - pad + 0.5f))
            return nullptr;
        const float lw = node->width - w, lh = node->height - h;
        const float snug = std::fmax(2.0f * pad, 1e-5f);
        if ((lw <= snug && lh <= snug) || (alignTo4 && lw < 4.0f && lh < 4.0f))
        {
            node->used = true;
            return node;
        }
        if (lw > lh)
        {
            float s = pad + w;
            if (alignTo4)
                s = std::ceil(s / 4.0f) * 4.0f;
            node->left = new PackNode(node->x, node->y, s, node->height);
            node->right = new PackNode(node->x + s, node->y, node->width - s, node->height);
        }
        else
        {
            float s = pad + h;
            if (alignTo4)
                s = std::ceil(s / 4.0f) * 4.0f;
            node->left = new PackNode(node->x, node->y, node->width, s);
            node->right = new PackNode(node->x, node->y + s, node->width, node->height - s);
        }
        node = node->left;
    }
}

// Packing --------------------------------------------------------------------------------

namespace
{
bool IsCompressed(int format)
{
    return format == kAtlasFormatDXT1 || format == kAtlasFormatDXT5;
}
int BlockBytes(int format)
{
    return format == kAtlasFormatDXT1 ? 8 : 16;
}

int NextPowerOfTwo(int64_t v)
{
    int64_t p = 1;
    while (p < v && p < (int64_t(1) << 30))
        p <<= 1;
    return static_cast<int>(p);
}

// Blocks of a level: per row and rows, at least one each.
void LevelBlocks(int width, int height, int level, int& outPerRow, int& outRows)
{
    const int w = std::max(1, width >> level), h = std::max(1, height >> level);
    outPerRow = std::max(1, (w + 3) / 4);
    outRows = std::max(1, (h + 3) / 4);
}

size_t LevelOffset(int width, int height, int level, int blockBytes)
{
    size_t offset = 0;
    for (int l = 0; l < level; ++l)
    {
        int perRow, rows;
        LevelBlocks(width, height, l, perRow, rows);
        offset += static_cast<size_t>(perRow) * rows * blockBytes;
    }
    return offset;
}

struct PackItem
{
    int width, height;
    bool mipmaps;
    int format;
    PackNode* node;
};

// Copies (or expands, DXT1 into DXT5) the blocks of one level of texture into the atlas.
void CopyLevelBlocks(AtlasTexture* atlas, int atlasFormat, AtlasTexture* texture, int textureFormat, int level,
                     int blockX, int blockY, int atlasWidth, int atlasHeight)
{
    const uint8_t* src = texture->GetRawImageData();
    uint8_t* dst = atlas->GetWritableImageData();
    if (!src || !dst)
        return;
    const int srcBlockBytes = BlockBytes(textureFormat), dstBlockBytes = BlockBytes(atlasFormat);
    int srcPerRow, srcRows, dstPerRow, dstRows;
    LevelBlocks(texture->GetDataWidth(), texture->GetDataHeight(), level, srcPerRow, srcRows);
    LevelBlocks(atlasWidth, atlasHeight, level, dstPerRow, dstRows);
    const size_t srcOffset = LevelOffset(texture->GetDataWidth(), texture->GetDataHeight(), level, srcBlockBytes);
    const size_t dstOffset = LevelOffset(atlasWidth, atlasHeight, level, dstBlockBytes);
    if (srcOffset + static_cast<size_t>(srcPerRow) * srcRows * srcBlockBytes > texture->GetRawImageDataSize())
        return;
    for (int row = 0; row < srcRows && blockY + row < dstRows; ++row)
    {
        for (int col = 0; col < srcPerRow && blockX + col < dstPerRow; ++col)
        {
            const uint8_t* from = src + srcOffset + (static_cast<size_t>(row) * srcPerRow + col) * srcBlockBytes;
            uint8_t* to =
                dst + dstOffset + (static_cast<size_t>(blockY + row) * dstPerRow + blockX + col) * dstBlockBytes;
            if (srcBlockBytes == dstBlockBytes)
            {
                std::memcpy(to, from, srcBlockBytes);
            }
            else
            {
                std::memset(to, 0xFF, 8); // fully opaque alpha half
                std::memcpy(to + 8, from, 8);
            }
        }
    }
}

void LogUnreadable(const AtlasTexture* texture)
{
    char message[512];
    std::snprintf(message, sizeof(message),
                  "Could not read texture data for texture '%s'. Make sure that Read/Write access is enabled in the "
                  "texture importer advanced settings\n",
                  texture->GetName() ? texture->GetName() : "");
    LogErrorMessage(message);
}
} // namespace

bool PackTexturesIntoAtlas(AtlasTexture* atlas, int maxSize, int count, AtlasTexture* const* textures, Rectf* outRects,
                           int padding, uint32_t extraInitFlags)
{
    if (!atlas || count <= 0 || !textures || !outRects)
        return false;
    for (int i = 0; i < count; ++i)
    {
        if (!textures[i])
            return false;
    }
    const int max = std::max(maxSize, 8);
    padding = std::max(padding, 0);

    dynamic_array<PackItem> items(kMemDefault);
    items.resize_uninitialized(count);
    bool reduced = false, anyMips = false, allMips = true;
    bool all10 = true, all10or12 = true, any12 = false, all2or13 = true;
    for (int i = 0; i < count; ++i)
    {
        PackItem& item = items[i];
        int sides[2] = {textures[i]->GetDataWidth(), textures[i]->GetDataHeight()};
        for (int& v : sides)
        {
            v = std::max(v, 1);
            if (v > max && v > 4)
            {
                while (v > 9)
                {
                    v /= 2;
                    if (v <= max)
                        break;
                }
                reduced = true;
            }
        }
        item.width = sides[0];
        item.height = sides[1];
        item.mipmaps = textures[i]->HasMipMap();
        item.format = textures[i]->GetTextureFormat();
        item.node = nullptr;
        anyMips |= item.mipmaps;
        allMips &= item.mipmaps;
        all10 &= item.format == kAtlasFormatDXT1;
        all10or12 &= item.format == kAtlasFormatDXT1 || item.format == kAtlasFormatDXT5;
        any12 |= item.format == kAtlasFormatDXT5;
        all2or13 &= item.format == kAtlasFormatARGB4444 || item.format == kAtlasFormatRGBA4444;
    }
    int blockMode = all10 ? 1 : (all10or12 && any12 ? 2 : 0);
    if ((anyMips && !allMips) || reduced)
        blockMode = 0;

    dynamic_array<int> order(kMemDefault);
    order.resize_uninitialized(count);
    for (int i = 0; i < count; ++i)
        order[i] = i;
    std::sort(order.begin(), order.end(), [&](int a, int b) {
        return static_cast<int64_t>(items[a].width) * items[a].height >
               static_cast<int64_t>(items[b].width) * items[b].height;
    });

    int64_t area = 0;
    for (const PackItem& item : items)
        area += static_cast<int64_t>(item.width) * item.height;
    int width = std::min(max, NextPowerOfTwo(static_cast<int64_t>(std::floor(std::sqrt(static_cast<double>(area))))));
    int height = std::min(max, NextPowerOfTwo(area / width));

    PackNode root(0, 0, static_cast<float>(width), static_cast<float>(height));
    int shrinkPasses = 0;
    for (;;)
    {
        root.Reset();
        root.width = static_cast<float>(width);
        root.height = static_cast<float>(height);
        bool placedAll = true;
        for (int index : order)
        {
            PackItem& item = items[index];
            item.node = root.Insert(item.width, item.height, blockMode != 0, padding);
            if (!item.node)
            {
                placedAll = false;
                break;
            }
        }
        if (placedAll)
            break;
        if (width >= max && height >= max)
        {
            for (PackItem& item : items)
            {
                if (item.width >= 5 && item.height >= 5)
                {
                    item.width = item.width * 3 / 4;
                    item.height = item.height * 3 / 4;
                }
            }
            blockMode = 0;
            if (++shrinkPasses >= 100)
                return false;
        }
        else if (width >= max)
            height = std::min(max, height * 2);
        else if (height >= max)
            width = std::min(max, width * 2);
        else if (width >= height)
            height = std::min(max, height * 2);
        else
            width = std::min(max, width * 2);
    }

    const float fw = static_cast<float>(width), fh = static_cast<float>(height);
    for (int i = 0; i < count; ++i)
    {
        const PackNode* node = items[i].node;
        outRects[i] = Rectf(node->x / fw, node->y / fh, (items[i].width + node->x) / fw - node->x / fw,
                            (items[i].height + node->y) / fh - node->y / fh);
    }

    int atlasFormat = kAtlasFormatARGB32;
    if (blockMode == 1)
        atlasFormat = kAtlasFormatDXT1;
    else if (blockMode == 2)
        atlasFormat = kAtlasFormatDXT5;
    else if (all2or13)
    {
        const AtlasDeviceCaps& caps = GetAtlasDeviceCaps();
        atlasFormat = caps.supportsARGB4444 ? kAtlasFormatARGB4444
                                            : (caps.supportsRGBA4444 ? kAtlasFormatRGBA4444 : kAtlasFormatARGB32);
    }

    if (!atlas->InitTexture(width, height, atlasFormat, (anyMips ? 1u : 0u) | extraInitFlags))
    {
        LogErrorMessage("Unable to init atlas texture");
        return false;
    }
    atlas->UnshareTextureData();
    if (uint8_t* bytes = atlas->GetWritableImageData())
        std::memset(bytes, 0, atlas->GetRawImageDataSize());

    dynamic_array<uint8_t> decoded(kMemDefault);
    for (int index : order)
    {
        AtlasTexture* texture = textures[index];
        const PackItem& item = items[index];
        const PackNode* node = item.node;
        const int levels = std::min(atlas->CountDataMipmaps(), texture->CountDataMipmaps());
        if (blockMode != 0)
        {
            if (!texture->GetRawImageData())
            {
                LogUnreadable(texture);
                continue;
            }
            int x = static_cast<int>(node->x), y = static_cast<int>(node->y);
            int nodeWidth = static_cast<int>(node->width), nodeHeight = static_cast<int>(node->height);
            for (int level = 0; level < levels; ++level)
            {
                if (item.format == atlasFormat || (atlasFormat == kAtlasFormatDXT5 && item.format == kAtlasFormatDXT1))
                    CopyLevelBlocks(atlas, atlasFormat, texture, item.format, level, x / 4, y / 4, width, height);
                x /= 2;
                y /= 2;
                nodeWidth /= 2;
                nodeHeight /= 2;
                if (x % 4 != 0 || y % 4 != 0 || nodeWidth < 8 || nodeHeight < 8)
                    break;
            }
            continue;
        }

        int regionWidth = std::max(1, std::min(static_cast<int>(node->width) - padding, item.width));
        int regionHeight = std::max(1, std::min(static_cast<int>(node->height) - padding, item.height));
        int x = static_cast<int>(node->x), y = static_cast<int>(node->y);
        int textureWidth = item.width, textureHeight = item.height;
        for (int level = 0; level < levels; ++level)
        {
            AtlasImage target;
            if (atlas->GetWriteImageReference(target, 0, level))
            {
                target = ClipAtlasImage(target, x, y, regionWidth, regionHeight);
                AtlasImage source;
                if (texture->GetWriteImageReference(source, 0, level))
                {
                    const bool same = source.width == target.width && source.height == target.height;
                    BlitAtlasImage(target, source, same ? 0 : 2);
                }
                else
                {
                    AtlasImage temp;
                    temp.width = textureWidth;
                    temp.height = textureHeight;
                    temp.rowBytes = textureWidth * 4;
                    temp.format = kAtlasFormatRGBA32;
                    decoded.resize_uninitialized(static_cast<size_t>(temp.rowBytes) * textureHeight);
                    temp.data = decoded.data();
                    if (texture->ExtractImage(temp))
                    {
                        const bool same = temp.width == target.width && temp.height == target.height;
                        BlitAtlasImage(target, temp, same ? 0 : 2);
                    }
                }
            }
            regionWidth = std::max(1, regionWidth / 2);
            regionHeight = std::max(1, regionHeight / 2);
            x /= 2;
            y /= 2;
            textureWidth = std::max(1, textureWidth / 2);
            textureHeight = std::max(1, textureHeight / 2);
        }
    }
    return true;
}

void FinishAtlas(AtlasTexture* atlas, bool makeNoLongerReadable)
{
    if (!atlas)
        return;
    if (!IsCompressed(atlas->GetTextureFormat()))
        atlas->RebuildMipMap();
    if (makeNoLongerReadable)
        atlas->MakeNoLongerReadable();
    atlas->AwakeFromLoad();
}

bool PackTextures(AtlasTexture* atlas, int maxSize, int count, AtlasTexture* const* textures, Rectf* outRects,
                  int padding, bool finish, bool makeNoLongerReadable)
{
    if (!atlas || count < 0 || (count > 0 && (!textures || !outRects)))
        return false;
    maxSize = std::min(maxSize, GetAtlasDeviceCaps().maxTextureSize);

    // Each texture once, in order of first appearance.
    dynamic_array<AtlasTexture*> unique(kMemDefault);
    dynamic_array<int> slot(kMemDefault);
    slot.resize_uninitialized(count);
    for (int i = 0; i < count; ++i)
    {
        slot[i] = -1;
        if (!textures[i])
            continue;
        for (size_t u = 0; u < unique.size(); ++u)
        {
            if (unique[u] == textures[i])
            {
                slot[i] = static_cast<int>(u);
                break;
            }
        }
        if (slot[i] < 0)
        {
            slot[i] = static_cast<int>(unique.size());
            unique.push_back(textures[i]);
        }
    }

    if (!unique.empty())
    {
        dynamic_array<Rectf> rects(kMemDefault);
        rects.resize_uninitialized(unique.size());
        if (!PackTexturesIntoAtlas(atlas, maxSize, static_cast<int>(unique.size()), unique.data(), rects.data(),
                                   padding, 0))
            return false;
        for (int i = 0; i < count; ++i)
            outRects[i] = slot[i] >= 0 ? rects[slot[i]] : Rectf(0, 0, 0, 0);
    }
    else
    {
        for (int i = 0; i < count; ++i)
            outRects[i] = Rectf(0, 0, 0, 0);
    }
    if (finish)
        FinishAtlas(atlas, makeNoLongerReadable);
    return true;
}
