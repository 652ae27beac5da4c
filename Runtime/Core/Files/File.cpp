#include "Runtime/Core/Files/File.h"

#include <new>

#include "Runtime/Core/Files/FileSystem/FileAccessor.h"
#include "Runtime/Core/Files/FileSystem/FileEntry.h"
#include "Runtime/Core/Files/FileUtilities.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Threads/Thread.h"

namespace
{
template<class T>
T* NewResource()
{
    return new (LabeledNew(sizeof(T), kMemResource, alignof(T), "", __LINE__)) T();
}

template<class T>
void DeleteResource(T* object)
{
    if (!object)
        return;
    object->~T();
    LabeledDelete(object, kMemResource);
}
} // namespace

File::File() : m_Entry(nullptr), m_Accessor(nullptr), m_Position(0)
{
}

File::~File()
{
    Close();
}

bool File::Open(const std::string& path, FileOpenMode permission, uint32_t flags)
{
    const std::string resolved = ResolvePath(path);
    Close();
    m_Position = 0;
    m_Entry = NewResource<FileEntry>();
    m_Entry->SetPath(resolved.c_str());
    m_Accessor = NewResource<FileAccessor>();

    const int attempts = (flags & kFileOpenRetry) ? 5 : 1;
    for (int attempt = 0; attempt < attempts; ++attempt)
    {
        if (attempt > 0)
            Thread::Sleep(0.2);
        if (m_Accessor->Open(*m_Entry, permission))
            return true;
    }
    Close();
    return false;
}

void File::Release()
{
    DeleteResource(m_Accessor);
    DeleteResource(m_Entry);
    m_Accessor = nullptr;
    m_Entry = nullptr;
}

bool File::Close()
{
    bool closed = true;
    if (IsOpen() && !m_Accessor->Close())
    {
        std::string message = "Closing file ";
        message += m_Entry->GetPath();
        LogErrorMessage(message);
        closed = false;
    }
    Release();
    return closed;
}

uint64_t File::Read(void* buffer, uint64_t size)
{
    if (!IsOpen())
        return 0;
    uint64_t got = 0;
    m_Accessor->ReadAt(m_Position, size, buffer, &got);
    m_Position += got;
    return got;
}

uint64_t File::ReadAt(uint64_t position, void* buffer, uint64_t size)
{
    if (!IsOpen())
        return 0;
    uint64_t got = 0;
    m_Accessor->ReadAt(position, size, buffer, &got);
    m_Position = position + got;
    return got;
}

bool File::Write(const void* data, uint64_t size)
{
    if (!IsOpen())
        return false;
    uint64_t written = 0;
    m_Accessor->WriteAt(m_Position, size, data, &written);
    m_Position += written;
    return written == size;
}

bool File::Seek(uint64_t position)
{
    if (!IsOpen() || position > static_cast<uint64_t>(INT64_MAX))
        return false;
    if (!m_Accessor->Seek(static_cast<int64_t>(position), SeekOrigin::Begin))
        return false;
    m_Position = position;
    return true;
}

uint64_t File::GetFileLength()
{
    return IsOpen() ? m_Accessor->Size() : 0;
}
