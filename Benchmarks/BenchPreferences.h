#pragma once
// Player preferences for a benchmark program in a folder of its own under the system's temporary
// folder (a bundle whose Info.plist names an identifier, and a container), so that nothing of the
// user's own preferences is read or written. Call once, after the engine has started. The folder
// is the process's own (the name and the process id), so that two runs at once (two checkouts'
// suites) never share a preference file, and is removed at exit.
//
//     UseBenchPreferencesFolder("quellin-bench-gamestate");

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <unistd.h>

#include "Kits/SystemShell/Foundation/Bundle.h"
#include "Kits/SystemShell/Foundation/Container.h"
#include "Kits/SystemShell/Foundation/ProcessInfo.h"
#include "Kits/SystemShell/Foundation/UserDefaults.h"

inline void UseBenchPreferencesFolder(const char* name)
{
    static const std::string root =
        (std::filesystem::temp_directory_path() / (std::string(name) + "-" + std::to_string(getpid()))).string();
    std::filesystem::create_directories(root + "/bundle");
    std::atexit([] {
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    });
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
