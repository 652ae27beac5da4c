#include "Runtime/Core/Files/PlatformFolders.h"

#include "Kits/SystemShell/Foundation/Bundle.h"
#include "Kits/SystemShell/Foundation/Container.h"

// The platform kit owns the folder rules; the engine asks it, so engine and shell always
// name the same folders.

std::string GetPersistentDataPath()
{
    return plat::Container::documentsPath();
}

std::string GetTemporaryCachePath()
{
    return ShellCachesFolder();
}

std::string ShellMainBundlePath()
{
    return plat::Bundle::mainBundleFolder();
}

std::string GetLibraryFolder()
{
    return plat::Container::libraryPath();
}

std::string ShellCachesFolder()
{
    return plat::Container::cachesPath();
}

void SetContainerFolder(const char* path)
{
    plat::Container::setFolder(path);
}

void SetMainBundleFolder(const char* path)
{
    plat::Bundle::setMainBundleFolder(path);
}
