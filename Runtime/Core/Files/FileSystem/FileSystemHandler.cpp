#include "Runtime/Core/Files/FileSystem/FileSystemHandler.h"

#include "Runtime/Core/Files/FileSystem/FileEntry.h"

FileAccessorHandler::~FileAccessorHandler() = default;

bool FileSystemHandler::GetParentDirectory(const char*, EngineString&)
{
    return false;
}

const char* FileSystemHandler::GetFileName(const char*)
{
    return nullptr;
}

static bool NotSupported(FileEntry& entry)
{
    entry.lastError = FileSystemError::NotSupported;
    return false;
}

bool FileSystemHandler::TestFlag4(FileEntry& entry)
{
    return NotSupported(entry);
}

bool FileSystemHandler::IsSymlink(FileEntry& entry)
{
    return NotSupported(entry);
}

DateTime FileSystemHandler::GetModificationTime(FileEntry& entry)
{
    NotSupported(entry);
    DateTime none;
    FileTimestampClear(none);
    return none;
}

bool FileSystemHandler::IsLocked(FileEntry& entry)
{
    return NotSupported(entry);
}

bool FileSystemHandler::SetFlags(FileEntry&, uint32_t, uint32_t)
{
    return false;
}

bool FileSystemHandler::CreateAsFile(FileEntry&)
{
    return false;
}

bool FileSystemHandler::DeleteRecursively(FileEntry& entry)
{
    return Delete(entry, true);
}

bool FileSystemHandler::GetRealPath(FileEntry& entry, FileEntry&)
{
    return NotSupported(entry);
}

bool FileSystemHandler::Lock(FileEntry& entry, int32_t)
{
    return NotSupported(entry);
}

bool FileSystemHandler::Copy(FileEntry& from, FileEntry&)
{
    return NotSupported(from);
}

bool FileSystemHandler::Move(FileEntry& from, FileEntry&)
{
    return NotSupported(from);
}

bool FileSystemHandler::IsAvailable(FileEntry& entry, uint32_t)
{
    return NotSupported(entry);
}

bool FileSystemHandler::Touch(FileEntry& entry)
{
    return NotSupported(entry);
}
