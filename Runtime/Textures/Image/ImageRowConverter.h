#pragma once
// The pixel-format conversion kernels: small loops over one row, each specialised for one pair
// of formats (conversions) or one format (point and bilinear scalers), found through constant
// tables by the blitter. Integer formats have slots 0-12 (1001 Luminance8, 1 Alpha8, 7 RGB565,
// 3 RGB24, 2 ARGB4444, 5 ARGB32, 8 BGR24, 1000 ABGR32, 13 RGBA4444, 14 BGRA32, 4 RGBA32), the
// float and half formats slots 0-7 (18, 19, 23, 20, 6, 15, 16, 17). A pair without a direct
// kernel converts in two stages through ARGB32 (integers) or RGBAFloat (floats).
//
//     ImageRowConverter converter(kTexFormatRGB565, kTexFormatRGBA32);
//     if (converter.IsValid())
//         converter.ConvertRow(destinationRow, sourceRow, width);
//
// Kernels never allocate; a two-stage converter owns one temporary row that grows to the widest
// row it converted. Any thread; a converter is used by one thread at a time.

#include <cstddef>
#include <cstdint>

// The record every kernel receives.
struct ImageRowArgs
{
    void* destination = nullptr;
    const void* source = nullptr;  // scalers: source row 0
    const void* source2 = nullptr; // scalers: source row 1
    uint64_t count = 0;            // destination pixels
    uint32_t position = 0;         // scalers: 16.16 x of the first destination pixel
    uint32_t step = 0;             // scalers: 16.16 x increment
    uint32_t weight = 0;           // integer scalers: vertical fraction in the low 16 bits
    float floatWeight = 0.0f;      // float scalers: the same fraction in [0, 1)
    uint32_t lastSourceIndex = 0;  // scalers: the right-hand neighbour never passes this pixel
};

typedef void (*ImageRowKernel)(const ImageRowArgs& args);

enum
{
    kIntegerFormatSlotCount = 13,
    kFloatFormatSlotCount = 8,
    kARGB32Slot = 7,
    kRGBAFloatSlot = 3,
};

// The slot of an integer (8-bit family) format, -1 for others.
int32_t GetIntegerFormatSlot(int32_t format);
// The slot of a float or half format, -1 for others.
int32_t GetFloatFormatSlot(int32_t format);
bool IsIntegerSlotFormat(int32_t format);
bool IsFloatSlotFormat(int32_t format);

// Table look-ups; null where no kernel exists.
ImageRowKernel GetIntegerConversionKernel(int32_t sourceFormat, int32_t destinationFormat);
ImageRowKernel GetPointScaler(int32_t bytesPerPixel);
ImageRowKernel GetIntegerBilinearScaler(int32_t format);
ImageRowKernel GetARGB32ToFloatKernel(int32_t floatFormat);
ImageRowKernel GetFloatToARGB32Kernel(int32_t floatFormat);
ImageRowKernel GetFloatConversionKernel(int32_t sourceFormat, int32_t destinationFormat);
ImageRowKernel GetFloatBilinearScaler(int32_t format);
// Exchanges `count` elements of 1-4 bytes between two rows.
typedef void (*ImageRowSwapper)(void* rowA, void* rowB, size_t count);
ImageRowSwapper GetRowSwapper(int32_t elementSize);

// The grey of an 8-bit colour from three constant 256-entry tables of truncated single-precision
// products (i x 0.299, i x 0.587, i x 0.114), built at compile time so every thread sees them
// complete: TR[r] + TG[g] + TB[b] of an 8-bit colour (at most 254).
uint8_t GreyOf(uint8_t r, uint8_t g, uint8_t b);

// The truncating float-to-half conversion of image code (65520.0 -> 0x7BFF, 1e10 -> 0x7C00).
uint16_t FloatToHalfTruncating(float value);

// One source format to one destination format: a direct kernel, or two kernels through a pivot
// format with a temporary row. Integer pairs pivot through ARGB32, float pairs through
// RGBAFloat; an integer and a float format meet through ARGB32. Invalid when either format
// has no kernels (no-layout formats), or both are equal.
class ImageRowConverter
{
public:
    ImageRowConverter() = default;
    ImageRowConverter(int32_t sourceFormat, int32_t destinationFormat) { Make(sourceFormat, destinationFormat); }
    ~ImageRowConverter();
    ImageRowConverter(const ImageRowConverter&) = delete;
    ImageRowConverter& operator=(const ImageRowConverter&) = delete;

    bool Make(int32_t sourceFormat, int32_t destinationFormat);
    bool IsValid() const { return m_First != nullptr; }
    bool IsTwoStage() const { return m_Second != nullptr; }
    void ConvertRow(void* destination, const void* source, uint64_t count);

private:
    void Reset();
    void GrowTemporaryRow(uint64_t count);

    ImageRowKernel m_First = nullptr;
    ImageRowKernel m_Second = nullptr;
    uint8_t* m_TemporaryRow = nullptr;
    uint32_t m_Capacity = 0;
    uint32_t m_PivotBytesPerPixel = 0;
};
