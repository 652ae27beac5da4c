#pragma once
// BlockMemoryCacheWriter: an in-memory sink of 256-byte blocks, each allocated on its own, so
// nothing needs to know the size of the data in advance and nothing is ever moved while writing.
// Read the bytes back with MemoryCacherReadBlocks over GetBlocks().
//
//     BlockMemoryCacheWriter sink(kMemTempAlloc);
//     BinaryWriteTransfer write;
//     write.SetupWrite(sink, flags, kTargetPlatformInMemory);
//     source.VirtualRedirectTransfer(write);
//     write.CompleteWriting();
//     MemoryCacherReadBlocks bytes(sink.GetBlocks(), sink.GetFileLength(), sink.GetCacheSize());
//
// Where the whole data must be one buffer, use MemoryCacheWriter instead.

#include <cstddef>
#include <cstdint>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Memory/MemoryLabels.h"
#include "Runtime/Serialize/CacheWriterBase.h"

class BlockMemoryCacheWriter : public CacheWriterBase
{
public:
    enum
    {
        kCacheSize = 256
    };

    // Blocks are allocated with `label` (16-byte aligned).
    explicit BlockMemoryCacheWriter(MemLabelIdentifier label);
    // Frees every block.
    ~BlockMemoryCacheWriter() override;
    BlockMemoryCacheWriter(const BlockMemoryCacheWriter&) = delete;
    BlockMemoryCacheWriter& operator=(const BlockMemoryCacheWriter&) = delete;

    // Records the size and keeps exactly size / 256 + 1 blocks.
    bool CompleteWriting(size_t size) override;
    // Grows the block list to at least block + 1 blocks; the block's bytes are 256 from its start.
    void LockCacheBlock(int32_t block, uint8_t** outStart, uint8_t** outEnd) override;
    void UnlockCacheBlock(int32_t block) override { --m_LockCount; }
    size_t GetCacheSize() const override { return kCacheSize; }
    const char* GetPathName() const override { return "MemoryStream"; }

    // The size given to CompleteWriting (0 before).
    uint64_t GetFileLength() const { return m_WrittenSize; }
    int32_t GetLockCount() const { return m_LockCount; }
    size_t GetBlockCount() const { return m_Blocks.size(); }
    uint8_t* const* GetBlocks() const { return m_Blocks.data(); }

private:
    void ResizeBlocks(size_t count);

    uint64_t m_WrittenSize;
    int32_t m_LockCount;
    MemLabelIdentifier m_Label;
    dynamic_array<uint8_t*> m_Blocks;
};
