#include "Kits/SystemShell/Foundation/Bundle.h"

#include "Kits/SystemShell/Foundation/Container.h"
#include "Kits/SystemShell/Foundation/FileOperations.h"
#include "Kits/SystemShell/Foundation/ProcessInfo.h"
#include "Kits/SystemShell/Foundation/PropertyList.h"
#include "Kits/SystemShell/Foundation/Tests/KitTestSupport.h"

using plat::Bundle;
using plat::Container;
using plat::ProcessInfo;
using plat::Value;
using namespace plat_test;

namespace
{
class FolderRulesTest : public TempFolderTest
{
protected:
    void TearDown() override
    {
        Container::setFolder(nullptr);
        Bundle::setMainBundleFolder(nullptr);
        ProcessInfo::resetArguments();
        TempFolderTest::TearDown();
    }
};
} // namespace

TEST_F(FolderRulesTest, ContainerFolderComesFromSetterSwitchEnvironmentOrXdg)
{
    ScopedEnvironment environment;
    environment.set("QUELLIN_CONTAINER", nullptr);
    environment.set("HOME", m_Root.c_str());
    environment.set("XDG_DATA_HOME", nullptr);
    environment.set("XDG_CONFIG_HOME", "relative/ignored");
    environment.set("XDG_CACHE_HOME", path("xdg-cache").c_str());
    ProcessInfo::setArguments({"player"});

    EXPECT_EQ(Container::folder(), "");
    EXPECT_EQ(Container::documentsPath(), path(".local/share/quellin"));
    EXPECT_EQ(Container::libraryPath(), path(".config/quellin"));
    EXPECT_EQ(Container::preferencesPath(), path(".config/quellin/Preferences"));
    EXPECT_EQ(Container::cachesPath(), path("xdg-cache/quellin"));
    EXPECT_EQ(Container::temporaryPath(), path("xdg-cache/quellin/tmp"));

    environment.set("QUELLIN_CONTAINER", path("env").c_str());
    EXPECT_EQ(Container::documentsPath(), path("env/Documents"));
    ProcessInfo::setArguments({"player", "-container", "relative-container"}); // against the launch directory
    EXPECT_EQ(Container::folder(), plat::AppendPath(ProcessInfo::launchDirectory(), "relative-container"));
    Container::setFolder(path("explicit").c_str());
    EXPECT_EQ(Container::folder(), path("explicit"));
    EXPECT_EQ(Container::cachesPath(), path("explicit/Library/Caches"));
    EXPECT_EQ(Container::preferencesPath(), path("explicit/Library/Preferences"));
    EXPECT_EQ(Container::temporaryPath(), path("explicit/tmp"));
    Container::setFolder("relative"); // ignored: back to the rules
    EXPECT_NE(Container::folder(), "relative");

    EXPECT_FALSE(exists("explicit"));
    Container::setFolder(path("explicit").c_str());
    ASSERT_TRUE(Container::createFolders());
    for (const char* folder : {"Documents", "Library/Caches", "Library/Preferences", "tmp"})
        EXPECT_TRUE(plat::IsDirectory(path(std::string("explicit/") + folder))) << folder;
}

TEST_F(FolderRulesTest, MainBundleFolderAndInfoDictionary)
{
    ScopedEnvironment environment;
    environment.set("QUELLIN_BUNDLE", nullptr);
    ProcessInfo::setArguments({"player"});
    EXPECT_EQ(Bundle::mainBundleFolder(), plat::DeleteLastPathComponent(ProcessInfo::executablePath()));
    environment.set("QUELLIN_BUNDLE", path("env-bundle").c_str());
    EXPECT_EQ(Bundle::mainBundleFolder(), path("env-bundle"));
    ProcessInfo::setArguments({"player", "-bundle", path("switch-bundle")});
    EXPECT_EQ(Bundle::mainBundleFolder(), path("switch-bundle"));

    writeFile("app/Info.plist", "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict>"
                                "<key>CFBundleIdentifier</key><string>com.quellin.game</string>"
                                "<key>CFBundleExecutable</key><string>quellin-player</string>"
                                "<key>UIStatusBarHidden</key><true/></dict></plist>");
    writeFile("app/Data/level0", "x");
    writeFile("app/Data/level1", "x");
    writeFile("app/Data/sharedassets0.assets", "x");
    Bundle::setMainBundleFolder(path("app").c_str());
    std::shared_ptr<Bundle> bundle = Bundle::mainBundle();
    EXPECT_EQ(bundle->bundlePath(), path("app"));
    EXPECT_EQ(bundle->bundleIdentifier(), "com.quellin.game");
    EXPECT_EQ(bundle->executablePath(), path("app/quellin-player"));
    EXPECT_TRUE(bundle->objectForInfoDictionaryKey("UIStatusBarHidden")->boolValue());
    EXPECT_EQ(bundle->pathForResource("level0", "", "Data"), path("app/Data/level0"));
    EXPECT_EQ(bundle->pathForResource("sharedassets0", "assets", "Data"), path("app/Data/sharedassets0.assets"));
    EXPECT_EQ(bundle->pathForResource("missing", "", "Data"), "");
    EXPECT_EQ(bundle->pathsForResourcesOfType("", "Data").size(), 3u);
    EXPECT_EQ(bundle->pathsForResourcesOfType("assets", "Data"),
              std::vector<std::string>{path("app/Data/sharedassets0.assets")});
    EXPECT_FALSE(Bundle::bundleWithPath(path("nowhere")));
}

TEST_F(FolderRulesTest, BadInfoPlistGivesOneLogLineAndAnEmptyDictionary)
{
    std::string binary;
    ASSERT_TRUE(plat::PropertyList::writeBinary(
        Value::dictionary({{"CFBundleIdentifier", Value::string("com.quellin.bin")}}), binary, nullptr));
    const struct
    {
        const char* name;
        std::string content;
        size_t logLines;
    } cases[] = {
        {"binary is fine", binary, 0},
        {"truncated", "<plist><dict><key>CFBundleIdentifier</key><string>com.q", 1},
        {"truncated binary", binary.substr(0, binary.size() - 10), 1},
        {"not a property list", "\x89PNG\r\n\x1a\n", 1},
        {"10,000 levels deep", NestedXml(10000), 1},
        {"not a dictionary", "<plist><string>hi</string></plist>", 1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        writeFile("bad/Info.plist", c.content);
        LogCapture log;
        std::shared_ptr<Bundle> bundle = Bundle::bundleWithPath(path("bad"));
        ASSERT_TRUE(bundle);
        EXPECT_EQ(log.count(), c.logLines);
        EXPECT_TRUE(bundle->infoDictionary().isDictionary());
        if (c.logLines)
        {
            EXPECT_TRUE(log.contains("Info.plist"));
            EXPECT_EQ(bundle->infoDictionary().count(), 0u);
            EXPECT_EQ(bundle->bundleIdentifier(), "");
        }
        else
            EXPECT_EQ(bundle->bundleIdentifier(), "com.quellin.bin");
    }
    // No Info.plist at all is not an error.
    LogCapture log;
    std::filesystem::create_directories(path("plain"));
    EXPECT_EQ(Bundle::bundleWithPath(path("plain"))->infoDictionary().count(), 0u);
    EXPECT_EQ(log.count(), 0u);
}
