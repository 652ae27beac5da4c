#include "Runtime/Core/Compression/LzmaDecompressor.h"

#include "Runtime/Core/Compression/CompressionType.h"
#include "Runtime/Core/Memory/MemoryLabels.h"

#include <lzma/LzmaDec.h>

#include <algorithm>
#include <cstring>
#include <new>

namespace
{
// First dictionary of a stream; it doubles as the data needs, up to the claimed size.
const size_t kInitialDictionarySize = 64 * 1024;

void* SdkAlloc(void*, size_t size)
{
    return LabeledMalloc(size, 16, kMemFile, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__);
}

void SdkFree(void*, void* address)
{
    if (address)
        LabeledFree(address, kMemFile);
}

ISzAlloc g_SdkAllocator = {SdkAlloc, SdkFree};

struct LzmaStreamState
{
    CLzmaDec decoder; // decoder.dic is our dictionary, decoder.dicBufSize its current size
    bool allocated;   // tables and dictionary exist; the properties have been read
};

void FreeTables(LzmaStreamState& state)
{
    if (state.allocated)
        LzmaDec_Free(&state.decoder, &g_SdkAllocator);
    state.decoder.dic = nullptr;
    state.decoder.probs = nullptr;
    state.decoder.dicBufSize = 0;
    state.allocated = false;
}

bool StartStream(LzmaStreamState& state, const Byte* properties)
{
    if (LzmaDec_AllocateProbs(&state.decoder, properties, LZMA_PROPS_SIZE, &g_SdkAllocator) != SZ_OK)
        return false;
    const size_t size = std::min<size_t>(state.decoder.prop.dicSize, kInitialDictionarySize);
    state.decoder.dic = static_cast<Byte*>(SdkAlloc(nullptr, size));
    if (!state.decoder.dic)
    {
        LzmaDec_FreeProbs(&state.decoder, &g_SdkAllocator);
        return false;
    }
    state.decoder.dicBufSize = size;
    LzmaDec_Init(&state.decoder);
    state.allocated = true;
    return true;
}

// Called when the dictionary is full. Until it reaches the claimed size it has never
// wrapped, so its bytes keep their positions in a larger block; after that it is a ring.
bool MakeRoom(CLzmaDec& decoder)
{
    if (decoder.dicBufSize >= decoder.prop.dicSize)
    {
        decoder.dicPos = 0;
        return true;
    }
    const size_t size = std::min<size_t>(decoder.prop.dicSize, decoder.dicBufSize * 2);
    void* grown =
        LabeledRealloc(decoder.dic, size, 16, kMemFile, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__);
    if (!grown)
        return false;
    decoder.dic = static_cast<Byte*>(grown);
    decoder.dicBufSize = size;
    return true;
}
}

int LzmaDecompressor::GetCompressionType() const
{
    return kCompressionLzma;
}

bool LzmaDecompressor::Decompress(const void* source, size_t* sourceSize, void* destination, size_t* destinationSize)
{
    if (*sourceSize < LZMA_PROPS_SIZE)
        return false;
    const Byte* properties = static_cast<const Byte*>(source);
    SizeT consumed = *sourceSize - LZMA_PROPS_SIZE;
    SizeT produced = *destinationSize;
    ELzmaStatus status;
    const SRes result = LzmaDecode(static_cast<Byte*>(destination), &produced, properties + LZMA_PROPS_SIZE, &consumed,
                                   properties, LZMA_PROPS_SIZE, LZMA_FINISH_ANY, &status, &g_SdkAllocator);
    if (result != SZ_OK)
        return false;
    *sourceSize = LZMA_PROPS_SIZE + consumed;
    *destinationSize = produced;
    return true;
}

bool LzmaDecompressor::CreateStream(void** state)
{
    LzmaStreamState* stream = static_cast<LzmaStreamState*>(*state);
    if (!stream)
    {
        void* memory = LabeledNew(sizeof(LzmaStreamState), kMemFile, alignof(LzmaStreamState), __FILE__, __LINE__);
        if (!memory)
            return false;
        stream = new (memory) LzmaStreamState();
        LzmaDec_Construct(&stream->decoder);
        stream->allocated = false;
        *state = stream;
    }
    FreeTables(*stream);
    return true;
}

void LzmaDecompressor::ReleaseStream(void* state)
{
    if (!state)
        return;
    LzmaStreamState* stream = static_cast<LzmaStreamState*>(state);
    FreeTables(*stream);
    stream->~LzmaStreamState();
    LabeledDelete(stream, kMemFile);
}

bool LzmaDecompressor::DecompressStream(void* state, const void* source, size_t* sourceSize, void* destination,
                                        size_t* destinationSize, bool isLast)
{
    if (!state)
        return false;
    LzmaStreamState& stream = *static_cast<LzmaStreamState*>(state);
    CLzmaDec& decoder = stream.decoder;

    const Byte* input = static_cast<const Byte*>(source);
    size_t inputLeft = input ? *sourceSize : 0;
    size_t consumed = 0;
    if (!stream.allocated)
    {
        if (inputLeft < LZMA_PROPS_SIZE || !StartStream(stream, input))
            return false;
        input += LZMA_PROPS_SIZE;
        inputLeft -= LZMA_PROPS_SIZE;
        consumed = LZMA_PROPS_SIZE;
    }

    Byte* output = static_cast<Byte*>(destination);
    const size_t wanted = *destinationSize;
    size_t produced = 0;
    while (produced < wanted)
    {
        if (decoder.dicPos == decoder.dicBufSize && !MakeRoom(decoder))
            return false;

        // As the SDK's buffer interface does: the finish mode only applies when the rest of
        // the output fits in this step.
        const size_t room = decoder.dicBufSize - decoder.dicPos;
        const size_t outputLeft = wanted - produced;
        SizeT limit = decoder.dicBufSize;
        ELzmaFinishMode finish = LZMA_FINISH_ANY;
        if (outputLeft <= room)
        {
            limit = decoder.dicPos + outputLeft;
            finish = isLast ? LZMA_FINISH_END : LZMA_FINISH_ANY;
        }

        const SizeT start = decoder.dicPos;
        SizeT step = inputLeft;
        ELzmaStatus status;
        const SRes result = LzmaDec_DecodeToDic(&decoder, limit, input, &step, finish, &status);
        const size_t made = decoder.dicPos - start;
        if (made)
            std::memcpy(output + produced, decoder.dic + start, made);
        input += step;
        inputLeft -= step;
        consumed += step;
        produced += made;

        if (result != SZ_OK)
            return false;
        if (status == LZMA_STATUS_FINISHED_WITH_MARK || status == LZMA_STATUS_NEEDS_MORE_INPUT)
            break;
        if (step == 0 && made == 0)
            break;
    }

    *sourceSize = consumed;
    *destinationSize = produced;
    return true;
}

size_t LzmaDecompressor::GetStreamDictionarySize(const void* state)
{
    const LzmaStreamState* stream = static_cast<const LzmaStreamState*>(state);
    return stream && stream->allocated ? stream->decoder.dicBufSize : 0;
}
