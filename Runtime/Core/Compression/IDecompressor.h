#pragma once
// IDecompressor: decoder of one compression type. Get one from CreateDecompressor
// (CompressorFactory.h) and give it back with DestroyDecompressor and the same label.
// A decoder object holds no state: one may serve several threads; a stream state is used
// by one thread at a time.
//
//     IDecompressor* decoder = CreateDecompressor(block.compressionType, kMemFile);
//     size_t inSize = block.compressedSize, outSize = block.uncompressedSize;
//     if (!decoder || !decoder->Decompress(packed, &inSize, out, &outSize) || outSize != block.uncompressedSize)
//         ... the block is unusable ...
//
//     // Streamed (LZMA only): the dictionary lives in the state between calls.
//     void* state = nullptr;
//     decoder->CreateStream(&state);
//     decoder->DecompressStream(state, in, &inSize, window, &windowSize, isLast);
//     decoder->ReleaseStream(state);

#include <cstddef>

class IDecompressor
{
public:
    virtual ~IDecompressor() {}

    virtual int GetCompressionType() const = 0;
    // Decodes a whole compressed block into at most *destinationSize bytes. True on success
    // with *destinationSize = bytes produced (and, where the codec knows it, *sourceSize =
    // bytes consumed). Corrupt or truncated input gives false, never a read or write
    // outside the two buffers.
    virtual bool Decompress(const void* source, size_t* sourceSize, void* destination, size_t* destinationSize) = 0;

    // Creates a stream state in *state (null on entry) or resets the existing one; false
    // when the type has no stream decoder.
    virtual bool CreateStream(void** state) = 0;
    // Frees a stream state; null is ignored.
    virtual void ReleaseStream(void* state) = 0;
    // Decodes as much as fits: on return *sourceSize = bytes consumed, *destinationSize =
    // bytes produced. `isLast`: the input holds the end of the block. False on a decoding
    // error or when the type has no stream decoder.
    virtual bool DecompressStream(void* state, const void* source, size_t* sourceSize, void* destination,
                                  size_t* destinationSize, bool isLast) = 0;
};
