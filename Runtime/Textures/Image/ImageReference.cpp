#include "Runtime/Textures/Image/ImageReference.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Textures/Image/Image.h"
#include "Runtime/Textures/Image/ImageResize.h"
#include "Runtime/Textures/Image/ImageRowConverter.h"
#include "Runtime/Textures/TextureFormat.h"

namespace
{
bool IsFloatOrHalf(int32_t format)
{
    return TextureFormatIsFloat(format) || TextureFormatIsHalf(format);
}

// 16.16 start and step of one axis.
struct AxisSteps
{
    uint32_t start;
    uint32_t step;
};

AxisSteps ComputeSteps(int32_t sourceSize, int32_t destinationSize, int32_t mode)
{
    const uint64_t s = static_cast<uint64_t>(sourceSize) << 16;
    const uint64_t d = static_cast<uint64_t>(destinationSize);
    if (mode == kImageBlitPoint)
    {
        const uint32_t step = static_cast<uint32_t>(s / d);
        return {step / 2, step};
    }
    if (destinationSize < sourceSize)
    {
        const uint32_t step = static_cast<uint32_t>(s / d);
        return {step / 2 - 32768, step};
    }
    return {0, static_cast<uint32_t>((s - 65536) / std::max<uint64_t>(d - 1, 1))};
}

// Source rows converted into the working format, two kept so that consecutive destination rows
// reuse what the previous one converted.
class ConvertedRows
{
public:
    ConvertedRows(const ImageReference& source, ImageRowConverter* converter, int32_t bytesPerPixel)
        : m_Source(source), m_Converter(converter)
    {
        if (!converter)
            return;
        const size_t rowSize = static_cast<size_t>(bytesPerPixel) * (static_cast<size_t>(source.GetWidth()) + 1);
        for (int i = 0; i < 2; ++i)
        {
            m_Rows[i] = new uint8_t[rowSize];
            std::memset(m_Rows[i], 0, rowSize);
        }
    }
    ~ConvertedRows()
    {
        delete[] m_Rows[0];
        delete[] m_Rows[1];
    }

    // Row `wanted`, never evicting the row `keep`.
    const uint8_t* Get(int32_t wanted, int32_t keep)
    {
        if (!m_Converter)
            return m_Source.GetRowPtr(wanted);
        for (int i = 0; i < 2; ++i)
            if (m_Tags[i] == wanted)
                return m_Rows[i];
        const int slot = m_Tags[0] == keep ? 1 : 0;
        m_Converter->ConvertRow(m_Rows[slot], m_Source.GetRowPtr(wanted), static_cast<uint64_t>(m_Source.GetWidth()));
        m_Tags[slot] = wanted;
        return m_Rows[slot];
    }

private:
    const ImageReference& m_Source;
    ImageRowConverter* m_Converter;
    uint8_t* m_Rows[2] = {nullptr, nullptr};
    int32_t m_Tags[2] = {-1, -1};
};

void ScaleIntegerImage(const ImageReference& source, const ImageReference& destination, int32_t mode)
{
    const int32_t sf = source.GetFormat();
    const int32_t df = destination.GetFormat();
    int32_t working;
    if (sf == df)
        working = sf;
    else if (mode == kImageBlitPoint)
        working = destination.GetWidth() < source.GetWidth() ? sf : df;
    else
    {
        working = 0;
        static const int32_t kOrder[] = {5, 1000, 14, 4, 3, 8, 7, 2, 13, 1, 1001};
        for (int32_t f : kOrder)
            if (f == sf || f == df)
            {
                working = f;
                break;
            }
    }
    ImageRowKernel scaler = mode == kImageBlitPoint ? GetPointScaler(GetTextureFormatBytesPerPixel(working))
                                                    : GetIntegerBilinearScaler(working);
    if (!scaler)
    {
        working = kTexFormatARGB32;
        scaler = mode == kImageBlitPoint ? GetPointScaler(4) : GetIntegerBilinearScaler(kTexFormatARGB32);
    }
    ImageRowConverter toWorking, fromWorking;
    if (working != sf && !toWorking.Make(sf, working))
        return;
    if (working != df && !fromWorking.Make(working, df))
        return;

    const int32_t bytesPerPixel = GetTextureFormatBytesPerPixel(working);
    ConvertedRows rows(source, working != sf ? &toWorking : nullptr, bytesPerPixel);
    uint8_t* destinationRow = nullptr;
    if (working != df)
    {
        const size_t size = static_cast<size_t>(bytesPerPixel) * (static_cast<size_t>(destination.GetWidth()) + 1);
        destinationRow = new uint8_t[size];
    }

    const AxisSteps xs = ComputeSteps(source.GetWidth(), destination.GetWidth(), mode);
    const AxisSteps ys = ComputeSteps(source.GetHeight(), destination.GetHeight(), mode);
    const int32_t lastRow = source.GetHeight() - 1;
    uint32_t y = ys.start;
    ImageRowArgs args;
    args.count = static_cast<uint64_t>(destination.GetWidth());
    args.position = xs.start;
    args.step = xs.step;
    args.lastSourceIndex = static_cast<uint32_t>(source.GetWidth() - 1);
    for (int32_t j = 0; j < destination.GetHeight(); ++j, y += ys.step)
    {
        const int32_t r0 = std::min(static_cast<int32_t>(y >> 16), lastRow);
        const int32_t r1 = mode == kImageBlitPoint ? r0 : std::min(r0 + 1, lastRow);
        args.source = rows.Get(r0, r1);
        args.source2 = r1 == r0 ? args.source : rows.Get(r1, r0);
        args.weight = y & 0xFFFF;
        args.destination = destinationRow ? destinationRow : destination.GetRowPtr(j);
        scaler(args);
        if (destinationRow)
            fromWorking.ConvertRow(destination.GetRowPtr(j), destinationRow, args.count);
    }
    delete[] destinationRow;
}

void ConvertRows(const ImageReference& source, const ImageReference& destination)
{
    ImageRowConverter converter;
    if (!converter.Make(source.GetFormat(), destination.GetFormat()))
        return;
    const int32_t height = std::min(source.GetHeight(), destination.GetHeight());
    const uint64_t width = static_cast<uint64_t>(std::min(source.GetWidth(), destination.GetWidth()));
    for (int32_t y = 0; y < height; ++y)
        converter.ConvertRow(destination.GetRowPtr(y), source.GetRowPtr(y), width);
}

bool SameSize(const ImageReference& a, const ImageReference& b)
{
    return a.GetWidth() == b.GetWidth() && a.GetHeight() == b.GetHeight();
}

bool IsScaling(const ImageReference& source, const ImageReference& destination, int32_t mode)
{
    return !SameSize(source, destination) && (mode == kImageBlitPoint || mode == kImageBlitBilinear);
}

void HighQualityBlit(const ImageReference& destination, const ImageReference& source, bool sRGB)
{
    const int32_t sf = source.GetFormat();
    const int32_t df = destination.GetFormat();
    const int32_t working = GetHighQualityWorkingFormat(sf, df);
    if (SameSize(source, destination))
    {
        ImageReference::BlitImageDirect(source, destination, kImageBlitCopy);
        return;
    }
    if (working == 0)
        return;
    if (working != sf && working != df)
    {
        Image converted(source.GetWidth(), source.GetHeight(), working);
        Image resized(destination.GetWidth(), destination.GetHeight(), working);
        ImageReference::BlitImageDirect(source, converted, kImageBlitCopy);
        ResizeImageHighQuality(converted, resized, sRGB);
        ImageReference::BlitImageDirect(resized, destination, kImageBlitCopy);
    }
    else if (working == sf && working != df)
    {
        Image resized(destination.GetWidth(), destination.GetHeight(), working);
        ResizeImageHighQuality(source, resized, sRGB);
        ImageReference::BlitImageDirect(resized, destination, kImageBlitCopy);
    }
    else if (working != sf && working == df)
    {
        Image converted(source.GetWidth(), source.GetHeight(), working);
        ImageReference::BlitImageDirect(source, converted, kImageBlitCopy);
        ResizeImageHighQuality(converted, destination, sRGB);
    }
    else
        ResizeImageHighQuality(source, destination, sRGB);
}

void StorePixel(uint8_t* p, int32_t bytes, uint32_t pattern, uint32_t mask)
{
    uint32_t v = 0;
    std::memcpy(&v, p, static_cast<size_t>(bytes));
    v = (pattern & mask) | (v & ~mask);
    std::memcpy(p, &v, static_cast<size_t>(bytes));
}

uint32_t PlaceChannel(uint8_t value, const ChannelDescriptor& channel)
{
    if (channel.bits == 0)
        return 0;
    return (static_cast<uint32_t>(value) >> (8 - channel.bits)) << channel.shift;
}

// Formats with a layout record of their own (9 and 21 have none).
bool HasChannelLayout(int32_t format)
{
    return TextureFormatIsImageFormat(format) && format != kTexFormatR16 && format != kTexFormatTwoBytesNoLayout;
}
} // namespace

void ImageReference::Init(int32_t width, int32_t height, int32_t rowBytes, int32_t format, void* data)
{
    m_Width = width;
    m_Height = height;
    m_RowBytes = rowBytes;
    m_Format = format;
    const bool holdsPixels = width > 0 && height > 0 && TextureFormatIsImageFormat(format);
    m_Data = holdsPixels ? static_cast<uint8_t*>(data) : nullptr;
}

ImageReference ImageReference::ClipImage(int32_t x, int32_t y, int32_t width, int32_t height) const
{
    if (!m_Data)
        return ImageReference(0, 0, 0, m_Format, nullptr);
    const int32_t left = x >= 0 ? std::min(x, m_Width) : 0;
    int32_t clippedWidth = static_cast<int32_t>(std::min<int64_t>(int64_t(width) + left, m_Width) - left);
    const int32_t top = std::clamp(y, 0, m_Height);
    int32_t clippedHeight = static_cast<int32_t>(std::min<int64_t>(int64_t(height) + top, m_Height) - top);
    if (clippedWidth < 1)
        clippedWidth = 0;
    if (clippedHeight < 1)
        clippedHeight = 0;
    uint8_t* start = m_Data + static_cast<intptr_t>(top) * m_RowBytes +
                     static_cast<intptr_t>(left) * GetTextureFormatBytesPerPixel(m_Format);
    return ImageReference(clippedWidth, clippedHeight, m_RowBytes, m_Format,
                          clippedWidth && clippedHeight ? start : nullptr);
}

void ImageReference::BlitImage(const ImageReference& source, bool sRGB, int32_t mode) const
{
    ::BlitImage(*this, source, sRGB, mode);
}

void BlitImage(const ImageReference& destination, const ImageReference& source, bool sRGB, int32_t mode)
{
    if (!destination.IsValid() || !source.IsValid())
        return;
    if (mode >= kImageBlitCopy && mode <= kImageBlitBilinear)
        ImageReference::BlitImageDirect(source, destination, mode);
    else if (mode == kImageBlitHighQuality)
        HighQualityBlit(destination, source, sRGB);
}

int32_t GetHighQualityWorkingFormat(int32_t sourceFormat, int32_t destinationFormat)
{
    const bool keepAlpha = !(TextureFormatHasAlpha(sourceFormat) && !TextureFormatHasAlpha(destinationFormat));
    static const int32_t kOrder[] = {1, 3, 8, 4, 14, 5, 23, 6, 20};
    for (int32_t f : kOrder)
        if (f == sourceFormat || (keepAlpha && f == destinationFormat))
            return f;
    auto either = [&](int32_t f) { return sourceFormat == f || destinationFormat == f; };
    if (either(kTexFormatARGB4444))
        return kTexFormatARGB32;
    if (either(kTexFormatRGBA4444))
        return kTexFormatRGBA32;
    if (either(kTexFormatRGB565))
        return kTexFormatRGB24;
    return 0;
}

void ImageReference::BlitImageDirect(const ImageReference& source, const ImageReference& destination, int32_t mode)
{
    if (!source.IsValid() || !destination.IsValid())
        return;
    const bool scaling = IsScaling(source, destination, mode);
    const bool same = source.GetFormat() == destination.GetFormat();
    if (!scaling && same)
    {
        const int32_t height = std::min(source.GetHeight(), destination.GetHeight());
        const size_t bytes = static_cast<size_t>(std::min(source.GetWidth(), destination.GetWidth())) *
                             static_cast<size_t>(GetTextureFormatBytesPerPixel(source.GetFormat()));
        for (int32_t y = 0; y < height; ++y)
            std::memmove(destination.GetRowPtr(y), source.GetRowPtr(y), bytes);
        return;
    }
    if (IsFloatOrHalf(source.GetFormat()) || IsFloatOrHalf(destination.GetFormat()))
    {
        BlitFloatImage(source, destination, mode);
        return;
    }
    if (!scaling)
    {
        ConvertRows(source, destination);
        return;
    }
    ScaleIntegerImage(source, destination, mode);
}

void ImageReference::BlitFloatImage(const ImageReference& source, const ImageReference& destination, int32_t mode)
{
    if (!source.IsValid() || !destination.IsValid())
        return;
    const bool scaling = IsScaling(source, destination, mode);
    const bool sourceFloat = IsFloatOrHalf(source.GetFormat());
    const bool destinationFloat = IsFloatOrHalf(destination.GetFormat());
    if (sourceFloat && destinationFloat)
    {
        if (scaling)
            BlitFloatBilinear(source, destination);
        else
            ConvertRows(source, destination);
    }
    else if (sourceFloat && IsIntegerSlotFormat(destination.GetFormat()))
    {
        if (!scaling)
        {
            ConvertFloatToByteImage(source, destination);
            return;
        }
        Image scaled(destination.GetWidth(), destination.GetHeight(), source.GetFormat());
        BlitFloatBilinear(source, scaled);
        ConvertFloatToByteImage(scaled, destination);
    }
    else if (destinationFloat && IsIntegerSlotFormat(source.GetFormat()))
    {
        if (!scaling)
        {
            ConvertByteToFloatImage(source, destination);
            return;
        }
        Image converted(source.GetWidth(), source.GetHeight(), destination.GetFormat());
        ConvertByteToFloatImage(source, converted);
        BlitFloatBilinear(converted, destination);
    }
}

void ImageReference::BlitFloatBilinear(const ImageReference& source, const ImageReference& destination)
{
    if (!source.IsValid() || !destination.IsValid())
        return;
    if (source.GetFormat() != destination.GetFormat())
    {
        LogErrorMessage("Bilinear floating-point blitter is not supported for different pixel formats");
        return;
    }
    const ImageRowKernel blender = GetFloatBilinearScaler(source.GetFormat());
    if (!blender)
        return;
    const AxisSteps xs = ComputeSteps(source.GetWidth(), destination.GetWidth(), kImageBlitBilinear);
    const AxisSteps ys = ComputeSteps(source.GetHeight(), destination.GetHeight(), kImageBlitBilinear);
    const int32_t lastRow = source.GetHeight() - 1;
    ImageRowArgs args;
    args.count = static_cast<uint64_t>(destination.GetWidth());
    args.position = xs.start;
    args.step = xs.step;
    args.lastSourceIndex = static_cast<uint32_t>(source.GetWidth() - 1);
    uint32_t y = ys.start;
    for (int32_t j = 0; j < destination.GetHeight(); ++j, y += ys.step)
    {
        const int32_t r0 = std::min(static_cast<int32_t>(y >> 16), lastRow);
        args.source = source.GetRowPtr(r0);
        args.source2 = source.GetRowPtr(std::min(r0 + 1, lastRow));
        args.floatWeight = static_cast<float>(y & 0xFFFF) * (1.0f / 65536.0f);
        args.destination = destination.GetRowPtr(j);
        blender(args);
    }
}

void ImageReference::ConvertFloatToByteImage(const ImageReference& source, const ImageReference& destination)
{
    if (source.IsValid() && destination.IsValid())
        ConvertRows(source, destination);
}

void ImageReference::ConvertByteToFloatImage(const ImageReference& source, const ImageReference& destination)
{
    if (source.IsValid() && destination.IsValid())
        ConvertRows(source, destination);
}

RectInt IntersectRect(const RectInt& a, const RectInt& b)
{
    const int64_t left = std::max<int64_t>(a.x, b.x);
    const int64_t top = std::max<int64_t>(a.y, b.y);
    const int64_t right = std::min<int64_t>(int64_t(a.x) + a.width, int64_t(b.x) + b.width);
    const int64_t bottom = std::min<int64_t>(int64_t(a.y) + a.height, int64_t(b.y) + b.height);
    return {static_cast<int32_t>(left), static_cast<int32_t>(top),
            static_cast<int32_t>(std::max<int64_t>(0, right - left)),
            static_cast<int32_t>(std::max<int64_t>(0, bottom - top))};
}

void BlitImageAt(const ImageReference& source, int32_t x, int32_t y, const ImageReference& destination)
{
    if (!source.IsValid() || !destination.IsValid())
        return;
    const RectInt r = IntersectRect({0, 0, destination.GetWidth(), destination.GetHeight()},
                                    {x, y, source.GetWidth(), source.GetHeight()});
    if (r.width == 0 || r.height == 0)
        return;
    const ImageReference from = source.ClipImage(r.x - x, r.y - y, r.width, r.height);
    const ImageReference to = destination.ClipImage(r.x, r.y, r.width, r.height);
    ImageReference::BlitImageDirect(from, to, kImageBlitCopy);
}

void ImageReference::FlipImageY() const
{
    if (!m_Data || m_Height < 2)
        return;
    const int32_t bytesPerPixel = GetTextureFormatBytesPerPixel(m_Format);
    ImageRowSwapper swapper;
    size_t count;
    if (TextureFormatIsHalf(m_Format))
    {
        swapper = GetRowSwapper(2);
        count = static_cast<size_t>(m_Width) * bytesPerPixel / 2;
    }
    else if (TextureFormatIsFloat(m_Format))
    {
        swapper = GetRowSwapper(4);
        count = static_cast<size_t>(m_Width) * bytesPerPixel / 4;
    }
    else
    {
        swapper = GetRowSwapper(bytesPerPixel);
        count = static_cast<size_t>(m_Width);
    }
    if (!swapper)
        return;
    for (int32_t top = 0, bottom = m_Height - 1; top < bottom; ++top, --bottom)
        swapper(GetRowPtr(top), GetRowPtr(bottom), count);
}

void ImageReference::ClearImage(ColorRGBA32 color, uint32_t channelMask) const
{
    if (!m_Data)
        return;
    if (IsFloatOrHalf(m_Format))
    {
        LogErrorMessage("Clearing float images not supported in player");
        return;
    }
    if (!HasChannelLayout(m_Format))
        return;
    const TextureFormatDescription& info = *GetTextureFormatInfo(m_Format);
    uint32_t pattern;
    uint32_t mask = 0;
    if (info.luminance.bits != 0)
    {
        // A single-value format: the grey of the colour in the value bits.
        pattern = PlaceChannel(GreyOf(color.r, color.g, color.b), info.luminance) | PlaceChannel(color.a, info.alpha);
        if (channelMask & kClearImageColor)
            mask |= info.luminance.mask;
    }
    else
    {
        pattern = PlaceChannel(color.r, info.red) | PlaceChannel(color.g, info.green) |
                  PlaceChannel(color.b, info.blue) | PlaceChannel(color.a, info.alpha);
        if (channelMask & kClearImageColor)
            mask |= info.red.mask | info.green.mask | info.blue.mask;
    }
    if (channelMask & kClearImageAlpha)
        mask |= info.alpha.mask;
    if (mask == 0)
        return;
    const int32_t bytes = info.bytesPerPixel;
    for (int32_t y = 0; y < m_Height; ++y)
    {
        uint8_t* p = GetRowPtr(y);
        for (int32_t x = 0; x < m_Width; ++x, p += bytes)
            StorePixel(p, bytes, pattern, mask);
    }
}
