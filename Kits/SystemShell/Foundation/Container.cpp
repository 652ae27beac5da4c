#include "Kits/SystemShell/Foundation/Container.h"

#include "Kits/SystemShell/Foundation/FileOperations.h"
#include "Kits/SystemShell/Foundation/FolderRules.h"
#include "Kits/SystemShell/Foundation/Log.h"

#include <mutex>

namespace plat
{
namespace
{
const char* const kApplicationFolderName = "quellin";

std::mutex s_Lock;
std::string s_Folder;

// $variable, else $HOME joined with the fallback; then the application's folder in it.
std::string XdgFolder(const char* variable, const char* homeFallback)
{
    std::string base = folder_rules::AbsoluteEnvironment(variable);
    if (base.empty())
    {
        const std::string home = folder_rules::AbsoluteEnvironment("HOME");
        if (home.empty())
            return std::string();
        base = AppendPath(home, homeFallback);
    }
    return AppendPath(base, kApplicationFolderName);
}
} // namespace

void Container::setFolder(const char* path)
{
    std::lock_guard<std::mutex> guard(s_Lock);
    s_Folder = (path && path[0] == '/') ? path : "";
}

std::string Container::folder()
{
    {
        std::lock_guard<std::mutex> guard(s_Lock);
        if (!s_Folder.empty())
            return s_Folder;
    }
    const std::string fromCommandLine = folder_rules::CommandLineFolder("container");
    if (!fromCommandLine.empty())
        return fromCommandLine;
    return folder_rules::AbsoluteEnvironment("QUELLIN_CONTAINER");
}

std::string Container::documentsPath()
{
    const std::string container = folder();
    if (!container.empty())
        return AppendPath(container, "Documents");
    return XdgFolder("XDG_DATA_HOME", ".local/share");
}

std::string Container::libraryPath()
{
    const std::string container = folder();
    if (!container.empty())
        return AppendPath(container, "Library");
    return XdgFolder("XDG_CONFIG_HOME", ".config");
}

std::string Container::cachesPath()
{
    const std::string container = folder();
    if (!container.empty())
        return AppendPath(container, "Library/Caches");
    return XdgFolder("XDG_CACHE_HOME", ".cache");
}

std::string Container::preferencesPath()
{
    const std::string library = libraryPath();
    return library.empty() ? std::string() : AppendPath(library, "Preferences");
}

std::string Container::temporaryPath()
{
    const std::string container = folder();
    if (!container.empty())
        return AppendPath(container, "tmp");
    const std::string caches = cachesPath();
    return caches.empty() ? std::string() : AppendPath(caches, "tmp");
}

bool Container::createFolders()
{
    bool ok = true;
    for (const std::string& path : {documentsPath(), cachesPath(), preferencesPath(), temporaryPath()})
    {
        if (path.empty())
        {
            Log(LogLevel::Error, "The application container has no folder: set -container, QUELLIN_CONTAINER or HOME");
            return false;
        }
        if (!CreateDirectories(path))
        {
            Log(LogLevel::Error, "Cannot create the container folder '%s'", path.c_str());
            ok = false;
        }
    }
    return ok;
}
} // namespace plat
