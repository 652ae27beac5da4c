#include "Runtime/Core/Files/FileSystem/FileAccessor.h"

#include "Runtime/Core/Files/FileSystem/FileAccessorHandler.h"

FileAccessor::FileAccessor() : m_IsOpen(false)
{
}

FileAccessor::~FileAccessor()
{
    if (m_IsOpen && m_Entry.accessorHandler)
        m_Entry.accessorHandler->Close(m_Entry);
}

void FileAccessor::CloseHeldStream()
{
    // Reopening must not leak the stream (and the descriptor) this accessor still holds.
    if (m_IsOpen && m_Entry.file && m_Entry.accessorHandler)
        m_Entry.accessorHandler->Close(m_Entry);
}

bool FileAccessor::Open(const FileEntry& entry, FileOpenMode mode, uint32_t options)
{
    if (&entry != &m_Entry)
    {
        CloseHeldStream();
        m_Entry = entry;
    }
    m_Entry.file = nullptr;
    m_IsOpen = true;
    if (!m_Entry.accessorHandler)
        return false;
    return m_Entry.accessorHandler->Open(m_Entry, mode, options);
}

bool FileAccessor::Open(const char* path, FileOpenMode mode, uint32_t options)
{
    FileEntry entry(path);
    return Open(entry, mode, options);
}

void FileAccessor::TakeOver(FileEntry& locked)
{
    CloseHeldStream();
    m_Entry = locked;
    m_Entry.file = locked.file;
    locked.file = nullptr;
    m_IsOpen = true;
}

bool FileAccessor::Read(uint64_t size, void* buffer, uint64_t* outBytesRead)
{
    return m_Entry.accessorHandler ? m_Entry.accessorHandler->Read(m_Entry, size, buffer, outBytesRead) : false;
}

bool FileAccessor::Write(uint64_t size, const void* data, uint64_t* outBytesWritten)
{
    return m_Entry.accessorHandler ? m_Entry.accessorHandler->Write(m_Entry, size, data, outBytesWritten) : false;
}

bool FileAccessor::ReadAt(uint64_t position, uint64_t size, void* buffer, uint64_t* outBytesRead)
{
    return m_Entry.accessorHandler ? m_Entry.accessorHandler->ReadAt(m_Entry, position, size, buffer, outBytesRead)
                                   : false;
}

bool FileAccessor::WriteAt(uint64_t position, uint64_t size, const void* data, uint64_t* outBytesWritten)
{
    return m_Entry.accessorHandler ? m_Entry.accessorHandler->WriteAt(m_Entry, position, size, data, outBytesWritten)
                                   : false;
}

bool FileAccessor::Seek(int64_t offset, SeekOrigin origin)
{
    return m_Entry.accessorHandler ? m_Entry.accessorHandler->Seek(m_Entry, offset, origin) : false;
}

uint64_t FileAccessor::Position()
{
    return m_Entry.accessorHandler ? m_Entry.accessorHandler->Position(m_Entry) : 0;
}

bool FileAccessor::SetLength(uint64_t length)
{
    return m_Entry.accessorHandler ? m_Entry.accessorHandler->SetLength(m_Entry, length) : false;
}

uint64_t FileAccessor::Size()
{
    return m_Entry.accessorHandler ? m_Entry.accessorHandler->Size(m_Entry) : 0;
}

bool FileAccessor::Close()
{
    if (!m_IsOpen)
        return true;
    return m_Entry.accessorHandler ? m_Entry.accessorHandler->Close(m_Entry) : false;
}
