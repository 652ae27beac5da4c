#include "Runtime/Core/Compression/Lz4Decompressor.h"

#include "Runtime/Core/Compression/CompressionType.h"

#include <lz4.h>

int Lz4Decompressor::GetCompressionType() const
{
    return kCompressionLz4;
}

bool Lz4Decompressor::Decompress(const void* source, size_t* sourceSize, void* destination, size_t* destinationSize)
{
    if (*sourceSize > kMaxCompressionBlockSize || *destinationSize > kMaxCompressionBlockSize)
        return false;
    const int produced = LZ4_decompress_safe(static_cast<const char*>(source), static_cast<char*>(destination),
                                             static_cast<int>(*sourceSize), static_cast<int>(*destinationSize));
    *destinationSize = produced > 0 ? static_cast<size_t>(produced) : 0;
    return produced > 0;
}

bool Lz4Decompressor::CreateStream(void**)
{
    return false;
}

void Lz4Decompressor::ReleaseStream(void*)
{
}

bool Lz4Decompressor::DecompressStream(void*, const void*, size_t*, void*, size_t*, bool)
{
    return false;
}
