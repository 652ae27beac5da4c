#pragma once
// MemoryFile: an IFile over one MemoryFileData, with its own position and open mode.
//
//     MemoryFile* file = new (...) MemoryFile(kMemFile, nullptr, FileOpenMode::ReadWrite);
//     file->Write(size, bytes, nullptr);      // grows an 8192-byte-block data
//
//     // Over the caller's buffer, read through a FileAccessor:
//     FileEntry entry = CreateMemoryFileEntry(kMemTempAlloc, FileOpenMode::Read, buffer, size, false);
//     FileAccessor reader;
//     reader.Open(entry, FileOpenMode::Read);
//
// Seek with End counts the offset back from the end; a target past the size fails.

#include <cstdint>

#include "Runtime/Core/Files/FileSystem/FileEntry.h"
#include "Runtime/Core/Files/FileSystem/IFile.h"

class MemoryFileData;

class MemoryFile : public IFile
{
public:
    // Without data a new multi-block data (8192-byte blocks) is made on the label; given data
    // gets one more reference.
    MemoryFile(MemLabelIdentifier label, MemoryFileData* data, FileOpenMode mode);
    ~MemoryFile() override;

    bool IsValid() override { return m_Data != nullptr; }
    bool Close() override;
    bool ReadAt(uint64_t position, uint64_t size, void* buffer, uint64_t* outBytesRead) override;
    bool Read(uint64_t size, void* buffer, uint64_t* outBytesRead) override;
    bool WriteAt(uint64_t position, uint64_t size, const void* data, uint64_t* outBytesWritten) override;
    bool Write(uint64_t size, const void* data, uint64_t* outBytesWritten) override;
    bool Seek(int64_t offset, SeekOrigin origin) override;
    uint64_t Position() override { return m_Position; }
    bool SetLength(uint64_t length) override;
    uint64_t Size() override;

    MemoryFileData* GetData() { return m_Data; }
    FileOpenMode GetMode() const { return m_Mode; }

private:
    MemoryFileData* m_Data;
    MemLabelIdentifier m_Label;
    FileOpenMode m_Mode;
    uint64_t m_Position = 0;
};

// Allocates a MemoryFile with the label (free it with the same label).
MemoryFile* NewMemoryFile(MemLabelIdentifier label, MemoryFileData* data, FileOpenMode mode);

// A stream entry over a memory file in the given mode over the caller's memory (as
// SingleBlockMemoryFileData takes it); the entry's adapter owns the file. Open it once
// through a FileAccessor.
FileEntry CreateMemoryFileEntry(MemLabelIdentifier label, FileOpenMode mode, void* source, uint64_t size,
                                bool takeOwnership);
