#include "Runtime/Core/Compression/LzmaCompressor.h"

#include "Runtime/Core/Compression/CompressionType.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Memory/MemoryLabels.h"

#include <lzma/LzmaEnc.h>

#include <algorithm>
#include <cstring>
#include <new>

namespace
{
void* SdkAlloc(void*, size_t size)
{
    return size ? LabeledMalloc(size, 16, kMemFile, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__)
                : nullptr;
}

void SdkFree(void*, void* address)
{
    if (address)
        LabeledFree(address, kMemFile);
}

ISzAlloc g_SdkAllocator = {SdkAlloc, SdkFree};

struct StreamState
{
    int level = 5;
    bool encoded = false;
    dynamic_array<uint8_t> input = dynamic_array<uint8_t>(kMemFile);
    dynamic_array<uint8_t> output = dynamic_array<uint8_t>(kMemFile);
    size_t handedOut = 0;
};

// Encodes source into destination (5 property bytes, then the stream); false when it does
// not fit or on an encoder error.
bool EncodeBlock(const uint8_t* source, size_t sourceSize, uint8_t* destination, size_t* destinationSize, int level)
{
    if (*destinationSize < LZMA_PROPS_SIZE)
        return false;
    CLzmaEncProps props;
    LzmaEncProps_Init(&props);
    props.level = level >= 0 && level <= 9 ? level : 5;
    LzmaEncProps_Normalize(&props);
    // A dictionary larger than the data only costs memory.
    uint32_t dictionary = 4096;
    while (dictionary < sourceSize && dictionary < props.dictSize)
        dictionary *= 2;
    props.dictSize = std::min<uint32_t>(dictionary, props.dictSize);
    props.numThreads = 1;
    props.writeEndMark = 0;

    CLzmaEncHandle encoder = LzmaEnc_Create(&g_SdkAllocator);
    if (!encoder)
        return false;
    SizeT propsSize = LZMA_PROPS_SIZE;
    SizeT packedSize = *destinationSize - LZMA_PROPS_SIZE;
    SRes result = LzmaEnc_SetProps(encoder, &props);
    if (result == SZ_OK)
        result = LzmaEnc_WriteProperties(encoder, destination, &propsSize);
    if (result == SZ_OK)
        result = LzmaEnc_MemEncode(encoder, destination + LZMA_PROPS_SIZE, &packedSize, source, sourceSize, 0, nullptr,
                                   &g_SdkAllocator, &g_SdkAllocator);
    LzmaEnc_Destroy(encoder, &g_SdkAllocator, &g_SdkAllocator);
    if (result != SZ_OK || propsSize != LZMA_PROPS_SIZE)
        return false;
    *destinationSize = LZMA_PROPS_SIZE + packedSize;
    return true;
}
} // namespace

int LzmaCompressor::GetCompressionType() const
{
    return kCompressionLzma;
}

size_t LzmaCompressor::GetMaxCompressedSize(size_t size) const
{
    if (size > kMaxCompressionBlockSize)
        return 0;
    return LZMA_PROPS_SIZE + size + size / 3 + 128;
}

bool LzmaCompressor::Compress(const void* source, size_t sourceSize, void* destination, size_t* destinationSize,
                              int level)
{
    if (sourceSize > kMaxCompressionBlockSize)
        return false;
    return EncodeBlock(static_cast<const uint8_t*>(source), sourceSize, static_cast<uint8_t*>(destination),
                       destinationSize, level);
}

bool LzmaCompressor::CreateStream(void** state, int level)
{
    StreamState* stream = static_cast<StreamState*>(*state);
    if (!stream)
    {
        void* memory = LabeledNew(sizeof(StreamState), kMemFile, alignof(StreamState), __FILE__, __LINE__);
        if (!memory)
            return false;
        stream = new (memory) StreamState();
        *state = stream;
    }
    stream->level = level;
    stream->encoded = false;
    stream->input.clear();
    stream->output.clear();
    stream->handedOut = 0;
    return true;
}

void LzmaCompressor::ReleaseStream(void* state)
{
    if (!state)
        return;
    StreamState* stream = static_cast<StreamState*>(state);
    stream->~StreamState();
    LabeledDelete(stream, kMemFile);
}

bool LzmaCompressor::CompressStream(void* state, const void* source, size_t* sourceSize, void* destination,
                                    size_t* destinationSize, bool finish)
{
    if (!state)
        return false;
    StreamState& stream = *static_cast<StreamState*>(state);
    size_t consumed = 0;
    if (source && *sourceSize)
    {
        if (stream.encoded || stream.input.size() + *sourceSize > kMaxCompressionBlockSize)
            return false;
        const uint8_t* bytes = static_cast<const uint8_t*>(source);
        stream.input.insert(stream.input.end(), bytes, *sourceSize);
        consumed = *sourceSize;
    }
    if (finish && !stream.encoded)
    {
        size_t packedSize = GetMaxCompressedSize(stream.input.size());
        stream.output.resize_uninitialized(packedSize);
        if (!EncodeBlock(stream.input.data(), stream.input.size(), stream.output.data(), &packedSize, stream.level))
            return false;
        stream.output.resize_uninitialized(packedSize);
        stream.input.clear_dealloc();
        stream.encoded = true;
        stream.handedOut = 0;
    }
    size_t produced = 0;
    if (stream.encoded)
    {
        produced = std::min(*destinationSize, stream.output.size() - stream.handedOut);
        if (produced)
            std::memcpy(destination, stream.output.data() + stream.handedOut, produced);
        stream.handedOut += produced;
    }
    *sourceSize = consumed;
    *destinationSize = produced;
    return true;
}
