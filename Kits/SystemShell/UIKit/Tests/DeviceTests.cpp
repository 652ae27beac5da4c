#include "Kits/SystemShell/UIKit/Device.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <set>
#include <string>
#include <sys/xattr.h>
#include <thread>
#include <vector>

#include "Kits/SystemShell/Foundation/Bundle.h"
#include "Kits/SystemShell/Foundation/Container.h"
#include "Kits/SystemShell/Foundation/Tests/KitTestSupport.h"

using plat::Device;

TEST(Device, GenerationsAndDensitiesOfModels)
{
    struct Case
    {
        const char* model;
        int32_t generation;
        float density;
    };
    const std::vector<Case> cases = {
        {"iPhone5,2", 13, 326.0f},    {"iPhone5,3", 17, 326.0f}, {"iPad6,11", 10002, 264.0f}, {"iPhone2,1", 3, 163.0f},
        {"iPhone2,2", 10001, 326.0f}, {"iPhone7,1", 22, 401.0f}, {"iPhone9,4", 32, 401.0f},   {"iPad2,5", 15, 163.0f},
        {"iPad2,4", 10, 132.0f},      {"iPad4,3", 19, 264.0f},   {"iPad4,4", 20, 326.0f},     {"iPad4,7", 23, 326.0f},
        {"iPad5,0", 10002, 264.0f},   {"iPad5,2", 28, 326.0f},   {"iPad5,3", 24, 264.0f},     {"iPad6,8", 27, 264.0f},
        {"iPad6,4", 30, 264.0f},      {"iPod4,1", 9, 326.0f},    {"iPod7,1", 10003, 326.0f},  {"x86_64", 0, 0.0f},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(Device::generationForModel(c.model), c.generation) << c.model;
        EXPECT_EQ(Device::densityForGeneration(c.generation), c.density) << c.model;
    }
    EXPECT_TRUE(Device::isIPadGeneration(27));
    EXPECT_FALSE(Device::isIPadGeneration(10002));
    // The three fixed models of "-device".
    EXPECT_EQ(Device::generationForModel(Device::modelForChoice("iphone")), 31);
    EXPECT_EQ(Device::generationForModel(Device::modelForChoice("ipad")), 27);
    EXPECT_EQ(Device::generationForModel(Device::modelForChoice("small")), 29);
}

TEST(Device, LanguagesOfPreferredCodes)
{
    const std::vector<std::pair<const char*, int32_t>> cases = {
        {"zh-Hant-TW", 41}, {"zh-Hans-CN", 40}, {"zh-TW", 6}, {"zh-HK", 41}, {"pt-BR", 28}, {"en", 10},
        {"iw", 17},         {"nb-NO", 26},      {"hr", 31},   {"x", 42},     {"", 42},      {"xx-YY", 42}};
    for (const auto& [code, value] : cases)
        EXPECT_EQ(Device::languageForCode(code), value) << code;
}

TEST(Device, FallbackFontsFollowTheLanguage)
{
    EXPECT_STREQ(Device::fallbackFontsForLanguage("zh-Hans")[0], "Heiti TC");
    EXPECT_STREQ(Device::fallbackFontsForLanguage("ko-KR")[0], "Apple SD Gothic Neo");
    EXPECT_STREQ(Device::fallbackFontsForLanguage("ja")[0], "Hiragino Kaku Gothic ProN");
    EXPECT_STREQ(Device::fallbackFontsForLanguage("")[0], "Hiragino Kaku Gothic ProN");
    EXPECT_STREQ(Device::fallbackFontsForLanguage("ko")[5], "AppleGothic");
    // The desktop's list: the CJK face of the language's own variant first, then the others.
    struct Case
    {
        const char* language;
        const char* firstCjk;
    };
    for (const Case& c :
         {Case{"ja", "Noto Sans CJK JP"}, Case{"", "Noto Sans CJK JP"}, Case{"ko-KR", "Noto Sans CJK KR"},
          Case{"zh-Hans", "Noto Sans CJK SC"}, Case{"zh-Hant", "Noto Sans CJK TC"}, Case{"zh-TW", "Noto Sans CJK TC"},
          Case{"en-US", "Noto Sans CJK JP"}})
    {
        const auto names = Device::desktopFallbackFontsForLanguage(c.language);
        EXPECT_STREQ(names[0], "Noto Sans") << c.language;
        EXPECT_STREQ(names[2], c.firstCjk) << c.language;
        int cjk = 0;
        size_t count = 0;
        while (names[count] != nullptr)
            cjk += std::string(names[count++]).rfind("Noto Sans CJK ", 0) == 0;
        EXPECT_EQ(cjk, 4) << c.language << ": each variant once";
        EXPECT_EQ(count, names.size() - 1) << "null-terminated";
    }
}

TEST(Device, ProvisioningProfilesGiveTheirBuildTypes)
{
    const auto profile = [](const std::string& body) {
        // The signed envelope around the list: bytes before and after it.
        return std::string("\x30\x80\x06\x09garbage", 12) + "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict>" +
               body + "</dict></plist>\x00\xA0trailer";
    };
    const std::string devices = "<key>ProvisionedDevices</key><array><string>abc</string></array>";
    struct Case
    {
        std::string bytes;
        int32_t type;
    };
    const std::vector<Case> cases = {
        {"", 0},
        {profile(""), 1},
        {profile("<key>ProvisionedDevices</key><array/>"), 1},
        {profile(devices + "<key>Entitlements</key><dict><key>get-task-allow</key><true/></dict>"), 2},
        {profile(devices + "<key>Entitlements</key><dict><key>get-task-allow</key><false/></dict>"), 3},
        {profile(devices + "<key>ProvisionsAllDevices</key><true/>"), 4},
        {"<plist version=\"1.0\"><dict><key>a</key>", 0},         // never closed
        {"<plist version=\"1.0\"><dict><key>a</key></plist>", 0}, // not a property list
        {"<plist version=\"1.0\"><array></array></plist>", 0},    // not a dictionary
    };
    for (const Case& c : cases)
        EXPECT_EQ(Device::buildTypeForProfile(c.bytes), c.type) << c.bytes;
}

TEST(Device, ReachabilityIsNeverTheCarrierNetwork)
{
    const int32_t reachability = Device::reachabilityOfInterfaces();
    EXPECT_TRUE(reachability == 0 || reachability == 2) << reachability;
}

class DeviceFiles : public plat_test::TempFolderTest
{
protected:
    void SetUp() override
    {
        TempFolderTest::SetUp();
        Device::resetCaches();
    }
    void TearDown() override
    {
        plat::Container::setFolder(nullptr);
        plat::Bundle::setMainBundleFolder(nullptr);
        Device::resetCaches();
        TempFolderTest::TearDown();
    }
};

TEST_F(DeviceFiles, TheVendorIdentifierIsMadeOnceFromAnyThreadAndKeptInTheContainer)
{
    plat::Container::setFolder(path("container").c_str());
    std::vector<std::string> answers(8);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < answers.size(); ++i)
        threads.emplace_back([&answers, i] { answers[i] = Device::vendorIdentifier(); });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(std::set<std::string>(answers.begin(), answers.end()).size(), 1u);
    ASSERT_EQ(answers[0].size(), 36u);
    // A later run of the same installation reads it back.
    Device::resetCaches();
    EXPECT_EQ(Device::vendorIdentifier(), answers[0]);
    // Another installation makes its own.
    plat::Container::setFolder(path("other").c_str());
    Device::resetCaches();
    EXPECT_NE(Device::vendorIdentifier(), answers[0]);
}

TEST_F(DeviceFiles, CorruptInfoAndProfileGiveTheDefaults)
{
    writeFile("bundle/Info.plist", "<?xml version=\"1.0\"?><plist><dict><key>CFBundleIdentifier</key>");
    writeFile("bundle/embedded.mobileprovision", "<plist><dict><key>ProvisionsAllDevices</key><tru");
    plat::Bundle::setMainBundleFolder(path("bundle").c_str());
    plat_test::LogCapture log; // the unreadable Info.plist is reported once
    EXPECT_EQ(Device::bundleIdentifier(), "");
    EXPECT_EQ(Device::bundleVersion(), "");
    EXPECT_EQ(Device::provisioningBuildType(), 0);
    EXPECT_EQ(Device::installerStoreName(), "");

    writeFile("good/Info.plist", "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>CFBundleIdentifier</key>"
                                 "<string>com.example.game</string><key>CFBundleVersion</key><string>7</string>"
                                 "</dict></plist>");
    writeFile("good/embedded.mobileprovision", "<plist version=\"1.0\"><dict></dict></plist>");
    plat::Bundle::setMainBundleFolder(path("good").c_str());
    Device::resetCaches();
    EXPECT_EQ(Device::bundleIdentifier(), "com.example.game");
    EXPECT_EQ(Device::bundleVersion(), "7");
    EXPECT_EQ(Device::installerStoreName(), "Apple Store");
}

TEST_F(DeviceFiles, BackupExclusionSetsAndRemovesTheAttribute)
{
    writeFile("save.dat", "x");
    const std::string file = path("save.dat");
    // Removing an exclusion that never existed fails.
    EXPECT_FALSE(Device::setBackupExclusion(file.c_str(), false));
    EXPECT_FALSE(Device::setBackupExclusion(path("missing").c_str(), true));
    EXPECT_FALSE(Device::setBackupExclusion(nullptr, true));
    if (!Device::setBackupExclusion(file.c_str(), true))
        GTEST_SKIP() << "this file system refuses user extended attributes (errno " << errno << ")";
    unsigned char value = 0;
    ASSERT_EQ(getxattr(file.c_str(), "user.com.apple.MobileBackup", &value, 1), 1);
    EXPECT_EQ(value, 1);
    EXPECT_TRUE(Device::setBackupExclusion(file.c_str(), false));

    // The file-flag form: nothing to do answers true without touching the file.
    struct Case
    {
        uint32_t fileFlags, flags;
        bool result;
        bool excluded;
    };
    for (const Case& c : {Case{0, 1, true, false}, Case{1, 0, true, false}, Case{1, 1, true, true},
                          Case{8, 0, false, false}, Case{9, 8, true, true}})
    {
        removexattr(file.c_str(), "user.com.apple.MobileBackup");
        EXPECT_EQ(Device::setFileBackupFlag(file.c_str(), c.fileFlags, c.flags), c.result)
            << c.fileFlags << "/" << c.flags;
        EXPECT_EQ(getxattr(file.c_str(), "user.com.apple.MobileBackup", &value, 1) == 1, c.excluded);
    }
}
