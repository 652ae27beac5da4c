#include <gtest/gtest.h>

#include "Runtime/Shaders/TextureDecodeValues.h"
#include "Runtime/Textures/TextureFormat.h"

namespace
{
TEST(TextureFormat, ImageSizeTable)
{
    struct Case
    {
        int32_t width, height, format;
        uint64_t size;
    };
    const Case cases[] = {
        {5, 5, kTexFormatDXT1, 32},
        {1, 1, kTexFormatDXT5, 16},
        {1, 1, kTexFormatPVRTC_RGB2, 32},
        {1, 1, kTexFormatPVRTC_RGBA4, 32},
        {2, 2, kTexFormatETC2_RGBA8, 16},
        {6, 6, kTexFormatETC_RGB4, 18},
        {17, 17, kTexFormatASTC_RGB_8x8, 144},
        {12, 7, kTexFormatASTC_RGBA_5x5, 6 * 16},
        {4, 4, kTexFormatDXT1Crunched, 0},
        {4, 4, kTexFormatDXT5Crunched, 0},
        {3, 2, kTexFormatRGB24, 18},
        {3, 2, kTexFormatTwoBytesNoLayout, 12},
        {3, 2, kTexFormatNoStorage, 0},
        {0, 8, kTexFormatRGBA32, 0},
        {-4, 8, kTexFormatRGBA32, 0},
        {4, 4, 999, 0},
        {4, 4, 38, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CalculateImageSize(c.width, c.height, c.format), c.size)
            << c.width << "x" << c.height << " format " << c.format;
}

TEST(TextureFormat, MipCountsAndChainSizes)
{
    EXPECT_EQ(CalculateMipMapCount(1024, 1, 1), 11);
    EXPECT_EQ(CalculateMipMapCount(0, 0, 0), 0);
    EXPECT_EQ(CalculateMipMapCount(1, 1, 1), 1);
    EXPECT_EQ(CalculateMipMapCount(4, 4, 64), 7);
    EXPECT_EQ(CalculateImageMipMapSize(4, 4, kTexFormatRGBA32, 3), 84u);
    EXPECT_EQ(CalculateImageMipMapSize(0, 4, kTexFormatRGBA32, 3), 0u);
    // 8x4 DXT1: 4 + ... every level at least one 8-byte block.
    EXPECT_EQ(CalculateFullMipChainSize(8, 4, kTexFormatDXT1), 16u + 8u + 8u + 8u);
    EXPECT_EQ(CalculateFullMipChainSize(4, 4, kTexFormatRGB24), 48u + 12u + 3u);
}

TEST(TextureFormat, InfoRecords)
{
    const TextureFormatDescription& rgba = *GetTextureFormatInfo(kTexFormatRGBA32);
    for (int32_t format : {0, 9, 21, 22, 10, 48, 61, 999, -1})
        EXPECT_EQ(GetTextureFormatInfo(format), &rgba) << format;
    const TextureFormatDescription& rgb565 = *GetTextureFormatInfo(kTexFormatRGB565);
    EXPECT_EQ(rgb565.red.bits, 5u);
    EXPECT_EQ(rgb565.red.shift, 11u);
    EXPECT_EQ(rgb565.red.mask, 0xF800u);
    EXPECT_EQ(rgb565.green.mask, 0x07E0u);
    EXPECT_EQ(rgb565.alpha.bits, 0u);
    const TextureFormatDescription& argbFloat = *GetTextureFormatInfo(kTexFormatARGBFloat);
    EXPECT_TRUE(argbFloat.isFloat);
    EXPECT_EQ(argbFloat.alpha.shift, 0u);
    EXPECT_EQ(argbFloat.blue.mask, 8u);
    const TextureFormatDescription& abgr = *GetTextureFormatInfo(kTexFormatABGR32);
    EXPECT_EQ(abgr.red.shift, 24u);
    EXPECT_EQ(abgr.bytesPerPixel, 4);
    EXPECT_TRUE(GetTextureFormatInfo(kTexFormatRGBAHalf)->isHalf);
    EXPECT_EQ(GetTextureFormatInfo(kTexFormatRGBAHalf)->bytesPerPixel, 8);
}

TEST(TextureFormat, Predicates)
{
    EXPECT_FALSE(TextureFormatIsValid(0));
    EXPECT_FALSE(TextureFormatIsValid(28));
    EXPECT_FALSE(TextureFormatIsValid(29));
    EXPECT_FALSE(TextureFormatIsValid(40));
    EXPECT_FALSE(TextureFormatIsValid(62));
    EXPECT_TRUE(TextureFormatIsValid(60));
    EXPECT_TRUE(TextureFormatIsValid(61));
    EXPECT_TRUE(TextureFormatHasAlpha(kTexFormatR16));
    EXPECT_FALSE(TextureFormatHasAlpha(kTexFormatDXT5Crunched));
    EXPECT_TRUE(TextureFormatHasAlpha(kTexFormatASTC_RGBA_6x6));
    EXPECT_FALSE(TextureFormatHasAlpha(kTexFormatASTC_RGB_6x6));
    EXPECT_TRUE(TextureFormatHasAlpha(61));
    EXPECT_FALSE(TextureFormatHasAlpha(60));
    // The image-only formats past the texture values: ABGR32 carries alpha, Luminance8 none.
    EXPECT_TRUE(TextureFormatHasAlpha(kTexFormatABGR32));
    EXPECT_FALSE(TextureFormatHasAlpha(kTexFormatLuminance8));
    EXPECT_TRUE(TextureFormatIsImageFormat(21));
    EXPECT_TRUE(TextureFormatIsImageFormat(kTexFormatABGR32));
    EXPECT_FALSE(TextureFormatIsImageFormat(kTexFormatLuminance8));
    EXPECT_FALSE(TextureFormatIsImageFormat(22));
    EXPECT_FALSE(TextureFormatIsImageFormat(kTexFormatDXT1));
    EXPECT_TRUE(TextureFormatIsHDR(kTexFormatBC6H));
    EXPECT_FALSE(TextureFormatIsHDR(kTexFormatBC7));
    EXPECT_TRUE(TextureFormatIsCompressed(kTexFormatDXT1Crunched));
    EXPECT_FALSE(TextureFormatIsCompressed(60));
    EXPECT_TRUE(TextureFormatIsFloat(kTexFormatRGBFloat));
    EXPECT_FALSE(TextureFormatIsFloat(kTexFormatRHalf));
    EXPECT_TRUE(RenderTextureFormatIsDepth(1));
    EXPECT_TRUE(RenderTextureFormatIsDepth(3));
    EXPECT_FALSE(RenderTextureFormatIsDepth(2));
}

TEST(TextureFormat, BlockWidthsAndMinimumSizes)
{
    struct Case
    {
        int32_t format, blockWidth, minimum;
    };
    const Case cases[] = {
        {kTexFormatRGBA32, 1, 1},
        {kTexFormatDXT1, 4, 4},
        {kTexFormatDXT1Crunched, 4, 1},
        {kTexFormatPVRTC_RGB2, 1, 16},
        {kTexFormatPVRTC_RGBA4, 1, 8},
        {kTexFormatETC_RGB4, 4, 4},
        {kTexFormatEAC_RG, 4, 4},
        {kTexFormatASTC_RGB_12x12, 1, 1},
        {60, 1, 8},
        {61, 1, 8},
        {kTexFormatBC5, 4, 4},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(GetTextureFormatBlockWidth(c.format), c.blockWidth) << c.format;
        EXPECT_EQ(GetTextureFormatMinimumSize(c.format), c.minimum) << c.format;
    }
    EXPECT_EQ(GetTextureFormatBytesPerPixel(kTexFormatABGR32), 4);
    EXPECT_EQ(GetTextureFormatBytesPerPixel(kTexFormatRGBFloat), 12);
    EXPECT_EQ(GetASTCBlockSize(kTexFormatASTC_RGBA_10x10), 10);
}

TEST(TextureFormat, DecodeValues)
{
    auto expect = [](Vector4f v, float x, float y, float z, float w) {
        EXPECT_FLOAT_EQ(v.x, x);
        EXPECT_FLOAT_EQ(v.y, y);
        EXPECT_FLOAT_EQ(v.z, z);
        EXPECT_FLOAT_EQ(v.w, w);
    };
    expect(GetTextureDecodeValues(1, false), 2.0f, 1, 0, 0);
    expect(GetTextureDecodeValues(7, true), 4.594794f, 1, 0, 0);
    expect(GetTextureDecodeValues(5, true), 34.493244f, 2.2f, 0, 1);
    expect(GetTextureDecodeValues(4, true), 2, 1, -1, 0);
    expect(GetTextureDecodeValues(3, true), 1, 1, 0, 0);
    expect(GetTextureDecodeValuesWithIntensity(0, false, 0, 0.5f), 0.5f, 1, 0, 0);
    expect(GetTextureDecodeValuesWithIntensity(2, false, 0, 2.0f), 10.0f, 1, 0, 1);
    expect(GetTextureDecodeValuesWithIntensity(2, true, 1, 1.0f), 34.493244f, 2.2f, 0, 1);
    expect(GetTextureDecodeValuesWithIntensity(1, true, 1, 0.5f), 1.0f, 1, 0, 0);
}
} // namespace
