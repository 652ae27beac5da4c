#pragma once
// LZMA block decoder (compression number 1) over the LZMA SDK's decoder. A block is the 5
// LZMA property bytes followed by the LZMA stream (no size field).
//
// Whole blocks decode straight into the caller's buffer, which doubles as the dictionary.
// Streamed blocks keep a dictionary in the stream state between calls; it grows with the
// data decoded, up to the dictionary size the properties claim, so a corrupt or hostile
// header cannot make the decoder allocate for data the stream does not produce: at most
// 64 KiB or twice the bytes decoded, plus the probability tables (about 6 MiB at most).
//
// All memory (state, tables, dictionary) is taken on the File label.

#include "Runtime/Core/Compression/IDecompressor.h"

class LzmaDecompressor : public IDecompressor
{
public:
    // 1.
    int GetCompressionType() const override;
    // One-shot decoding into at most *destinationSize bytes (the output may end before the
    // buffer is full). False when *sourceSize is below 5 or on a decoder error, including
    // input that ends before the output is complete. On success *sourceSize = 5 + bytes
    // consumed, *destinationSize = bytes produced.
    bool Decompress(const void* source, size_t* sourceSize, void* destination, size_t* destinationSize) override;

    // A null *state gets a new state; an existing one is reset (its tables freed), so the
    // next DecompressStream expects the property bytes again. Always true.
    bool CreateStream(void** state) override;
    void ReleaseStream(void* state) override;
    // The first call after CreateStream must start with the 5 property bytes (fewer: false,
    // nothing decoded). Decodes until the destination is full, the input is used up or the
    // stream's end mark is reached. *sourceSize counts the property bytes on the first call.
    bool DecompressStream(void* state, const void* source, size_t* sourceSize, void* destination,
                          size_t* destinationSize, bool isLast) override;

    // Bytes of dictionary a stream state holds now (0 before the properties are read).
    static size_t GetStreamDictionarySize(const void* state);
};
