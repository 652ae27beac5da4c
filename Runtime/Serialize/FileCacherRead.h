#pragma once
// FileCacherRead: a CacheReaderBase over a file, read in blocks of the cache size (serialized
// files use 7168) into two slots by the engine's asynchronous reads (AsyncReadManager), one block
// ahead of the reader. The path is resolved through the file system, so mounted handlers serve it.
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

class FileCacherRead : public CacheReaderBase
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

    // The block a slot holds (-1 empty), for diagnostics.
    int32_t GetSlotBlock(int slot) const { return m_Slots[slot].block; }
    // Block reads queued so far (read-ahead included), for diagnostics.
    uint32_t GetBlockReadCount() const { return m_BlockReadCount; }

private:
    struct Slot
    {
        uint8_t* buffer = nullptr;
        int32_t block = -1;
        int32_t locked = 0;
        size_t size = 0;        // bytes the block holds once its read is done
        bool unchecked = false; // a read was queued and its outcome not yet looked at
        bool failed = false;    // the last read of the block failed (the buffer holds zeros)
        AsyncReadCommand command;
    };

    static bool InFlight(const Slot& slot) { return slot.command.GetStatus() == kAsyncReadQueued; }
    void StartRead(Slot& slot, int32_t block);
    // Waits for the slot's read; a failed read leaves zeros.
    void FinishRead(Slot& slot);

    size_t m_CacheSize;
    size_t m_FileSize;
    std::string m_Path;
    uint32_t m_FailedReadCount = 0;
    Slot m_Slots[2];
    AsyncReadCommand m_DirectCommand;
    uint32_t m_BlockReadCount;
};
