#include "Runtime/Textures/TexturePixelBlocks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Runtime/Textures/Codecs/PngDecoder.h"
#include "Runtime/Textures/Image/Image.h"
#include "Runtime/Textures/Image/ImageRowConverter.h"
#include "Runtime/Textures/TextureFormat.h"
#include "Tests/Support/LogRecorder.h"

namespace
{
bool IsHalf(int32_t format)
{
    return format == kTexFormatRHalf || format == kTexFormatRGHalf || format == kTexFormatRGBAHalf;
}

bool IsFloat(int32_t format)
{
    return format == kTexFormatARGBFloat || format == kTexFormatRFloat || format == kTexFormatRGFloat ||
           format == kTexFormatRGBAFloat || format == kTexFormatRGBFloat;
}

// Pixels that differ in every channel: bytes for integer formats, values in [0, 1] for floats and
// halves (so the conversion has nothing to clamp).
void FillPattern(Image& image)
{
    const int32_t format = image.GetFormat();
    const int32_t bytes = GetTextureFormatBytesPerPixel(format);
    static const uint16_t kHalves[] = {0x0000, 0x3400, 0x3800, 0x3A00, 0x3C00};
    for (int32_t y = 0; y < image.GetHeight(); ++y)
    {
        uint8_t* row = image.GetRowPtr(y);
        for (int32_t i = 0; i < image.GetWidth() * bytes;)
        {
            const uint32_t seed = uint32_t(y * 131 + i * 29 + 17);
            if (IsFloat(format))
            {
                const float value = float(seed % 256) / 255.0f;
                std::memcpy(row + i, &value, 4);
                i += 4;
            }
            else if (IsHalf(format))
            {
                std::memcpy(row + i, &kHalves[seed % 5], 2);
                i += 2;
            }
            else
                row[i++] = uint8_t(seed * 2654435761u >> 24);
        }
    }
}

std::vector<ColorRGBA32> DecodePng(const std::vector<uint8_t>& file, uint32_t width, uint32_t height)
{
    MemoryImageReader reader(file.data(), file.size());
    PngDecoder decoder;
    decoder.Open(&reader, &MemoryImageReader::Read);
    std::vector<ColorRGBA32> pixels(size_t(width) * height);
    EXPECT_EQ(decoder.GetWidth(), width);
    EXPECT_EQ(decoder.GetHeight(), height);
    if (decoder.GetWidth() == width && decoder.GetHeight() == height)
        decoder.Decode(pixels.data(), int32_t(width) * 4, true, kTexFormatRGBA32);
    EXPECT_FALSE(decoder.HasError());
    return pixels;
}

int Distance(uint8_t a, uint8_t b)
{
    return std::abs(int(a) - int(b));
}

// Every texture format: those whose pixels convert to RGB24 or RGBA32 encode (with alpha exactly
// when the format has it) and the file holds the image's own pixels; the others answer false with
// an error and write nothing.
TEST(EncodeImageToPNG, EveryTextureFormatEncodesItsPixelsOrIsRefused)
{
    std::vector<int32_t> formats;
    for (int32_t format = 0; format < kTexFormatTotalCount; ++format)
        formats.push_back(format);
    formats.push_back(kTexFormatABGR32);
    formats.push_back(kTexFormatLuminance8);
    const int32_t width = 5, height = 3;
    for (int32_t format : formats)
    {
        SCOPED_TRACE(format);
        const bool holdsPixels = TextureFormatIsImageFormat(format);
        const bool encodes = holdsPixels && format != kTexFormatR16 && format != kTexFormatTwoBytesNoLayout;
        Image image;
        std::vector<uint8_t> storage(size_t(width) * height * 16 + 64, 0);
        ImageReference reference(width, height, width * std::max(GetTextureFormatBytesPerPixel(format), 1), format,
                                 storage.data());
        if (holdsPixels)
        {
            image.Allocate(width, height, format);
            FillPattern(image);
            reference = image;
        }
        LogRecorder log;
        std::vector<uint8_t> file = {0xEE};
        const bool written = EncodeImageToPNG(reference, file);
        ASSERT_EQ(written, encodes);
        if (!encodes)
        {
            EXPECT_EQ(file, std::vector<uint8_t>{0xEE});
            if (holdsPixels)
            {
                EXPECT_EQ(log.Count(kLogTypeError,
                                    "Cannot encode an image of texture format " + std::to_string(format) + " to PNG"),
                          1u);
            }
            continue;
        }
        file.erase(file.begin());
        ASSERT_GT(file.size(), 26u);
        const bool alpha = TextureFormatHasAlpha(format);
        EXPECT_EQ(file[25], alpha ? 6 : 2);
        const std::vector<ColorRGBA32> decoded = DecodePng(file, width, height);
        // The pixel reader where it reads the format, else the row conversion to RGBA32.
        std::vector<ColorRGBA32> expected(size_t(width) * height);
        if (!GetImagePixelBlock32(image.GetImageData(), width, height, format, 0, 0, width, height, expected.data()))
        {
            ImageRowConverter converter(format, kTexFormatRGBA32);
            ASSERT_TRUE(converter.IsValid());
            for (int32_t y = 0; y < height; ++y)
                converter.ConvertRow(&expected[size_t(y) * width], image.GetRowPtr(y), uint64_t(width));
        }
        // The pattern's alphas vary: a format with alpha that came out opaque lost it.
        if (alpha)
        {
            EXPECT_TRUE(std::any_of(decoded.begin(), decoded.end(), [](const ColorRGBA32& c) { return c.a != 255; }));
        }
        const bool colour = format != kTexFormatAlpha8;
        for (size_t i = 0; i < expected.size(); ++i)
        {
            SCOPED_TRACE(i);
            // Halves and floats reach bytes by two roads that may round apart by one.
            if (colour)
            {
                EXPECT_LE(Distance(decoded[i].r, expected[i].r), 1);
                EXPECT_LE(Distance(decoded[i].g, expected[i].g), 1);
                EXPECT_LE(Distance(decoded[i].b, expected[i].b), 1);
            }
            EXPECT_LE(Distance(decoded[i].a, alpha ? expected[i].a : 255), 1);
        }
    }
}
} // namespace
