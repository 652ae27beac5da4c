#pragma once
// Player preferences for a benchmark program in a folder of its own under the system's temporary
// folder (a bundle whose Info.plist names an identifier, and a container), so that nothing of the
// user's own preferences is read or written. Call once, after the engine has started.
//
//     UseBenchPreferencesFolder("quellin-bench-gamestate");

#include <cstdio>
#include <filesystem>
#include <string>

#include "Kits/SystemShell/Foundation/Bundle.h"
#include "Kits/SystemShell/Foundation/Container.h"
#include "Kits/SystemShell/Foundation/ProcessInfo.h"
#include "Kits/SystemShell/Foundation/UserDefaults.h"

inline void UseBenchPreferencesFolder(const char* name)
{
    const std::string root = (std::filesystem::temp_directory_path() / name).string();
    std::filesystem::create_directories(root + "/bundle");
    if (FILE* info = std::fopen((root + "/bundle/Info.plist").c_str(), "wb"))
    {
        std::fputs("<plist><dict><key>CFBundleIdentifier</key><string>com.quellin.bench</string></dict></plist>", info);
        std::fclose(info);
    }
    plat::Container::setFolder((root + "/container").c_str());
    plat::Bundle::setMainBundleFolder((root + "/bundle").c_str());
    plat::ProcessInfo::setArguments({"bench"});
    plat::UserDefaults::resetStandardUserDefaults();
}
