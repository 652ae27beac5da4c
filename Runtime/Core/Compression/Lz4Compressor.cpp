#include "Runtime/Core/Compression/Lz4Compressor.h"

#include "Runtime/Core/Compression/CompressionType.h"

#include <lz4.h>
#include <lz4hc.h>

int Lz4Compressor::GetCompressionType() const
{
    return m_CompressionType;
}

size_t Lz4Compressor::GetMaxCompressedSize(size_t size) const
{
    if (size > kMaxCompressionBlockSize)
        return 0;
    const int bound = LZ4_compressBound(static_cast<int>(size));
    return bound > 0 ? static_cast<size_t>(bound) : 0;
}

bool Lz4Compressor::Compress(const void* source, size_t sourceSize, void* destination, size_t* destinationSize,
                             int level)
{
    if (sourceSize > kMaxCompressionBlockSize || *destinationSize > kMaxCompressionBlockSize)
        return false;
    int written;
    if (m_CompressionType == kCompressionLz4HC)
        written = LZ4_compress_HC(static_cast<const char*>(source), static_cast<char*>(destination),
                                  static_cast<int>(sourceSize), static_cast<int>(*destinationSize),
                                  level >= 1 && level <= LZ4HC_CLEVEL_MAX ? level : LZ4HC_CLEVEL_DEFAULT);
    else
        written = LZ4_compress_default(static_cast<const char*>(source), static_cast<char*>(destination),
                                       static_cast<int>(sourceSize), static_cast<int>(*destinationSize));
    *destinationSize = written > 0 ? static_cast<size_t>(written) : 0;
    return written > 0;
}

bool Lz4Compressor::CreateStream(void**, int)
{
    return false;
}

void Lz4Compressor::ReleaseStream(void*)
{
}

bool Lz4Compressor::CompressStream(void*, const void*, size_t*, void*, size_t*, bool)
{
    return false;
}
