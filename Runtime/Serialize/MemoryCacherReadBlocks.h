#pragma once
// MemoryCacherReadBlocks: a CacheReaderBase over a list of fixed-size memory blocks (the output of
// the object model's block writer). The caller keeps the blocks alive.
//
//     uint8_t* blocks[2] = {first, second};
//     MemoryCacherReadBlocks source(blocks, totalBytes, blockSize);

#include "Runtime/Serialize/CacheReaderBase.h"

class MemoryCacherReadBlocks : public CacheReaderBase
{
public:
    MemoryCacherReadBlocks(uint8_t* const* blocks, size_t fileLength, size_t blockSize)
        : m_Blocks(blocks), m_FileLength(fileLength), m_BlockSize(blockSize)
    {
    }

    void DirectRead(void* destination, size_t position, size_t size) override;
    // Past the end of the data: an empty block.
    void LockCacheBlock(int32_t block, const uint8_t** outStart, const uint8_t** outEnd) override;
    void UnlockCacheBlock(int32_t block) override {}
    size_t GetCacheSize() const override { return m_BlockSize; }
    const char* GetPathName() const override { return "none"; }
    size_t GetFileLength() const override { return m_FileLength; }
    const void* GetAddressOfMemory() const override { return m_Blocks ? m_Blocks[0] : nullptr; }
    // Data that fits in the first block is one piece.
    const uint8_t* GetContiguousData() const override
    {
        return m_Blocks && m_FileLength <= m_BlockSize ? m_Blocks[0] : nullptr;
    }

private:
    uint8_t* const* m_Blocks;
    size_t m_FileLength;
    size_t m_BlockSize;
};
