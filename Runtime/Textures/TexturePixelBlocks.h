#pragma once
// Rectangle readers and writers over the raw bytes of one image level in any texture format,
// and PNG encoding of an image. Rows are bottom row first (y = 0 is the lowest row). Errors are
// logged without an object; every routine answers false and leaves the data alone on failure.
//
//     std::vector<ColorRGBAf> colors(16 * 16);
//     GetImagePixelBlock(level, 64, 64, kTexFormatRGBA32, 8, 8, 16, 16, colors.data());
//     SetImagePixelBlock(level, 64, 64, kTexFormatRGBA32, 8, 8, 16, 16, 256, colors.data());

#include <cstdint>
#include <vector>

#include "Runtime/Core/Math/ColorRGBA32.h"

class ImageReference;

bool GetImagePixelBlock(const uint8_t* level, int32_t levelWidth, int32_t levelHeight, int32_t format, int32_t x,
                        int32_t y, int32_t width, int32_t height, ColorRGBAf* colors);
bool GetImagePixelBlock32(const uint8_t* level, int32_t levelWidth, int32_t levelHeight, int32_t format, int32_t x,
                          int32_t y, int32_t width, int32_t height, ColorRGBA32* colors);
bool SetImagePixelBlock(uint8_t* level, int32_t levelWidth, int32_t levelHeight, int32_t format, int32_t x, int32_t y,
                        int32_t width, int32_t height, int32_t colorCount, const ColorRGBAf* colors);

// RGBA PNG when the format has alpha, else RGB, appended to output. True when bytes came out; a
// format whose pixels cannot be converted to those (R16, the two-byte format without a layout)
// logs an error, writes nothing and answers false.
bool EncodeImageToPNG(const ImageReference& image, std::vector<uint8_t>& output);
bool SaveImageAsPNGFile(const ImageReference& image, const char* path);
