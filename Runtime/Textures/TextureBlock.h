#pragma once
// TextureBlock: the one owned, 32-byte-aligned byte block of the array and volume textures
// (texture memory label). Blocks above 2 GB are refused.

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "Runtime/Core/Memory/MemoryLabels.h"

class TextureBlock
{
public:
    TextureBlock() = default;
    ~TextureBlock() { Free(); }
    TextureBlock(const TextureBlock&) = delete;
    TextureBlock& operator=(const TextureBlock&) = delete;

    // A new block of `bytes` (filled with `fill` unless it is negative); null when refused.
    static uint8_t* Allocate(uint64_t bytes, int fill)
    {
        if (bytes >= (uint64_t(1) << 31))
            return nullptr;
        void* memory =
            LabeledMalloc(bytes == 0 ? 1 : static_cast<size_t>(bytes), 32, kMemTexture, 0, __FILE__, __LINE__);
        if (memory != nullptr && fill >= 0)
            std::memset(memory, fill, static_cast<size_t>(bytes));
        return static_cast<uint8_t*>(memory);
    }
    // Takes a block from Allocate, freeing the previous one.
    void Install(uint8_t* block, uint32_t size)
    {
        Free();
        m_Data = block;
        m_Size = size;
    }
    void Free()
    {
        if (m_Data != nullptr)
            LabeledFree(m_Data, kMemTexture);
        m_Data = nullptr;
        m_Size = 0;
    }
    uint8_t* Data() const { return m_Data; }
    uint32_t Size() const { return m_Size; }

private:
    uint8_t* m_Data = nullptr;
    uint32_t m_Size = 0;
};
