#include "Runtime/Textures/TextureFormat.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "Runtime/Core/Math/ColorSpaceConversion.h"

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

// One bit per format value below 64.
constexpr uint64_t Bits(std::initializer_list<int> values)
{
    uint64_t mask = 0;
    for (int v : values)
        mask |= uint64_t(1) << v;
    return mask;
}

constexpr uint64_t Range(int first, int last)
{
    uint64_t mask = 0;
    for (int v = first; v <= last; ++v)
        mask |= uint64_t(1) << v;
    return mask;
}

constexpr uint64_t kValidMask = Range(1, 27) | Range(30, 36) | Range(41, 61);
constexpr uint64_t kCompressedMask = Range(10, 12) | Range(24, 36) | Range(41, 59);
constexpr uint64_t kFloatMask = Bits({6, 18, 19, 20, 23});
constexpr uint64_t kHalfMask = Bits({15, 16, 17});
constexpr uint64_t kHDRMask = Bits({6, 23, 24}) | Range(15, 20);
constexpr uint64_t kAlphaMask =
    Bits({1, 2, 4, 5, 6, 9, 11, 12, 13, 14, 17, 20, 25, 31, 33, 36, 46, 47, 61}) | Range(54, 59);
constexpr uint64_t kImageMask = Range(1, 8) | Range(13, 21) | Bits({23});
constexpr uint64_t kBlock4Mask = Range(10, 12) | Range(24, 29) | Range(34, 36) | Range(41, 47);

bool InMask(uint64_t mask, int32_t format)
{
    return format >= 0 && format < 64 && ((mask >> format) & 1) != 0;
}

constexpr ChannelDescriptor Int(uint32_t bits, uint32_t shift)
{
    return {bits, shift, ((1u << bits) - 1u) << shift};
}

constexpr ChannelDescriptor Elem(uint32_t index)
{
    return {1, index, 1u << index};
}

constexpr ChannelDescriptor kNone = {0, 0, 0};

constexpr TextureFormatDescription Integer(int32_t bytes, ChannelDescriptor a, ChannelDescriptor r, ChannelDescriptor g,
                                           ChannelDescriptor b)
{
    return {1, 0, 0, bytes, kNone, a, r, g, b};
}

constexpr TextureFormatDescription Floats(bool half, int32_t bytes, ChannelDescriptor a, ChannelDescriptor r,
                                          ChannelDescriptor g, ChannelDescriptor b)
{
    return {0, uint8_t(half ? 0 : 1), uint8_t(half ? 1 : 0), bytes, kNone, a, r, g, b};
}

// Indexed by format 0-23; entries without a record of their own hold the RGBA32 record.
constexpr TextureFormatDescription kRGBA32Info = Integer(4, Int(8, 24), Int(8, 0), Int(8, 8), Int(8, 16));
constexpr TextureFormatDescription kInfo[24] = {
    kRGBA32Info,                                              // 0
    Integer(1, Int(8, 0), kNone, kNone, kNone),               // 1 Alpha8
    Integer(2, Int(4, 12), Int(4, 8), Int(4, 4), Int(4, 0)),  // 2 ARGB4444
    Integer(3, kNone, Int(8, 0), Int(8, 8), Int(8, 16)),      // 3 RGB24
    kRGBA32Info,                                              // 4 RGBA32
    Integer(4, Int(8, 0), Int(8, 8), Int(8, 16), Int(8, 24)), // 5 ARGB32
    Floats(false, 16, Elem(0), Elem(1), Elem(2), Elem(3)),    // 6 ARGBFloat
    Integer(2, kNone, Int(5, 11), Int(6, 5), Int(5, 0)),      // 7 RGB565
    Integer(3, kNone, Int(8, 16), Int(8, 8), Int(8, 0)),      // 8 BGR24
    kRGBA32Info,                                              // 9
    kRGBA32Info,                                              // 10
    kRGBA32Info,                                              // 11
    kRGBA32Info,                                              // 12
    Integer(2, Int(4, 0), Int(4, 12), Int(4, 8), Int(4, 4)),  // 13 RGBA4444
    Integer(4, Int(8, 24), Int(8, 16), Int(8, 8), Int(8, 0)), // 14 BGRA32
    Floats(true, 2, kNone, Elem(0), kNone, kNone),            // 15 RHalf
    Floats(true, 4, kNone, Elem(0), Elem(1), kNone),          // 16 RGHalf
    Floats(true, 8, Elem(3), Elem(0), Elem(1), Elem(2)),      // 17 RGBAHalf
    Floats(false, 4, kNone, Elem(0), kNone, kNone),           // 18 RFloat
    Floats(false, 8, kNone, Elem(0), Elem(1), kNone),         // 19 RGFloat
    Floats(false, 16, Elem(3), Elem(0), Elem(1), Elem(2)),    // 20 RGBAFloat
    kRGBA32Info,                                              // 21
    kRGBA32Info,                                              // 22
    Floats(false, 12, kNone, Elem(0), Elem(1), Elem(2)),      // 23 RGBFloat
};
constexpr TextureFormatDescription kABGR32Info = Integer(4, Int(8, 0), Int(8, 24), Int(8, 16), Int(8, 8));

const int32_t kASTCBlockSides[6] = {4, 5, 6, 8, 10, 12};
} // namespace

int32_t GetTextureFormatBytesPerPixel(int32_t format)
{
    if (format == kTexFormatABGR32)
        return 4;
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

const TextureFormatDescription* GetTextureFormatInfo(int32_t format)
{
    if (format == kTexFormatABGR32)
        return &kABGR32Info;
    // Values without a record of their own share the RGBA32 record.
    if (TextureFormatIsImageFormat(format) && format != kTexFormatR16 && format != kTexFormatTwoBytesNoLayout)
        return &kInfo[format];
    return &kInfo[kTexFormatRGBA32];
}

int32_t GetTextureFormatMinimumSize(int32_t format)
{
    if (format == 30 || format == 31)
        return 16;
    if (InRange(format, 32, 33) || InRange(format, 60, 61))
        return 8;
    if (InRange(format, 10, 12) || InRange(format, 24, 27) || InRange(format, 34, 36) || InRange(format, 41, 47))
        return 4;
    return 1;
}

int32_t GetTextureFormatBlockWidth(int32_t format)
{
    return InMask(kBlock4Mask, format) ? 4 : 1;
}

bool TextureFormatIsValid(int32_t format)
{
    return InMask(kValidMask, format);
}

bool TextureFormatIsCompressed(int32_t format)
{
    return InMask(kCompressedMask, format);
}

bool TextureFormatIsFloat(int32_t format)
{
    return InMask(kFloatMask, format);
}

bool TextureFormatIsHalf(int32_t format)
{
    return InMask(kHalfMask, format);
}

bool TextureFormatIsHDR(int32_t format)
{
    return InMask(kHDRMask, format);
}

bool TextureFormatHasAlpha(int32_t format)
{
    // ABGR32 lies outside the mask's 64 values but carries alpha like every 4-byte format.
    return format == kTexFormatABGR32 || InMask(kAlphaMask, format);
}

bool TextureFormatIsImageFormat(int32_t format)
{
    return format == kTexFormatABGR32 || InMask(kImageMask, format);
}

bool TextureFormatIsASTC(int32_t format)
{
    return InRange(format, kTexFormatASTC_RGB_4x4, kTexFormatASTC_RGBA_12x12);
}

int32_t GetASTCBlockSize(int32_t format)
{
    return TextureFormatIsASTC(format) ? kASTCBlockSides[(format - kTexFormatASTC_RGB_4x4) % 6] : 0;
}

bool RenderTextureFormatIsDepth(int32_t renderTextureFormat)
{
    return renderTextureFormat == 1 || renderTextureFormat == 3;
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
    if (TextureFormatIsASTC(format))
    {
        const uint64_t b = static_cast<uint64_t>(GetASTCBlockSize(format));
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

uint64_t CalculateFullMipChainSize(int32_t width, int32_t height, int32_t format)
{
    return CalculateImageMipMapSize(width, height, format, CalculateMipMapCount(uint32_t(width), uint32_t(height), 1));
}

Vector4f GetTextureDecodeValuesWithIntensity(int32_t mode, bool linear, int32_t colorSpace, float intensity)
{
    const float scaled = colorSpace == 1 ? GammaToLinearSpace(intensity) : intensity;
    switch (mode)
    {
        case 0: return Vector4f(scaled, 1.0f, 0.0f, 0.0f);
        case 1:
        case 7: return Vector4f(linear ? GammaToLinearSpace(2.0f * intensity) : 2.0f * intensity, 1.0f, 0.0f, 0.0f);
        case 2:
        case 5:
            if (linear)
                return Vector4f(GammaToLinearSpace(intensity) * 34.493244f, 2.2f, 0.0f, 1.0f);
            return Vector4f(5.0f * scaled, 1.0f, 0.0f, 1.0f);
        case 4: return Vector4f(2.0f, 1.0f, -1.0f, 0.0f);
        default: return Vector4f(1.0f, 1.0f, 0.0f, 0.0f);
    }
}
