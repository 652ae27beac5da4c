#pragma once
// FileCacherRead: a CacheReaderBase over a file, read in blocks of the cache size (serialized
// files use 7168) into two slots by the engine's asynchronous reads (AsyncReadManager), one slot
// ahead of the reader. The path is resolved through the file system, so mounted handlers serve it.
// A slot holds one block, or, once the reader has gone through several blocks in order, a run of
// consecutive blocks read by one request (up to 512 KB): a long sequential read then costs one
// round trip to the read thread per run instead of one per block.
//
//     FileCacherRead file("level0", 7168);
//     BinaryReadTransfer<false> transfer;
//     transfer.SetupRead(file, objectOffset, objectSize, flags, label);
//
// Used by one reading thread at a time. A block at or past the end of the file is empty.
// Needs the file system and the asynchronous read manager (CreateFileSystem,
// CreateAsyncReadManager); without the manager every read fails and yields zeros.

#include <cstddef>
#include <cstdint>
#include <string>

#include "Runtime/Serialize/CacheReaderBase.h"
#include "Runtime/Core/Files/AsyncReadManager.h"

class FileCacherRead final : public CacheReaderBase
{
public:
    // The file size comes from the file system; a missing file reads as empty (length 0).
    FileCacherRead(const char* path, size_t cacheSize);
    ~FileCacherRead() override;
    FileCacherRead(const FileCacherRead&) = delete;
    FileCacherRead& operator=(const FileCacherRead&) = delete;

    void DirectRead(void* destination, size_t position, size_t size) override;
    void LockCacheBlock(int32_t block, const uint8_t** outStart, const uint8_t** outEnd) override;
    void UnlockCacheBlock(int32_t block) override;
    size_t GetCacheSize() const override { return m_CacheSize; }
    const char* GetPathName() const override { return m_Path.c_str(); }
    size_t GetFileLength() const override { return m_FileSize; }
    uint32_t GetFailedReadCount() const override { return m_FailedReadCount; }

    // The (first) block a slot holds (-1 empty), for diagnostics.
    int32_t GetSlotBlock(int slot) const { return m_Slots[slot].block; }
    // Blocks a slot holds (0 empty), for diagnostics.
    int32_t GetSlotBlockCount(int slot) const { return m_Slots[slot].blockCount; }
    // Block reads queued so far (read-ahead included; a read of a run of blocks counts once), for
    // diagnostics.
    uint32_t GetBlockReadCount() const { return m_BlockReadCount; }

    // The largest run of blocks one read asks for. Each request wakes the read thread, which costs
    // microseconds of the reading thread's time: a file of many small objects read in runs of
    // 128 KB spent about a tenth of its reading time on the wake-ups. Only a file read in order
    // grows its two buffers this far (never beyond its own size).
    static constexpr size_t kMaxRunBytes = 512 * 1024;

private:
    struct Slot
    {
        uint8_t* buffer = nullptr;
        size_t capacity = 0;    // bytes the buffer can hold
        int32_t block = -1;     // the first block held
        int32_t blockCount = 0; // consecutive blocks held from it
        int32_t locked = 0;     // locks of its blocks not yet undone
        size_t size = 0;        // bytes the slot holds once its read is done
        bool unchecked = false; // a read was queued and its outcome not yet looked at
        bool failed = false;    // the last read failed (the buffer holds zeros)
        AsyncReadCommand command;

        bool Holds(int32_t b) const { return blockCount > 0 && b >= block && b - block < blockCount; }
    };

    static bool InFlight(const Slot& slot) { return slot.command.GetStatus() == kAsyncReadQueued; }
    // Queues the read of blockCount blocks from block (fewer at the end of the file) into the slot.
    void StartRead(Slot& slot, int32_t block, int32_t blockCount);
    // Waits for the slot's read; a failed read leaves zeros. A failed run of several blocks is
    // neither counted nor reported here: the block asked for is read again on its own.
    void FinishRead(Slot& slot);
    // Blocks the next read asks for: one until the reader has gone through a few blocks in order,
    // then about as many as it has gone through, up to kMaxRunBytes.
    int32_t RunBlocks() const;

    size_t m_CacheSize;
    size_t m_FileSize;
    std::string m_Path;
    uint32_t m_FailedReadCount = 0;
    Slot m_Slots[2];
    AsyncReadCommand m_DirectCommand;
    uint32_t m_BlockReadCount;
    int32_t m_LastBlock = -1;       // the block locked last
    int32_t m_SequentialBlocks = 0; // blocks locked in order (each the one after the last) since a jump
};
