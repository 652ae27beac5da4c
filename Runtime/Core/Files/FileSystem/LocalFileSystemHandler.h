#pragma once
// LocalFileSystemHandler: the handler of the device's own files, with the application's
// folders. Folder paths are absolute, joined with exactly one '/'; empty when unknown.

#include <cstdint>

#include "Runtime/Core/Files/FileSystem/FileSystemHandler.h"

class LocalFileSystemHandler : public FileSystemHandler
{
public:
    virtual EngineString GetApplicationContentsPath() = 0;
    virtual EngineString GetApplicationPath() = 0;
    virtual EngineString GetManagedPath() = 0;
    virtual EngineString GetDataPath() = 0;
    virtual EngineString GetCachesPath() = 0;
    virtual EngineString GetLibraryPath() = 0;
    virtual EngineString GetUserConfigPath() = 0;
    virtual EngineString GetLastErrorText() = 0;
    // Bytes available to unprivileged users on the file system holding the path.
    virtual bool GetAvailableDiskSpace(const char* path, uint64_t& outBytes) = 0;
};
