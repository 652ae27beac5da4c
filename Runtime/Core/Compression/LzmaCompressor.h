#pragma once
// LZMA block encoder (compression number 1) over the LZMA SDK's encoder. A block is the 5
// LZMA property bytes followed by the raw LZMA stream (no size field, no end mark), as
// LzmaDecompressor reads it. Levels 0-9 as the SDK has them (5 when out of range); the
// dictionary is never larger than the data needs.
//
// Stream encoding takes every byte it is given and encodes the block when the stream is
// finished: the SDK's encoder pulls its input, so the block's bytes are kept until then.
// The finished stream is handed out over as many calls as the output buffers need.
//
// All memory is taken on the File label.

#include "Runtime/Core/Compression/ICompressor.h"

class LzmaCompressor : public ICompressor
{
public:
    int GetCompressionType() const override;
    size_t GetMaxCompressedSize(size_t size) const override;
    bool Compress(const void* source, size_t sourceSize, void* destination, size_t* destinationSize,
                  int level) override;

    bool CreateStream(void** state, int level) override;
    void ReleaseStream(void* state) override;
    bool CompressStream(void* state, const void* source, size_t* sourceSize, void* destination, size_t* destinationSize,
                        bool finish) override;
};
