#include "Runtime/Core/Files/FileSystem/FileSystemTypes.h"

#include <cerrno>
#include <cstring>

#include "Runtime/Core/Strings/StringUtilities.h"

FileSystemError FileSystemErrorFromErrno(int error)
{
    switch (error)
    {
        case 0: return FileSystemError::None;
        case EPERM:
        case EACCES: return FileSystemError::AccessDenied;
        case ENOENT: return FileSystemError::NotFound;
        case EXDEV: return FileSystemError::CrossDevice;
        default: return FileSystemError::Failed;
    }
}

bool IsDroppedByEnumerateFilter(const FileEntryInfo& info, uint32_t filter)
{
    if (filter == 0)
        return false;

    if (info.isDirectory)
    {
        if (info.isHidden && (filter & kEnumerateSkipHiddenDirectories))
            return true;
        if (!info.isHidden && (filter & kEnumerateSkipVisibleDirectories))
            return true;
    }
    else
    {
        if (info.isHidden && (filter & kEnumerateSkipHiddenFiles))
            return true;
        if (!info.isHidden && (filter & kEnumerateSkipVisibleFiles))
            return true;
    }

    if ((filter & (kEnumerateSkipIgnoredNames | kEnumerateSkipTempFiles)) == 0)
        return false;

    const char* slash = std::strrchr(info.path, '/');
    const char* name = slash ? slash + 1 : info.path;
    const size_t length = std::strlen(name);
    if (filter & kEnumerateSkipIgnoredNames)
    {
        if (name[0] == '.' || StringCompareNoCase(name, "cvs") == 0 || (length > 0 && name[length - 1] == '~'))
            return true;
    }
    if ((filter & kEnumerateSkipTempFiles) && !info.isDirectory && StringEndsWithNoCase(name, length, ".tmp", 4))
        return true;
    return false;
}
