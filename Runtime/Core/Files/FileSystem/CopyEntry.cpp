#include "Runtime/Core/Files/FileSystem/CopyEntry.h"

#include <string>

#include "Runtime/Core/Files/FileSystem/FileAccessor.h"
#include "Runtime/Core/Files/FileSystem/FileEntry.h"
#include "Runtime/Core/Files/FileSystem/FileSystemHandler.h"
#include "Runtime/Core/Files/PathNameUtility.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Strings/StringUtilities.h"

namespace
{
bool ShareHandler(const FileEntry& a, const FileEntry& b)
{
    return a.handler == b.handler && a.accessorHandler == b.accessorHandler;
}

void LogCleanupFailure(const FileEntry& source, const FileEntry& target)
{
    LogMessage(FormatString("Unable to cleanup copied data after failed file move operation from '%s' to '%s'.",
                            source.path, target.path)
                   .c_str(),
               0, "", __LINE__, kLogModeError, 0);
}

void LogRollbackFailure(const FileEntry& source, const FileEntry& target, const FileEntry& backup)
{
    LogMessage(FormatString("Error while rolling data back after failed file move operation from '%s' to '%s'. "
                            "Backup is located at '%s'",
                            source.path, target.path, backup.path)
                   .c_str(),
               0, "", __LINE__, kLogModeError, 0);
}

bool DeleteThrough(FileEntry& entry, bool recursive)
{
    return entry.handler && entry.handler->Delete(entry, recursive);
}

bool IsRenameRefusal(FileSystemError error)
{
    return error == FileSystemError::CrossDevice || error == FileSystemError::NotSupported;
}

// The bytes through two accessors, in pieces of at most 64 KiB.
bool CopyBytes(FileEntry& source, FileEntry& target)
{
    FileAccessor reader;
    FileAccessor writer;
    if (!reader.Open(source, FileOpenMode::Read) || !writer.Open(target, FileOpenMode::Write))
        return false;
    const uint64_t size = reader.Size();
    if (size == 0)
        return writer.Close();
    const uint64_t bufferSize = size < 65536 ? size : 65536;
    void* buffer = LabeledMalloc(bufferSize, 16, kMemTempAlloc, 0, "", __LINE__);
    bool ok = true;
    uint64_t written = 0;
    while (ok && written < size)
    {
        const uint64_t want = size - written < bufferSize ? size - written : bufferSize;
        uint64_t got = 0;
        uint64_t put = 0;
        ok = reader.Read(want, buffer, &got) && got > 0 && writer.Write(got, buffer, &put) && put == got;
        written += put;
    }
    LabeledFree(buffer, kMemTempAlloc);
    return ok && writer.Close();
}
} // namespace

bool CopyEntry(FileEntry& source, FileEntry& target, uint32_t flags)
{
    if (!source.handler || !target.handler)
        return false;
    if (flags & kCopyEntryReplace)
        target.handler->Delete(target, true);
    if (source.handler->IsDirectory(source))
    {
        dynamic_array<FileEntryInfo> children(kMemTempAlloc);
        uint64_t opaque = 0;
        source.handler->Enumerate(source, children, false, &opaque, 0);
        target.handler->CreateAsDirectory(target);
        for (const FileEntryInfo& child : children)
        {
            FileEntry from(child.path);
            const char* name = source.handler->GetFileName(child.path);
            FileEntry to(AppendPathName(target.path, name ? name : from.GetFileName()).c_str());
            if (!CopyEntry(from, to, kCopyEntryReplace))
                return false;
        }
        return true;
    }
    if (ShareHandler(source, target))
        return source.handler->Copy(source, target);
    return CopyBytes(source, target);
}

bool MoveEntry(FileEntry& source, FileEntry& target, uint32_t flags)
{
    if (!source.handler || !target.handler)
        return false;
    if (ShareHandler(source, target))
    {
        if (source.handler->Move(source, target))
            return true;
        if (!IsRenameRefusal(source.lastError))
            return false;
    }
    else
    {
        source.lastError = FileSystemError::CrossDevice;
    }

    FileEntry backup;
    bool hasBackup = false;
    if ((flags & 3) == kMoveEntryKeepBackup && target.handler->Exists(target))
    {
        backup.SetPath(AppendPathNameExtension(target.path, "bak").c_str());
        if (!ShareHandler(target, backup))
        {
            target.lastError = FileSystemError::CrossDevice;
            return false;
        }
        if (!target.handler->Move(target, backup))
            return false;
        hasBackup = true;
        // Kept out of device backups.
        backup.handler->SetFlags(backup, 11, 3);
    }

    if (!MoveByCopy(source, target, flags))
    {
        if (hasBackup)
        {
            if (ShareHandler(backup, target) && backup.handler->Move(backup, target))
                return false;
            if (!ShareHandler(backup, target))
                backup.lastError = FileSystemError::CrossDevice;
            LogRollbackFailure(source, target, backup);
        }
        return false;
    }
    if (hasBackup && !DeleteThrough(backup, true))
        LogMessage(FormatString("Unable to delete backup after file move operation from '%s' to '%s'.", source.path,
                                target.path)
                       .c_str(),
                   0, "", __LINE__, kLogModeError, 0);
    return true;
}

bool MoveByCopy(FileEntry& source, FileEntry& target, uint32_t flags)
{
    if (!CopyEntry(source, target, flags))
    {
        if (DeleteThrough(target, true))
            return false;
        LogCleanupFailure(source, target);
        return false;
    }
    if (!source.handler->IsDirectory(source))
    {
        if (DeleteThrough(source, false))
            return true;
        if (!DeleteThrough(target, false))
            LogCleanupFailure(source, target);
        return false;
    }

    FileEntry temporary(AppendPathNameExtension(source.path, "tmp").c_str());
    FileEntry* doomed = &temporary;
    if (ShareHandler(source, temporary))
    {
        if (!source.handler->Move(source, temporary))
        {
            if (!IsRenameRefusal(source.lastError))
            {
                if (!DeleteThrough(target, true))
                    LogCleanupFailure(source, target);
                return false;
            }
            doomed = &source;
        }
    }
    else
    {
        source.lastError = FileSystemError::CrossDevice;
        doomed = &source;
    }
    if (DeleteThrough(*doomed, true))
        return true;

    source.lastError = doomed->lastError;
    // The data survives at the target: rebuild the source from it.
    if (!CopyEntry(target, source, 0))
        LogRollbackFailure(source, target, target);
    return false;
}
