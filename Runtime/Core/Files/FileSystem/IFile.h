#pragma once
// IFile: an open stream object (an archive member, a memory file). Whoever opened it owns
// it; a stream entry (FileEntry's stream constructor) lets a FileAccessor read and write it.
// Out counts may be null.

#include <cstdint>

#include "Runtime/Core/Files/FileSystem/FileSystemTypes.h"

class IFile
{
public:
    IFile() = default;
    IFile(const IFile&) = delete;
    IFile& operator=(const IFile&) = delete;
    virtual ~IFile();

    // Whether the object holds its data.
    virtual bool IsValid() = 0;
    // Drops the data; true.
    virtual bool Close() = 0;
    // The position becomes position + bytes read.
    virtual bool ReadAt(uint64_t position, uint64_t size, void* buffer, uint64_t* outBytesRead) = 0;
    virtual bool Read(uint64_t size, void* buffer, uint64_t* outBytesRead) = 0;
    virtual bool WriteAt(uint64_t position, uint64_t size, const void* data, uint64_t* outBytesWritten) = 0;
    virtual bool Write(uint64_t size, const void* data, uint64_t* outBytesWritten) = 0;
    // End positions at size minus offset.
    virtual bool Seek(int64_t offset, SeekOrigin origin) = 0;
    virtual uint64_t Position() = 0;
    virtual bool SetLength(uint64_t length) = 0;
    virtual uint64_t Size() = 0;
};
