// The file-backed preference store over a persistent data folder of the test's own: the four value
// kinds through a flush and a reload (and a fresh process), defaults, conversions, escaping, the
// file as written, damaged files that leave the other keys loaded, and a flush that cannot
// replace the file.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "Game/Toolkit/FilePrefs.h"
#include "Kits/SystemShell/Foundation/Container.h"
#include "ScriptAPI/Application.h"
#include "Tests/Support/LogRecorder.h"
#include "scriptrt/Exception.h"

namespace
{
using Game::FilePrefs;
using scriptrt::Ref;
using System::String;

constexpr const char* kSecondRunVariable = "QUELLIN_FILEPREFS_SECOND_RUN";

std::string Utf8(const Ref<String>& s)
{
    return s.object() ? s->ToUTF8() : "<null>";
}

std::string RaisedClass(const std::function<void()>& f)
{
    try
    {
        f();
    }
    catch (scriptrt::Catch<System::Exception> e)
    {
        return scriptrt::ClassGetFullName(e->GetClassInfo());
    }
    return "";
}

class FilePrefsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        std::string pattern = "/tmp/quellin-fileprefs-XXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root = pattern;
        Attach(root);
    }
    void TearDown() override
    {
        FilePrefs::Unload();
        plat::Container::setFolder(nullptr);
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }
    void Attach(const std::string& folder)
    {
        root = folder;
        plat::Container::setFolder((root + "/container").c_str());
        FilePrefs::Unload();
        path = QuellinEngine::Application::get_persistentDataPath()->ToUTF8() + "/FilePrefs.txt";
    }
    // What the next run of the game would find: the table forgotten, the file read again.
    static void Restart() { FilePrefs::Unload(); }
    std::string FileText() const
    {
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    void WriteFile(const std::string& bytes) const { std::ofstream(path, std::ios::binary) << bytes; }
    bool FileExists() const { return std::filesystem::exists(path); }

    std::string root;
    std::string path;
};
} // namespace

TEST_F(FilePrefsTest, TheFourKindsComeBackAfterAFlushAndAReload)
{
    FilePrefs::SetString("name"_s, "Nordkapp"_s);
    FilePrefs::SetInt("coins"_s, -42);
    FilePrefs::SetFloat("volume"_s, 0.1f);
    FilePrefs::SetFloat("precise"_s, 1.23456789f);
    FilePrefs::SetBool("sound"_s, true);
    EXPECT_FALSE(FileExists()) << "nothing is written before Flush";
    FilePrefs::Flush();
    ASSERT_TRUE(FileExists());
    EXPECT_NE(FileText().find("sound%|True%|bool"), std::string::npos);

    Restart();
    EXPECT_EQ(Utf8(FilePrefs::GetString("name"_s)), "Nordkapp");
    EXPECT_EQ(FilePrefs::GetInt("coins"_s), -42);
    EXPECT_EQ(FilePrefs::GetFloat("volume"_s), 0.1f);
    EXPECT_EQ(FilePrefs::GetFloat("precise"_s), 1.234568f); // seven significant digits
    EXPECT_TRUE(FilePrefs::GetBool("sound"_s));
    EXPECT_EQ(FilePrefs::GetInt("coins"_s, 5), -42);
    // Keys are exact.
    EXPECT_FALSE(FilePrefs::HasKey("Coins"_s));
}

TEST_F(FilePrefsTest, MissingKeysGiveTheirDefaultsAndOnlyTheDefaultTakingGettersStoreThem)
{
    EXPECT_EQ(FilePrefs::GetInt("a"_s), 0);
    EXPECT_EQ(FilePrefs::GetFloat("b"_s), 0.0f);
    EXPECT_FALSE(FilePrefs::GetBool("c"_s));
    EXPECT_TRUE(FilePrefs::GetString("d"_s) == nullptr);
    FilePrefs::Flush();
    EXPECT_FALSE(FileExists()) << "reads without defaults change nothing";

    EXPECT_EQ(FilePrefs::GetInt("a"_s, 7), 7);
    EXPECT_EQ(FilePrefs::GetFloat("b"_s, 2.5f), 2.5f);
    EXPECT_TRUE(FilePrefs::GetBool("c"_s, true));
    EXPECT_EQ(Utf8(FilePrefs::GetString("d"_s, "x"_s)), "x");
    FilePrefs::Flush();
    Restart();
    EXPECT_EQ(FilePrefs::GetInt("a"_s), 7);
    EXPECT_EQ(FilePrefs::GetFloat("b"_s), 2.5f);
    EXPECT_TRUE(FilePrefs::GetBool("c"_s));
    EXPECT_EQ(Utf8(FilePrefs::GetString("d"_s)), "x");
}

TEST_F(FilePrefsTest, ValuesOfAnotherKindConvertOrRaise)
{
    FilePrefs::SetString("n"_s, "42"_s);
    EXPECT_EQ(FilePrefs::GetInt("n"_s), 42);
    FilePrefs::Flush();
    EXPECT_NE(FileText().find("n%|42%|int"), std::string::npos) << "converted for good: " << FileText();
    EXPECT_EQ(Utf8(FilePrefs::GetString("n"_s)), "42");

    FilePrefs::SetString("f"_s, "2.5"_s);
    EXPECT_EQ(FilePrefs::GetFloat("f"_s), 2.5f);
    FilePrefs::SetString("bad"_s, "twelve"_s);
    EXPECT_EQ(RaisedClass([] { FilePrefs::GetInt("bad"_s); }), "System.FormatException");
    EXPECT_EQ(RaisedClass([] { FilePrefs::GetInt("bad"_s, 1); }), "System.InvalidCastException");
    EXPECT_EQ(RaisedClass([] { FilePrefs::GetBool("n"_s); }), "System.InvalidCastException");
    EXPECT_EQ(Utf8(FilePrefs::GetString("sound"_s, "on"_s)), "on");
}

TEST_F(FilePrefsTest, ReservedTextsInKeysAndValuesAreEscapedAndComeBackUnchanged)
{
    const char16_t* texts[] = {u"100%", u"a%|b", u"line\nbreak", u"%25 and %0A", u"%2570", u"", u"\u00e9\u20ac"};
    int i = 0;
    for (const char16_t* text : texts)
    {
        Ref<String> value = String::FromUTF16(text);
        FilePrefs::SetString(String::Concat(value, scriptrt::ToStringOf(i++)), value);
    }
    FilePrefs::Flush();
    const std::string file = FileText();
    EXPECT_EQ(std::count(file.begin(), file.end(), '\n'), 6) << "one line per entry: " << file;
    Restart();
    i = 0;
    for (const char16_t* text : texts)
    {
        Ref<String> value = String::FromUTF16(text);
        EXPECT_EQ(Utf8(FilePrefs::GetString(String::Concat(value, scriptrt::ToStringOf(i++)))), Utf8(value));
    }
    EXPECT_EQ(Utf8(FilePrefs::EscapeText("%\n"_s)), "%25%0A");
    EXPECT_EQ(Utf8(FilePrefs::UnescapeText("%2570%0A"_s)), "%70\n");
}

TEST_F(FilePrefsTest, DeletionsReachTheFileOnlyWithTheNextFlushAfterAWrite)
{
    WriteFile("keep%|1%|int");
    FilePrefs::DeleteAll();
    FilePrefs::Flush();
    EXPECT_EQ(FileText(), "keep%|1%|int") << "a store never written leaves the file as it is";
    FilePrefs::SetInt("other"_s, 2);
    FilePrefs::DeleteKey("other"_s);
    FilePrefs::Flush();
    EXPECT_EQ(FileText(), "");
}

TEST_F(FilePrefsTest, DamagedFilesLeaveTheOtherKeysLoaded)
{
    const std::string good = "good%|5%|int";
    struct Case
    {
        const char* what;
        std::string bytes;
        int warnings;
        int errors;
        bool goodLoaded;
    } cases[] = {
        {"empty", "", 0, 0, false},
        {"only the good line", good, 0, 0, true},
        {"a trailing line end", good + "\n", 0, 0, true},
        {"short pieces", "lonely\n" + good + "\nhalf%|1\n\n", 1, 0, true},
        {"truncated last line", good + "\ncut%|1", 1, 0, true},
        {"four fields", good + "\nx%|1%|int%|extra", 1, 0, true},
        {"a repeated key", "good%|1%|int\n" + good, 0, 0, true},
        {"unknown tags", "u1%|a%|when\nu2%|b%|when\n" + good, 0, 1, true},
        {"a value its tag cannot read", "n%|abc%|int\n" + good, 1, 0, true},
        {"binary", std::string("\x00\xff\xfe%|\x01\n", 7) + good + std::string("\n\x80\x81%|\x00%|int", 11), 2, 0,
         true},
        {"byte-order mark", "\xEF\xBB\xBF" + good, 0, 0, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        WriteFile(c.bytes);
        Restart();
        LogRecorder log;
        EXPECT_EQ(FilePrefs::HasKey("good"_s), c.goodLoaded);
        if (c.goodLoaded)
        {
            EXPECT_EQ(FilePrefs::GetInt("good"_s), 5);
        }
        EXPECT_EQ(log.Count(kLogTypeWarning, "FilePrefs"), size_t(c.warnings));
        EXPECT_EQ(log.Count(kLogTypeError, "FilePrefs"), size_t(c.errors));
    }
}

TEST_F(FilePrefsTest, AnUnknownTypeTagKeepsItsLineThroughAFlush)
{
    WriteFile("later%|2031-01-01%|date\nn%|1%|int");
    LogRecorder log;
    EXPECT_TRUE(FilePrefs::HasKey("later"_s));
    EXPECT_EQ(FilePrefs::GetInt("later"_s), 0);
    EXPECT_EQ(FilePrefs::GetInt("later"_s, 9), 9);
    EXPECT_TRUE(FilePrefs::GetString("later"_s) == nullptr);
    FilePrefs::SetInt("n"_s, 2);
    FilePrefs::Flush();
    EXPECT_NE(FileText().find("later%|2031-01-01%|date"), std::string::npos) << FileText();
    // The same error text again within the second is not repeated.
    Restart();
    FilePrefs::HasKey("n"_s);
    EXPECT_EQ(log.Count(kLogTypeError, "date"), 1u);
}

TEST_F(FilePrefsTest, ATenMegabyteFileLoads)
{
    std::string big;
    big.reserve(11 << 20);
    for (int i = 0; big.size() < (10u << 20); ++i)
        big += "k" + std::to_string(i) + "%|" + std::string(100, 'v') + "%|string\n";
    big += "good%|5%|int";
    WriteFile(big);
    EXPECT_EQ(FilePrefs::GetInt("good"_s), 5);
    EXPECT_EQ(FilePrefs::GetString("k0"_s)->get_Length(), 100);
}

TEST_F(FilePrefsTest, AFlushThatCannotReplaceTheFileKeepsTheOldOneAndTheChanges)
{
    FilePrefs::SetInt("a"_s, 1);
    FilePrefs::Flush();
    const std::string before = FileText();
    // Something in the way of the temporary file: the write fails.
    std::filesystem::create_directories(path + ".new/blocker");
    FilePrefs::SetInt("a"_s, 2);
    {
        LogRecorder log;
        FilePrefs::Flush();
        EXPECT_EQ(log.Count(kLogTypeError, "FilePrefs"), 1u);
    }
    EXPECT_EQ(FileText(), before);
    std::filesystem::remove_all(path + ".new");
    FilePrefs::Flush();
    Restart();
    EXPECT_EQ(FilePrefs::GetInt("a"_s), 2);
    EXPECT_FALSE(std::filesystem::exists(path + ".new"));
}

TEST_F(FilePrefsTest, AFreshProcessReadsTheFlushedValues)
{
    if (const char* folder = std::getenv(kSecondRunVariable))
    {
        std::filesystem::remove_all(root); // this run's own folder is not needed
        Attach(folder);
        EXPECT_EQ(Utf8(FilePrefs::GetString("s"_s)), "text");
        EXPECT_EQ(FilePrefs::GetInt("i"_s), 12);
        EXPECT_EQ(FilePrefs::GetFloat("f"_s), 0.5f);
        EXPECT_TRUE(FilePrefs::GetBool("b"_s));
        if (!HasFailure())
            std::ofstream(root + "/read-back") << "ok\n";
        root = "/nonexistent"; // the first run removes the folder
        return;
    }
    FilePrefs::SetString("s"_s, "text"_s);
    FilePrefs::SetInt("i"_s, 12);
    FilePrefs::SetFloat("f"_s, 0.5f);
    FilePrefs::SetBool("b"_s, true);
    FilePrefs::Flush();
    const pid_t child = fork();
    if (child == 0)
    {
        setenv(kSecondRunVariable, root.c_str(), 1);
        execl("/proc/self/exe", "quellin_game_toolkit_tests",
              "--gtest_filter=FilePrefsTest.AFreshProcessReadsTheFlushedValues", static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = -1;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    EXPECT_TRUE(std::filesystem::exists(root + "/read-back"));
}
