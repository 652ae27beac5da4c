#include "Runtime/Textures/TexturePixelBlocks.h"

#include <cstdio>
#include <cstring>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Strings/StringUtilities.h"
#include "Runtime/Textures/Codecs/WritePNG.h"
#include "Runtime/Textures/Image/Image.h"
#include "Runtime/Textures/Image/ImagePixelAccess.h"
#include "Runtime/Textures/Image/ImageRowConverter.h"
#include "Runtime/Textures/TextureFormat.h"

namespace
{
const char* const kUnsupportedSetFormat =
    "Unsupported texture format - needs to be ARGB32, RGBA32, RGB24, Alpha8 or one of float formats";

bool IsReadableUncompressed(int32_t format)
{
    switch (format)
    {
        case kTexFormatAlpha8:
        case kTexFormatRGB24:
        case kTexFormatRGBA32:
        case kTexFormatARGB32:
        case kTexFormatRGB565:
        case kTexFormatBGRA32:
        case kTexFormatRGBAHalf:
        case kTexFormatRGBAFloat: return true;
        default: return false;
    }
}

bool IsRegionCompressed(int32_t format, int32_t x, int32_t y, int32_t width, int32_t height, int32_t levelWidth,
                        int32_t levelHeight)
{
    if (format == kTexFormatETC_RGB4 || (format >= kTexFormatETC2_RGB && format <= 59))
        return true;
    // PVRTC decodes whole images only.
    return format >= kTexFormatPVRTC_RGB2 && format <= kTexFormatPVRTC_RGBA4 && x == 0 && y == 0 &&
           width == levelWidth && height == levelHeight;
}

// The rectangle tests shared by the readers; the last failing test's text is the one logged.
bool CheckReadRectangle(int32_t levelWidth, int32_t levelHeight, int32_t x, int32_t y, int32_t width, int32_t height)
{
    if (width <= 0 || height <= 0)
    {
        LogErrorMessage("Width and height must be positive");
        return false;
    }
    std::string message;
    if (x < 0)
        message = FormatString("Texture rectangle is out of bounds (%d < 0)", x);
    if (y < 0)
        message = FormatString("Texture rectangle is out of bounds (%d < 0)", y);
    if (int64_t(x) + width > levelWidth)
        message = FormatString("Texture rectangle is out of bounds (%d + %d > %d)", x, width, levelWidth);
    if (int64_t(y) + height > levelHeight)
        message = FormatString("Texture rectangle is out of bounds (%d + %d > %d)", y, height, levelHeight);
    if (!message.empty())
    {
        LogErrorMessage(message);
        return false;
    }
    return true;
}

template<class Color, class Store>
bool ReadBlock(const uint8_t* level, int32_t levelWidth, int32_t levelHeight, int32_t format, int32_t x, int32_t y,
               int32_t width, int32_t height, Color* colors, Store store)
{
    if (!CheckReadRectangle(levelWidth, levelHeight, x, y, width, height))
        return false;
    if (IsRegionCompressed(format, x, y, width, height, levelWidth, levelHeight))
    {
        DecodedRegion region;
        if (!DecodeCompressedRegion(level, levelWidth, levelHeight, format, x, y, width, height, region))
            return false;
        for (int32_t row = 0; row < height; ++row)
            for (int32_t column = 0; column < width; ++column)
            {
                const uint8_t* p =
                    region.pixels + (size_t(y + row - region.y) * region.width + (x + column - region.x)) * 4;
                store(colors[size_t(row) * width + column], ColorRGBA32(p[0], p[1], p[2], p[3]));
            }
        FreeDecodedRegion(region);
        return true;
    }
    if (!IsReadableUncompressed(format))
    {
        LogErrorMessage("Unsupported texture format - needs to be ARGB32, RGBA32, BGRA32, RGB24, Alpha8, RGBAFloat, "
                        "RGBAHalf or one of supported compressed formats.");
        return false;
    }
    const int32_t pixelBytes = GetTextureFormatBytesPerPixel(format);
    const int32_t rowBytes = GetTextureFormatRowBytes(levelWidth, format);
    for (int32_t row = 0; row < height; ++row)
    {
        const uint8_t* source = level + size_t(y + row) * rowBytes + size_t(x) * pixelBytes;
        for (int32_t column = 0; column < width; ++column, source += pixelBytes)
            store(colors[size_t(row) * width + column], source, format);
    }
    return true;
}

void WriteHalf(uint8_t* destination, float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    const uint32_t sign = (bits >> 16) & 0x8000;
    const int32_t exponent = int32_t((bits >> 23) & 0xFF) - 127 + 15;
    uint16_t half;
    if (exponent <= 0)
        half = uint16_t(sign);
    else if (exponent >= 31)
        half = uint16_t(sign | 0x7C00);
    else
        half = uint16_t(sign | (uint32_t(exponent) << 10) | ((bits >> 13) & 0x3FF));
    std::memcpy(destination, &half, 2);
}
} // namespace

bool GetImagePixelBlock(const uint8_t* level, int32_t levelWidth, int32_t levelHeight, int32_t format, int32_t x,
                        int32_t y, int32_t width, int32_t height, ColorRGBAf* colors)
{
    struct Store
    {
        void operator()(ColorRGBAf& out, ColorRGBA32 decoded) const { out = decoded.ToColorRGBAf(); }
        void operator()(ColorRGBAf& out, const uint8_t* pixel, int32_t format) const
        {
            UnpackPixel(pixel, format, out);
        }
    };
    return ReadBlock(level, levelWidth, levelHeight, format, x, y, width, height, colors, Store());
}

bool GetImagePixelBlock32(const uint8_t* level, int32_t levelWidth, int32_t levelHeight, int32_t format, int32_t x,
                          int32_t y, int32_t width, int32_t height, ColorRGBA32* colors)
{
    struct Store
    {
        void operator()(ColorRGBA32& out, ColorRGBA32 decoded) const { out = decoded; }
        void operator()(ColorRGBA32& out, const uint8_t* pixel, int32_t format) const
        {
            if (format == kTexFormatRGBAHalf || format == kTexFormatRGBAFloat)
            {
                ColorRGBAf value;
                UnpackPixel(pixel, format, value);
                out = ColorRGBA32(value);
            }
            else
                UnpackPixelToColor32(pixel, format, out);
        }
    };
    return ReadBlock(level, levelWidth, levelHeight, format, x, y, width, height, colors, Store());
}

bool SetImagePixelBlock(uint8_t* level, int32_t levelWidth, int32_t levelHeight, int32_t format, int32_t x, int32_t y,
                        int32_t width, int32_t height, int32_t colorCount, const ColorRGBAf* colors)
{
    if (TextureFormatIsCompressed(format))
    {
        LogErrorMessage(kUnsupportedSetFormat);
        return false;
    }
    if (width <= 0 || height <= 0)
    {
        LogErrorMessage("Width and height must be positive");
        return false;
    }
    if (int64_t(colorCount) < int64_t(width) * height)
    {
        LogErrorMessage("Array size must be at least width*height");
        return false;
    }
    if (x < 0 || y < 0 || int64_t(x) + width > levelWidth || int64_t(y) + height > levelHeight)
    {
        LogErrorMessage("Texture rectangle is out of bounds");
        return false;
    }
    switch (format)
    {
        case kTexFormatAlpha8:
        case kTexFormatRGB24:
        case kTexFormatRGBA32:
        case kTexFormatARGB32:
        case kTexFormatRGB565:
        case kTexFormatRGHalf:
        case kTexFormatRGBAHalf:
        case kTexFormatRHalf:
        case kTexFormatRFloat:
        case kTexFormatRGFloat:
        case kTexFormatRGBAFloat: break;
        default: LogErrorMessage(kUnsupportedSetFormat); return false;
    }
    const int32_t pixelBytes = GetTextureFormatBytesPerPixel(format);
    const int32_t rowBytes = GetTextureFormatRowBytes(levelWidth, format);
    for (int32_t row = 0; row < height; ++row)
    {
        uint8_t* target = level + size_t(y + row) * rowBytes + size_t(x) * pixelBytes;
        for (int32_t column = 0; column < width; ++column, target += pixelBytes)
        {
            const ColorRGBAf& color = colors[size_t(row) * width + column];
            switch (format)
            {
                case kTexFormatAlpha8:
                    target[0] = uint8_t(std::min(std::max(color.a, 0.0f), 1.0f) * 255.0f + 0.5f);
                    break;
                case kTexFormatRHalf: WriteHalf(target, color.r); break;
                case kTexFormatRFloat: std::memcpy(target, &color.r, 4); break;
                case kTexFormatRGFloat: std::memcpy(target, &color.r, 8); break;
                case kTexFormatRGBAFloat: std::memcpy(target, &color.r, 16); break;
                default: PackPixel(target, color, format); break;
            }
        }
    }
    return true;
}

bool EncodeImageToPNG(const ImageReference& image, std::vector<uint8_t>& output)
{
    if (!image.IsValid())
        return false;
    const int32_t target = TextureFormatHasAlpha(image.GetFormat()) ? kTexFormatRGBA32 : kTexFormatRGB24;
    // A format without a conversion would leave the converted image as it was allocated: its
    // bytes must never reach a file.
    if (image.GetFormat() != target && !ImageRowConverter(image.GetFormat(), target).IsValid())
    {
        LogErrorMessage(FormatString("Cannot encode an image of texture format %d to PNG: its pixels have no "
                                     "conversion to %s",
                                     image.GetFormat(), target == kTexFormatRGBA32 ? "RGBA32" : "RGB24"));
        return false;
    }
    Image converted;
    const ImageReference* source = &image;
    if (image.GetFormat() != target)
    {
        converted.Allocate(image.GetWidth(), image.GetHeight(), target);
        BlitImage(converted, image, false, kImageBlitCopy);
        source = &converted;
    }
    const size_t before = output.size();
    output.reserve(output.size() + 4096);
    const bool written =
        WritePNG(source->GetImageData(), source->GetWidth(), source->GetHeight(), source->GetRowBytes(), target,
                 &output, [](void* out, const void* bytes, size_t size) {
                     auto& vector = *static_cast<std::vector<uint8_t>*>(out);
                     const uint8_t* begin = static_cast<const uint8_t*>(bytes);
                     vector.insert(vector.end(), begin, begin + size);
                 });
    if (!written)
        output.resize(before);
    return written && output.size() > before;
}

bool SaveImageAsPNGFile(const ImageReference& image, const char* path)
{
    std::vector<uint8_t> bytes;
    if (!EncodeImageToPNG(image, bytes))
        return false;
    FILE* file = std::fopen(path, "wb");
    if (file == nullptr)
        return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return std::fclose(file) == 0 && written;
}
