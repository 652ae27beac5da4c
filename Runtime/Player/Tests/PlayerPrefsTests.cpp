#include "Runtime/Player/PlayerPrefs.h"

#include "Kits/SystemShell/Foundation/Bundle.h"
#include "Kits/SystemShell/Foundation/Container.h"
#include "Kits/SystemShell/Foundation/Log.h"
#include "Kits/SystemShell/Foundation/ProcessInfo.h"
#include "Kits/SystemShell/Foundation/PropertyList.h"
#include "Kits/SystemShell/Foundation/UserDefaults.h"
#include "Runtime/Player/PlayerPrefsPreferenceStore.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <vector>

namespace
{
std::vector<std::string> s_LogLines;
std::mutex s_LogLock;

// A container, a bundle with an identifier and a command line of the test's own; the
// standard user defaults are made afresh from them.
class PlayerPrefsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::string pattern = "/tmp/quellin-prefs-XXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        m_Root = pattern;
        std::filesystem::create_directories(m_Root + "/bundle");
        FILE* info = std::fopen((m_Root + "/bundle/Info.plist").c_str(), "wb");
        ASSERT_NE(info, nullptr);
        std::fputs("<plist><dict><key>CFBundleIdentifier</key><string>com.quellin.prefs</string></dict></plist>", info);
        std::fclose(info);
        plat::Container::setFolder((m_Root + "/container").c_str());
        plat::Bundle::setMainBundleFolder((m_Root + "/bundle").c_str());
        setArguments({"player"});
        s_LogLines.clear();
        plat::SetLogHook([](plat::LogLevel, const char* text) {
            std::lock_guard<std::mutex> guard(s_LogLock);
            s_LogLines.push_back(text);
        });
    }

    void TearDown() override
    {
        plat::UserDefaults::resetStandardUserDefaults();
        plat::SetLogHook(nullptr);
        plat::ProcessInfo::resetArguments();
        plat::Container::setFolder(nullptr);
        plat::Bundle::setMainBundleFolder(nullptr);
        std::error_code ignored;
        std::filesystem::remove_all(m_Root, ignored);
    }

    void setArguments(std::vector<std::string> arguments)
    {
        plat::ProcessInfo::setArguments(std::move(arguments));
        plat::UserDefaults::resetStandardUserDefaults();
    }

    // Saves, forgets everything in memory, and loads the file again.
    void saveAndReload()
    {
        PlayerPrefs::Save();
        plat::UserDefaults::resetStandardUserDefaults();
    }

    std::string prefsFile() const { return m_Root + "/container/Library/Preferences/com.quellin.prefs.plist"; }

    std::string m_Root;
};
} // namespace

TEST_F(PlayerPrefsTest, ReadingRules)
{
    // Another component of the application writing to the same defaults.
    auto other = []() -> plat::UserDefaults& { return plat::UserDefaults::standardUserDefaults(); };
    const struct
    {
        const char* name;
        std::function<void()> write;
        bool reload;
        std::function<void()> check;
    } cases[] = {
        {"'@' is stored as '_'", [] { PlayerPrefs::SetInt("a@b", 5); }, false,
         [] {
             EXPECT_EQ(PlayerPrefs::GetInt("a_b", 0), 5);
             EXPECT_EQ(PlayerPrefs::GetInt("a@b", 0), 5);
             EXPECT_FALSE(PlayerPrefs::HasKey("ab"));
         }},
        {"a float does not read as an int", [] { PlayerPrefs::TrySetFloat("f", 1.5f); }, false,
         [] {
             EXPECT_EQ(PlayerPrefs::GetInt("f", 7), 7);
             EXPECT_EQ(PlayerPrefs::GetFloat("f", 0.0f), 1.5f);
         }},
        {"an int does not read as a float", [] { PlayerPrefs::SetInt("i", 3); }, false,
         [] {
             EXPECT_EQ(PlayerPrefs::GetFloat("i", 2.5f), 2.5f);
             EXPECT_EQ(PlayerPrefs::GetString("i", "none"), "none");
         }},
        {"a string is no int, but the key exists", [] { PlayerPrefs::SetString("s", "12"); }, false,
         [] {
             EXPECT_EQ(PlayerPrefs::GetInt("s", 9), 9);
             EXPECT_TRUE(PlayerPrefs::HasKey("s"));
             EXPECT_EQ(PlayerPrefs::GetString("s", ""), "12");
         }},
        {"another component's 64-bit number reads as its low 32 bits",
         [&] { other().setInteger("wide", 4294967301LL); }, true, [] { EXPECT_EQ(PlayerPrefs::GetInt("wide", 0), 5); }},
        {"-1 survives a save and a reload", [] { PlayerPrefs::SetInt("minus", -1); }, true,
         [] { EXPECT_EQ(PlayerPrefs::GetInt("minus", 0), -1); }},
        {"a float read back from the file (type code 'd') is still a float",
         [] { PlayerPrefs::TrySetFloat("volume", 0.3f); }, true,
         [] {
             EXPECT_EQ(plat::UserDefaults::standardUserDefaults().objectForKey("volume").objCType(), 'd');
             EXPECT_EQ(PlayerPrefs::GetFloat("volume", 0.0f), 0.3f);
             EXPECT_EQ(PlayerPrefs::GetInt("volume", -7), -7);
         }},
        {"another component's boolean reads as an int", [&] { other().setBool("flag", true); }, true,
         [] { EXPECT_EQ(PlayerPrefs::GetInt("flag", 0), 1); }},
        {"other objects count only for HasKey",
         [&] { other().setObject("list", plat::Value::array({plat::Value::numberWithInt(1)})); }, true,
         [] {
             EXPECT_TRUE(PlayerPrefs::HasKey("list"));
             EXPECT_EQ(PlayerPrefs::GetInt("list", 4), 4);
             EXPECT_EQ(PlayerPrefs::GetString("list", "d"), "d");
         }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        c.write();
        if (c.reload)
            saveAndReload();
        c.check();
    }
}

TEST_F(PlayerPrefsTest, DeleteAllRemovesWhatOthersStoredButNotOtherDomains)
{
    setArguments({"player", "-FromCommandLine", "yes"});
    PlayerPrefs::SetInt("mine", 1);
    plat::UserDefaults::standardUserDefaults().setObject("theirs", plat::Value::string("cloud id"));
    PlayerPrefs::DeleteAll();
    EXPECT_FALSE(PlayerPrefs::HasKey("mine"));
    EXPECT_FALSE(PlayerPrefs::HasKey("theirs"));
    EXPECT_TRUE(PlayerPrefs::HasKey("AppleLanguages"));
    EXPECT_TRUE(PlayerPrefs::HasKey("FromCommandLine"));
    saveAndReload();
    EXPECT_FALSE(PlayerPrefs::HasKey("theirs"));
}

TEST_F(PlayerPrefsTest, CommandLineOverridesWithoutChangingTheFile)
{
    PlayerPrefs::SetString("Difficulty", "easy");
    saveAndReload();

    setArguments({"player", "-Difficulty", "hard"});
    EXPECT_EQ(PlayerPrefs::GetString("Difficulty", ""), "hard");
    PlayerPrefs::Save();
    setArguments({"player"});
    EXPECT_EQ(PlayerPrefs::GetString("Difficulty", ""), "easy");
    plat::Value stored;
    ASSERT_TRUE(plat::PropertyList::readFile(prefsFile(), stored, nullptr));
    EXPECT_EQ(stored.objectForKey("Difficulty")->stringValue(), "easy");
}

TEST_F(PlayerPrefsTest, LanguagesComeFromLanguageThenLang)
{
    const char* oldLanguage = std::getenv("LANGUAGE");
    const char* oldLang = std::getenv("LANG");
    const std::string savedLanguage = oldLanguage ? oldLanguage : "";
    const std::string savedLang = oldLang ? oldLang : "";

    unsetenv("LANGUAGE");
    setenv("LANG", "pt_BR.UTF-8", 1);
    plat::UserDefaults::resetStandardUserDefaults();
    EXPECT_EQ(plat::UserDefaults::standardUserDefaults().arrayForKey("AppleLanguages").arrayValue().at(0).stringValue(),
              "pt-BR");

    setenv("LANGUAGE", "ja_JP:en", 1);
    plat::UserDefaults::resetStandardUserDefaults();
    EXPECT_EQ(plat::UserDefaults::standardUserDefaults().arrayForKey("AppleLanguages").arrayValue().at(0).stringValue(),
              "ja-JP");

    oldLanguage ? setenv("LANGUAGE", savedLanguage.c_str(), 1) : unsetenv("LANGUAGE");
    oldLang ? setenv("LANG", savedLang.c_str(), 1) : unsetenv("LANG");
}

TEST_F(PlayerPrefsTest, AwkwardTextRoundTripsOrBecomesEmpty)
{
    const struct
    {
        const char* name;
        const char* key;
        const char* value;
        const char* storedKey;   // as read back
        const char* storedValue; // as read back
    } cases[] = {
        {"markup in the value", "markup", "<b>&amp; ]]></b>", "markup", "<b>&amp; ]]></b>"},
        {"markup in the key", "<key & more>", "v", "<key & more>", "v"},
        {"control characters", "ctl\x01key", "tab\tbell\x07\r\nend", "ctl\x01key", "tab\tbell\x07\r\nend"},
        {"value that is not UTF-8", "badValue", "abc\xFF\xFE", "badValue", ""},
        {"key that is not UTF-8", "bad\xC3\x28key", "lost key", "", "lost key"},
    };
    for (const auto& c : cases)
        PlayerPrefs::SetString(c.key, c.value);
    PlayerPrefs::SetInt("survivor", 42);
    saveAndReload();

    plat::Value stored;
    std::string error;
    ASSERT_TRUE(plat::PropertyList::readFile(prefsFile(), stored, &error)) << error;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PlayerPrefs::GetString(c.storedKey, "missing"), c.storedValue);
    }
    EXPECT_EQ(PlayerPrefs::GetInt("survivor", 0), 42);
    EXPECT_TRUE(s_LogLines.empty());
}

TEST_F(PlayerPrefsTest, BoundaryValuesSurviveASaveAndAReload)
{
    const float kInfinity = std::numeric_limits<float>::infinity();
    const struct
    {
        const char* key;
        float value;
    } floats[] = {
        {"+0", 0.0f},
        {"-0", -0.0f},
        {"+inf", kInfinity},
        {"-inf", -kInfinity},
        {"nan", std::numeric_limits<float>::quiet_NaN()},
        {"max", std::numeric_limits<float>::max()},
        {"lowest", std::numeric_limits<float>::lowest()},
        {"subnormal", std::numeric_limits<float>::denorm_min()},
    };
    const int32_t ints[] = {0, -1, 1, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()};
    std::vector<std::pair<std::string, std::string>> strings = {
        {"astral", "\xF0\x9F\x98\x80 \xF0\x9D\x84\x9E \xF4\x8F\xBF\xBF"},
        {"line ends", "a\r\nb\rc\n"},
    };
    for (int code = 1; code < 0x20; ++code)
        strings.emplace_back("control " + std::to_string(code), std::string("<") + static_cast<char>(code) + ">");
    // Where the platform can keep it, a key may hold the same characters.
    strings.emplace_back("key\x07with bell", "v");

    for (const auto& f : floats)
        PlayerPrefs::TrySetFloat((std::string("float ") + f.key).c_str(), f.value);
    for (int32_t value : ints)
        PlayerPrefs::SetInt(("int " + std::to_string(value)).c_str(), value);
    for (const auto& [key, value] : strings)
        PlayerPrefs::SetString(key.c_str(), value.c_str());
    // Another component's unsigned number above 2^63: kept as it is, read as its low 32 bits.
    plat::UserDefaults::standardUserDefaults().setObject("wide", plat::Value::numberWithUnsignedLongLong(~0ull - 1));
    saveAndReload();

    for (const auto& f : floats)
    {
        SCOPED_TRACE(f.key);
        const float back = PlayerPrefs::GetFloat((std::string("float ") + f.key).c_str(), 12.0f);
        EXPECT_EQ(std::memcmp(&back, &f.value, sizeof(float)), 0) << back;
    }
    for (int32_t value : ints)
        EXPECT_EQ(PlayerPrefs::GetInt(("int " + std::to_string(value)).c_str(), 12), value);
    for (const auto& [key, value] : strings)
        EXPECT_EQ(PlayerPrefs::GetString(key.c_str(), "missing"), value) << key;
    EXPECT_EQ(PlayerPrefs::GetInt("wide", 12), -2);

    // A later save writes the unsigned number back unchanged, in a file standard readers take.
    PlayerPrefs::SetInt("later", 1);
    saveAndReload();
    plat::Value stored;
    std::string error;
    ASSERT_TRUE(plat::PropertyList::readFile(prefsFile(), stored, &error)) << error;
    ASSERT_NE(stored.objectForKey("wide"), nullptr);
    EXPECT_EQ(*stored.objectForKey("wide"), plat::Value::numberWithUnsignedLongLong(~0ull - 1));
    EXPECT_EQ(PlayerPrefs::GetString("control 1", ""), std::string("<\x01>"));
    // XML readers refuse a file with these characters in it: the file must not be XML then.
    std::ifstream file(prefsFile(), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (!bytes.starts_with("bplist00"))
    {
        for (char c : bytes)
            EXPECT_FALSE(c >= 0 && c < 0x20 && c != '\t' && c != '\n' && c != '\r') << int(c);
    }
    EXPECT_TRUE(s_LogLines.empty());
}

TEST_F(PlayerPrefsTest, AnUnreadableFileIsLoggedOnceAndKept)
{
    std::filesystem::create_directories(std::filesystem::path(prefsFile()).parent_path());
    std::FILE* f = std::fopen(prefsFile().c_str(), "wb");
    std::fputs("<plist><dict><key>a</key><integer>1", f);
    std::fclose(f);
    plat::UserDefaults::resetStandardUserDefaults();
    EXPECT_EQ(PlayerPrefs::GetInt("a", -1), -1);
    EXPECT_EQ(s_LogLines.size(), 1u);
    PlayerPrefs::SetInt("b", 2);
    PlayerPrefs::Save();
    EXPECT_TRUE(std::filesystem::exists(prefsFile() + ".unreadable"));
    EXPECT_EQ(s_LogLines.size(), 1u);
}

TEST_F(PlayerPrefsTest, PreferenceStoreAdapterPersistsThroughTheSameDefaults)
{
    SetPreferenceStore(&GetPlayerPrefsPreferenceStore());
    SetPreferenceBool("Quellin@MuteOnStart", true);
    EXPECT_EQ(PlayerPrefs::GetString("Quellin_MuteOnStart", ""), "yes");
    saveAndReload();
    EXPECT_TRUE(GetPreferenceBool("Quellin@MuteOnStart", false));
    SetPreferenceBool("Quellin@MuteOnStart", false);
    saveAndReload();
    EXPECT_FALSE(GetPreferenceBool("Quellin@MuteOnStart", true));
    SetPreferenceStore(nullptr);
}

TEST(PlayerPrefsConversion, PlatformAndEngineStrings)
{
    const std::string platform = "ol\xC3\xA1";
    EXPECT_EQ(ShellNSStringToEngineString(&platform), "ol\xC3\xA1");
    EXPECT_EQ(ShellNSStringToEngineString(nullptr), "");
    EXPECT_EQ(ShellEngineStringToNSString("fine"), "fine");
    EXPECT_EQ(ShellEngineStringToNSString("bad\xC0\xAF"), ""); // an overlong form
    EXPECT_EQ(ShellEngineStringToNSString(nullptr), "");
}
