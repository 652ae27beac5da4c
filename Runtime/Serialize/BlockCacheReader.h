#pragma once
// BlockCacheReader: the cursor a binary read runs over. It locks one block of a CacheReaderBase
// at a time; reads that fit in the locked block are a compare and a copy (inline), reads that
// cross a block edge or leave the readable range take the slow paths, which check bounds.
//
//     BlockCacheReader reader;
//     reader.InitRead(cache, objectOffset, objectSize);   // may read [offset, offset + size)
//     int32_t count;
//     reader.Read(count);
//     reader.Align4();
//     size_t end = reader.End();                           // offset + bytes consumed
//
// A read outside the range (or the data) logs the corrupted-file line once per run, fills the
// destination with zeros and marks the run out of bounds; later reads of the run yield zeros
// silently. Every locked block is clipped to the range end, so no read passes it unchecked.
//
// A source that holds all its data in one piece (CacheReaderBase::GetContiguousData) is read as a
// single block spanning the whole range: every read inside the object is then inline, with no
// block edges to cross; reads past the range still take the checked slow paths.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "Runtime/Serialize/CacheReaderBase.h"

class ResourceImage;

// memcpy for the short variable-length copies of strings and small arrays, without a library call.
inline void CopyBytesShort(void* destination, const void* source, size_t n)
{
    uint8_t* out = static_cast<uint8_t*>(destination);
    const uint8_t* in = static_cast<const uint8_t*>(source);
    if (n >= 16 && n <= 32)
    {
        std::memcpy(out, in, 16);
        std::memcpy(out + n - 16, in + n - 16, 16);
    }
    else if (n >= 8 && n < 16)
    {
        std::memcpy(out, in, 8);
        std::memcpy(out + n - 8, in + n - 8, 8);
    }
    else if (n >= 4 && n < 8)
    {
        std::memcpy(out, in, 4);
        std::memcpy(out + n - 4, in + n - 4, 4);
    }
    else if (n < 4)
    {
        for (size_t i = 0; i < n; ++i)
            out[i] = in[i];
    }
    else
    {
        std::memcpy(out, in, n);
    }
}

class BlockCacheReader
{
public:
    enum
    {
        kResourceImageCount = 3
    }; // the "resG", "res" and "resS" companions

    // Inline: a reader is made and dropped for every object read.
    BlockCacheReader()
        : m_Cursor(s_NoBytes)
        , m_BlockStart(s_NoBytes)
        , m_BlockEnd(s_NoBytes)
        , m_Cache(nullptr)
        , m_Block(-1)
        , m_CacheSize(0)
        , m_RangeStart(0)
        , m_RangeEnd(0)
        , m_FileLength(0)
        , m_OutOfBounds(false)
        , m_Locked(false)
        , m_WholeData(nullptr)
        , m_ResourceImages{}
    {
    }
    ~BlockCacheReader()
    {
        if (m_Locked)
            Unlock();
    }
    BlockCacheReader(const BlockCacheReader&) = delete;
    BlockCacheReader& operator=(const BlockCacheReader&) = delete;

    // Range [position, position + size) of the cache; the cursor starts at position. Object data
    // starts on 8-byte positions (alignment is taken on absolute positions): a misaligned start is
    // refused with an error and the run reads zeros (returns false).
    bool InitRead(CacheReaderBase& cache, size_t position, size_t size)
    {
        // Inline for a run that starts in the block of a file cache's run read last (objects read
        // one after another): locked again as a count, its first position known, no division. The
        // locked bytes reach to the end of the cache's run (clipped to the range end), so an object
        // that crosses a block edge inside the run is read inline too.
        int32_t block;
        const uint8_t* start;
        const uint8_t* end;
        if (!m_Locked && cache.HasFixedShape() && position % 8 == 0 && position + size >= position &&
            cache.LockHeldBlockAt(position, &block, &start, &end))
        {
            m_Cache = &cache;
            m_CacheSize = cache.GetFixedCacheSize();
            m_FileLength = cache.GetFixedFileLength();
            m_RangeStart = position;
            m_RangeEnd = position + size;
            m_OutOfBounds = false;
            m_WholeData = nullptr;
            m_Block = block;
            m_Locked = true;
            m_BlockStart = start;
            const size_t blockBase = static_cast<size_t>(block) * m_CacheSize;
            // Clipped to the range end, which lies at or past position (inside this run or after it).
            m_BlockEnd =
                static_cast<size_t>(end - start) > m_RangeEnd - blockBase ? start + (m_RangeEnd - blockBase) : end;
            m_Cursor = start + (position - blockBase);
            return true;
        }
        return InitReadSlow(cache, position, size);
    }
    // Moves the cursor to an absolute position.
    void LockBlock(size_t position);

    template<class T>
    void Read(T& data)
    {
        if constexpr (std::is_same_v<T, bool>)
        {
            // A stored bool is a byte; any value but 0 is true. Storing the byte as it stands
            // would make a bool that is neither (damaged data does hold such bytes).
            uint8_t byte;
            Read(byte);
            data = byte != 0;
            return;
        }
        if (m_BlockEnd - m_Cursor >= static_cast<ptrdiff_t>(sizeof(T)))
        {
            // A typed store: the compiler may keep the cursor in a register across it.
            T value;
            std::memcpy(&value, m_Cursor, sizeof(T));
            m_Cursor += sizeof(T);
            data = value;
        }
        else
        {
            ReadAcrossBlocks(&data, sizeof(T));
        }
    }
    // n no larger than the block size.
    void ReadBytes(void* destination, size_t n)
    {
        if (m_BlockEnd - m_Cursor >= static_cast<ptrdiff_t>(n))
        {
            std::memcpy(destination, m_Cursor, n);
            m_Cursor += n;
        }
        else
        {
            ReadAcrossBlocks(destination, n);
        }
    }
    void ReadAcrossBlocks(void* destination, size_t n);
    // Any size; whole blocks are copied straight from the cache.
    void ReadLarge(void* destination, size_t n)
    {
        const uint8_t* cursor = m_Cursor;
        if (m_BlockEnd - cursor >= static_cast<ptrdiff_t>(n))
        {
            // The copy may write anywhere, as far as the compiler knows: the cursor is stored after
            // it, from the local, so the next read needs no reload of the member.
            CopyBytesShort(destination, cursor, n);
            m_Cursor = cursor + n;
        }
        else
        {
            ReadLargeAcrossBlocks(destination, n);
        }
    }
    // Inline when [position, position + n) lies in the locked block (and the range).
    void ReadAt(void* destination, size_t position, size_t n)
    {
        const size_t offset = position - static_cast<size_t>(m_Block) * m_CacheSize;
        if (m_Locked && !m_OutOfBounds && position >= m_RangeStart &&
            offset < static_cast<size_t>(m_BlockEnd - m_BlockStart) &&
            n <= static_cast<size_t>(m_BlockEnd - m_BlockStart) - offset)
        {
            std::memcpy(destination, m_BlockStart + offset, n);
            m_Cursor = m_BlockStart + offset + n;
            return;
        }
        ReadAtSlow(destination, position, n);
    }
    void ReadAtSlow(void* destination, size_t position, size_t n);
    void Skip(size_t n);
    // Rounds the cursor up to a multiple of 4 (of the absolute position).
    void Align4()
    {
        // Blocks start on 4-byte addresses in practice; rounding the cursor's address is then the
        // same as rounding its offset, and two operations shorter on the chain every read waits for.
        if (__builtin_expect((reinterpret_cast<uintptr_t>(m_BlockStart) & 3) == 0, 1))
        {
            m_Cursor = reinterpret_cast<const uint8_t*>((reinterpret_cast<uintptr_t>(m_Cursor) + 3) & ~uintptr_t(3));
            return;
        }
        const size_t offset = static_cast<size_t>(m_Cursor - m_BlockStart);
        m_Cursor = m_BlockStart + ((offset + 3) & ~size_t(3));
    }
    // Final bounds check, unlocks; the absolute end position.
    size_t End()
    {
        // Inline when the run ends inside its range, in a block locked from a file cache.
        if (m_Locked && m_Block >= 0 && !m_OutOfBounds && m_WholeData == nullptr)
        {
            const size_t position = GetPosition();
            if (position >= m_RangeStart && position <= m_RangeEnd && position <= m_FileLength)
            {
                m_Cache->UnlockHeldOrCacheBlock(m_Block);
                m_Locked = false;
                m_Block = -1;
                m_Cursor = m_BlockStart = m_BlockEnd = s_NoBytes;
                return position;
            }
        }
        return EndSlow();
    }

    size_t GetPosition() const
    {
        return static_cast<size_t>(m_Cursor - m_BlockStart) + static_cast<size_t>(m_Block) * m_CacheSize;
    }
    size_t GetRangeStart() const { return m_RangeStart; }
    size_t GetRangeEnd() const { return m_RangeEnd; }
    // Bytes from the cursor to the end of the range (0 when past it).
    size_t GetRemainingBytes() const
    {
        const size_t position = GetPosition();
        return position < m_RangeEnd ? m_RangeEnd - position : 0;
    }
    // Bytes from the cursor to the end of the locked block (never past the range end).
    size_t GetBytesLeftInBlock() const
    {
        return m_Cursor < m_BlockEnd ? static_cast<size_t>(m_BlockEnd - m_Cursor) : 0;
    }
    // The next n bytes where they lie, when the locked block holds them (the cursor moves past
    // them); null otherwise (the cursor stays).
    const uint8_t* TakeInBlock(size_t n)
    {
        if (m_BlockEnd - m_Cursor < static_cast<ptrdiff_t>(n))
            return nullptr;
        const uint8_t* bytes = m_Cursor;
        m_Cursor += n;
        return bytes;
    }
    bool IsOutOfBounds() const { return m_OutOfBounds; }
    CacheReaderBase* GetCacheReader() const { return m_Cache; }

    // The serialized file's companion images, for classes that read from them (null when absent).
    ResourceImage* GetResourceImage(int index) const { return m_ResourceImages[index]; }
    void SetResourceImage(int index, ResourceImage* image) { m_ResourceImages[index] = image; }

    // The bounds check of the slow paths: false (after logging, at the first failure of the run)
    // when [position, position + size) leaves the data or the range; always false once out of bounds.
    bool CheckBounds(size_t position, size_t size);

private:
    void ReadLargeAcrossBlocks(void* destination, size_t n);
    void LockBlockIndex(int32_t block);
    bool InitReadSlow(CacheReaderBase& cache, size_t position, size_t size);
    size_t EndSlow();
    void Unlock();

    // Where the cursor points when no block is locked: no bytes.
    static const uint8_t s_NoBytes[1];

    const uint8_t* m_Cursor;
    const uint8_t* m_BlockStart;
    const uint8_t* m_BlockEnd;
    CacheReaderBase* m_Cache;
    int32_t m_Block;
    size_t m_CacheSize;
    size_t m_RangeStart;
    size_t m_RangeEnd;
    size_t m_FileLength;
    bool m_OutOfBounds;
    bool m_Locked;
    // The source's data in one piece (null when read block by block): the one block is then
    // [m_WholeData, m_WholeData + min(range end, file length)), at index 0.
    const uint8_t* m_WholeData;
    ResourceImage* m_ResourceImages[kResourceImageCount];
};

// Bools copied in a block from stored bytes: any byte but 0 becomes true, so that every bool
// holds 0 or 1 (damaged data can hold other bytes).
inline void NormalizeStoredBools(bool* values, size_t count)
{
    unsigned char* bytes = reinterpret_cast<unsigned char*>(values);
    for (size_t i = 0; i < count; ++i)
        bytes[i] = bytes[i] != 0 ? 1 : 0;
}
