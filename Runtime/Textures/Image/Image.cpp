#include "Runtime/Textures/Image/Image.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryLabels.h"
#include "Runtime/Core/Strings/StringUtilities.h"
#include "Runtime/Core/Strings/HalfFloat.h"
#include "Runtime/Textures/Image/ImageRowConverter.h"
#include "Runtime/Textures/TextureFormat.h"

namespace
{
const size_t kTrailingBytes = 16;

// The row bytes of a layout that can hold pixels, else -1 (also when the sizes overflow).
int64_t ImageLayoutRowBytes(int32_t width, int32_t height, int32_t format)
{
    if (width <= 0 || height <= 0 || !TextureFormatIsImageFormat(format))
        return -1;
    const int64_t rowBytes = int64_t(width) * GetTextureFormatBytesPerPixel(format);
    if (rowBytes > INT32_MAX || rowBytes * height > (int64_t(1) << 40))
        return -1;
    return rowBytes;
}
} // namespace

uint8_t* Image::AllocateBlock(int32_t width, int32_t height, int32_t format, int32_t& rowBytes)
{
    rowBytes = GetTextureFormatRowBytes(width, format);
    const int64_t layoutRowBytes = ImageLayoutRowBytes(width, height, format);
    if (layoutRowBytes < 0)
        return nullptr;
    const size_t pixelBytes = static_cast<size_t>(layoutRowBytes) * static_cast<size_t>(height);
    uint8_t* block =
        static_cast<uint8_t*>(LabeledMalloc(pixelBytes + kTrailingBytes, 16, kMemNewDelete, 0, __FILE__, __LINE__));
    if (block)
        std::memset(block + pixelBytes, 0, kTrailingBytes);
    return block;
}

void Image::Allocate(int32_t width, int32_t height, int32_t format)
{
    FreeBuffer();
    int32_t rowBytes;
    uint8_t* block = AllocateBlock(width, height, format, rowBytes);
    Init(width, height, rowBytes, format, block);
}

void Image::FreeBuffer()
{
    if (m_Data)
        LabeledFree(m_Data, kMemNewDelete);
    m_Data = nullptr;
}

void Image::ReformatImage(int32_t width, int32_t height, int32_t format, bool exactSize)
{
    const int64_t oldExtent = int64_t(m_Height) * m_RowBytes + GetTextureFormatBytesPerPixel(m_Format);
    const int64_t rowBytes = int64_t(width) * GetTextureFormatBytesPerPixel(format);
    const int64_t newExtent = int64_t(height) * rowBytes + GetTextureFormatBytesPerPixel(format);
    const bool holdsPixels = ImageLayoutRowBytes(width, height, format) >= 0;
    const bool keep = m_Data && holdsPixels && (exactSize ? oldExtent == newExtent : oldExtent >= newExtent);
    if (keep)
    {
        Init(width, height, static_cast<int32_t>(rowBytes), format, m_Data);
        return;
    }
    Allocate(width, height, format);
}

void Image::SetImage(const ImageReference& source, bool exactSize)
{
    if (&source == this || (source.GetImageData() && source.GetImageData() == m_Data))
        return;
    ReformatImage(source.GetWidth(), source.GetHeight(), source.GetFormat(), exactSize);
    ::BlitImage(*this, source, false, kImageBlitCopy);
}

void Image::ResizeImage(int32_t width, int32_t height, int32_t format, int32_t blitMode)
{
    if (width == m_Width && height == m_Height && format == m_Format)
        return;
    int32_t rowBytes;
    uint8_t* block = AllocateBlock(width, height, format, rowBytes);
    const ImageReference resized(width, height, rowBytes, format, block);
    ::BlitImage(resized, *this, false, blitMode);
    FreeBuffer();
    Init(width, height, rowBytes, format, block);
}

namespace
{
// Averages `b` into `a` (both one slice of `bytes` bytes of `format`).
void AverageSlices(uint8_t* a, const uint8_t* b, size_t bytes, int32_t format)
{
    if (TextureFormatIsHalf(format))
    {
        for (size_t i = 0; i + 2 <= bytes; i += 2)
        {
            uint16_t x, y;
            std::memcpy(&x, a + i, 2);
            std::memcpy(&y, b + i, 2);
            const uint16_t h = FloatToHalfTruncating((HalfToFloat(x) + HalfToFloat(y)) * 0.5f);
            std::memcpy(a + i, &h, 2);
        }
    }
    else if (TextureFormatIsFloat(format))
    {
        for (size_t i = 0; i + 4 <= bytes; i += 4)
        {
            float x, y;
            std::memcpy(&x, a + i, 4);
            std::memcpy(&y, b + i, 4);
            const float v = (x + y) * 0.5f;
            std::memcpy(a + i, &v, 4);
        }
    }
    else if (format == kTexFormatARGB4444 || format == kTexFormatRGB565 || format == kTexFormatRGBA4444)
    {
        // Packed 16-bit pixels: each channel field averaged on its own.
        const TextureFormatDescription& info = *GetTextureFormatInfo(format);
        const ChannelDescriptor* fields[4] = {&info.alpha, &info.red, &info.green, &info.blue};
        for (size_t i = 0; i + 2 <= bytes; i += 2)
        {
            const uint32_t x = a[i] | (a[i + 1] << 8);
            const uint32_t y = b[i] | (b[i + 1] << 8);
            uint32_t out = 0;
            for (const ChannelDescriptor* f : fields)
                if (f->bits)
                    out |= ((((x & f->mask) >> f->shift) + ((y & f->mask) >> f->shift)) >> 1) << f->shift;
            a[i] = static_cast<uint8_t>(out);
            a[i + 1] = static_cast<uint8_t>(out >> 8);
        }
    }
    else
    {
        for (size_t i = 0; i < bytes; ++i)
            a[i] = static_cast<uint8_t>((a[i] + b[i]) >> 1);
    }
}
} // namespace

void GenerateMipChain(void* data, int32_t width, int32_t height, int32_t depth, int32_t format)
{
    if (width <= 0 || height <= 0)
    {
        LogWarningMessage(FormatString("Invalid width (%d) or height (%d) used for creating mipmaps.", width, height));
        return;
    }
    depth = std::max(depth, 1);
    const int32_t count = CalculateMipMapCount(uint32_t(width), uint32_t(height), uint32_t(depth));
    if (count < 2 || !data)
        return;
    const size_t bytesPerPixel = static_cast<size_t>(GetTextureFormatBytesPerPixel(format));
    uint8_t* level = static_cast<uint8_t*>(data);
    int32_t w = width, h = height, d = depth;
    uint8_t* temporary = nullptr;
    for (int32_t i = 0; i < count - 1; ++i)
    {
        const int32_t nw = std::max(w / 2, 1), nh = std::max(h / 2, 1), nd = std::max(d / 2, 1);
        const size_t sliceBytes = size_t(w) * size_t(h) * bytesPerPixel;
        const size_t nextSliceBytes = size_t(nw) * size_t(nh) * bytesPerPixel;
        uint8_t* next = level + sliceBytes * size_t(d);
        const int32_t rowBytes = static_cast<int32_t>(size_t(w) * bytesPerPixel);
        const int32_t nextRowBytes = static_cast<int32_t>(size_t(nw) * bytesPerPixel);
        if (d < 2)
            BlitImage(ImageReference(nw, nh, nextRowBytes, format, next), ImageReference(w, h, rowBytes, format, level),
                      false, kImageBlitBilinear);
        else
        {
            // Sized for the first volume level's halves; every later level is smaller.
            if (!temporary)
                temporary = static_cast<uint8_t*>(
                    LabeledMalloc(bytesPerPixel + nextSliceBytes, 16, kMemTempAlloc, 0, __FILE__, __LINE__));
            const ImageReference scratch(nw, nh, nextRowBytes, format, temporary);
            for (int32_t k = 0; k < nd; ++k)
            {
                uint8_t* target = next + nextSliceBytes * size_t(k);
                const ImageReference destination(nw, nh, nextRowBytes, format, target);
                BlitImage(destination, ImageReference(w, h, rowBytes, format, level + sliceBytes * size_t(2 * k)),
                          false, kImageBlitBilinear);
                BlitImage(scratch, ImageReference(w, h, rowBytes, format, level + sliceBytes * size_t(2 * k + 1)),
                          false, kImageBlitBilinear);
                if (destination.IsValid() && scratch.IsValid())
                    AverageSlices(target, temporary, nextSliceBytes, format);
            }
        }
        level = next;
        w = nw;
        h = nh;
        d = nd;
    }
    if (temporary)
        LabeledFree(temporary, kMemTempAlloc);
}

namespace
{
int32_t BlockSide(int32_t format)
{
    const int32_t astc = GetASTCBlockSize(format);
    return astc ? astc : 4;
}

int32_t BlockBytes(int32_t format)
{
    switch (format)
    {
        case 10:
        case 26:
        case 34:
        case 35:
        case 41:
        case 42:
        case 45:
        case 46: return 8;
        default: return 16;
    }
}
} // namespace

void CopyBlockImage(int32_t format, const uint8_t* source, int32_t sourceWidth, int32_t sourceHeight,
                    uint8_t* destination, int32_t destinationWidth, int32_t destinationHeight, bool zeroFill)
{
    if (!source || !destination || sourceWidth <= 0 || sourceHeight <= 0 || destinationWidth <= 0 ||
        destinationHeight <= 0)
        return;
    const int32_t side = BlockSide(format);
    const size_t blockBytes = static_cast<size_t>(BlockBytes(format));
    const size_t sourceColumns = size_t((sourceWidth + side - 1) / side);
    const size_t sourceRows = size_t((sourceHeight + side - 1) / side);
    const size_t destinationColumns = size_t((destinationWidth + side - 1) / side);
    const size_t destinationRows = size_t((destinationHeight + side - 1) / side);
    const size_t copyBytes = std::min(sourceColumns, destinationColumns) * blockBytes;
    const size_t destinationStride = destinationColumns * blockBytes;
    const size_t rows = std::min(sourceRows, destinationRows);
    for (size_t row = 0; row < rows; ++row)
    {
        uint8_t* out = destination + row * destinationStride;
        std::memcpy(out, source + row * sourceColumns * blockBytes, copyBytes);
        if (zeroFill)
            std::memset(out + copyBytes, 0, destinationStride - copyBytes);
    }
    if (zeroFill && destinationRows > rows)
        std::memset(destination + rows * destinationStride, 0, (destinationRows - rows) * destinationStride);
}

void ExpandDXT1BlocksToDXT5(const uint8_t* source, int32_t width, int32_t height, uint8_t* destination,
                            int32_t destinationWidth)
{
    if (!source || !destination || width <= 0 || height <= 0)
        return;
    const size_t columns = size_t((width + 3) / 4);
    const size_t rows = size_t((height + 3) / 4);
    const size_t destinationStride = size_t((std::max(destinationWidth, width) + 3) / 4) * 16;
    for (size_t row = 0; row < rows; ++row)
    {
        uint8_t* out = destination + row * destinationStride;
        const uint8_t* in = source + row * columns * 8;
        for (size_t column = 0; column < columns; ++column, out += 16, in += 8)
        {
            std::memset(out, 0xFF, 8);
            std::memcpy(out + 8, in, 8);
        }
    }
}

void PadImageEdges(const ImageReference& image, int32_t width, int32_t height)
{
    if (!image.IsValid() || width < 1 || height < 1 || width > image.GetWidth() || height > image.GetHeight())
        return;
    const size_t bpp = static_cast<size_t>(GetTextureFormatBytesPerPixel(image.GetFormat()));
    for (int32_t y = 0; y < image.GetHeight(); ++y)
    {
        uint8_t* row = image.GetRowPtr(y);
        if (y >= height)
            std::memcpy(row, image.GetRowPtr(height - 1), size_t(width) * bpp);
        const uint8_t* last = row + size_t(width - 1) * bpp;
        for (int32_t x = width; x < image.GetWidth(); ++x)
            std::memcpy(row + size_t(x) * bpp, last, bpp);
    }
}
