#include "Runtime/Serialize/MemoryCacheWriter.h"

void MemoryCacheWriter::LockCacheBlock(int32_t block, uint8_t** outStart, uint8_t** outEnd)
{
    const size_t needed = (static_cast<size_t>(block) + 1) * kCacheSize;
    if (m_Buffer.size() < needed)
    {
        if (m_Buffer.capacity() < needed)
        {
            const size_t doubled = m_Buffer.capacity() * 2;
            m_Buffer.reserve(needed > doubled ? needed : doubled);
        }
        m_Buffer.resize_initialized(needed, 0);
    }
    *outStart = m_Buffer.data() + static_cast<size_t>(block) * kCacheSize;
    *outEnd = *outStart + kCacheSize;
    ++m_LockCount;
}

bool MemoryCacheWriter::CompleteWriting(size_t size)
{
    m_Buffer.resize_initialized(size, 0);
    m_Buffer.shrink_to_fit();
    return true;
}
