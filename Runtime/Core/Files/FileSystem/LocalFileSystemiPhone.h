#pragma once
// LocalFileSystemiPhone: the local handler the file system creates. It takes the
// application's folders from the platform (PlatformFolders.h) and turns file flags 1 and 8
// into the backup-exclusion attribute.

#include "Runtime/Core/Files/FileSystem/LocalFileSystemPosix.h"

class LocalFileSystemiPhone : public LocalFileSystemPosix
{
public:
    // Flags 1 or 8 set the extended attribute "user.com.apple.MobileBackup" to the byte 1;
    // clearing them removes it. True when nothing had to change or the change succeeded.
    bool SetFlags(FileEntry& entry, uint32_t mask, uint32_t value) override;
    // The main bundle's folder.
    EngineString GetApplicationContentsPath() override;
    EngineString GetApplicationPath() override;
    EngineString GetCachesPath() override;
    EngineString GetLibraryPath() override;
};

// The backup-exclusion attribute as this platform names it (user attributes need the
// "user." namespace).
extern const char* const kBackupExclusionAttribute;
