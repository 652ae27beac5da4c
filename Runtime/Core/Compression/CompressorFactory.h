#pragma once
// Codecs by compression number (CompressionType.h). LZMA, LZ4 and LZ4HC compress (only LZMA
// has a stream encoder); LZ4 and LZ4HC blocks decode with the LZ4 decoder, LZMA blocks with the
// LZMA decoder.
//
//     IDecompressor* decoder = CreateDecompressor(kCompressionLzma, kMemFile);
//     ...
//     DestroyDecompressor(decoder, kMemFile);

#include "Runtime/Core/Compression/CompressionType.h"
#include "Runtime/Core/Compression/ICompressor.h"
#include "Runtime/Core/Compression/IDecompressor.h"
#include "Runtime/Core/Memory/MemoryLabels.h"

// 0: null (nothing to do); 1: LZMA, 2: LZ4, 3: LZ4HC, allocated with the label; any other number
// logs "Compressing this format (%d) is not supported on this platform." and gives null.
ICompressor* CreateCompressor(int compressionType, MemLabelIdentifier label);
// 0: null; 1: LZMA; 2 and 3: LZ4; any other number logs "Decompressing this format (%d)
// is not supported on this platform." and gives null.
IDecompressor* CreateDecompressor(int compressionType, MemLabelIdentifier label);

// Destroy and free with the label the codec was created with; null is ignored.
void DestroyCompressor(ICompressor* compressor, MemLabelIdentifier label);
void DestroyDecompressor(IDecompressor* decompressor, MemLabelIdentifier label);
