#include "Runtime/Textures/TextureFormat.h"

#include <algorithm>

namespace
{
const int32_t kBytesPerPixel[kTexFormatTotalCount] = {
    0,  1, 2, 3,  4, 4, 16, 2, 3, 2, // 0-9
    0,  0, 0, 2,  4, 2, 4,  8, 4, 8, // 10-19
    16, 2, 0, 12, 0, 0, 0,  0, 0, 0, // 20-29
    0,  0, 0, 0,  0, 0, 0,  0, 0, 0, // 30-39
    0,  0, 0, 0,  0, 0, 0,  0, 0, 0, // 40-49
    0,  0, 0, 0,  0, 0, 0,  0, 0, 0, // 50-59
    0,  0,                           // 60-61
};

bool InRange(int32_t format, int32_t first, int32_t last)
{
    return format >= first && format <= last;
}
} // namespace

int32_t GetTextureFormatBytesPerPixel(int32_t format)
{
    if (format == 1000)
        return 4; // ABGR32, images only
    return InRange(format, 0, kTexFormatTotalCount - 1) ? kBytesPerPixel[format] : 0;
}

int32_t GetTextureFormatRowBytes(int32_t width, int32_t format)
{
    return static_cast<int32_t>(static_cast<uint32_t>(width) *
                                static_cast<uint32_t>(GetTextureFormatBytesPerPixel(format)));
}

int32_t GetTextureFormatPaddingBytes(int32_t format)
{
    return TextureFormatIsCompressed(format) ? 0 : GetTextureFormatBytesPerPixel(format);
}

bool TextureFormatIsValid(int32_t format)
{
    return InRange(format, 1, 27) || InRange(format, 30, 36) || InRange(format, 41, 61);
}

bool TextureFormatIsCompressed(int32_t format)
{
    return InRange(format, 10, 12) || InRange(format, 24, 36) || InRange(format, 41, 59);
}

int32_t CalculateMipMapCount(uint32_t width, uint32_t height, uint32_t depth)
{
    const uint32_t largest = std::max(width, std::max(height, depth));
    int32_t count = 0;
    for (uint32_t v = largest; v != 0; v >>= 1)
        ++count;
    return count;
}

uint64_t CalculateImageSize(int32_t width, int32_t height, int32_t format)
{
    if (width <= 0 || height <= 0)
        return 0;
    const uint64_t w = static_cast<uint64_t>(width);
    const uint64_t h = static_cast<uint64_t>(height);
    const uint64_t blocks = ((w + 3) / 4) * ((h + 3) / 4);
    switch (format)
    {
        case 11:
        case 12:
        case 24:
        case 25:
        case 27:
        case 36: return blocks * 16;
        case 10:
        case 26:
        case 35: return blocks * 8;
        case 30:
        case 31: return (std::max<uint64_t>(w, 16) * std::max<uint64_t>(h, 8) * 2 + 7) / 8;
        case 32:
        case 33: return (std::max<uint64_t>(w, 8) * std::max<uint64_t>(h, 8) * 4 + 7) / 8;
        case 34:
        case 41:
        case 42:
        case 45:
        case 46:
        case 60: return (std::max<uint64_t>(w, 4) * std::max<uint64_t>(h, 4) * 4 + 7) / 8;
        case 43:
        case 44:
        case 47:
        case 61: return std::max<uint64_t>(w, 4) * std::max<uint64_t>(h, 4);
        case 21: return w * h * 2;
        default: break;
    }
    if (InRange(format, 48, 59))
    {
        static const uint64_t kBlockSides[6] = {4, 5, 6, 8, 10, 12};
        const uint64_t b = kBlockSides[(format - 48) % 6];
        return ((w + b - 1) / b) * ((h + b - 1) / b) * 16;
    }
    return h * static_cast<uint32_t>(GetTextureFormatRowBytes(width, format));
}

uint64_t CalculateImageMipMapSize(int32_t width, int32_t height, int32_t format, int32_t mipCount)
{
    if (width == 0 || height == 0)
        return 0;
    uint64_t total = 0;
    for (int32_t level = 0; level < mipCount && level < 32; ++level)
        total += CalculateImageSize(std::max(width >> level, 1), std::max(height >> level, 1), format);
    return total;
}
