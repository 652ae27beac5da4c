#include "Runtime/Core/Files/FileSystem/FileEntry.h"

#include <cstring>

#include "Runtime/Core/Files/FileSystem/FileAccessor.h"
#include "Runtime/Core/Files/FileSystem/FileSystem.h"
#include "Runtime/Core/Files/FileSystem/FileSystemHandler.h"
#include "Runtime/Core/Files/FileSystem/IFileAdapter.h"

FileEntry::FileEntry()
{
    Clear();
}

FileEntry::FileEntry(const char* newPath)
{
    Clear();
    SetPath(newPath);
}

FileEntry::FileEntry(MemLabelIdentifier label, IFile* stream, bool ownsStream)
{
    Clear();
    accessorHandler = IFileAdapter::Create(label, stream, ownsStream);
}

FileEntry::FileEntry(const FileEntry& other)
{
    CopyClosedFrom(other);
}

FileEntry& FileEntry::operator=(const FileEntry& other)
{
    if (this == &other)
        return *this;
    if (handler)
        handler->ReleaseEntry(*this);
    CopyClosedFrom(other);
    return *this;
}

void FileEntry::CopyClosedFrom(const FileEntry& other)
{
    std::memcpy(path, other.path, sizeof(path));
    handler = other.handler;
    accessorHandler = other.accessorHandler;
    file = nullptr;
    lastError = FileSystemError::None;
    if (handler)
        handler->BindEntry(*this);
}

FileEntry::~FileEntry()
{
    if (handler)
        handler->ReleaseEntry(*this);
}

void FileEntry::SetPath(const char* newPath)
{
    if (handler)
        handler->ReleaseEntry(*this);
    handler = nullptr;
    accessorHandler = nullptr;
    file = nullptr;
    lastError = FileSystemError::None;

    if (!newPath)
        newPath = "";
    const size_t length = strnlen(newPath, kFileEntryPathCapacity);
    const size_t kept = length < kFileEntryMaxPathLength ? length : kFileEntryMaxPathLength;
    std::memcpy(path, newPath, kept);
    path[kept] = '\0';
    for (char* c = path; *c; ++c)
    {
        if (*c == '\\')
            *c = '/';
    }

    // A cut path names another file: leave it unbound rather than act on it.
    if (length > kFileEntryMaxPathLength)
        return;

    FileSystem* fileSystem = GetFileSystem();
    if (!fileSystem)
        return;
    fileSystem->FindHandler(path)->BindEntry(*this);
}

void FileEntry::Clear()
{
    path[0] = '\0';
    handler = nullptr;
    accessorHandler = nullptr;
    file = nullptr;
    lastError = FileSystemError::None;
}

const char* FileEntry::GetFileName() const
{
    const char* slash = std::strrchr(path, '/');
    if (slash)
        return slash + 1;
    const char* backslash = std::strrchr(path, '\\');
    return backslash ? backslash + 1 : path;
}

bool FileEntry::Exists()
{
    return handler ? handler->Exists(*this) : false;
}

bool FileEntry::IsDirectory()
{
    return handler ? handler->IsDirectory(*this) : false;
}

bool FileEntry::DirectoryExists()
{
    return IsDirectory() && Exists();
}

bool FileEntry::IsLocked()
{
    return handler ? handler->IsLocked(*this) : false;
}

bool FileEntry::CreateAsFile()
{
    return handler ? handler->CreateAsFile(*this) : false;
}

bool FileEntry::CreateAsDirectory()
{
    return handler ? handler->CreateAsDirectory(*this) : false;
}

bool FileEntry::Delete(bool recursive)
{
    return handler ? handler->Delete(*this, recursive) : false;
}

bool FileEntry::SetFlags(uint32_t mask, uint32_t value)
{
    return handler ? handler->SetFlags(*this, mask, value) : false;
}

uint64_t FileEntry::Size()
{
    return accessorHandler ? accessorHandler->Size(*this) : 0;
}

bool FileEntry::Lock(int32_t kind, FileAccessor* accessor)
{
    if (!handler)
        return false;
    const bool locked = handler->Lock(*this, kind);
    if (locked && accessor && kind != kFileLockUnlock && file)
        accessor->TakeOver(*this);
    return locked;
}
