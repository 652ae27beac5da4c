#include "Runtime/Core/Files/FileSystem/IFileAdapter.h"

#include <new>

#include "Runtime/Core/Files/FileSystem/FileEntry.h"
#include "Runtime/Core/Files/FileSystem/IFile.h"

IFile::~IFile() = default;

IFileAdapter* IFileAdapter::Create(MemLabelIdentifier label, IFile* file, bool ownsFile)
{
    void* memory = LabeledNew(sizeof(IFileAdapter), label, alignof(IFileAdapter), "", __LINE__);
    return new (memory) IFileAdapter(label, file, ownsFile);
}

static IFile* StreamOf(FileEntry& entry)
{
    return static_cast<IFile*>(entry.file);
}

bool IFileAdapter::Open(FileEntry& entry, FileOpenMode, uint32_t)
{
    entry.file = m_File;
    return true;
}

bool IFileAdapter::ReadAt(FileEntry& entry, uint64_t position, uint64_t size, void* buffer, uint64_t* outBytesRead)
{
    IFile* file = StreamOf(entry);
    return file ? file->ReadAt(position, size, buffer, outBytesRead) : false;
}

bool IFileAdapter::Read(FileEntry& entry, uint64_t size, void* buffer, uint64_t* outBytesRead)
{
    IFile* file = StreamOf(entry);
    return file ? file->Read(size, buffer, outBytesRead) : false;
}

bool IFileAdapter::WriteAt(FileEntry& entry, uint64_t position, uint64_t size, const void* data,
                           uint64_t* outBytesWritten)
{
    IFile* file = StreamOf(entry);
    return file ? file->WriteAt(position, size, data, outBytesWritten) : false;
}

bool IFileAdapter::Write(FileEntry& entry, uint64_t size, const void* data, uint64_t* outBytesWritten)
{
    IFile* file = StreamOf(entry);
    return file ? file->Write(size, data, outBytesWritten) : false;
}

bool IFileAdapter::Close(FileEntry& entry)
{
    bool result = true;
    if (m_OwnsFile && m_File)
    {
        result = m_File->Close();
        m_File->~IFile();
        LabeledDelete(m_File, m_Label);
    }
    const MemLabelIdentifier label = m_Label;
    this->~IFileAdapter();
    LabeledDelete(this, label);
    entry.file = nullptr;
    entry.accessorHandler = nullptr;
    return result;
}

bool IFileAdapter::Seek(FileEntry& entry, int64_t offset, SeekOrigin origin)
{
    IFile* file = StreamOf(entry);
    return file ? file->Seek(offset, origin) : false;
}

uint64_t IFileAdapter::Position(FileEntry& entry)
{
    IFile* file = StreamOf(entry);
    return file ? file->Position() : 0;
}

bool IFileAdapter::SetLength(FileEntry& entry, uint64_t length)
{
    IFile* file = StreamOf(entry);
    return file ? file->SetLength(length) : false;
}

uint64_t IFileAdapter::Size(FileEntry& entry)
{
    IFile* file = StreamOf(entry);
    return file ? file->Size() : 0;
}
