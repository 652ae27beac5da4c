#include <gtest/gtest.h>

#include <astcenc.h>

#include <cstring>
#include <vector>

#include "Runtime/Textures/Image/Image.h"
#include "Runtime/Textures/Image/ImagePixelAccess.h"
#include "Runtime/Textures/TextureDecompression.h"
#include "Runtime/Textures/TextureFormat.h"
#include "Tests/Support/LogRecorder.h"

namespace
{
const char kReadError[] = "Unsupported texture format - needs to be ARGB32, RGBA32, BGRA32, RGB24, Alpha8, "
                          "RGBAFloat, RGBAHalf or one of supported compressed formats.";

void ExpectColor(const ColorRGBAf& c, float r, float g, float b, float a)
{
    EXPECT_FLOAT_EQ(c.r, r);
    EXPECT_FLOAT_EQ(c.g, g);
    EXPECT_FLOAT_EQ(c.b, b);
    EXPECT_FLOAT_EQ(c.a, a);
}

TEST(ImagePixelAccess, WrapAndClamp)
{
    struct Case
    {
        int32_t coordinate, size, clamp, expected;
    };
    const Case cases[] = {
        {-1, 4, 0, 3}, {9, 4, 0, 1}, {-1, 4, 1, 0}, {9, 4, 1, 3},  {-9, 4, 0, 3},
        {-8, 4, 0, 0}, {2, 4, 0, 2}, {5, 0, 0, 0},  {-3, 0, 1, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ApplyWrapMode(c.coordinate, c.size, c.clamp), c.expected) << c.coordinate << " in " << c.size;
    // Through GetImagePixel on a 4x1 Alpha8 image: (1, 1, 1, a / 255).
    const uint8_t alphas[4] = {0, 51, 102, 255};
    ExpectColor(GetImagePixel(alphas, 4, 1, kTexFormatAlpha8, 0, -1, 0), 1, 1, 1, 1.0f);
    ExpectColor(GetImagePixel(alphas, 4, 1, kTexFormatAlpha8, 0, 9, 0), 1, 1, 1, 0.2f);
    ExpectColor(GetImagePixel(alphas, 4, 1, kTexFormatAlpha8, 1, -1, 0), 1, 1, 1, 0.0f);
    ExpectColor(GetImagePixel(alphas, 4, 1, kTexFormatAlpha8, 1, 9, 0), 1, 1, 1, 1.0f);
    ColorRGBA32 c32;
    UnpackPixelToColor32(&alphas[1], kTexFormatAlpha8, c32);
    EXPECT_EQ(c32.AsUInt32(), ColorRGBA32(255, 255, 255, 51).AsUInt32());
}

TEST(ImagePixelAccess, UnpackTable)
{
    struct Case
    {
        int32_t format;
        std::vector<uint8_t> bytes;
        ColorRGBA32 expected32;
    };
    const Case cases[] = {
        {kTexFormatRGB24, {10, 20, 30}, {10, 20, 30, 255}},     {kTexFormatBGR24, {10, 20, 30}, {30, 20, 10, 255}},
        {kTexFormatARGB32, {1, 2, 3, 4}, {2, 3, 4, 1}},         {kTexFormatBGRA32, {1, 2, 3, 4}, {3, 2, 1, 4}},
        {kTexFormatARGB4444, {0x0A, 0x8F}, {255, 0, 170, 136}}, {kTexFormatRGBA4444, {0x4A, 0x12}, {17, 34, 68, 170}},
        {kTexFormatRGB565, {0x1F, 0xF8}, {255, 0, 255, 255}},
    };
    for (const Case& c : cases)
    {
        ColorRGBA32 out(0, 0, 0, 0);
        UnpackPixelToColor32(c.bytes.data(), c.format, out);
        EXPECT_EQ(out.AsUInt32(), c.expected32.AsUInt32()) << c.format;
        ColorRGBAf f;
        UnpackPixel(c.bytes.data(), c.format, f);
        EXPECT_NEAR(f.r, c.expected32.r / 255.0f, 1e-6f) << c.format;
        EXPECT_NEAR(f.a, c.expected32.a / 255.0f, 1e-6f) << c.format;
    }
    // Floats by channel name, missing channels 1; halves exactly.
    const float argb[4] = {0.25f, 0.5f, 2.0f, -1.0f};
    ColorRGBAf f;
    UnpackPixel(argb, kTexFormatARGBFloat, f);
    ExpectColor(f, 0.5f, 2.0f, -1.0f, 0.25f);
    UnpackPixel(argb, kTexFormatRGFloat, f);
    ExpectColor(f, 0.25f, 0.5f, 1.0f, 1.0f);
    const uint16_t half = 0x3800;
    UnpackPixel(&half, kTexFormatRHalf, f);
    ExpectColor(f, 0.5f, 1.0f, 1.0f, 1.0f);
    ColorRGBA32 c32;
    UnpackPixelToColor32(argb, kTexFormatARGBFloat, c32); // clamped
    EXPECT_EQ(c32.AsUInt32(), ColorRGBA32(128, 255, 0, 64).AsUInt32());
}

TEST(ImagePixelAccess, PackRounding)
{
    uint16_t word = 0;
    PackPixel(&word, ColorRGBAf(1.2f, -0.5f, 0.0f, 1.0f), kTexFormatRGB565);
    EXPECT_EQ(word >> 11, 31);
    EXPECT_EQ((word >> 5) & 63, 0);
    PackPixel(&word, ColorRGBAf(0.5f, 0.0f, 0.0f, 1.0f), kTexFormatARGB4444);
    EXPECT_EQ((word >> 8) & 15, 8); // 7.5 + 0.5 truncated
    EXPECT_EQ(word >> 12, 15);
    uint8_t bytes[4] = {};
    PackPixel(bytes, ColorRGBAf(0.0f, 0.25f, 0.5f, 1.0f), kTexFormatABGR32);
    EXPECT_EQ(bytes[0], 255);
    EXPECT_EQ(bytes[1], 128);
    EXPECT_EQ(bytes[2], 64);
    EXPECT_EQ(bytes[3], 0);
    uint16_t halves[4] = {};
    PackPixel(halves, ColorRGBAf(65520.0f, 1.0f, 0.5f, 0.25f), kTexFormatRGBAHalf);
    EXPECT_EQ(halves[0], 0x7BFF); // truncating conversion
    EXPECT_EQ(halves[3], 0x3400);
    float floats[4] = {9, 9, 9, 9};
    PackPixel(floats, ColorRGBAf(0.1f, 0.2f, 0.3f, 0.4f), kTexFormatRGFloat);
    EXPECT_FLOAT_EQ(floats[1], 0.2f);
    EXPECT_FLOAT_EQ(floats[2], 9.0f);

    LogRecorder log;
    uint8_t untouched[4] = {7, 7, 7, 7};
    PackPixel(untouched, ColorRGBAf(1, 1, 1, 1), kTexFormatDXT5);
    EXPECT_EQ(untouched[0], 7);
    EXPECT_EQ(log.Count(kLogTypeError, "Unsupported texture format - needs to be ARGB32, RGBA32, RGB24, Alpha8 or one "
                                       "of float formats"),
              1u);
}

TEST(ImagePixelAccess, SetImagePixelWraps)
{
    Image image(4, 2, kTexFormatRGBA32);
    std::memset(image.GetImageData(), 0, 32);
    SetImagePixel(image, -1, 3, 0, ColorRGBAf(1, 0, 0, 1)); // repeat: (3, 1)
    EXPECT_EQ(image.GetRowPtr(1)[12], 255);
    SetImagePixel(image, 9, -5, 1, ColorRGBAf(0, 1, 0, 1)); // clamp: (3, 0)
    EXPECT_EQ(image.GetRowPtr(0)[13], 255);
    ExpectColor(ReadImageReferencePixel(image, 3, 1), 1, 0, 0, 1);
}

TEST(ImagePixelAccess, UndecodableFormatsLogAndGiveWhite)
{
    LogRecorder log;
    std::vector<uint8_t> data(64, 0);
    ExpectColor(GetImagePixel(data.data(), 4, 4, kTexFormatDXT5, 0, 1, 1), 1, 1, 1, 1);
    ExpectColor(GetImagePixelBilinear(data.data(), 4, 4, kTexFormatDXT5, 0, 0.5f, 0.5f), 1, 1, 1, 1);
    ExpectColor(GetImagePixel(data.data(), 4, 4, kTexFormatPVRTC_RGB4, 0, 1, 1), 1, 1, 1, 1);
    ExpectColor(GetImagePixel(data.data(), 4, 4, kTexFormatR16, 0, 1, 1), 1, 1, 1, 1);
    ExpectColor(GetImagePixelBilinear(data.data(), 4, 4, kTexFormatR16, 0, 0.5f, 0.5f), 1, 1, 1, 1);
    EXPECT_EQ(log.Count(kLogTypeError, kReadError), 5u); // one per call
}

std::vector<uint8_t> CompressAstc(int width, int height, int block)
{
    std::vector<uint8_t> texels(size_t(width) * height * 4);
    for (size_t i = 0; i < texels.size(); ++i)
        texels[i] = uint8_t((i * 37) ^ (i >> 3));
    astcenc_config config;
    astcenc_config_init(ASTCENC_PRF_LDR, unsigned(block), unsigned(block), 1, ASTCENC_PRE_FASTEST, 0, &config);
    astcenc_context* context = nullptr;
    astcenc_context_alloc(&config, 1, &context);
    void* slice = texels.data();
    astcenc_image image = {unsigned(width), unsigned(height), 1, ASTCENC_TYPE_U8, &slice};
    const astcenc_swizzle swizzle = {ASTCENC_SWZ_R, ASTCENC_SWZ_G, ASTCENC_SWZ_B, ASTCENC_SWZ_A};
    std::vector<uint8_t> data(size_t((width + block - 1) / block) * size_t((height + block - 1) / block) * 16);
    astcenc_compress_image(context, &image, &swizzle, data.data(), data.size(), 0);
    astcenc_context_free(context);
    return data;
}

// Every pixel read through the block around it equals the whole-image decode.
void ExpectPixelsMatchFullDecode(int32_t format, int32_t width, int32_t height, const std::vector<uint8_t>& data)
{
    std::vector<uint8_t> full(size_t(width) * height * 4);
    ASSERT_TRUE(DecompressNativeTextureFormat(format, kTexFormatRGBA32, width, height, data.data(), data.size(), width,
                                              height, full.data()));
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
        {
            const ColorRGBAf c = GetImagePixel(data.data(), width, height, format, 0, x, y);
            const uint8_t* p = &full[(size_t(y) * width + x) * 4];
            ASSERT_EQ(c.r, p[0] / 255.0f) << x << "," << y;
            ASSERT_EQ(c.a, p[3] / 255.0f) << x << "," << y;
        }
}

TEST(ImagePixelAccess, CompressedPixelsDecodeTheirBlock)
{
    // ASTC 6x6, 12x12: pixel (7, 8) is texel (1, 2) of block column 1, row 1.
    const std::vector<uint8_t> astc = CompressAstc(12, 12, 6);
    ExpectPixelsMatchFullDecode(kTexFormatASTC_RGB_6x6, 12, 12, astc);
    DecodedRegion region;
    ASSERT_TRUE(DecodeCompressedRegion(astc.data(), 12, 12, kTexFormatASTC_RGB_6x6, 7, 8, 1, 1, region));
    EXPECT_EQ(region.x, 6);
    EXPECT_EQ(region.y, 6);
    EXPECT_EQ(region.width, 6);
    EXPECT_EQ(region.height, 6);
    FreeDecodedRegion(region);
    // ETC2 RGBA8, 8x8 (2x2 blocks of 16 bytes) with distinct blocks.
    std::vector<uint8_t> etc(64);
    for (size_t i = 0; i < etc.size(); ++i)
        etc[i] = uint8_t(i * 29 + 11);
    ExpectPixelsMatchFullDecode(kTexFormatETC2_RGBA8, 8, 8, etc);
}

TEST(ImagePixelAccess, BilinearFootprints)
{
    // 2x2 RGBA32: (0.5, 0.5) samples the footprint at (1, 1) with fx = fy = 0.
    const uint8_t pixels[16] = {0, 0, 0, 255, 100, 0, 0, 255, 0, 100, 0, 255, 0, 0, 200, 255};
    ColorRGBAf c = GetImagePixelBilinear(pixels, 2, 2, kTexFormatRGBA32, 1, 0.5f, 0.5f);
    ExpectColor(c, 0, 0, 200 / 255.0f, 1);
    // With repeat the same footprint wraps: still texel (1, 1) exactly.
    c = GetImagePixelBilinear(pixels, 2, 2, kTexFormatRGBA32, 0, 0.5f, 0.5f);
    ExpectColor(c, 0, 0, 200 / 255.0f, 1);
    // u = -0.25 on a 4-wide image: ix = -1, fx = 0; with repeat that is column 3.
    const uint8_t row[4] = {10, 20, 30, 40};
    c = GetImagePixelBilinear(row, 4, 1, kTexFormatAlpha8, 0, -0.25f, 0.0f);
    EXPECT_FLOAT_EQ(c.a, 40 / 255.0f);
    // Halfway between two texels.
    c = GetImagePixelBilinear(row, 4, 1, kTexFormatAlpha8, 1, 0.375f, 0.0f);
    EXPECT_FLOAT_EQ(c.a, (20 / 255.0f + 30 / 255.0f) * 0.5f);
    // Compressed: interior footprints and edge footprints agree with the texel reads.
    std::vector<uint8_t> etc(64);
    for (size_t i = 0; i < etc.size(); ++i)
        etc[i] = uint8_t(i * 29 + 11);
    const ColorRGBAf inside = GetImagePixelBilinear(etc.data(), 8, 8, kTexFormatETC2_RGBA8, 1, 3.0f / 8, 4.0f / 8);
    const ColorRGBAf texel = GetImagePixel(etc.data(), 8, 8, kTexFormatETC2_RGBA8, 1, 3, 4);
    ExpectColor(inside, texel.r, texel.g, texel.b, texel.a);
    const ColorRGBAf edge = GetImagePixelBilinear(etc.data(), 8, 8, kTexFormatETC2_RGBA8, 1, 7.0f / 8, 0.0f);
    const ColorRGBAf corner = GetImagePixel(etc.data(), 8, 8, kTexFormatETC2_RGBA8, 1, 7, 0);
    ExpectColor(edge, corner.r, corner.g, corner.b, corner.a);
}
} // namespace
