#pragma once
// LZ4 block decoder for compression numbers 2 and 3 (LZ4HC writes the same block format).
// No stream decoder.

#include "Runtime/Core/Compression/IDecompressor.h"

class Lz4Decompressor : public IDecompressor
{
public:
    // 2, also for LZ4HC blocks.
    int GetCompressionType() const override;
    // The whole source is one block; bounded decoding into at most *destinationSize bytes.
    // Refuses (false, buffers untouched) a size above 2147483646; false for corrupt input,
    // a destination too small, or an empty result. *sourceSize is left as given.
    bool Decompress(const void* source, size_t* sourceSize, void* destination, size_t* destinationSize) override;

    bool CreateStream(void** state) override;
    void ReleaseStream(void* state) override;
    bool DecompressStream(void* state, const void* source, size_t* sourceSize, void* destination,
                          size_t* destinationSize, bool isLast) override;
};
