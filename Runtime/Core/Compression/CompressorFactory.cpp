#include "Runtime/Core/Compression/CompressorFactory.h"

#include "Runtime/Core/Compression/Lz4Compressor.h"
#include "Runtime/Core/Compression/Lz4Decompressor.h"
#include "Runtime/Core/Compression/LzmaCompressor.h"
#include "Runtime/Core/Compression/LzmaDecompressor.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Strings/StringUtilities.h"

#include <new>

namespace
{
template<class T, class... Args>
T* NewCodec(MemLabelIdentifier label, Args... args)
{
    void* memory = LabeledNew(sizeof(T), label, 16, __FILE__, __LINE__);
    return memory ? new (memory) T(args...) : nullptr;
}
}

ICompressor* CreateCompressor(int compressionType, MemLabelIdentifier label)
{
    switch (compressionType)
    {
        case kCompressionNone: return nullptr;
        case kCompressionLzma: return NewCodec<LzmaCompressor>(label);
        case kCompressionLz4: return NewCodec<Lz4Compressor>(label, int(kCompressionLz4));
        case kCompressionLz4HC: return NewCodec<Lz4Compressor>(label, int(kCompressionLz4HC));
        default:
            LogMessage(FormatString("Compressing this format (%d) is not supported on this platform.", compressionType)
                           .c_str(),
                       0, "", __LINE__, kLogModeError, 0);
            return nullptr;
    }
}

IDecompressor* CreateDecompressor(int compressionType, MemLabelIdentifier label)
{
    switch (compressionType)
    {
        case kCompressionNone: return nullptr;
        case kCompressionLzma: return NewCodec<LzmaDecompressor>(label);
        case kCompressionLz4:
        case kCompressionLz4HC: return NewCodec<Lz4Decompressor>(label);
        default:
            LogMessage(
                FormatString("Decompressing this format (%d) is not supported on this platform.", compressionType)
                    .c_str(),
                0, "", __LINE__, kLogModeError, 0);
            return nullptr;
    }
}

void DestroyCompressor(ICompressor* compressor, MemLabelIdentifier label)
{
    if (!compressor)
        return;
    compressor->~ICompressor();
    LabeledDelete(compressor, label);
}

void DestroyDecompressor(IDecompressor* decompressor, MemLabelIdentifier label)
{
    if (!decompressor)
        return;
    decompressor->~IDecompressor();
    LabeledDelete(decompressor, label);
}
