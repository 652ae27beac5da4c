#pragma once
// IFileAdapter: presents one IFile stream as an accessor handler, so a FileAccessor reads
// and writes it without a path. Made by FileEntry's stream constructor; it serves exactly
// one open-close cycle and destroys itself (and an owned stream) on Close.

#include "Runtime/Core/Files/FileSystem/FileAccessorHandler.h"
#include "Runtime/Core/Memory/MemoryLabels.h"

class IFile;

class IFileAdapter : public FileAccessorHandler
{
public:
    // Allocates an adapter with the label; the label also frees an owned stream.
    static IFileAdapter* Create(MemLabelIdentifier label, IFile* file, bool ownsFile);

    bool Open(FileEntry& entry, FileOpenMode mode, uint32_t options) override;
    bool ReadAt(FileEntry& entry, uint64_t position, uint64_t size, void* buffer, uint64_t* outBytesRead) override;
    bool Read(FileEntry& entry, uint64_t size, void* buffer, uint64_t* outBytesRead) override;
    bool WriteAt(FileEntry& entry, uint64_t position, uint64_t size, const void* data,
                 uint64_t* outBytesWritten) override;
    bool Write(FileEntry& entry, uint64_t size, const void* data, uint64_t* outBytesWritten) override;
    // Closes and destroys an owned stream, destroys the adapter, clears the entry's file
    // and accessorHandler; the stream's Close result (true for a stream not owned).
    bool Close(FileEntry& entry) override;
    bool Seek(FileEntry& entry, int64_t offset, SeekOrigin origin) override;
    uint64_t Position(FileEntry& entry) override;
    bool SetLength(FileEntry& entry, uint64_t length) override;
    uint64_t Size(FileEntry& entry) override;

private:
    IFileAdapter(MemLabelIdentifier label, IFile* file, bool ownsFile)
        : m_File(file), m_Label(label), m_OwnsFile(ownsFile)
    {
    }
    ~IFileAdapter() override = default;

    IFile* m_File;
    MemLabelIdentifier m_Label;
    bool m_OwnsFile;
};
