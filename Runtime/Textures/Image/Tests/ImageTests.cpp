#include <gtest/gtest.h>

#include <cstring>
#include <numeric>
#include <vector>

#include "Runtime/Core/Strings/HalfFloat.h"
#include "Runtime/Textures/Image/Image.h"
#include "Runtime/Textures/Image/ImageResize.h"
#include "Runtime/Textures/TextureFormat.h"
#include "Tests/Support/LogRecorder.h"

namespace
{
// An RGBA32 image whose pixel (x, y) is (x, y, 10 * x + y, 255).
void FillCoordinates(const ImageReference& image)
{
    for (int32_t y = 0; y < image.GetHeight(); ++y)
        for (int32_t x = 0; x < image.GetWidth(); ++x)
        {
            uint8_t* p = image.GetRowPtr(y) + x * 4;
            p[0] = uint8_t(x);
            p[1] = uint8_t(y);
            p[2] = uint8_t(10 * x + y);
            p[3] = 255;
        }
}

const uint8_t* PixelAt(const ImageReference& image, int32_t x, int32_t y)
{
    return image.GetRowPtr(y) + x * GetTextureFormatBytesPerPixel(image.GetFormat());
}

TEST(ImageReference, NullDataReferences)
{
    uint8_t pixels[64] = {};
    struct Case
    {
        int32_t width, height, format;
        void* data;
    };
    const Case cases[] = {
        {0, 4, kTexFormatRGBA32, pixels}, {4, -4, kTexFormatRGBA32, pixels}, {4, 4, 0, pixels},
        {4, 4, kTexFormatDXT1, pixels},   {4, 4, kTexFormatRGBA32, nullptr}, {4, 4, kTexFormatLuminance8, pixels},
    };
    Image target(4, 4, kTexFormatRGBA32);
    std::memset(target.GetImageData(), 0x5A, 64);
    for (const Case& c : cases)
    {
        const ImageReference ref(c.width, c.height, c.width * 4, c.format, c.data);
        EXPECT_FALSE(ref.IsValid());
        EXPECT_EQ(ref.GetWidth(), c.width); // the other fields are kept
        for (int32_t mode = 0; mode <= 3; ++mode)
        {
            BlitImage(target, ref, false, mode);
            BlitImage(ref, target, false, mode);
        }
        ref.ClearImage(ColorRGBA32(1, 2, 3, 4), kClearImageColor | kClearImageAlpha);
        ref.FlipImageY();
        EXPECT_FALSE(ref.ClipImage(0, 0, 2, 2).IsValid());
    }
    for (int i = 0; i < 64; ++i)
        ASSERT_EQ(target.GetImageData()[i], 0x5A);
    for (uint8_t b : pixels)
        ASSERT_EQ(b, 0);
}

TEST(ImageReference, ClipTable)
{
    std::vector<uint8_t> pixels(20 * 8 * 4);
    const ImageReference image(20, 8, 80, kTexFormatRGBA32, pixels.data());
    struct Case
    {
        int32_t x, y, w, h;
        int32_t width, height;
        ptrdiff_t offset; // -1: no data
    };
    const Case cases[] = {
        {-5, 2, 10, 10, 10, 6, 2 * 80}, {3, 1, 4, 2, 4, 2, 80 + 12}, {25, 0, 4, 4, 0, 4, -1}, {18, 0, 5, 1, 2, 1, 72},
        {0, 9, 4, 4, 4, 0, -1},         {0, -3, 4, 5, 4, 5, 0},      {0, 0, 0, 5, 0, 5, -1},
    };
    for (const Case& c : cases)
    {
        const ImageReference clip = image.ClipImage(c.x, c.y, c.w, c.h);
        EXPECT_EQ(clip.GetWidth(), c.width) << c.x << "," << c.y;
        EXPECT_EQ(clip.GetHeight(), c.height) << c.x << "," << c.y;
        EXPECT_EQ(clip.GetRowBytes(), 80);
        if (c.offset < 0)
            EXPECT_EQ(clip.GetImageData(), nullptr);
        else
            EXPECT_EQ(clip.GetImageData(), pixels.data() + c.offset);
    }
    const ImageReference empty(0, 0, 0, kTexFormatRGB24, nullptr);
    const ImageReference clip = empty.ClipImage(0, 0, 4, 4);
    EXPECT_EQ(clip.GetWidth(), 0);
    EXPECT_EQ(clip.GetRowBytes(), 0);
    EXPECT_EQ(clip.GetFormat(), kTexFormatRGB24);
}

TEST(ImageReference, CopyModeCopiesTheCorner)
{
    Image small(4, 4, kTexFormatRGBA32);
    FillCoordinates(small);
    Image large(8, 8, kTexFormatRGBA32);
    std::memset(large.GetImageData(), 0xEE, 8 * 8 * 4);
    ImageReference::BlitImageDirect(small, large, kImageBlitCopy);
    EXPECT_EQ(PixelAt(large, 3, 3)[2], 33);
    EXPECT_EQ(PixelAt(large, 4, 0)[0], 0xEE);
    EXPECT_EQ(PixelAt(large, 0, 4)[0], 0xEE);
    // Converting copy: RGBA32 into the top-left of a BGR24 image.
    Image bgr(2, 2, kTexFormatBGR24);
    ImageReference::BlitImageDirect(small, bgr, kImageBlitCopy);
    EXPECT_EQ(PixelAt(bgr, 1, 1)[0], 11);
    EXPECT_EQ(PixelAt(bgr, 1, 1)[2], 1);
}

TEST(ImageReference, PointModeDoublesPixels)
{
    Image small(4, 4, kTexFormatRGBA32);
    FillCoordinates(small);
    Image large(8, 8, kTexFormatRGBA32);
    ImageReference::BlitImageDirect(small, large, kImageBlitPoint);
    for (int32_t y = 0; y < 8; ++y)
        for (int32_t x = 0; x < 8; ++x)
        {
            ASSERT_EQ(PixelAt(large, x, y)[0], x / 2);
            ASSERT_EQ(PixelAt(large, x, y)[1], y / 2);
        }
    // Point sampling through a working format: RGB24 source into a wider RGBA32 destination.
    Image rgb(2, 1, kTexFormatRGB24);
    const uint8_t colors[6] = {10, 20, 30, 40, 50, 60};
    std::memcpy(rgb.GetImageData(), colors, 6);
    Image wide(4, 1, kTexFormatRGBA32);
    ImageReference::BlitImageDirect(rgb, wide, kImageBlitPoint);
    const uint8_t expected[16] = {10, 20, 30, 255, 10, 20, 30, 255, 40, 50, 60, 255, 40, 50, 60, 255};
    EXPECT_EQ(std::memcmp(wide.GetImageData(), expected, 16), 0);
}

TEST(ImageReference, BilinearModeSteps)
{
    // Upscaling 4 -> 7: step 32768, start 0, the last pixel samples x = 3 exactly.
    Image row(4, 1, kTexFormatAlpha8);
    const uint8_t values[4] = {0, 100, 200, 40};
    std::memcpy(row.GetImageData(), values, 4);
    Image up(7, 1, kTexFormatAlpha8);
    ImageReference::BlitImageDirect(row, up, kImageBlitBilinear);
    const uint8_t expectedUp[7] = {0, 50, 100, 150, 200, 120, 40};
    EXPECT_EQ(std::memcmp(up.GetImageData(), expectedUp, 7), 0);
    // Downscaling 8 -> 4: step 131072, start 32768: each output averages a pair.
    Image wide(8, 1, kTexFormatAlpha8);
    const uint8_t eight[8] = {0, 10, 20, 30, 40, 50, 60, 71};
    std::memcpy(wide.GetImageData(), eight, 8);
    Image down(4, 1, kTexFormatAlpha8);
    ImageReference::BlitImageDirect(wide, down, kImageBlitBilinear);
    const uint8_t expectedDown[4] = {5, 25, 45, 65};
    EXPECT_EQ(std::memcmp(down.GetImageData(), expectedDown, 4), 0);
    // Through a working format: RGB565 halved into RGBA32 (ARGB32 works, both convert).
    Image rgb565(2, 2, kTexFormatRGB565);
    const uint16_t px[4] = {0xF800, 0x0000, 0xF800, 0x0000};
    std::memcpy(rgb565.GetImageData(), px, 8);
    Image one(1, 1, kTexFormatRGBA32);
    ImageReference::BlitImageDirect(rgb565, one, kImageBlitBilinear);
    EXPECT_EQ(one.GetImageData()[0], 127); // (255 * 128) >> 8
    EXPECT_EQ(one.GetImageData()[3], 255);
}

TEST(ImageReference, FloatBlits)
{
    LogRecorder log;
    Image source(2, 1, kTexFormatRGBAFloat);
    const float values[8] = {0.0f, 0.5f, 1.0f, 1.0f, 1.0f, 0.5f, 0.0f, 1.0f};
    std::memcpy(source.GetImageData(), values, 32);
    // Scaling between two float formats that differ is refused.
    Image half(4, 1, kTexFormatRGBAHalf);
    std::memset(half.GetImageData(), 0, 32);
    BlitImage(half, source, false, kImageBlitBilinear);
    EXPECT_EQ(log.Count(kLogTypeError, "Bilinear floating-point blitter is not supported for different pixel formats"),
              1u);
    EXPECT_EQ(half.GetImageData()[0], 0);
    // Same size, different float formats: converted row by row.
    Image sameSizeHalf(2, 1, kTexFormatRGBAHalf);
    BlitImage(sameSizeHalf, source, false, kImageBlitBilinear);
    uint16_t h[8];
    std::memcpy(h, sameSizeHalf.GetImageData(), 16);
    EXPECT_EQ(h[1], 0x3800);
    EXPECT_EQ(h[4], 0x3C00);
    // Float to bytes with scaling: scaled in float, then converted.
    Image bytes(3, 1, kTexFormatRGBA32);
    BlitImage(bytes, source, false, kImageBlitBilinear);
    EXPECT_EQ(bytes.GetImageData()[0], 0);
    EXPECT_EQ(bytes.GetImageData()[4], 128); // the middle: r = 0.5
    EXPECT_EQ(bytes.GetImageData()[8], 255);
    // Bytes to float with scaling.
    Image floats(4, 1, kTexFormatRFloat);
    BlitImage(floats, bytes, false, kImageBlitBilinear);
    float f[4];
    std::memcpy(f, floats.GetImageData(), 16);
    EXPECT_FLOAT_EQ(f[0], 0.0f);
    EXPECT_NEAR(f[3], 1.0f, 1e-4f); // 16.16 steps stop a hair short of the last pixel
}

TEST(ImageReference, HighQualityWorkingFormats)
{
    EXPECT_EQ(GetHighQualityWorkingFormat(kTexFormatRGB565, kTexFormatRGB565), kTexFormatRGB24);
    EXPECT_EQ(GetHighQualityWorkingFormat(kTexFormatRGBA32, kTexFormatARGBFloat), kTexFormatRGBA32);
    EXPECT_EQ(GetHighQualityWorkingFormat(kTexFormatARGB32, kTexFormatRGB24), kTexFormatARGB32);
    EXPECT_EQ(GetHighQualityWorkingFormat(kTexFormatRGB24, kTexFormatRGBA4444), kTexFormatRGB24);
    EXPECT_EQ(GetHighQualityWorkingFormat(kTexFormatRGBA4444, kTexFormatRGBAHalf), kTexFormatRGBA32);
    EXPECT_EQ(GetHighQualityWorkingFormat(kTexFormatRHalf, kTexFormatRGHalf), 0);
}

TEST(ImageReference, HighQualityScaling)
{
    // A flat colour stays flat through the temporary RGB24 pair of two RGB565 images.
    Image source(64, 64, kTexFormatRGB565);
    for (int32_t i = 0; i < 64 * 64; ++i)
        reinterpret_cast<uint16_t*>(source.GetImageData())[i] = 0x07E0;
    Image destination(32, 32, kTexFormatRGB565);
    std::memset(destination.GetImageData(), 0, 32 * 32 * 2);
    BlitImage(destination, source, false, kImageBlitHighQuality);
    for (int32_t i = 0; i < 32 * 32; ++i)
        ASSERT_EQ(reinterpret_cast<uint16_t*>(destination.GetImageData())[i], 0x07E0);
    // No working format: the destination stays as it was.
    Image halfSource(4, 4, kTexFormatRHalf);
    std::memset(halfSource.GetImageData(), 0x3C, 32);
    Image halfDestination(2, 2, kTexFormatRGHalf);
    std::memset(halfDestination.GetImageData(), 0, 16);
    BlitImage(halfDestination, halfSource, false, kImageBlitHighQuality);
    EXPECT_EQ(halfDestination.GetImageData()[0], 0);
    // The non-negative Mitchell kernel never goes below zero.
    for (float x = 0.0f; x < 2.5f; x += 0.01f)
        ASSERT_GE(NonNegativeMitchellKernel(x), 0.0f) << x;
    EXPECT_FLOAT_EQ(NonNegativeMitchellKernel(0.0f), (16.0f / 18.0f + 2.0f / 27.0f) * 27.0f / 35.0f);
}

TEST(ImageReference, ModesFourAndUpDoNothing)
{
    Image source(2, 2, kTexFormatRGBA32);
    std::memset(source.GetImageData(), 0x11, 16);
    Image destination(2, 2, kTexFormatRGBA32);
    std::memset(destination.GetImageData(), 0x22, 16);
    for (int32_t mode : {4, 5, -1})
        BlitImage(destination, source, false, mode);
    EXPECT_EQ(destination.GetImageData()[0], 0x22);
    BlitImage(destination, source, false, kImageBlitCopy);
    EXPECT_EQ(destination.GetImageData()[0], 0x11);
}

TEST(ImageReference, BlitAtClipsToBothImages)
{
    Image source(4, 4, kTexFormatRGBA32);
    FillCoordinates(source);
    Image destination(4, 4, kTexFormatRGBA32);
    std::memset(destination.GetImageData(), 0, 64);
    BlitImageAt(source, -1, 2, destination);
    // Destination (0, 2) takes source (1, 0); (2, 3) takes (3, 1); row 1 untouched.
    EXPECT_EQ(PixelAt(destination, 0, 2)[0], 1);
    EXPECT_EQ(PixelAt(destination, 2, 3)[2], 31);
    EXPECT_EQ(PixelAt(destination, 3, 2)[3], 0);
    EXPECT_EQ(PixelAt(destination, 0, 1)[3], 0);
    BlitImageAt(source, 10, 0, destination); // nothing overlaps
}

TEST(ImageReference, FlipAndClear)
{
    Image image(3, 3, kTexFormatRGB24);
    for (int32_t i = 0; i < 27; ++i)
        image.GetImageData()[i] = uint8_t(i);
    image.FlipImageY();
    EXPECT_EQ(image.GetImageData()[0], 18);
    EXPECT_EQ(image.GetImageData()[9], 9);
    EXPECT_EQ(image.GetImageData()[26], 8);

    Image argb(2, 1, kTexFormatARGB4444);
    std::memset(argb.GetImageData(), 0, 4);
    argb.ClearImage(ColorRGBA32(0xFF, 0x80, 0x10, 0xA0), kClearImageColor);
    uint16_t v;
    std::memcpy(&v, argb.GetImageData(), 2);
    EXPECT_EQ(v, 0x0F81);
    argb.ClearImage(ColorRGBA32(0, 0, 0, 0xA0), kClearImageAlpha);
    std::memcpy(&v, argb.GetImageData() + 2, 2);
    EXPECT_EQ(v, 0xAF81);
    argb.ClearImage(ColorRGBA32(0, 0, 0, 0), 0);
    std::memcpy(&v, argb.GetImageData() + 2, 2);
    EXPECT_EQ(v, 0xAF81);

    LogRecorder log;
    Image floats(1, 1, kTexFormatRGBAFloat);
    floats.ClearImage(ColorRGBA32(1, 1, 1, 1), kClearImageColor);
    EXPECT_EQ(log.Count(kLogTypeError, "Clearing float images not supported in player"), 1u);
}

TEST(ImageReference, IntersectRectTable)
{
    struct Case
    {
        RectInt a, b, expected;
    };
    const Case cases[] = {
        {{0, 0, 8, 8}, {2, 3, 4, 4}, {2, 3, 4, 4}},   // inside
        {{0, 0, 8, 8}, {-2, 6, 4, 4}, {0, 6, 2, 2}},  // over a corner
        {{0, 0, 8, 8}, {10, 0, 4, 4}, {10, 0, 0, 4}}, // apart: width 0, never negative
        {{0, 0, 8, 8}, {8, 8, 1, 1}, {8, 8, 0, 0}},   // touching edges
        {{0, 0, 0x7FFFFFFF, 4}, {0x7FFFFFF0, 0, 0x7FFFFFFF, 4}, {0x7FFFFFF0, 0, 15, 4}}, // no overflow
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(IntersectRect(c.a, c.b), c.expected);
        EXPECT_EQ(IntersectRect(c.b, c.a), c.expected);
    }
}

TEST(ImageReference, FlipLeavesSingleRowsAndCompressedImagesAlone)
{
    Image row(4, 1, kTexFormatRGBA32);
    FillCoordinates(row);
    std::vector<uint8_t> before(row.GetImageData(), row.GetImageData() + 16);
    row.FlipImageY();
    EXPECT_EQ(std::memcmp(row.GetImageData(), before.data(), 16), 0);
    uint8_t blocks[32];
    for (int32_t i = 0; i < 32; ++i)
        blocks[i] = uint8_t(i);
    const ImageReference compressed(8, 8, 16, kTexFormatDXT1, blocks);
    compressed.FlipImageY();
    for (int32_t i = 0; i < 32; ++i)
        ASSERT_EQ(blocks[i], i);
}

TEST(Image, ReformatKeepsTheBufferUnlessExact)
{
    Image image(8, 8, kTexFormatRGBA32);
    uint8_t* block = image.GetImageData();
    image.ReformatImage(4, 4, kTexFormatRGBA32, false);
    EXPECT_EQ(image.GetImageData(), block);
    EXPECT_EQ(image.GetRowBytes(), 16);
    image.ReformatImage(8, 8, kTexFormatRGBA32, false);
    image.ReformatImage(4, 4, kTexFormatRGBA32, true);
    EXPECT_EQ(image.GetWidth(), 4);
    EXPECT_NE(image.GetImageData(), nullptr);
    uint8_t* exact = image.GetImageData();
    image.ReformatImage(4, 4, kTexFormatRGBA32, true); // same extent: kept
    EXPECT_EQ(image.GetImageData(), exact);
    image.ReformatImage(0, 4, kTexFormatRGBA32, false);
    EXPECT_EQ(image.GetImageData(), nullptr);
    EXPECT_EQ(Image(4, 4, kTexFormatDXT1).GetImageData(), nullptr);
    // The 16 bytes after the last row are zero.
    Image padded(3, 1, kTexFormatRGB24);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(padded.GetImageData()[9 + i], 0);
}

TEST(Image, SetAndResize)
{
    Image source(4, 4, kTexFormatRGBA32);
    FillCoordinates(source);
    Image copy;
    copy.SetImage(source, false);
    EXPECT_EQ(copy.GetWidth(), 4);
    EXPECT_EQ(std::memcmp(copy.GetImageData(), source.GetImageData(), 64), 0);
    copy.SetImage(copy, false);
    EXPECT_EQ(PixelAt(copy, 3, 3)[2], 33);
    copy.ResizeImage(8, 8, kTexFormatRGB24, kImageBlitPoint);
    EXPECT_EQ(copy.GetFormat(), kTexFormatRGB24);
    EXPECT_EQ(PixelAt(copy, 7, 7)[0], 3);
    EXPECT_EQ(PixelAt(copy, 7, 7)[2], 33);
}

TEST(Image, GenerateMipChainOfAPlane)
{
    // 4x4 RGBA32: levels 2x2 and 1x1 after the 64 bytes of level 0, box-averaged with the
    // bilinear kernel's truncation at each step.
    std::vector<uint8_t> chain(64 + 16 + 4 + 16, 0xCC);
    for (int i = 0; i < 64; ++i)
        chain[size_t(i)] = uint8_t(i * 3);
    GenerateMipChain(chain.data(), 4, 4, 1, kTexFormatRGBA32);
    auto level0 = [&](int x, int y, int c) { return int(chain[size_t((y * 4 + x) * 4 + c)]); };
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x)
            for (int c = 0; c < 4; ++c)
            {
                const int top = (level0(2 * x, 2 * y, c) + level0(2 * x + 1, 2 * y, c)) / 2;
                const int bottom = (level0(2 * x, 2 * y + 1, c) + level0(2 * x + 1, 2 * y + 1, c)) / 2;
                ASSERT_EQ(chain[size_t(64 + (y * 2 + x) * 4 + c)], (top + bottom) / 2) << x << "," << y << "," << c;
            }
    for (int c = 0; c < 4; ++c)
    {
        const int top = (chain[size_t(64 + c)] + chain[size_t(68 + c)]) / 2;
        const int bottom = (chain[size_t(72 + c)] + chain[size_t(76 + c)]) / 2;
        EXPECT_EQ(chain[size_t(80 + c)], (top + bottom) / 2);
    }
    EXPECT_EQ(chain[84], 0xCC); // nothing beyond the chain
}

TEST(Image, GenerateMipChainOfAVolume)
{
    // 4x4x3 Alpha8 with flat slices 10, 30, 200: level 1 (2x2x1) averages slices 0 and 1;
    // slice 2 is not used.
    std::vector<uint8_t> chain(48 + 4 + 1 + 8, 0xCC);
    std::memset(chain.data(), 10, 16);
    std::memset(chain.data() + 16, 30, 16);
    std::memset(chain.data() + 32, 200, 16);
    GenerateMipChain(chain.data(), 4, 4, 3, kTexFormatAlpha8);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(chain[size_t(48 + i)], 20);
    EXPECT_EQ(chain[52], 20);
    EXPECT_EQ(chain[53], 0xCC);
    // Half volumes average through floats.
    std::vector<uint16_t> halves(2 * 2 * 2 + 1 + 4, 0);
    for (int i = 0; i < 4; ++i)
    {
        halves[size_t(i)] = 0x3C00;     // 1.0
        halves[size_t(4 + i)] = 0x4000; // 2.0
    }
    GenerateMipChain(halves.data(), 2, 2, 2, kTexFormatRHalf);
    EXPECT_EQ(halves[8], 0x3E00); // 1.5
}

TEST(Image, GenerateMipChainRefusesZeroWidth)
{
    LogRecorder log;
    std::vector<uint8_t> chain(16, 0xCC);
    GenerateMipChain(chain.data(), 0, 4, 1, kTexFormatRGBA32);
    EXPECT_EQ(log.Count(kLogTypeWarning, "Invalid width (0) or height (4) used for creating mipmaps."), 1u);
    for (uint8_t b : chain)
        EXPECT_EQ(b, 0xCC);
    // Compressed data gets nothing written.
    GenerateMipChain(chain.data(), 4, 4, 1, kTexFormatDXT1);
    for (uint8_t b : chain)
        EXPECT_EQ(b, 0xCC);
}

TEST(Image, BlockCopiesAndPadding)
{
    // 8x8 DXT1 (2x2 blocks) into a 12x12 destination (3x3 blocks), zero-filled.
    std::vector<uint8_t> source(32);
    std::iota(source.begin(), source.end(), 1);
    std::vector<uint8_t> destination(72, 0xEE);
    CopyBlockImage(kTexFormatDXT1, source.data(), 8, 8, destination.data(), 12, 12, true);
    EXPECT_EQ(destination[0], 1);
    EXPECT_EQ(destination[15], 16);
    EXPECT_EQ(destination[16], 0);
    EXPECT_EQ(destination[24], 17);
    EXPECT_EQ(destination[71], 0);

    std::vector<uint8_t> dxt5(32, 0);
    ExpandDXT1BlocksToDXT5(source.data(), 8, 4, dxt5.data(), 8);
    EXPECT_EQ(dxt5[0], 0xFF);
    EXPECT_EQ(dxt5[8], 1);
    EXPECT_EQ(dxt5[24], 9);

    Image image(4, 3, kTexFormatAlpha8);
    std::memset(image.GetImageData(), 0, 12);
    image.GetImageData()[0] = 1;
    image.GetImageData()[1] = 2;
    image.GetImageData()[4] = 3;
    image.GetImageData()[5] = 4;
    PadImageEdges(image, 2, 2);
    const uint8_t expected[12] = {1, 2, 2, 2, 3, 4, 4, 4, 3, 4, 4, 4};
    EXPECT_EQ(std::memcmp(image.GetImageData(), expected, 12), 0);
}
} // namespace
