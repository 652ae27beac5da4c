#include "Runtime/Serialize/MemoryCacheReader.h"

#include <cstring>

void MemoryCacheReader::LockCacheBlock(int32_t block, const uint8_t** outStart, const uint8_t** outEnd)
{
    const size_t base = static_cast<size_t>(block) * kCacheSize;
    ++m_LockCount;
    if (block < 0 || base >= m_Size)
    {
        *outStart = *outEnd = nullptr;
        return;
    }
    const size_t left = m_Size - base;
    *outStart = m_Data + base;
    *outEnd = *outStart + (left < size_t(kCacheSize) ? left : size_t(kCacheSize));
}

void MemoryCacheReader::DirectRead(void* destination, size_t position, size_t size)
{
    if (position > m_Size || size > m_Size - position)
    {
        std::memset(destination, 0, size);
        return;
    }
    std::memcpy(destination, m_Data + position, size);
}
