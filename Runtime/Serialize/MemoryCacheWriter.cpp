#include "Runtime/Serialize/MemoryCacheWriter.h"

#include <cstring>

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
        const size_t oldSize = m_Buffer.size();
        m_Buffer.resize_uninitialized(needed);
        std::memset(m_Buffer.data() + oldSize, 0, needed - oldSize);
    }
    *outStart = m_Buffer.data() + static_cast<size_t>(block) * kCacheSize;
    *outEnd = *outStart + kCacheSize;
    ++m_LockCount;
}

bool MemoryCacheWriter::CompleteWriting(size_t size)
{
    const size_t oldSize = m_Buffer.size();
    m_Buffer.resize_uninitialized(size);
    if (size > oldSize)
        std::memset(m_Buffer.data() + oldSize, 0, size - oldSize);
    m_Buffer.shrink_to_fit();
    return true;
}
