#pragma once
// FileAccessor: one open file. It keeps its own copy of the entry and forwards every
// operation to the entry's accessor handler; without one every operation answers false (0).
//
//     FileAccessor file;
//     if (!file.Open("Data/level0", FileOpenMode::Read))
//         return false;
//     uint64_t got = 0;
//     file.ReadAt(offset, size, buffer, &got);
//     // the destructor closes
//
// IsOpen stays set after Close, so the destructor closes once more; a handler's Close on an
// entry that is no longer open is harmless.

#include <cstdint>

#include "Runtime/Core/Files/FileSystem/FileEntry.h"

class FileAccessor
{
public:
    FileAccessor();
    FileAccessor(const FileAccessor&) = delete;
    FileAccessor& operator=(const FileAccessor&) = delete;
    virtual ~FileAccessor();

    // Copies the entry (the handler rebinds the copy) and opens it; IsOpen is set whatever
    // the result. A stream still open in this accessor is closed first.
    bool Open(const FileEntry& entry, FileOpenMode mode, uint32_t options = 0);
    bool Open(const char* path, FileOpenMode mode, uint32_t options = 0);

    bool Read(uint64_t size, void* buffer, uint64_t* outBytesRead);
    bool Write(uint64_t size, const void* data, uint64_t* outBytesWritten);
    bool ReadAt(uint64_t position, uint64_t size, void* buffer, uint64_t* outBytesRead);
    bool WriteAt(uint64_t position, uint64_t size, const void* data, uint64_t* outBytesWritten);
    bool Seek(int64_t offset, SeekOrigin origin);
    uint64_t Position();
    bool SetLength(uint64_t length);
    uint64_t Size();
    // True when never opened; else the handler's Close.
    bool Close();

    FileEntry& GetEntry() { return m_Entry; }
    bool IsOpen() const { return m_IsOpen; }

private:
    friend class FileEntry;
    // The entry was locked and opened by FileEntry::Lock: take over its stream.
    void TakeOver(FileEntry& locked);
    void CloseHeldStream();

    FileEntry m_Entry;
    bool m_IsOpen;
};
