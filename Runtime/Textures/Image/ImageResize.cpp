#include "Runtime/Textures/Image/ImageResize.h"

#include <cmath>

#include "Runtime/Core/Memory/MemoryLabels.h"
#include "Runtime/Textures/TextureFormat.h"

// The one compiled copy of the resizing library, with its scratch memory on the temporary label.
#define STB_IMAGE_RESIZE_IMPLEMENTATION
#define STB_IMAGE_RESIZE_STATIC
#define STBIR_MALLOC(size, context) ((void)(context), LabeledMalloc((size), 16, kMemTempAlloc, 0, __FILE__, __LINE__))
#define STBIR_FREE(ptr, context) ((void)(context), LabeledFree((ptr), kMemTempAlloc))
#define STBIR_ASSERT(x) ((void)0)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#include <stb/stb_image_resize.h>
#pragma GCC diagnostic pop

float NonNegativeMitchellKernel(float x)
{
    x = std::fabs(x);
    float m;
    if (x < 1.0f)
        m = (16.0f + x * x * (21.0f * x - 36.0f)) / 18.0f;
    else if (x < 2.0f)
        m = (32.0f + x * (-60.0f + x * (36.0f - 7.0f * x))) / 18.0f;
    else
        return 0.0f;
    return (m + 2.0f / 27.0f) * (27.0f / 35.0f);
}

namespace
{
float NonNegativeMitchell(float x, float scale)
{
    (void)scale;
    return NonNegativeMitchellKernel(x);
}

// The library's filter table has no free entry: the box filter's, which the engine never asks
// for, carries the non-negative Mitchell kernel (support 2, like the other cubic filters).
const stbir_filter kFilterNonNegativeMitchell = STBIR_FILTER_BOX;
const bool s_FilterInstalled = [] {
    stbir__filter_info_table[kFilterNonNegativeMitchell].kernel = &NonNegativeMitchell;
    stbir__filter_info_table[kFilterNonNegativeMitchell].support = &stbir__support_two;
    return true;
}();

struct Layout
{
    int channels;
    int alphaChannel;
    stbir_datatype type;
};

bool GetLayout(int32_t format, Layout& layout)
{
    switch (format)
    {
        case kTexFormatAlpha8: layout = {1, 0, STBIR_TYPE_UINT8}; return true;
        case kTexFormatRGB24:
        case kTexFormatBGR24: layout = {3, STBIR_ALPHA_CHANNEL_NONE, STBIR_TYPE_UINT8}; return true;
        case kTexFormatRGBA32:
        case kTexFormatBGRA32: layout = {4, 3, STBIR_TYPE_UINT8}; return true;
        case kTexFormatARGB32: layout = {4, 0, STBIR_TYPE_UINT8}; return true;
        case kTexFormatARGBFloat: layout = {4, 0, STBIR_TYPE_FLOAT}; return true;
        case kTexFormatRGBAFloat: layout = {4, 3, STBIR_TYPE_FLOAT}; return true;
        case kTexFormatRGBFloat: layout = {3, STBIR_ALPHA_CHANNEL_NONE, STBIR_TYPE_FLOAT}; return true;
        default: return false;
    }
}

stbir_filter FilterFor(int32_t sourceSize, int32_t destinationSize, bool hdr)
{
    if (destinationSize < sourceSize)
        return hdr ? kFilterNonNegativeMitchell : STBIR_FILTER_MITCHELL;
    return STBIR_FILTER_CUBICBSPLINE;
}
} // namespace

bool ResizeImageHighQuality(const ImageReference& source, const ImageReference& destination, bool sRGB)
{
    (void)s_FilterInstalled;
    Layout layout;
    if (!source.IsValid() || !destination.IsValid() || source.GetFormat() != destination.GetFormat() ||
        !GetLayout(source.GetFormat(), layout))
        return false;
    const bool hdr = TextureFormatIsHDR(source.GetFormat());
    return stbir_resize(source.GetImageData(), source.GetWidth(), source.GetHeight(), source.GetRowBytes(),
                        destination.GetImageData(), destination.GetWidth(), destination.GetHeight(),
                        destination.GetRowBytes(), layout.type, layout.channels, layout.alphaChannel,
                        STBIR_FLAG_ALPHA_PREMULTIPLIED, STBIR_EDGE_CLAMP, STBIR_EDGE_CLAMP,
                        FilterFor(source.GetWidth(), destination.GetWidth(), hdr),
                        FilterFor(source.GetHeight(), destination.GetHeight(), hdr),
                        sRGB ? STBIR_COLORSPACE_SRGB : STBIR_COLORSPACE_LINEAR, nullptr) != 0;
}
