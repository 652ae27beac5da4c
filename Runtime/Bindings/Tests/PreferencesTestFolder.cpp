#include "Runtime/Bindings/Tests/PreferencesTestFolder.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "Kits/SystemShell/Foundation/Bundle.h"
#include "Kits/SystemShell/Foundation/Container.h"
#include "Kits/SystemShell/Foundation/ProcessInfo.h"
#include "Kits/SystemShell/Foundation/UserDefaults.h"
#include "ScriptAPI/PlayerPrefs.h"

void PreferencesTestFolder::SetUp()
{
    std::string pattern = "/tmp/quellin-scriptprefs-XXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    m_Root = pattern;
    std::filesystem::create_directories(m_Root + "/bundle");
    FILE* info = std::fopen((m_Root + "/bundle/Info.plist").c_str(), "wb");
    ASSERT_NE(info, nullptr);
    std::fputs("<plist><dict><key>CFBundleIdentifier</key><string>com.quellin.scriptprefs</string></dict></plist>",
               info);
    std::fclose(info);
    plat::Container::setFolder((m_Root + "/container").c_str());
    plat::Bundle::setMainBundleFolder((m_Root + "/bundle").c_str());
    plat::ProcessInfo::setArguments({"player"});
    plat::UserDefaults::resetStandardUserDefaults();
}

void PreferencesTestFolder::TearDown()
{
    plat::UserDefaults::resetStandardUserDefaults();
    plat::ProcessInfo::resetArguments();
    plat::Container::setFolder(nullptr);
    plat::Bundle::setMainBundleFolder(nullptr);
    std::error_code ignored;
    std::filesystem::remove_all(m_Root, ignored);
}

void PreferencesTestFolder::SaveAndReload()
{
    QuellinEngine::PlayerPrefs::Save();
    plat::UserDefaults::resetStandardUserDefaults();
}

std::string PreferencesTestFolder::PreferencesFile() const
{
    return m_Root + "/container/Library/Preferences/com.quellin.scriptprefs.plist";
}
