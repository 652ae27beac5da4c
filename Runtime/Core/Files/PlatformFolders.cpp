#include "Runtime/Core/Files/PlatformFolders.h"

#include <cstdlib>
#include <limits.h>
#include <unistd.h>

#include "Runtime/Core/Files/PathNameUtility.h"
#include "Runtime/Core/Threads/Mutex.h"

namespace
{
const char* const kApplicationFolderName = "quellin";

struct Settings
{
    Mutex lock;
    std::string container; // set explicitly
    std::string bundle;    // set explicitly
};

Settings& GetSettings()
{
    static Settings settings;
    return settings;
}

std::string AbsoluteEnvironment(const char* name)
{
    const char* value = std::getenv(name);
    if (!value || value[0] != '/')
        return std::string();
    return value;
}

std::string ContainerFolder()
{
    Settings& settings = GetSettings();
    MutexLockGuard guard(settings.lock);
    if (!settings.container.empty())
        return settings.container;
    return AbsoluteEnvironment("QUELLIN_CONTAINER");
}

// $variable, else $HOME joined with the fallback; then the application's folder in it.
std::string XdgFolder(const char* variable, const char* homeFallback)
{
    std::string base = AbsoluteEnvironment(variable);
    if (base.empty())
    {
        const std::string home = AbsoluteEnvironment("HOME");
        if (home.empty())
            return std::string();
        base = AppendPathName(home, homeFallback);
    }
    return AppendPathName(base, kApplicationFolderName);
}

std::string ExecutableFolder()
{
    char buffer[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
    if (length <= 0)
        return std::string();
    buffer[length] = '\0';
    return DeleteLastPathNameComponent(buffer);
}
} // namespace

std::string GetPersistentDataPath()
{
    const std::string container = ContainerFolder();
    if (!container.empty())
        return AppendPathName(container, "Documents");
    return XdgFolder("XDG_DATA_HOME", ".local/share");
}

std::string GetTemporaryCachePath()
{
    return ShellCachesFolder();
}

std::string ShellMainBundlePath()
{
    {
        Settings& settings = GetSettings();
        MutexLockGuard guard(settings.lock);
        if (!settings.bundle.empty())
            return settings.bundle;
    }
    const std::string fromEnvironment = AbsoluteEnvironment("QUELLIN_BUNDLE");
    if (!fromEnvironment.empty())
        return fromEnvironment;
    return ExecutableFolder();
}

std::string GetLibraryFolder()
{
    const std::string container = ContainerFolder();
    if (!container.empty())
        return AppendPathName(container, "Library");
    return XdgFolder("XDG_CONFIG_HOME", ".config");
}

std::string ShellCachesFolder()
{
    const std::string container = ContainerFolder();
    if (!container.empty())
        return AppendPathName(container, "Library/Caches");
    return XdgFolder("XDG_CACHE_HOME", ".cache");
}

void SetContainerFolder(const char* path)
{
    Settings& settings = GetSettings();
    MutexLockGuard guard(settings.lock);
    settings.container = (path && path[0] == '/') ? path : "";
}

void SetMainBundleFolder(const char* path)
{
    Settings& settings = GetSettings();
    MutexLockGuard guard(settings.lock);
    settings.bundle = (path && path[0] == '/') ? path : "";
}
