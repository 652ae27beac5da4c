#pragma once
// FileCacherRead: a CacheReaderBase over a file, read in blocks of the cache size (serialized
// files use 7168) into two slots by the asynchronous file reads, one block ahead of the reader.
//
//     FileCacherRead file("level0", 7168);
//     BinaryReadTransfer<false> transfer;
//     transfer.SetupRead(file, objectOffset, objectSize, flags, label);
//
// Used by one reading thread at a time. A block at or past the end of the file is empty.

#include <cstddef>
#include <cstdint>
#include <string>

#include "Runtime/Serialize/CacheReaderBase.h"
#include "Runtime/Serialize/FileReadService.h"

class FileCacherRead : public CacheReaderBase
{
public:
    // The file size comes from the file system; a missing file reads as empty (length 0).
    FileCacherRead(const char* path, size_t cacheSize, FileReadService* service = nullptr);
    ~FileCacherRead() override;
    FileCacherRead(const FileCacherRead&) = delete;
    FileCacherRead& operator=(const FileCacherRead&) = delete;

    void DirectRead(void* destination, size_t position, size_t size) override;
    void LockCacheBlock(int32_t block, const uint8_t** outStart, const uint8_t** outEnd) override;
    void UnlockCacheBlock(int32_t block) override;
    size_t GetCacheSize() const override { return m_CacheSize; }
    const char* GetPathName() const override { return m_Path.c_str(); }
    size_t GetFileLength() const override { return m_FileSize; }

    // The block a slot holds (-1 empty), for diagnostics.
    int32_t GetSlotBlock(int slot) const { return m_Slots[slot].block; }

private:
    struct Slot
    {
        uint8_t* buffer = nullptr;
        int32_t block = -1;
        int32_t locked = 0;
        FileReadCommand command;
    };

    bool InFlight(const Slot& slot) const { return slot.command.status.load() == FileReadCommand::kInProgress; }
    void StartRead(Slot& slot, int32_t block);

    size_t m_CacheSize;
    size_t m_FileSize;
    std::string m_Path;
    Slot m_Slots[2];
    FileReadCommand m_DirectCommand;
    FileReadService& m_Service;
};
