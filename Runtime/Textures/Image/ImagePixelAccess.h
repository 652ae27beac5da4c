#pragma once
// Single pixels of one mip level: packing and unpacking per format, the wrap and clamp rules for
// coordinates outside the image, reading compressed images by decoding the blocks around the
// pixel, and bilinear sampling. The texture pixel operations of the script API call these with
// a level's data pointer, width, height and format.
//
//     ColorRGBAf c = GetImagePixel(level, 64, 64, kTexFormatETC2_RGB, /*clamp*/ 0, 70, -1);   // wraps
//     SetImagePixel(image, 3, 4, 1, ColorRGBAf(1, 0, 0, 1));
//
// Formats without a layout log one error per call and read as opaque white, or store nothing.
// No state: callers synchronise access to the pixels.

#include <cstdint>

#include "Runtime/Core/Math/ColorRGBA32.h"
#include "Runtime/Core/Math/ColorRGBAf.h"
#include "Runtime/Textures/Image/ImageReference.h"

void UnpackPixel(const void* pixel, int32_t format, ColorRGBAf& out);
void UnpackPixelToColor32(const void* pixel, int32_t format, ColorRGBA32& out);
void PackPixel(void* pixel, const ColorRGBAf& color, int32_t format);

// The coordinate after the out-of-range rule: clamped into 0 .. size - 1 when clamp is
// non-zero, else repeated; 0 for sizes below 1.
int32_t ApplyWrapMode(int32_t coordinate, int32_t size, int32_t clamp);

// Writes one pixel after the out-of-range rule.
void SetImagePixel(const ImageReference& image, int32_t x, int32_t y, int32_t clamp, const ColorRGBAf& color);
// UnpackPixel at (x, y), no range check.
ColorRGBAf ReadImageReferencePixel(const ImageReference& image, int32_t x, int32_t y);

ColorRGBAf GetImagePixel(const void* data, int32_t width, int32_t height, int32_t format, int32_t clamp, int32_t x,
                         int32_t y);
// u, v normalised: the footprint at floor(u x width), floor(v x height), no half-texel offset.
ColorRGBAf GetImagePixelBilinear(const void* data, int32_t width, int32_t height, int32_t format, int32_t clamp,
                                 float u, float v);

// RGBA32 pixels of the whole blocks around a rectangle of a compressed image (the whole image
// for PVRTC), from the temporary label: free with FreeDecodedRegion.
struct DecodedRegion
{
    uint8_t* pixels = nullptr;
    int32_t blockSize = 0;
    int32_t width = 0;  // pixels per row
    int32_t height = 0; // rows
    int32_t x = 0;      // image position of the region's first pixel
    int32_t y = 0;
};

// False (no buffer) for formats the region decoder cannot read or data the decoder refuses.
bool DecodeCompressedRegion(const void* data, int32_t width, int32_t height, int32_t format, int32_t x, int32_t y,
                            int32_t regionWidth, int32_t regionHeight, DecodedRegion& region);
void FreeDecodedRegion(DecodedRegion& region);
// ETC1, ETC2 RGB, ETC2 punch-through, ETC2 RGBA and ASTC: single pixels decode their block.
bool IsRegionDecodableFormat(int32_t format);
