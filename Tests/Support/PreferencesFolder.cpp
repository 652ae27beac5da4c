#include "Tests/Support/PreferencesFolder.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "Kits/SystemShell/Foundation/Bundle.h"
#include "Kits/SystemShell/Foundation/Container.h"
#include "Kits/SystemShell/Foundation/ProcessInfo.h"
#include "Kits/SystemShell/Foundation/UserDefaults.h"

std::string CreatePreferencesFolder(const char* name, const char* bundleIdentifier)
{
    std::string root = std::string("/tmp/quellin-") + name + "-XXXXXX";
    if (mkdtemp(root.data()) == nullptr)
        return "";
    std::error_code error;
    std::filesystem::create_directories(root + "/bundle", error);
    FILE* info = std::fopen((root + "/bundle/Info.plist").c_str(), "wb");
    if (info == nullptr)
        return "";
    std::fprintf(info, "<plist><dict><key>CFBundleIdentifier</key><string>%s</string></dict></plist>",
                 bundleIdentifier);
    std::fclose(info);
    return root;
}

void EnterPreferencesFolder(const std::string& root, const char* program)
{
    plat::Container::setFolder((root + "/container").c_str());
    plat::Bundle::setMainBundleFolder((root + "/bundle").c_str());
    plat::ProcessInfo::setArguments({program});
    plat::UserDefaults::resetStandardUserDefaults();
}

void LeavePreferencesFolder(const std::string& root)
{
    plat::UserDefaults::resetStandardUserDefaults();
    plat::ProcessInfo::resetArguments();
    plat::Container::setFolder(nullptr);
    plat::Bundle::setMainBundleFolder(nullptr);
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
}
