#pragma once
// WritePNG: encodes an RGB24 image as an RGB PNG (colour type 2) or an RGBA32 image as an RGBA
// PNG (colour type 6) with compression level 1, appending the bytes through `append`. Image rows
// are bottom row first, so the last row is written first and the file starts with the top row.
//
//     std::vector<uint8_t> file;
//     WritePNG(pixels, width, height, width * 4, kTexFormatRGBA32, &file,
//              [](void* out, const void* bytes, size_t size) { ... append ... });
//
// Any other format, a null image or rows shorter than the pixels answer false without writing.

#include <cstddef>
#include <cstdint>

typedef void (*PngAppendFunction)(void* output, const void* bytes, size_t size);

bool WritePNG(const void* pixels, int32_t width, int32_t height, int32_t rowBytes, int32_t format, void* output,
              PngAppendFunction append);
