#include "Runtime/Core/Files/PlatformFolders.h"

#include <cstdlib>

#include "Runtime/Core/Files/ApplicationFolders.h"
#include "Runtime/Core/Files/FileSystem/Tests/FileSystemTestSupport.h"
#include "Runtime/Core/Files/FileUtilities.h"
#include "Kits/SystemShell/Foundation/ProcessInfo.h"
#include "Kits/SystemShell/UIKit/Device.h"

namespace
{
// Sets environment variables for one scope and puts the old values back.
class ScopedEnvironment
{
public:
    void Set(const char* name, const char* value)
    {
        const char* old = std::getenv(name);
        m_Saved.push_back({name, old ? old : "", old != nullptr});
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~ScopedEnvironment()
    {
        for (auto it = m_Saved.rbegin(); it != m_Saved.rend(); ++it)
        {
            if (it->present)
                setenv(it->name.c_str(), it->value.c_str(), 1);
            else
                unsetenv(it->name.c_str());
        }
    }

private:
    struct Saved
    {
        std::string name;
        std::string value;
        bool present;
    };
    std::vector<Saved> m_Saved;
};
} // namespace

using PlatformFoldersTest = TempFolderTest;

TEST_F(PlatformFoldersTest, ContainerFolderGivesTheIosShape)
{
    EXPECT_EQ(GetPersistentDataPath(), Path("container/Documents"));
    EXPECT_EQ(GetLibraryFolder(), Path("container/Library"));
    EXPECT_EQ(ShellCachesFolder(), Path("container/Library/Caches"));
    EXPECT_EQ(GetTemporaryCachePath(), Path("container/Library/Caches"));
    EXPECT_EQ(std::string(ShellBundlePath()), Path("bundle"));
    EXPECT_FALSE(OnDisk("container")); // the queries create nothing
}

TEST_F(PlatformFoldersTest, EnvironmentAndXdgDefaults)
{
    ScopedEnvironment environment;
    SetContainerFolder(nullptr);
    SetMainBundleFolder(nullptr);
    environment.Set("QUELLIN_CONTAINER", nullptr);
    environment.Set("QUELLIN_BUNDLE", nullptr);
    environment.Set("HOME", m_Root.c_str());
    environment.Set("XDG_DATA_HOME", nullptr);
    environment.Set("XDG_CONFIG_HOME", "relative/ignored");
    environment.Set("XDG_CACHE_HOME", Path("xdg-cache").c_str());

    EXPECT_EQ(GetPersistentDataPath(), Path(".local/share/quellin"));
    EXPECT_EQ(GetLibraryFolder(), Path(".config/quellin"));
    EXPECT_EQ(ShellCachesFolder(), Path("xdg-cache/quellin"));

    environment.Set("QUELLIN_CONTAINER", Path("env-container").c_str());
    EXPECT_EQ(GetPersistentDataPath(), Path("env-container/Documents"));
    SetContainerFolder(Path("explicit").c_str()); // the setter wins
    EXPECT_EQ(GetLibraryFolder(), Path("explicit/Library"));
    SetContainerFolder(nullptr);

    environment.Set("QUELLIN_CONTAINER", nullptr);
    environment.Set("HOME", nullptr);
    EXPECT_EQ(GetPersistentDataPath(), "");
    EXPECT_EQ(ShellCachesFolder(), Path("xdg-cache/quellin"));

    // The bundle defaults to the running program's folder.
    char executable[4096];
    const ssize_t length = readlink("/proc/self/exe", executable, sizeof(executable) - 1);
    ASSERT_GT(length, 0);
    executable[length] = '\0';
    std::string folder(executable);
    folder.resize(folder.rfind('/'));
    EXPECT_EQ(std::string(ShellBundlePath()), folder);
    environment.Set("QUELLIN_BUNDLE", Path("env-bundle").c_str());
    EXPECT_EQ(std::string(ShellBundlePath()), Path("env-bundle"));
    EXPECT_FALSE(OnDisk(".local"));
}

TEST_F(PlatformFoldersTest, ApplicationFoldersAreCreatedWhenMissing)
{
    EXPECT_EQ(Application::GetPersistentDataPath(), Path("container/Documents"));
    EXPECT_TRUE(DirectoryExists(Path("container/Documents")));
    EXPECT_EQ(Application::GetTemporaryCachePath(), Path("container/Library/Caches"));
    EXPECT_TRUE(DirectoryExists(Path("container/Library/Caches")));
    EXPECT_EQ(Application::GetDataPath(), Path("bundle/Data"));
    EXPECT_EQ(GetSharedDataFolder(), "Shared");

    // A file in the way: the folder cannot exist, so the answer is empty.
    WriteFile("blocked", "");
    SetContainerFolder(Path("blocked").c_str());
    EXPECT_EQ(Application::GetPersistentDataPath(), "");
}

TEST_F(PlatformFoldersTest, FolderTextsAreKeptWhileTheFolderStaysAndEveryFolderFollowsTheContainerSwitch)
{
    const char* documents = ShellDocumentsFolder();
    EXPECT_EQ(ShellDocumentsFolder(), documents); // the same pointer
    EXPECT_EQ(GetLibraryFolder(), GetLibraryFolder());
    EXPECT_EQ(ShellCachesFolder(), ShellCachesFolder());
    EXPECT_EQ(ShellBundlePath(), ShellBundlePath());

    // The "-container" switch moves every folder; the old text stays valid.
    SetContainerFolder(nullptr);
    ScopedEnvironment environment;
    environment.Set("QUELLIN_CONTAINER", nullptr);
    plat::ProcessInfo::setArguments({"tests", "-container", Path("switched").c_str()});
    EXPECT_EQ(std::string(ShellDocumentsFolder()), Path("switched/Documents"));
    EXPECT_EQ(std::string(GetLibraryFolder()), Path("switched/Library"));
    EXPECT_EQ(std::string(ShellCachesFolder()), Path("switched/Library/Caches"));
    EXPECT_EQ(GetPersistentDataPath(), Path("switched/Documents"));
    EXPECT_EQ(GetTemporaryCachePath(), Path("switched/Library/Caches"));
    EXPECT_EQ(std::string(documents), Path("container/Documents"));
    plat::ProcessInfo::resetArguments();
}

TEST_F(PlatformFoldersTest, BackupExclusionOfFilesThatNeverHadIt)
{
    WriteFile("save.dat", "x");
    EXPECT_FALSE(SetBackupExclusion(Path("save.dat").c_str(), false));
    EXPECT_FALSE(SetBackupExclusion(Path("missing.dat").c_str(), true));
}

TEST(PlatformFonts, TheFallbackFontsAreChosenOnceAndKept)
{
    const char* const* names = ShellGetFallbackFontNames();
    const std::string language = plat::Device::preferredLanguage();
    const auto expected = plat::Device::fallbackFontsForLanguage(language);
    for (int i = 0; i < 4; ++i)
        EXPECT_STREQ(names[i], expected[static_cast<size_t>(i)]);
    plat::Device::resetCaches();
    EXPECT_EQ(ShellGetFallbackFontNames(), names);
    EXPECT_STREQ(ShellGetFallbackFontNames()[0], expected[0]);
}
