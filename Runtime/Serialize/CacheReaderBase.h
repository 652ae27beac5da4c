#pragma once
// CacheReaderBase: a source of bytes read in fixed-size blocks by BlockCacheReader: a file read
// block by block (FileCacherRead), one memory buffer (MemoryCacheReader) or a list of memory
// blocks (MemoryCacherReadBlocks).
//
//     const uint8_t* start; const uint8_t* end;
//     cache.LockCacheBlock(2, &start, &end);   // bytes [2 × block size, ...): end - start of them
//     ...
//     cache.UnlockCacheBlock(2);
//
// Readers of many small objects lock the same block over and over: a source may mark the block it
// handed out last as held (SetHeldBlock), and LockHeldOrCacheBlock / UnlockHeldOrCacheBlock then
// lock and unlock it again inline, as a count, without the virtual calls. A source whose block
// size and length never change, and that is read in blocks, says so once (SetFixedShape): readers
// then take both without asking, and find the held block of a position without a division.

#include <cstddef>
#include <cstdint>

class CacheReaderBase
{
public:
    virtual ~CacheReaderBase();

    // Copies bytes [position, position + size) without locking blocks.
    virtual void DirectRead(void* destination, size_t position, size_t size) = 0;
    // Locks one block; the block's bytes are [*outStart, *outEnd). A block at or past the end
    // of the data is empty (both null).
    virtual void LockCacheBlock(int32_t block, const uint8_t** outStart, const uint8_t** outEnd) = 0;
    virtual void UnlockCacheBlock(int32_t block) = 0;
    // Bytes per block; a multiple of 4.
    virtual size_t GetCacheSize() const = 0;
    // A name for messages.
    virtual const char* GetPathName() const = 0;
    virtual size_t GetFileLength() const = 0;
    // All data as one pointer; readers that cannot give one log and answer null.
    virtual const void* GetAddressOfMemory() const;
    // All data as one piece when the source holds it so (readers then need no blocks), else null;
    // asks quietly, unlike GetAddressOfMemory.
    virtual const uint8_t* GetContiguousData() const { return nullptr; }
    // Reads that failed so far (their bytes came back as zeros); memory readers never fail.
    virtual uint32_t GetFailedReadCount() const { return 0; }

    // LockCacheBlock / UnlockCacheBlock, inline for the held block.
    void LockHeldOrCacheBlock(int32_t block, const uint8_t** outStart, const uint8_t** outEnd)
    {
        if (block == m_HeldBlock)
        {
            ++*m_HeldLocks;
            *outStart = m_HeldStart;
            *outEnd = m_HeldEnd;
            return;
        }
        LockCacheBlock(block, outStart, outEnd);
    }
    void UnlockHeldOrCacheBlock(int32_t block)
    {
        if (block == m_HeldBlock)
        {
            --*m_HeldLocks;
            return;
        }
        UnlockCacheBlock(block);
    }

    // Locks the held block when it holds position: true with the block and its bytes; false
    // (nothing locked) otherwise. Only for sources of fixed shape.
    bool LockHeldBlockAt(size_t position, int32_t* outBlock, const uint8_t** outStart, const uint8_t** outEnd)
    {
        if (m_HeldBlock < 0 || position - m_HeldBase >= static_cast<size_t>(m_HeldEnd - m_HeldStart))
            return false;
        ++*m_HeldLocks;
        *outBlock = m_HeldBlock;
        *outStart = m_HeldStart;
        *outEnd = m_HeldEnd;
        return true;
    }
    bool HasFixedShape() const { return m_FixedShape; }
    // For sources of fixed shape: GetCacheSize and GetFileLength, inline.
    size_t GetFixedCacheSize() const { return m_FixedCacheSize; }
    size_t GetFixedFileLength() const { return m_FixedFileLength; }

protected:
    // Block size and length are these for good, and GetContiguousData is null.
    void SetFixedShape(size_t cacheSize, size_t fileLength)
    {
        m_FixedShape = true;
        m_FixedCacheSize = cacheSize;
        m_FixedFileLength = fileLength;
    }
    // The block that locking again only counts in *locks, and its bytes; -1 none. A source clears it
    // whenever locking that block again would have more to do.
    void SetHeldBlock(int32_t block, int32_t* locks, const uint8_t* start, const uint8_t* end)
    {
        m_HeldBlock = block;
        m_HeldBase = m_FixedShape ? static_cast<size_t>(block) * m_FixedCacheSize : 0;
        m_HeldLocks = locks;
        m_HeldStart = start;
        m_HeldEnd = end;
    }
    void ClearHeldBlock() { m_HeldBlock = -1; }
    int32_t GetHeldBlock() const { return m_HeldBlock; }

private:
    int32_t m_HeldBlock = -1;
    size_t m_HeldBase = 0; // the held block's first position (sources of fixed shape)
    int32_t* m_HeldLocks = nullptr;
    const uint8_t* m_HeldStart = nullptr;
    const uint8_t* m_HeldEnd = nullptr;
    bool m_FixedShape = false;
    size_t m_FixedCacheSize = 0;
    size_t m_FixedFileLength = 0;
};
