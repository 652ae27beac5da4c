#include "Runtime/Serialize/MemoryCacherReadBlocks.h"

#include <algorithm>
#include <cstring>

void MemoryCacherReadBlocks::LockCacheBlock(int32_t block, const uint8_t** outStart, const uint8_t** outEnd)
{
    const size_t base = static_cast<size_t>(block) * m_BlockSize;
    if (block < 0 || base >= m_FileLength)
    {
        *outStart = *outEnd = nullptr;
        return;
    }
    *outStart = m_Blocks[block];
    *outEnd = *outStart + std::min(m_BlockSize, m_FileLength - base);
}

void MemoryCacherReadBlocks::DirectRead(void* destination, size_t position, size_t size)
{
    uint8_t* out = static_cast<uint8_t*>(destination);
    if (size == 0)
        return;
    if (position > m_FileLength || size > m_FileLength - position)
    {
        std::memset(out, 0, size);
        return;
    }
    const size_t end = position + size;
    for (size_t block = position / m_BlockSize; block <= (end - 1) / m_BlockSize; ++block)
    {
        const uint8_t* start;
        const uint8_t* blockEnd;
        LockCacheBlock(static_cast<int32_t>(block), &start, &blockEnd);
        const size_t base = block * m_BlockSize;
        const size_t from = std::max(position, base);
        const size_t to = std::min(end, base + static_cast<size_t>(blockEnd - start));
        std::memcpy(out + (from - position), start + (from - base), to - from);
        UnlockCacheBlock(static_cast<int32_t>(block));
    }
}
