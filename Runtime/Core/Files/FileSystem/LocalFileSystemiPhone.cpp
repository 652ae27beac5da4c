#include "Runtime/Core/Files/FileSystem/LocalFileSystemiPhone.h"

#include <cerrno>
#include <sys/xattr.h>

#include "Runtime/Core/Files/FileSystem/FileEntry.h"
#include "Runtime/Core/Files/PlatformFolders.h"

const char* const kBackupExclusionAttribute = "user.com.apple.MobileBackup";

bool LocalFileSystemiPhone::SetFlags(FileEntry& entry, uint32_t mask, uint32_t value)
{
    const uint32_t kBackupBits = 1 | 8;
    if ((mask & kBackupBits) == 0)
        return true;
    if ((mask & 8) == 0 && (value & kBackupBits) == 0)
        return true;

    int result;
    if (value & kBackupBits)
    {
        const unsigned char one = 1;
        result = setxattr(entry.path, kBackupExclusionAttribute, &one, 1, 0);
    }
    else
    {
        result = removexattr(entry.path, kBackupExclusionAttribute);
    }
    if (result != 0)
    {
        entry.lastError = FileSystemErrorFromErrno(errno);
        return false;
    }
    return true;
}

EngineString LocalFileSystemiPhone::GetApplicationContentsPath()
{
    return EngineString(ShellBundlePath());
}

EngineString LocalFileSystemiPhone::GetApplicationPath()
{
    return GetApplicationContentsPath();
}

EngineString LocalFileSystemiPhone::GetCachesPath()
{
    return EngineString(ShellCachesFolder());
}

EngineString LocalFileSystemiPhone::GetLibraryPath()
{
    return EngineString(GetLibraryFolder());
}
