#pragma once
// ICompressor: encoder of one compression type. Get one from CreateCompressor
// (CompressorFactory.h) and give it back with DestroyCompressor and the same label.
//
//     ICompressor* lz4 = CreateCompressor(kCompressionLz4, kMemFile);
//     size_t packedSize = lz4->GetMaxCompressedSize(size);
//     ... allocate packedSize bytes ...
//     if (lz4->Compress(data, size, packed, &packedSize, 0)) ... // packedSize = bytes written
//     DestroyCompressor(lz4, kMemFile);

#include <cstddef>

class ICompressor
{
public:
    virtual ~ICompressor() {}

    virtual int GetCompressionType() const = 0;
    // Worst-case output size for an input of `size` bytes; 0 when the size is too large.
    virtual size_t GetMaxCompressedSize(size_t size) const = 0;
    // Compresses one whole chunk into at most *destinationSize bytes. True with
    // *destinationSize = bytes produced; false when the output does not fit or on error.
    virtual bool Compress(const void* source, size_t sourceSize, void* destination, size_t* destinationSize,
                          int level) = 0;

    // Streaming: creates or resets *state; false when the type has no stream encoder.
    virtual bool CreateStream(void** state, int level) = 0;
    virtual void ReleaseStream(void* state) = 0;
    // Encodes as much as fits: on return *sourceSize = bytes consumed, *destinationSize =
    // bytes produced; `finish` ends the stream.
    virtual bool CompressStream(void* state, const void* source, size_t* sourceSize, void* destination,
                                size_t* destinationSize, bool finish) = 0;
};
