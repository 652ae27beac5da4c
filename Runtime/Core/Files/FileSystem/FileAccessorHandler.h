#pragma once
// FileAccessorHandler: the open-file operations of a handler. Every operation works on the
// entry it is given; sizes and positions are bytes. Failures answer false (or 0) and leave
// the reason in the entry's lastError; nothing here throws or logs. Out counts may be null.

#include <cstdint>

#include "Runtime/Core/Files/FileSystem/FileSystemTypes.h"

class FileEntry;

class FileAccessorHandler
{
public:
    FileAccessorHandler() = default;
    FileAccessorHandler(const FileAccessorHandler&) = delete;
    FileAccessorHandler& operator=(const FileAccessorHandler&) = delete;
    virtual ~FileAccessorHandler();

    // On success the per-open object is in entry.file and the entry is bound to the handler
    // that opened it. The options word is read by no handler (callers pass 0, 1 or 3).
    virtual bool Open(FileEntry& entry, FileOpenMode mode, uint32_t options) = 0;
    // The current position becomes position + bytes read.
    virtual bool ReadAt(FileEntry& entry, uint64_t position, uint64_t size, void* buffer, uint64_t* outBytesRead) = 0;
    virtual bool Read(FileEntry& entry, uint64_t size, void* buffer, uint64_t* outBytesRead) = 0;
    virtual bool WriteAt(FileEntry& entry, uint64_t position, uint64_t size, const void* data,
                         uint64_t* outBytesWritten) = 0;
    virtual bool Write(FileEntry& entry, uint64_t size, const void* data, uint64_t* outBytesWritten) = 0;
    // Harmless on an entry that is not open.
    virtual bool Close(FileEntry& entry) = 0;
    virtual bool Seek(FileEntry& entry, int64_t offset, SeekOrigin origin) = 0;
    virtual uint64_t Position(FileEntry& entry) = 0;
    virtual bool SetLength(FileEntry& entry, uint64_t length) = 0;
    // 0 when the size cannot be found.
    virtual uint64_t Size(FileEntry& entry) = 0;
};
