#include "Runtime/Bindings/Tests/PreferencesTestFolder.h"

#include "Kits/SystemShell/Foundation/UserDefaults.h"
#include "ScriptAPI/PlayerPrefs.h"
#include "Tests/Support/PreferencesFolder.h"

void PreferencesTestFolder::SetUp()
{
    m_Root = CreatePreferencesFolder("scriptprefs", "com.quellin.scriptprefs");
    ASSERT_FALSE(m_Root.empty());
    EnterPreferencesFolder(m_Root, "player");
}

void PreferencesTestFolder::TearDown()
{
    LeavePreferencesFolder(m_Root);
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
