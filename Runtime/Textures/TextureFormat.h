#pragma once
// Texture formats and image sizes: the numbers every texture, image and back end shares
// (1 Alpha8 ... 4 RGBA32, 5 ARGB32 ... 10 DXT1 ... 48-59 ASTC, and the image-only 1000 ABGR32
// and 1001 Luminance8), bytes per pixel, block storage, minimum mip sizes, the classification
// predicates, the channel layout records image conversions use, and the byte sizes of images and
// mip chains. Pure functions, any thread.
//
//     uint64_t bytes = CalculateImageMipMapSize(256, 256, kTexFormatRGBA32, CalculateMipMapCount(256, 256, 1));
//     if (TextureFormatIsCompressed(format)) ...
//     const TextureFormatDescription& info = *GetTextureFormatInfo(kTexFormatRGB565);   // red: 5 bits at 11

#include <cstdint>

#include "Runtime/Core/Math/Vector4.h"

enum TextureFormat : int32_t
{
    kTexFormatNone = 0,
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
    kTexFormatTwoBytesNoLayout = 21, // 2 bytes per pixel, no channel layout
    kTexFormatNoStorage = 22,        // no byte size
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
    kTexFormatASTC_RGB_5x5 = 49,
    kTexFormatASTC_RGB_6x6 = 50,
    kTexFormatASTC_RGB_8x8 = 51,
    kTexFormatASTC_RGB_10x10 = 52,
    kTexFormatASTC_RGB_12x12 = 53,
    kTexFormatASTC_RGBA_4x4 = 54,
    kTexFormatASTC_RGBA_5x5 = 55,
    kTexFormatASTC_RGBA_6x6 = 56,
    kTexFormatASTC_RGBA_8x8 = 57,
    kTexFormatASTC_RGBA_10x10 = 58,
    kTexFormatASTC_RGBA_12x12 = 59,
    kTexFormatETC_RGB4Alternate = 60,   // sized like ETC1_RGB, neither converted nor decoded
    kTexFormatETC2_RGBA8Alternate = 61, // sized like ETC2_RGBA8, neither converted nor decoded
    kTexFormatTotalCount = 62,

    // Images in memory only, never textures.
    kTexFormatABGR32 = 1000,
    kTexFormatLuminance8 = 1001, // only a source or target of pixel conversions
};

// One channel of a pixel: for integer formats its width, lowest bit and mask in the pixel word;
// for float and half formats (1, element index, 1 << element index). Absent: (0, 0, 0).
struct ChannelDescriptor
{
    uint32_t bits;
    uint32_t shift;
    uint32_t mask;
};

struct TextureFormatDescription
{
    uint8_t isInteger; // unsigned normalised channels packed in one little-endian word
    uint8_t isFloat;   // an array of 32-bit floats
    uint8_t isHalf;    // an array of 16-bit half floats
    int32_t bytesPerPixel;
    ChannelDescriptor luminance; // empty for every defined format
    ChannelDescriptor alpha;
    ChannelDescriptor red;
    ChannelDescriptor green;
    ChannelDescriptor blue;
};

int32_t GetTextureFormatBytesPerPixel(int32_t format);
// width x bytes per pixel (0 for compressed formats).
int32_t GetTextureFormatRowBytes(int32_t width, int32_t format);
// The slack kept after uncompressed images (one pixel), 0 for block-compressed formats.
int32_t GetTextureFormatPaddingBytes(int32_t format);
// The layout record of an image format; the RGBA32 record for every value without one.
const TextureFormatDescription* GetTextureFormatInfo(int32_t format);
// Smallest width and height of one mip level: 16 for PVRTC 2 bpp, 8 for PVRTC 4 bpp, 4 for the
// 4x4 block formats, else 1.
int32_t GetTextureFormatMinimumSize(int32_t format);
// 4 for the 4x4 block formats (DXT, BC, ETC, ATC, EAC), else 1 (PVRTC and ASTC included).
int32_t GetTextureFormatBlockWidth(int32_t format);

bool TextureFormatIsValid(int32_t format);
bool TextureFormatIsCompressed(int32_t format);
bool TextureFormatIsFloat(int32_t format);
bool TextureFormatIsHalf(int32_t format);
bool TextureFormatIsHDR(int32_t format);
bool TextureFormatHasAlpha(int32_t format);
// Formats whose pixels the CPU image operations can hold: 1-8, 13-21, 23 and 1000.
bool TextureFormatIsImageFormat(int32_t format);
bool TextureFormatIsASTC(int32_t format);
// The ASTC block side (4, 5, 6, 8, 10 or 12) of formats 48-59, else 0.
int32_t GetASTCBlockSize(int32_t format);
// On render-texture format values: the two depth-only formats 1 and 3.
bool RenderTextureFormatIsDepth(int32_t renderTextureFormat);

// The highest set bit of the largest side plus 1: (256, 64, 1) -> 9; (0, 0, 0) -> 0.
int32_t CalculateMipMapCount(uint32_t width, uint32_t height, uint32_t depth);
// Bytes of one image of one level; 0 for sides of 0 or less and formats without storage.
uint64_t CalculateImageSize(int32_t width, int32_t height, int32_t format);
// Bytes of the first mipCount levels (depth not included: callers multiply by slices or faces).
uint64_t CalculateImageMipMapSize(int32_t width, int32_t height, int32_t format, int32_t mipCount);
// CalculateImageMipMapSize with the mip count of (width, height, 1).
uint64_t CalculateFullMipChainSize(int32_t width, int32_t height, int32_t format);

// The decode values shaders receive for encoded high-dynamic-range data, scaled by an intensity
// (GetTextureDecodeValues itself, without one, is the shader module's: TextureDecodeValues.h).
Vector4f GetTextureDecodeValuesWithIntensity(int32_t mode, bool linear, int32_t colorSpace, float intensity);
