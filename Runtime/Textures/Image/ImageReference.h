#pragma once
// ImageReference: a view of one image in memory (format, width, height, row bytes, data), owning
// nothing; and the CPU image operations on such views: copy with format conversion and scaling
// (BlitImage modes 0 copy, 1 point sampling, 2 bilinear, 3 high quality), copy into a
// sub-rectangle, clip, flip and clear. Rows are stored bottom row first, as textures keep them.
//
//     ImageReference source(64, 64, 64 * 3, kTexFormatRGB24, pixels);
//     Image target(32, 32, kTexFormatRGBA32);
//     BlitImage(target, source, false, kImageBlitBilinear);
//     target.ClearImage(ColorRGBA32(0, 0, 0, 255), kClearImageAlpha);
//
// A view whose size or format cannot hold pixels (width or height below 1, a compressed or
// unknown format, a null pointer) keeps no data pointer, and every operation on it does nothing.
// Views carry no lock: distinct images may be used on any threads at once.

#include <cstdint>

#include "Runtime/Core/Math/ColorRGBA32.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

enum ImageBlitMode : int32_t
{
    kImageBlitCopy = 0,
    kImageBlitPoint = 1,
    kImageBlitBilinear = 2,
    kImageBlitHighQuality = 3,
};

enum : uint32_t
{
    kClearImageColor = 1,
    kClearImageAlpha = 2,
};

class ImageReference
{
public:
    ImageReference() = default;
    ImageReference(int32_t width, int32_t height, int32_t rowBytes, int32_t format, void* data)
    {
        Init(width, height, rowBytes, format, data);
    }
    void Init(int32_t width, int32_t height, int32_t rowBytes, int32_t format, void* data);

    int32_t GetFormat() const { return m_Format; }
    int32_t GetWidth() const { return m_Width; }
    int32_t GetHeight() const { return m_Height; }
    int32_t GetRowBytes() const { return m_RowBytes; }
    uint8_t* GetImageData() const { return m_Data; }
    uint8_t* GetRowPtr(int32_t y) const { return m_Data + static_cast<intptr_t>(y) * m_RowBytes; }
    bool IsValid() const { return m_Data != nullptr; }

    // A view of the sub-rectangle sharing these pixels, clipped to the image (a negative x or y
    // starts at 0 without shortening the size); empty (width 0, no data) when nothing is left.
    ImageReference ClipImage(int32_t x, int32_t y, int32_t width, int32_t height) const;

    void BlitImage(const ImageReference& source, bool sRGB, int32_t mode) const;
    void FlipImageY() const;
    // Mask kClearImageColor writes the colour channels, kClearImageAlpha the alpha channel; the
    // others keep their bits. Float and half images log an error and stay as they are.
    void ClearImage(ColorRGBA32 color, uint32_t channelMask) const;

    // The integer blitter: mode 0 converts and copies the overlapping top-left rectangle, mode 1
    // scales by point sampling, mode 2 bilinearly (16.16 fixed point steps).
    static void BlitImageDirect(const ImageReference& source, const ImageReference& destination, int32_t mode);
    // The same for images where either side is a float or half format.
    static void BlitFloatImage(const ImageReference& source, const ImageReference& destination, int32_t mode);
    // Bilinear scaling between two images of one float or half format.
    static void BlitFloatBilinear(const ImageReference& source, const ImageReference& destination);
    static void ConvertFloatToByteImage(const ImageReference& source, const ImageReference& destination);
    static void ConvertByteToFloatImage(const ImageReference& source, const ImageReference& destination);

protected:
    int32_t m_Format = 0;
    int32_t m_Width = 0;
    int32_t m_Height = 0;
    int32_t m_RowBytes = 0;
    uint8_t* m_Data = nullptr;
};

// Copies source into destination, converting the format and scaling by mode (0-3; others do
// nothing). sRGB is only used by mode 3.
void BlitImage(const ImageReference& destination, const ImageReference& source, bool sRGB, int32_t mode);
// Copies source into destination with its top-left pixel at (x, y), clipped to both, converting
// the format without scaling.
void BlitImageAt(const ImageReference& source, int32_t x, int32_t y, const ImageReference& destination);

// The overlap of two integer rectangles (x, y, width, height); width and height never negative.
RectInt IntersectRect(const RectInt& a, const RectInt& b);

// The working format of a high-quality (mode 3) blit between the two formats; 0 when none.
int32_t GetHighQualityWorkingFormat(int32_t sourceFormat, int32_t destinationFormat);
