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
// Readers of many small objects lock the same blocks over and over: a source may mark the run of
// blocks it handed out last as held (SetHeldRun), and LockHeldOrCacheBlock / UnlockHeldOrCacheBlock
// then lock and unlock its blocks again inline, as a count, without the virtual calls. A source whose block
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

    // LockCacheBlock / UnlockCacheBlock, inline for the blocks of the held run.
    void LockHeldOrCacheBlock(int32_t block, const uint8_t** outStart, const uint8_t** outEnd)
    {
        if (block != m_HeldBlock || m_HeldCount == 0)
        {
            if (!HeldRunHolds(block))
            {
                LockCacheBlock(block, outStart, outEnd);
                return;
            }
            MoveHeldBlock(block);
        }
        ++*m_HeldLocks;
        *outStart = m_HeldStart;
        *outEnd = m_HeldEnd;
    }
    void UnlockHeldOrCacheBlock(int32_t block)
    {
        if (HeldRunHolds(block))
        {
            --*m_HeldLocks;
            return;
        }
        UnlockCacheBlock(block);
    }

    // Locks the block of the held run that holds position, when it is the block locked last
    // through it or the one after: true with the block, its start, and the end of the run (the
    // blocks after it in the run lie next to it in memory and are held by the same count, so a
    // reader may go on into them without locking them); false (nothing locked) otherwise. Only
    // for sources of fixed shape.
    bool LockHeldBlockAt(size_t position, int32_t* outBlock, const uint8_t** outStart, const uint8_t** outEnd)
    {
        if (m_HeldCount == 0)
            return false;
        if (position - m_HeldBase >= static_cast<size_t>(m_HeldEnd - m_HeldStart))
        {
            // Objects read in order step into the next block of the run.
            if (!HeldRunHolds(m_HeldBlock + 1) || position - m_HeldBase - m_HeldBlockSize >= m_HeldBlockSize)
                return false;
            MoveHeldBlock(m_HeldBlock + 1);
            if (position - m_HeldBase >= static_cast<size_t>(m_HeldEnd - m_HeldStart))
                return false;
        }
        ++*m_HeldLocks;
        *outBlock = m_HeldBlock;
        *outStart = m_HeldStart;
        *outEnd = m_HeldRunEnd;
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
    // The run of blocks [first, first + count) that locking again only counts in *locks: laid out
    // one after another from runStart, blockSize bytes each, up to runEnd; current is the one
    // handed out last. One count stands for every block of the run: a lock of one keeps them all.
    // A source clears it whenever locking one of them again would have more to do.
    void SetHeldRun(int32_t first, int32_t count, int32_t current, int32_t* locks, const uint8_t* runStart,
                    const uint8_t* runEnd, size_t blockSize)
    {
        m_HeldFirst = first;
        m_HeldCount = static_cast<uint32_t>(count);
        m_HeldLocks = locks;
        m_HeldRunStart = runStart;
        m_HeldRunEnd = runEnd;
        m_HeldBlockSize = blockSize;
        MoveHeldBlock(current);
    }
    void ClearHeldRun()
    {
        m_HeldCount = 0;
        m_HeldBlock = -1;
    }
    bool HeldRunHolds(int32_t block) const { return static_cast<uint32_t>(block - m_HeldFirst) < m_HeldCount; }

private:
    // The block of the run handed out last through it.
    void MoveHeldBlock(int32_t block)
    {
        m_HeldBlock = block;
        m_HeldBase = static_cast<size_t>(block) * m_HeldBlockSize;
        m_HeldStart = m_HeldRunStart + static_cast<size_t>(block - m_HeldFirst) * m_HeldBlockSize;
        m_HeldEnd = static_cast<size_t>(m_HeldRunEnd - m_HeldStart) < m_HeldBlockSize ? m_HeldRunEnd
                                                                                      : m_HeldStart + m_HeldBlockSize;
    }

    int32_t m_HeldFirst = 0;
    uint32_t m_HeldCount = 0; // 0: nothing held
    int32_t* m_HeldLocks = nullptr;
    const uint8_t* m_HeldRunStart = nullptr;
    const uint8_t* m_HeldRunEnd = nullptr;
    size_t m_HeldBlockSize = 0;
    int32_t m_HeldBlock = -1; // the block of the run handed out last, and its bytes
    size_t m_HeldBase = 0;    // its first position
    const uint8_t* m_HeldStart = nullptr;
    const uint8_t* m_HeldEnd = nullptr;
    bool m_FixedShape = false;
    size_t m_FixedCacheSize = 0;
    size_t m_FixedFileLength = 0;
};
