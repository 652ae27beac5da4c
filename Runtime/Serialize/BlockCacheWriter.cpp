#include "Runtime/Serialize/BlockCacheWriter.h"

#include <algorithm>

#include "Runtime/Serialize/CacheWriterBase.h"

BlockCacheWriter::BlockCacheWriter()
    : m_Cursor(nullptr), m_BlockStart(nullptr), m_BlockEnd(nullptr), m_Block(-1), m_Cache(nullptr), m_CacheSize(0)
{
}

BlockCacheWriter::~BlockCacheWriter()
{
    if (m_Cache != nullptr && m_Block >= 0)
        m_Cache->UnlockCacheBlock(m_Block);
}

void BlockCacheWriter::InitWrite(CacheWriterBase& cache)
{
    if (m_Cache != nullptr && m_Block >= 0)
        m_Cache->UnlockCacheBlock(m_Block);
    m_Cache = &cache;
    m_CacheSize = cache.GetCacheSize();
    m_Block = -1;
    LockBlockIndex(0);
}

void BlockCacheWriter::LockBlockIndex(int32_t block)
{
    if (m_Block >= 0)
        m_Cache->UnlockCacheBlock(m_Block);
    m_Cache->LockCacheBlock(block, &m_BlockStart, &m_BlockEnd);
    m_Block = block;
    m_Cursor = m_BlockStart;
}

void BlockCacheWriter::WriteAcrossBlocks(const void* source, size_t n)
{
    const uint8_t* in = static_cast<const uint8_t*>(source);
    while (true)
    {
        const size_t room = static_cast<size_t>(m_BlockEnd - m_Cursor);
        const size_t part = std::min(room, n);
        std::memcpy(m_Cursor, in, part);
        m_Cursor += part;
        in += part;
        n -= part;
        if (m_Cursor < m_BlockEnd)
            return;
        // The block is full: the cursor moves on to the block that holds the next byte.
        LockBlockIndex(m_Block + 1);
        if (n == 0)
            return;
    }
}

void BlockCacheWriter::WriteLarge(const void* source, size_t n)
{
    const uint8_t* in = static_cast<const uint8_t*>(source);
    while (n > 0)
    {
        const size_t part = std::min(n, m_CacheSize);
        WriteBytes(in, part);
        in += part;
        n -= part;
    }
}

void BlockCacheWriter::Align4()
{
    static const uint8_t kZeros[4] = {0, 0, 0, 0};
    const size_t pad = (4 - GetPosition() % 4) % 4;
    if (pad != 0)
        WriteBytes(kZeros, pad);
}

void BlockCacheWriter::SetPosition(size_t position)
{
    const int32_t block = static_cast<int32_t>(position / m_CacheSize);
    if (block != m_Block)
        LockBlockIndex(block);
    m_Cursor = m_BlockStart + (position - static_cast<size_t>(block) * m_CacheSize);
}

bool BlockCacheWriter::CompleteWriting()
{
    const size_t position = GetPosition();
    if (m_Block >= 0)
        m_Cache->UnlockCacheBlock(m_Block);
    m_Block = -1;
    m_Cursor = m_BlockStart = m_BlockEnd = nullptr;
    return m_Cache->CompleteWriting(position);
}
