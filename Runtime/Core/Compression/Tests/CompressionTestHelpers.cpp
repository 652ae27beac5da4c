#include "Runtime/Core/Compression/Tests/CompressionTestHelpers.h"

#include <lzma/LzmaEnc.h>

#include <cstdlib>
#include <random>

namespace
{
void* Alloc(void*, size_t size)
{
    return std::malloc(size);
}
void Free(void*, void* address)
{
    std::free(address);
}
ISzAlloc g_Alloc = {Alloc, Free};
}

std::vector<uint8_t> EncodeLzmaBlock(const std::vector<uint8_t>& data, uint32_t dictionarySize, bool endMark)
{
    CLzmaEncProps props;
    LzmaEncProps_Init(&props);
    props.level = 5;
    props.dictSize = dictionarySize;
    props.numThreads = 1;
    props.writeEndMark = endMark ? 1 : 0;

    std::vector<uint8_t> block(LZMA_PROPS_SIZE + data.size() + data.size() / 2 + 1024);
    SizeT propsSize = LZMA_PROPS_SIZE;
    SizeT packedSize = block.size() - LZMA_PROPS_SIZE;
    const SRes result = LzmaEncode(block.data() + LZMA_PROPS_SIZE, &packedSize, data.data(), data.size(), &props,
                                   block.data(), &propsSize, endMark ? 1 : 0, nullptr, &g_Alloc, &g_Alloc);
    if (result != SZ_OK || propsSize != LZMA_PROPS_SIZE)
        return {};
    block.resize(LZMA_PROPS_SIZE + packedSize);
    return block;
}

std::vector<uint8_t> MakeCompressibleData(size_t size, uint32_t seed)
{
    static const char* const kWords[] = {"fleet ", "harbour ", "destroyer ",   "convoy ",  "torpedo ", "radar ",
                                         "sonar ", "carrier ", "\x01\x02\x03", "\xff\xfe", "\n"};
    std::vector<uint8_t> data;
    data.reserve(size);
    uint32_t state = seed * 2654435761u + 1;
    while (data.size() < size)
    {
        state = state * 1664525u + 1013904223u;
        const char* word = kWords[(state >> 24) % (sizeof(kWords) / sizeof(kWords[0]))];
        for (const char* c = word; *c && data.size() < size; ++c)
            data.push_back(static_cast<uint8_t>(*c));
        if ((state & 0xF) == 0 && data.size() < size)
            data.push_back(static_cast<uint8_t>(state >> 8)); // a little noise
    }
    return data;
}

std::vector<uint8_t> MakeRandomData(size_t size, uint32_t seed)
{
    std::mt19937 random(seed);
    std::vector<uint8_t> data(size);
    for (uint8_t& b : data)
        b = static_cast<uint8_t>(random());
    return data;
}
