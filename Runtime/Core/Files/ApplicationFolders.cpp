#include "Runtime/Core/Files/ApplicationFolders.h"

#include "Runtime/Core/Files/FileSystem/FileSystem.h"
#include "Runtime/Core/Files/FileUtilities.h"
#include "Runtime/Core/Files/PathNameUtility.h"
#include "Runtime/Core/Files/PlatformFolders.h"

namespace
{
std::string ExistingOrCreated(const std::string& folder)
{
    if (folder.empty())
        return std::string();
    if (DirectoryExists(folder) || CreateDirectoryRecursive(folder))
        return folder;
    return std::string();
}
} // namespace

namespace Application
{
std::string GetDataPath()
{
    FileSystem* fileSystem = GetFileSystem();
    const EngineString application = fileSystem ? fileSystem->GetApplicationPath() : EngineString();
    return AppendPathName(std::string_view(application), "Data");
}

std::string GetPersistentDataPath()
{
    return ExistingOrCreated(::GetPersistentDataPath());
}

std::string GetTemporaryCachePath()
{
    return ExistingOrCreated(::GetTemporaryCachePath());
}
} // namespace Application

std::string GetSharedDataFolder()
{
    return "Shared";
}
