#pragma once
// Texture formats and image sizes: the numbers every texture, image and back end shares
// (1 Alpha8 ... 4 RGBA32, 5 ARGB32 ... 10 DXT1 ... 48-59 ASTC), bytes per pixel, which formats
// are block-compressed, and the byte sizes of images and mip chains. Pure functions, any thread.
//
//     uint64_t bytes = CalculateImageMipMapSize(256, 256, kTexFormatRGBA32, CalculateMipMapCount(256, 256, 1));
//     if (TextureFormatIsCompressed(format)) ...

#include <cstdint>

enum TextureFormat : int32_t
{
    kTexFormatAlpha8 = 1,
    kTexFormatARGB4444 = 2,
    kTexFormatRGB24 = 3,
    kTexFormatRGBA32 = 4,
    kTexFormatARGB32 = 5,
    kTexFormatARGBFloat = 6,
    kTexFormatRGB565 = 7,
    kTexFormatBGR24 = 8,
    kTexFormatR16 = 9,
    kTexFormatDXT1 = 10,
    kTexFormatDXT3 = 11,
    kTexFormatDXT5 = 12,
    kTexFormatRGBA4444 = 13,
    kTexFormatBGRA32 = 14,
    kTexFormatRHalf = 15,
    kTexFormatRGHalf = 16,
    kTexFormatRGBAHalf = 17,
    kTexFormatRFloat = 18,
    kTexFormatRGFloat = 19,
    kTexFormatRGBAFloat = 20,
    kTexFormatRGBFloat = 23,
    kTexFormatBC6H = 24,
    kTexFormatBC7 = 25,
    kTexFormatBC4 = 26,
    kTexFormatBC5 = 27,
    kTexFormatDXT1Crunched = 28,
    kTexFormatDXT5Crunched = 29,
    kTexFormatPVRTC_RGB2 = 30,
    kTexFormatPVRTC_RGBA2 = 31,
    kTexFormatPVRTC_RGB4 = 32,
    kTexFormatPVRTC_RGBA4 = 33,
    kTexFormatETC_RGB4 = 34,
    kTexFormatATC_RGB4 = 35,
    kTexFormatATC_RGBA8 = 36,
    kTexFormatEAC_R = 41,
    kTexFormatEAC_R_SIGNED = 42,
    kTexFormatEAC_RG = 43,
    kTexFormatEAC_RG_SIGNED = 44,
    kTexFormatETC2_RGB = 45,
    kTexFormatETC2_RGBA1 = 46,
    kTexFormatETC2_RGBA8 = 47,
    kTexFormatASTC_RGB_4x4 = 48,
    kTexFormatASTC_RGB_8x8 = 51,
    kTexFormatASTC_RGBA_4x4 = 54,
    kTexFormatASTC_RGBA_12x12 = 59,
    kTexFormatTotalCount = 62,
};

int32_t GetTextureFormatBytesPerPixel(int32_t format);
// width x bytes per pixel (0 for compressed formats).
int32_t GetTextureFormatRowBytes(int32_t width, int32_t format);
// The slack kept after uncompressed images (one pixel), 0 for block-compressed formats.
int32_t GetTextureFormatPaddingBytes(int32_t format);
bool TextureFormatIsValid(int32_t format);
bool TextureFormatIsCompressed(int32_t format);

// The highest set bit of the largest side plus 1: (256, 64, 1) -> 9; (0, 0, 0) -> 0.
int32_t CalculateMipMapCount(uint32_t width, uint32_t height, uint32_t depth);
// Bytes of one image of one level; 0 for sides of 0 or less and formats without storage.
uint64_t CalculateImageSize(int32_t width, int32_t height, int32_t format);
// Bytes of the first mipCount levels.
uint64_t CalculateImageMipMapSize(int32_t width, int32_t height, int32_t format, int32_t mipCount);
