// The records' tests run inside the engine start-up with the script runtime, the engine's script
// API and the game's image, so the singleton base finds and creates real scene objects. The player
// preferences the central state reads and writes live in a folder of the program's own, never in
// the user's.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "Kits/SystemShell/Foundation/Bundle.h"
#include "Kits/SystemShell/Foundation/Container.h"
#include "Kits/SystemShell/Foundation/ProcessInfo.h"
#include "Kits/SystemShell/Foundation/UserDefaults.h"
#include "Runtime/Player/EngineStartup.h"
#include "Tests/Support/EngineTestEnvironment.h"

namespace
{
std::string s_PreferencesRoot;

void UsePreferencesFolder()
{
    std::string pattern = "/tmp/quellin-records-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr)
        std::abort();
    s_PreferencesRoot = pattern;
    std::filesystem::create_directories(s_PreferencesRoot + "/bundle");
    FILE* info = std::fopen((s_PreferencesRoot + "/bundle/Info.plist").c_str(), "wb");
    if (info == nullptr)
        std::abort();
    std::fputs("<plist><dict><key>CFBundleIdentifier</key><string>com.quellin.records</string></dict></plist>", info);
    std::fclose(info);
    plat::Container::setFolder((s_PreferencesRoot + "/container").c_str());
    plat::Bundle::setMainBundleFolder((s_PreferencesRoot + "/bundle").c_str());
    plat::ProcessInfo::setArguments({"records"});
    plat::UserDefaults::resetStandardUserDefaults();
}

void RemovePreferencesFolder()
{
    plat::UserDefaults::resetStandardUserDefaults();
    plat::ProcessInfo::resetArguments();
    plat::Container::setFolder(nullptr);
    plat::Bundle::setMainBundleFolder(nullptr);
    std::error_code ignored;
    std::filesystem::remove_all(s_PreferencesRoot, ignored);
}

const testing::Environment* const s_Engine = AddEngineTestEnvironment(EngineStartupOptions::ScriptingWithGameImages(),
                                                                      &UsePreferencesFolder, &RemovePreferencesFolder);
} // namespace
