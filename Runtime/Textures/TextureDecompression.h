#pragma once
// Software texture decompression: when the device cannot sample a compressed format (or the CPU
// needs pixels of a compressed image), the data is decoded into 8-bit RGBA pixels. Decoders:
// PVRTC 1 (2 and 4 bits per pixel), ETC1 / ETC2 RGB, ETC2 with punch-through alpha, ETC2 RGBA
// (EAC alpha), DXT1 / DXT3 / DXT5 and ASTC LDR through the ASTC codec kit. BC4-BC7, crunched, ATC
// and EAC R11/RG11 have no decoder here.
//
//     if (NeedsSoftwareDecompression(format))
//     {
//         WarnUnsupportedTextureFormat(format);
//         DecompressNativeTextureFormat(format, kTexFormatRGBA32, w, h, data, dataSize, w, h, rgba);
//     }
//
// Decoders are re-entrant; the ASTC kit's one-time set-up is guarded by the module's mutex.

#include <cstddef>
#include <cstdint>

// The format is compressed and the graphics capabilities mark it unsupported.
bool NeedsSoftwareDecompression(int32_t format);
// Prints the console line saying the format is decompressed in software.
void WarnUnsupportedTextureFormat(int32_t format);

// Bytes the decoder of `format` reads for a width x height image (whole blocks, the PVRTC block
// grid); 0 for formats without a decoder or sizes below 1.
uint64_t GetDecompressionSourceSize(int32_t format, int32_t width, int32_t height);

// Decodes width x height pixels of `format` from `source` into RGBA32 rows of destinationWidth x
// 4 bytes (destinationWidth at least width); destinationHeight bounds the rows written. False,
// with the destination untouched, for a format without a decoder, a source shorter than the
// decoder reads (GetDecompressionSourceSize), a destination narrower than the image, or a PVRTC
// block grid that is not a power of two. destinationFormat is not used: output is always RGBA32.
bool DecompressNativeTextureFormat(int32_t format, int32_t destinationFormat, int32_t width, int32_t height,
                                   const void* source, size_t sourceSize, int32_t destinationWidth,
                                   int32_t destinationHeight, void* destination);
