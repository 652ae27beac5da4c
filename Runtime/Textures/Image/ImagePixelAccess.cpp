#include "Runtime/Textures/Image/ImagePixelAccess.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryLabels.h"
#include "Runtime/Core/Strings/HalfFloat.h"
#include "Runtime/Textures/Image/ImageRowConverter.h"
#include "Runtime/Textures/TextureDecompression.h"
#include "Runtime/Textures/TextureFormat.h"

namespace
{
const char kUnsupportedReadFormat[] = "Unsupported texture format - needs to be ARGB32, RGBA32, BGRA32, RGB24, Alpha8, "
                                      "RGBAFloat, RGBAHalf or one of supported compressed formats.";
const char kUnsupportedWriteFormat[] =
    "Unsupported texture format - needs to be ARGB32, RGBA32, RGB24, Alpha8 or one of float formats";

const ColorRGBAf kWhite(1.0f, 1.0f, 1.0f, 1.0f);

uint16_t Load16(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

void Store16(uint8_t* p, uint32_t v)
{
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

float LoadFloat(const uint8_t* p, int index)
{
    float f;
    std::memcpy(&f, p + index * 4, 4);
    return f;
}

float LoadHalf(const uint8_t* p, int index)
{
    return HalfToFloat(Load16(p + index * 2));
}

// q(v, n): 0 for negative values (and NaN), else truncate(min(v, 1) x n + 0.5).
uint32_t Quantize(float v, float n)
{
    if (!(v >= 0.0f))
        return 0;
    return static_cast<uint32_t>(std::min(v, 1.0f) * n + 0.5f);
}

void StoreFloat(uint8_t* p, int index, float v)
{
    std::memcpy(p + index * 4, &v, 4);
}

void StoreHalf(uint8_t* p, int index, float v)
{
    Store16(p + index * 2, FloatToHalfTruncating(v));
}

int32_t BlockSizeOf(int32_t format)
{
    const int32_t astc = GetASTCBlockSize(format);
    return astc ? astc : 4;
}

// The formats UnpackPixel reads.
bool IsUnpackableFormat(int32_t format)
{
    switch (format)
    {
        case kTexFormatAlpha8:
        case kTexFormatRGB24:
        case kTexFormatBGR24:
        case kTexFormatRGBA32:
        case kTexFormatARGB32:
        case kTexFormatBGRA32:
        case kTexFormatARGB4444:
        case kTexFormatRGBA4444:
        case kTexFormatRGB565: return true;
        default: return TextureFormatIsFloat(format) || TextureFormatIsHalf(format);
    }
}

int32_t FloorToInt(float v)
{
    return v >= 0.0f ? static_cast<int32_t>(v) : static_cast<int32_t>(v - 0.99999994f);
}

ColorRGBAf TexelOf(const DecodedRegion& region, int32_t x, int32_t y)
{
    const uint8_t* p = region.pixels + (size_t(y - region.y) * size_t(region.width) + size_t(x - region.x)) * 4;
    return ColorRGBAf(p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f);
}

ColorRGBAf Blend(const ColorRGBAf c[2][2], float fx, float fy)
{
    auto mix = [&](float c00, float c10, float c01, float c11) {
        return (c00 * (1.0f - fx) + c10 * fx) * (1.0f - fy) + (c01 * (1.0f - fx) + c11 * fx) * fy;
    };
    return ColorRGBAf(mix(c[0][0].r, c[1][0].r, c[0][1].r, c[1][1].r), mix(c[0][0].g, c[1][0].g, c[0][1].g, c[1][1].g),
                      mix(c[0][0].b, c[1][0].b, c[0][1].b, c[1][1].b), mix(c[0][0].a, c[1][0].a, c[0][1].a, c[1][1].a));
}
} // namespace

void UnpackPixel(const void* pixel, int32_t format, ColorRGBAf& out)
{
    const uint8_t* p = static_cast<const uint8_t*>(pixel);
    switch (format)
    {
        case kTexFormatAlpha8: out = ColorRGBAf(1.0f, 1.0f, 1.0f, p[0] / 255.0f); return;
        case kTexFormatRGB24: out = ColorRGBAf(p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, 1.0f); return;
        case kTexFormatBGR24: out = ColorRGBAf(p[2] / 255.0f, p[1] / 255.0f, p[0] / 255.0f, 1.0f); return;
        case kTexFormatRGBA32: out = ColorRGBAf(p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f); return;
        case kTexFormatARGB32: out = ColorRGBAf(p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f, p[0] / 255.0f); return;
        case kTexFormatBGRA32: out = ColorRGBAf(p[2] / 255.0f, p[1] / 255.0f, p[0] / 255.0f, p[3] / 255.0f); return;
        case kTexFormatARGB4444:
        {
            const uint32_t v = Load16(p);
            out = ColorRGBAf(((v >> 8) & 15) * 0.06666667f, ((v >> 4) & 15) * 0.06666667f, (v & 15) * 0.06666667f,
                             (v >> 12) * 0.06666667f);
            return;
        }
        case kTexFormatRGBA4444:
        {
            const uint32_t v = Load16(p);
            out = ColorRGBAf((v >> 12) * 0.06666667f, ((v >> 8) & 15) * 0.06666667f, ((v >> 4) & 15) * 0.06666667f,
                             (v & 15) * 0.06666667f);
            return;
        }
        case kTexFormatRGB565:
        {
            const uint32_t v = Load16(p);
            out = ColorRGBAf((v >> 11) * 0.032258064f, ((v >> 5) & 63) * 0.015873017f, (v & 31) * 0.032258064f, 1.0f);
            return;
        }
        case kTexFormatRHalf: out = ColorRGBAf(LoadHalf(p, 0), 1.0f, 1.0f, 1.0f); return;
        case kTexFormatRGHalf: out = ColorRGBAf(LoadHalf(p, 0), LoadHalf(p, 1), 1.0f, 1.0f); return;
        case kTexFormatRGBAHalf:
            out = ColorRGBAf(LoadHalf(p, 0), LoadHalf(p, 1), LoadHalf(p, 2), LoadHalf(p, 3));
            return;
        case kTexFormatRFloat: out = ColorRGBAf(LoadFloat(p, 0), 1.0f, 1.0f, 1.0f); return;
        case kTexFormatRGFloat: out = ColorRGBAf(LoadFloat(p, 0), LoadFloat(p, 1), 1.0f, 1.0f); return;
        case kTexFormatRGBFloat: out = ColorRGBAf(LoadFloat(p, 0), LoadFloat(p, 1), LoadFloat(p, 2), 1.0f); return;
        case kTexFormatRGBAFloat:
            out = ColorRGBAf(LoadFloat(p, 0), LoadFloat(p, 1), LoadFloat(p, 2), LoadFloat(p, 3));
            return;
        case kTexFormatARGBFloat:
            out = ColorRGBAf(LoadFloat(p, 1), LoadFloat(p, 2), LoadFloat(p, 3), LoadFloat(p, 0));
            return;
        default:
            LogErrorMessage(kUnsupportedReadFormat);
            out = kWhite;
            return;
    }
}

void UnpackPixelToColor32(const void* pixel, int32_t format, ColorRGBA32& out)
{
    const uint8_t* p = static_cast<const uint8_t*>(pixel);
    auto widen5 = [](uint32_t v) { return uint8_t((v << 3) | (v >> 2)); };
    auto widen6 = [](uint32_t v) { return uint8_t((v << 2) | (v >> 4)); };
    switch (format)
    {
        case kTexFormatAlpha8: out = ColorRGBA32(255, 255, 255, p[0]); return;
        case kTexFormatRGB24: out = ColorRGBA32(p[0], p[1], p[2], 255); return;
        case kTexFormatBGR24: out = ColorRGBA32(p[2], p[1], p[0], 255); return;
        case kTexFormatRGBA32: out = ColorRGBA32(p[0], p[1], p[2], p[3]); return;
        case kTexFormatARGB32: out = ColorRGBA32(p[1], p[2], p[3], p[0]); return;
        case kTexFormatBGRA32: out = ColorRGBA32(p[2], p[1], p[0], p[3]); return;
        case kTexFormatARGB4444:
        {
            const uint32_t v = Load16(p);
            out = ColorRGBA32(uint8_t(((v >> 8) & 15) * 17), uint8_t(((v >> 4) & 15) * 17), uint8_t((v & 15) * 17),
                              uint8_t((v >> 12) * 17));
            return;
        }
        case kTexFormatRGBA4444:
        {
            const uint32_t v = Load16(p);
            out = ColorRGBA32(uint8_t((v >> 12) * 17), uint8_t(((v >> 8) & 15) * 17), uint8_t(((v >> 4) & 15) * 17),
                              uint8_t((v & 15) * 17));
            return;
        }
        case kTexFormatRGB565:
        {
            const uint32_t v = Load16(p);
            out = ColorRGBA32(widen5(v >> 11), widen6((v >> 5) & 63), widen5(v & 31), 255);
            return;
        }
        default:
            if (TextureFormatIsFloat(format) || TextureFormatIsHalf(format))
            {
                ColorRGBAf c;
                UnpackPixel(pixel, format, c);
                out = ColorRGBA32(c);
                return;
            }
            LogErrorMessage(kUnsupportedReadFormat);
            return;
    }
}

void PackPixel(void* pixel, const ColorRGBAf& c, int32_t format)
{
    uint8_t* p = static_cast<uint8_t*>(pixel);
    auto q8 = [](float v) { return uint8_t(Quantize(v, 255.0f)); };
    switch (format)
    {
        case kTexFormatAlpha8: p[0] = q8(c.a); return;
        case kTexFormatRGB24: p[0] = q8(c.r), p[1] = q8(c.g), p[2] = q8(c.b); return;
        case kTexFormatBGR24: p[0] = q8(c.b), p[1] = q8(c.g), p[2] = q8(c.r); return;
        case kTexFormatRGBA32: p[0] = q8(c.r), p[1] = q8(c.g), p[2] = q8(c.b), p[3] = q8(c.a); return;
        case kTexFormatARGB32: p[0] = q8(c.a), p[1] = q8(c.r), p[2] = q8(c.g), p[3] = q8(c.b); return;
        case kTexFormatBGRA32: p[0] = q8(c.b), p[1] = q8(c.g), p[2] = q8(c.r), p[3] = q8(c.a); return;
        case kTexFormatABGR32: p[0] = q8(c.a), p[1] = q8(c.b), p[2] = q8(c.g), p[3] = q8(c.r); return;
        case kTexFormatARGB4444:
            Store16(p, (Quantize(c.a, 15) << 12) | (Quantize(c.r, 15) << 8) | (Quantize(c.g, 15) << 4) |
                           Quantize(c.b, 15));
            return;
        case kTexFormatRGBA4444:
            Store16(p, (Quantize(c.r, 15) << 12) | (Quantize(c.g, 15) << 8) | (Quantize(c.b, 15) << 4) |
                           Quantize(c.a, 15));
            return;
        case kTexFormatRGB565:
            Store16(p, (Quantize(c.r, 31) << 11) | (Quantize(c.g, 63) << 5) | Quantize(c.b, 31));
            return;
        case kTexFormatARGBFloat:
            StoreFloat(p, 0, c.a), StoreFloat(p, 1, c.r), StoreFloat(p, 2, c.g), StoreFloat(p, 3, c.b);
            return;
        case kTexFormatRGBAFloat: StoreFloat(p, 3, c.a); [[fallthrough]];
        case kTexFormatRGBFloat: StoreFloat(p, 2, c.b); [[fallthrough]];
        case kTexFormatRGFloat: StoreFloat(p, 1, c.g); [[fallthrough]];
        case kTexFormatRFloat: StoreFloat(p, 0, c.r); return;
        case kTexFormatRGBAHalf: StoreHalf(p, 3, c.a), StoreHalf(p, 2, c.b); [[fallthrough]];
        case kTexFormatRGHalf: StoreHalf(p, 1, c.g); [[fallthrough]];
        case kTexFormatRHalf: StoreHalf(p, 0, c.r); return;
        default: LogErrorMessage(kUnsupportedWriteFormat); return;
    }
}

int32_t ApplyWrapMode(int32_t coordinate, int32_t size, int32_t clamp)
{
    if (size < 1)
        return 0;
    if (coordinate >= 0 && coordinate < size)
        return coordinate;
    if (clamp)
        return std::clamp(coordinate, 0, size - 1);
    int64_t c = coordinate;
    if (c < 0)
        c += (1 - c / size) * int64_t(size);
    return static_cast<int32_t>(c % size);
}

void SetImagePixel(const ImageReference& image, int32_t x, int32_t y, int32_t clamp, const ColorRGBAf& color)
{
    if (!image.IsValid())
        return;
    x = ApplyWrapMode(x, image.GetWidth(), clamp);
    y = ApplyWrapMode(y, image.GetHeight(), clamp);
    PackPixel(image.GetRowPtr(y) + intptr_t(x) * GetTextureFormatBytesPerPixel(image.GetFormat()), color,
              image.GetFormat());
}

ColorRGBAf ReadImageReferencePixel(const ImageReference& image, int32_t x, int32_t y)
{
    ColorRGBAf out = kWhite;
    if (!image.IsValid())
    {
        LogErrorMessage(kUnsupportedReadFormat);
        return out;
    }
    UnpackPixel(image.GetRowPtr(y) + intptr_t(x) * GetTextureFormatBytesPerPixel(image.GetFormat()), image.GetFormat(),
                out);
    return out;
}

bool IsRegionDecodableFormat(int32_t format)
{
    return format == kTexFormatETC_RGB4 || format == kTexFormatETC2_RGB || format == kTexFormatETC2_RGBA1 ||
           format == kTexFormatETC2_RGBA8 || TextureFormatIsASTC(format);
}

bool DecodeCompressedRegion(const void* data, int32_t width, int32_t height, int32_t format, int32_t x, int32_t y,
                            int32_t regionWidth, int32_t regionHeight, DecodedRegion& region)
{
    region = DecodedRegion();
    if (!data || width <= 0 || height <= 0 || regionWidth <= 0 || regionHeight <= 0)
        return false;
    const bool pvrtc = format >= kTexFormatPVRTC_RGB2 && format <= kTexFormatPVRTC_RGBA4;
    if (pvrtc)
    {
        region.pixels = static_cast<uint8_t*>(
            LabeledMalloc(size_t(width) * size_t(height) * 4, 16, kMemTempAlloc, 0, __FILE__, __LINE__));
        region.blockSize = width;
        region.width = width;
        region.height = height;
        if (!DecompressNativeTextureFormat(format, kTexFormatRGBA32, width, height, data,
                                           GetDecompressionSourceSize(format, width, height), width, height,
                                           region.pixels))
        {
            FreeDecodedRegion(region);
            return false;
        }
        return true;
    }
    if (!IsRegionDecodableFormat(format) || x < 0 || y < 0 || x >= width || y >= height)
        return false;
    const int32_t b = BlockSizeOf(format);
    const int32_t firstColumn = x / b, firstRow = y / b;
    const int32_t lastColumn = (std::min(x + regionWidth, width) - 1) / b;
    const int32_t lastRow = (std::min(y + regionHeight, height) - 1) / b;
    region.blockSize = b;
    region.x = firstColumn * b;
    region.y = firstRow * b;
    region.width = (lastColumn - firstColumn + 1) * b;
    region.height = (lastRow - firstRow + 1) * b;
    region.pixels = static_cast<uint8_t*>(
        LabeledMalloc(size_t(region.width) * size_t(region.height) * 4, 16, kMemTempAlloc, 0, __FILE__, __LINE__));
    // Whole blocks, stored row by row: a block row holds ceil(width / b) blocks.
    const size_t blockBytes = format == kTexFormatETC2_RGBA8 || TextureFormatIsASTC(format) ? 16 : 8;
    const size_t blocksPerRow = size_t((width + b - 1) / b);
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    for (int32_t row = firstRow; row <= lastRow; ++row)
    {
        const uint8_t* source = bytes + (size_t(row) * blocksPerRow + size_t(firstColumn)) * blockBytes;
        uint8_t* destination = region.pixels + size_t(row - firstRow) * size_t(b) * size_t(region.width) * 4;
        if (!DecompressNativeTextureFormat(format, kTexFormatRGBA32, region.width, b, source,
                                           GetDecompressionSourceSize(format, region.width, b), region.width, b,
                                           destination))
        {
            FreeDecodedRegion(region);
            return false;
        }
    }
    return true;
}

void FreeDecodedRegion(DecodedRegion& region)
{
    if (region.pixels)
        LabeledFree(region.pixels, kMemTempAlloc);
    region = DecodedRegion();
}

ColorRGBAf GetImagePixel(const void* data, int32_t width, int32_t height, int32_t format, int32_t clamp, int32_t x,
                         int32_t y)
{
    x = ApplyWrapMode(x, width, clamp);
    y = ApplyWrapMode(y, height, clamp);
    if (IsRegionDecodableFormat(format))
    {
        DecodedRegion region;
        if (!DecodeCompressedRegion(data, width, height, format, x, y, 1, 1, region))
            return kWhite;
        const ColorRGBAf texel = TexelOf(region, x, y);
        FreeDecodedRegion(region);
        return texel;
    }
    if (!TextureFormatIsCompressed(format))
    {
        const ImageReference image(width, height, GetTextureFormatRowBytes(width, format), format,
                                   const_cast<void*>(data));
        return ReadImageReferencePixel(image, x, y);
    }
    LogErrorMessage(kUnsupportedReadFormat);
    return kWhite;
}

ColorRGBAf GetImagePixelBilinear(const void* data, int32_t width, int32_t height, int32_t format, int32_t clamp,
                                 float u, float v)
{
    const float px = u * static_cast<float>(width);
    const float py = v * static_cast<float>(height);
    const int32_t ix = FloorToInt(px);
    const int32_t iy = FloorToInt(py);
    ColorRGBAf c[2][2];
    if (IsRegionDecodableFormat(format))
    {
        DecodedRegion region;
        const bool leaves = ix < 0 || iy < 0 || ix + 1 >= width || iy + 1 >= height;
        if (!leaves && DecodeCompressedRegion(data, width, height, format, ix, iy, 2, 2, region))
        {
            for (int i = 0; i < 2; ++i)
                for (int j = 0; j < 2; ++j)
                    c[i][j] = TexelOf(region, ix + i, iy + j);
            FreeDecodedRegion(region);
        }
        else
        {
            for (int i = 0; i < 2; ++i)
                for (int j = 0; j < 2; ++j)
                    c[i][j] = GetImagePixel(data, width, height, format, clamp, ix + i, iy + j);
        }
    }
    else if (!TextureFormatIsCompressed(format))
    {
        const ImageReference image(width, height, GetTextureFormatRowBytes(width, format), format,
                                   const_cast<void*>(data));
        if (!image.IsValid() || !IsUnpackableFormat(format))
        {
            LogErrorMessage(kUnsupportedReadFormat);
            return kWhite;
        }
        for (int i = 0; i < 2; ++i)
            for (int j = 0; j < 2; ++j)
                c[i][j] = ReadImageReferencePixel(image, ApplyWrapMode(ix + i, width, clamp),
                                                  ApplyWrapMode(iy + j, height, clamp));
    }
    else
    {
        LogErrorMessage(kUnsupportedReadFormat);
        return kWhite;
    }
    return Blend(c, px - static_cast<float>(ix), py - static_cast<float>(iy));
}
