#pragma once
// BlockCacheWriter: the cursor a binary write runs over. It locks one block of a CacheWriterBase
// at a time; writes that fit in the locked block are inline, the rest go through the slow paths.
//
//     MemoryCacheWriter sink(buffer);
//     BlockCacheWriter writer;
//     writer.InitWrite(sink);
//     writer.Write(int32_t(7));
//     writer.Align4();
//     writer.CompleteWriting();          // the sink keeps exactly GetPosition() bytes

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "Runtime/Serialize/BlockCacheReader.h"

class CacheWriterBase;

class BlockCacheWriter
{
public:
    BlockCacheWriter();
    ~BlockCacheWriter();
    BlockCacheWriter(const BlockCacheWriter&) = delete;
    BlockCacheWriter& operator=(const BlockCacheWriter&) = delete;

    void InitWrite(CacheWriterBase& cache);

    template<class T>
    void Write(const T& data)
    {
        if (static_cast<ptrdiff_t>(sizeof(T)) < m_BlockEnd - m_Cursor)
        {
            std::memcpy(m_Cursor, &data, sizeof(T));
            m_Cursor += sizeof(T);
        }
        else
        {
            WriteAcrossBlocks(&data, sizeof(T));
        }
    }
    // n no larger than the block size. A write that exactly fills the block takes the slow path,
    // which moves the cursor to the start of the next block.
    void WriteBytes(const void* source, size_t n)
    {
        if (static_cast<ptrdiff_t>(n) < m_BlockEnd - m_Cursor)
        {
            CopyBytesShort(m_Cursor, source, n);
            m_Cursor += n;
        }
        else
        {
            WriteAcrossBlocks(source, n);
        }
    }
    void WriteAcrossBlocks(const void* source, size_t n);
    void WriteLarge(const void* source, size_t n);
    // Zero bytes up to the next multiple of 4 of the position.
    void Align4();

    size_t GetPosition() const
    {
        return static_cast<size_t>(m_Cursor - m_BlockStart) + static_cast<size_t>(m_Block) * m_CacheSize;
    }
    void SetPosition(size_t position);
    // Unlocks and fixes the sink's size at the position; the sink's answer.
    bool CompleteWriting();
    CacheWriterBase* GetCacheWriter() const { return m_Cache; }

private:
    void LockBlockIndex(int32_t block);

    uint8_t* m_Cursor;
    uint8_t* m_BlockStart;
    uint8_t* m_BlockEnd;
    int32_t m_Block;
    CacheWriterBase* m_Cache;
    size_t m_CacheSize;
};
