#include "Runtime/Core/Files/PlatformFolders.h"

#include <array>
#include <mutex>
#include <string>

#include "Kits/SystemShell/Foundation/Bundle.h"
#include "Kits/SystemShell/Foundation/Container.h"
#include "Kits/SystemShell/UIKit/Device.h"

// The platform kit owns the folder rules; the engine asks it, so engine and shell always
// name the same folders.

namespace
{
// A kept text per folder: answered again while the folder stays the same. Texts are never freed,
// so a pointer handed out stays valid for the process; each one keeps the one it replaced, so
// every text handed out is still held by the folder's record (none reads as lost at exit).
struct KeptText
{
    const KeptText* replaced;
    std::string text;
};

struct KeptPath
{
    std::mutex lock;
    const KeptText* newest = nullptr;
};

const char* Keep(KeptPath& kept, const std::string& path)
{
    if (path.empty())
        return nullptr;
    std::lock_guard<std::mutex> guard(kept.lock);
    if (kept.newest == nullptr || path != kept.newest->text)
        kept.newest = new KeptText{kept.newest, path};
    return kept.newest->text.c_str();
}

KeptPath s_Bundle;
KeptPath s_Documents;
KeptPath s_Library;
KeptPath s_Caches;
} // namespace

const char* ShellBundlePath()
{
    return Keep(s_Bundle, plat::Bundle::mainBundleFolder());
}

const char* ShellDocumentsFolder()
{
    return Keep(s_Documents, plat::Container::documentsPath());
}

const char* GetLibraryFolder()
{
    return Keep(s_Library, plat::Container::libraryPath());
}

const char* ShellCachesFolder()
{
    return Keep(s_Caches, plat::Container::cachesPath());
}

std::string GetPersistentDataPath()
{
    const char* path = ShellDocumentsFolder();
    return path != nullptr ? path : "";
}

std::string GetTemporaryCachePath()
{
    const char* path = ShellCachesFolder();
    return path != nullptr ? path : "";
}

bool SetBackupExclusion(const char* path, bool exclude)
{
    return plat::Device::setBackupExclusion(path, exclude);
}

const char* const* ShellGetFallbackFontNames()
{
    static const std::array<const char*, 4> s_Names = [] {
        const std::array<const char*, 6> ordered =
            plat::Device::fallbackFontsForLanguage(plat::Device::preferredLanguage());
        return std::array<const char*, 4>{ordered[0], ordered[1], ordered[2], ordered[3]};
    }();
    return s_Names.data();
}

const char* const* ShellGetDesktopFallbackFontNames()
{
    static const std::array<const char*, 24> s_Names =
        plat::Device::desktopFallbackFontsForLanguage(plat::Device::preferredLanguage());
    return s_Names.data();
}

void SetContainerFolder(const char* path)
{
    plat::Container::setFolder(path);
}

void SetMainBundleFolder(const char* path)
{
    plat::Bundle::setMainBundleFolder(path);
}
