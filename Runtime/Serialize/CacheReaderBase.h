#pragma once
// CacheReaderBase: a source of bytes read in fixed-size blocks by BlockCacheReader: a file read
// block by block (FileCacherRead), one memory buffer (MemoryCacheReader) or a list of memory
// blocks (MemoryCacherReadBlocks).
//
//     const uint8_t* start; const uint8_t* end;
//     cache.LockCacheBlock(2, &start, &end);   // bytes [2 × block size, ...): end - start of them
//     ...
//     cache.UnlockCacheBlock(2);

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
};
