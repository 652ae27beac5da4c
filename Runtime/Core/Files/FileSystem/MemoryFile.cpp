#include "Runtime/Core/Files/FileSystem/MemoryFile.h"

#include <new>

#include "Runtime/Core/Files/FileSystem/MemoryFileData.h"

MemoryFile::MemoryFile(MemLabelIdentifier label, MemoryFileData* data, FileOpenMode mode)
    : m_Data(data), m_Label(label), m_Mode(mode)
{
    if (m_Data)
        m_Data->AddRef();
    else
        m_Data =
            NewMemoryFileData<MultiBlocksMemoryFileData>(label, label, MultiBlocksMemoryFileData::kDefaultBlockSize);
}

MemoryFile::~MemoryFile()
{
    Close();
}

bool MemoryFile::Close()
{
    if (m_Data)
    {
        m_Data->Release(m_Data->GetLabel());
        m_Data = nullptr;
    }
    return true;
}

bool MemoryFile::ReadAt(uint64_t position, uint64_t size, void* buffer, uint64_t* outBytesRead)
{
    if (outBytesRead)
        *outBytesRead = 0;
    if (!m_Data || (m_Mode != FileOpenMode::Read && m_Mode != FileOpenMode::ReadWrite))
        return false;
    // Every kind reads nothing at or past its size (a ring buffer's reader waits for bytes
    // still to come): the position moves only over bytes read.
    const uint64_t got = m_Data->Read(position, size, buffer);
    if (got > 0 || (size == 0 && position < m_Data->GetSize()))
        m_Position = position + got;
    if (outBytesRead)
        *outBytesRead = got;
    return true;
}

bool MemoryFile::Read(uint64_t size, void* buffer, uint64_t* outBytesRead)
{
    return ReadAt(m_Position, size, buffer, outBytesRead);
}

bool MemoryFile::WriteAt(uint64_t position, uint64_t size, const void* data, uint64_t* outBytesWritten)
{
    if (outBytesWritten)
        *outBytesWritten = 0;
    if (!m_Data || m_Mode == FileOpenMode::Read)
        return false;
    const uint64_t put = m_Data->Write(position, size, data);
    m_Position = position + put;
    if (outBytesWritten)
        *outBytesWritten = put;
    return true;
}

bool MemoryFile::Write(uint64_t size, const void* data, uint64_t* outBytesWritten)
{
    return WriteAt(m_Position, size, data, outBytesWritten);
}

bool MemoryFile::Seek(int64_t offset, SeekOrigin origin)
{
    if (!m_Data)
        return false;
    const uint64_t size = m_Data->GetSize();
    uint64_t target;
    if (origin == SeekOrigin::Current)
        target = m_Position + static_cast<uint64_t>(offset);
    else if (origin == SeekOrigin::End)
        target = size - static_cast<uint64_t>(offset);
    else
        target = static_cast<uint64_t>(offset);
    // Negative results wrap to huge values and fail here too.
    if (target > size)
        return false;
    m_Position = target;
    return true;
}

bool MemoryFile::SetLength(uint64_t length)
{
    if (!m_Data || m_Mode == FileOpenMode::Read)
        return false;
    m_Data->SetLength(length);
    return true;
}

uint64_t MemoryFile::Size()
{
    return m_Data ? m_Data->GetSize() : 0;
}

MemoryFile* NewMemoryFile(MemLabelIdentifier label, MemoryFileData* data, FileOpenMode mode)
{
    void* memory = LabeledNew(sizeof(MemoryFile), label, alignof(MemoryFile), __FILE__, __LINE__);
    return new (memory) MemoryFile(label, data, mode);
}

FileEntry CreateMemoryFileEntry(MemLabelIdentifier label, FileOpenMode mode, void* source, uint64_t size,
                                bool takeOwnership)
{
    SingleBlockMemoryFileData* data =
        NewMemoryFileData<SingleBlockMemoryFileData>(label, label, source, size, takeOwnership);
    MemoryFile* file = NewMemoryFile(label, data, mode);
    data->Release(label);
    return FileEntry(label, file, true);
}
