#include "Kits/SystemShell/Foundation/UserDefaults.h"

#include "Kits/SystemShell/Foundation/Bundle.h"
#include "Kits/SystemShell/Foundation/Container.h"
#include "Kits/SystemShell/Foundation/FileOperations.h"
#include "Kits/SystemShell/Foundation/NotificationCenter.h"
#include "Kits/SystemShell/Foundation/ProcessInfo.h"
#include "Kits/SystemShell/Foundation/PropertyList.h"
#include "Kits/SystemShell/Foundation/Tests/KitTestSupport.h"

#include <atomic>
#include <cerrno>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using plat::UserDefaults;
using plat::Value;
using namespace plat_test;

namespace
{
std::atomic<int> s_Renames{0};

int CountingRename(const char* from, const char* to)
{
    ++s_Renames;
    return ::rename(from, to);
}

int FailingRename(const char* from, const char* to)
{
    errno = EIO;
    return -1;
}

class UserDefaultsTest : public TempFolderTest
{
protected:
    void TearDown() override
    {
        plat::ResetFileOperations();
        TempFolderTest::TearDown();
    }

    std::string prefsPath() const { return path("Library/Preferences/com.quellin.test.plist"); }

    std::unique_ptr<UserDefaults> open(std::vector<std::string> arguments = {"player"},
                                       std::vector<std::string> languages = {"en"}) const
    {
        return std::make_unique<UserDefaults>(prefsPath(), std::move(arguments), std::move(languages));
    }
};
} // namespace

TEST_F(UserDefaultsTest, DomainsAreSearchedArgumentsThenPersistentThenRegistration)
{
    auto defaults =
        open({"player", "-Volume", "loud", "-batchmode", "-Level", "<integer>3</integer>"}, {"pt-BR", "en"});
    defaults->setObject("Volume", Value::string("quiet"));
    defaults->setInteger("Score", 10);
    defaults->registerDefaults(
        Value::dictionary({{"Score", Value::numberWithInt(0)}, {"Fresh", Value::string("yes")}}));

    EXPECT_EQ(defaults->stringForKey("Volume"), "loud");                      // the command line overrides
    EXPECT_EQ(defaults->objectForKey("Level"), Value::numberWithLongLong(3)); // a property-list value
    EXPECT_TRUE(defaults->objectForKey("batchmode").isNull());                // a switch without a value
    EXPECT_EQ(defaults->integerForKey("Score"), 10);                          // persistent over registration
    EXPECT_EQ(defaults->stringForKey("Fresh"), "yes");
    EXPECT_EQ(defaults->arrayForKey("AppleLanguages").arrayValue().at(0).stringValue(), "pt-BR");

    // The argument never reaches the file, and the stored value is kept.
    ASSERT_TRUE(defaults->synchronize());
    auto reloaded = open();
    EXPECT_EQ(reloaded->stringForKey("Volume"), "quiet");
    EXPECT_TRUE(reloaded->objectForKey("Level").isNull());
}

TEST_F(UserDefaultsTest, RemovalsTouchOnlyThePersistentDomain)
{
    auto defaults = open({"player", "-Override", "1"});
    defaults->setObject("Override", Value::string("stored"));
    defaults->setObject("Other", Value::string("x"));
    const Value everything = defaults->dictionaryRepresentation();
    for (const auto& entry : everything.dictionaryValue())
        defaults->removeObjectForKey(entry.first);
    EXPECT_TRUE(defaults->persistentDomain().dictionaryValue().empty());
    EXPECT_EQ(defaults->stringForKey("Override"), "1");
    EXPECT_FALSE(defaults->objectForKey("AppleLanguages").isNull());
}

TEST(UserDefaultsDomains, LanguagesFromTheEnvironment)
{
    const struct
    {
        const char* language;
        const char* lang;
        std::vector<std::string> expected;
    } cases[] = {
        {nullptr, "pt_BR.UTF-8", {"pt-BR"}},
        {"", "de_DE.ISO-8859-1@euro", {"de-DE"}},
        {"fr_CA:fr:en", "pt_BR.UTF-8", {"fr-CA", "fr", "en"}}, // LANGUAGE wins
        {nullptr, "C", {"en"}},
        {nullptr, "POSIX", {"en"}},
        {nullptr, "C.UTF-8", {"en"}},
        {"sr_RS@latin:sr_RS", nullptr, {"sr-RS"}},
        {nullptr, nullptr, {"en"}},
        {"::", nullptr, {"en"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.language ? c.language : "(unset)") + " / " + (c.lang ? c.lang : "(unset)"));
        EXPECT_EQ(UserDefaults::languagesFromEnvironment(c.language, c.lang), c.expected);
    }
}

TEST(UserDefaultsDomains, ArgumentDomainPairs)
{
    const Value::Dictionary domain =
        UserDefaults::argumentDomainFromArguments({"player", "-A", "1", "-headless", "-B", "-5", "stray", "-C",
                                                   "<dict><key>k</key><true/></dict>", "-D", "<b>", "-E"});
    ASSERT_EQ(domain.size(), 4u);
    EXPECT_EQ(domain.at("A"), Value::string("1"));
    EXPECT_EQ(domain.at("B"), Value::string("-5")); // a negative number is a value
    EXPECT_TRUE(domain.at("C").objectForKey("k")->boolValue());
    EXPECT_EQ(domain.at("D"), Value::string("<b>")); // not a property list: the text
}

TEST_F(UserDefaultsTest, SavesOnlyWhenSomethingChanged)
{
    plat::GetFileOperations().rename = &CountingRename;
    s_Renames = 0;
    auto defaults = open();
    EXPECT_TRUE(defaults->synchronize());
    EXPECT_EQ(s_Renames.load(), 0);
    EXPECT_FALSE(exists("Library/Preferences/com.quellin.test.plist"));

    defaults->setInteger("Lives", 3);
    EXPECT_TRUE(defaults->synchronize());
    EXPECT_EQ(s_Renames.load(), 1);
    EXPECT_TRUE(defaults->synchronize());
    defaults->setInteger("Lives", 3); // the same value again is no change
    defaults->removeObjectForKey("Missing");
    EXPECT_TRUE(defaults->synchronize());
    EXPECT_EQ(s_Renames.load(), 1);

    defaults->setDouble("Lives", 3.0); // same number, another kind: a change
    EXPECT_TRUE(defaults->synchronize());
    EXPECT_EQ(s_Renames.load(), 2);
}

TEST_F(UserDefaultsTest, FailedRenameLeavesTheOldFileAndIsReported)
{
    auto defaults = open();
    defaults->setObject("Name", Value::string("old"));
    ASSERT_TRUE(defaults->synchronize());
    const std::string before = readFile("Library/Preferences/com.quellin.test.plist");

    LogCapture log;
    plat::GetFileOperations().rename = &FailingRename;
    defaults->setObject("Name", Value::string("new"));
    EXPECT_FALSE(defaults->synchronize());
    EXPECT_EQ(log.count(), 1u);
    EXPECT_TRUE(log.contains("could not be saved")) << log.lines().at(0);
    EXPECT_EQ(readFile("Library/Preferences/com.quellin.test.plist"), before);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(path("Library/Preferences")), {}), 1)
        << "the temporary file is removed";
    EXPECT_TRUE(defaults->hasUnsavedChanges());

    plat::ResetFileOperations(); // the next save retries
    EXPECT_TRUE(defaults->synchronize());
    EXPECT_EQ(open()->stringForKey("Name"), "new");
}

TEST_F(UserDefaultsTest, AnotherProcessReadsEveryValueBack)
{
    auto defaults = open();
    defaults->setInteger("Big", 4294967301LL);
    defaults->setInteger("Negative", -1);
    defaults->setFloat("Volume", 0.3f);
    defaults->setObject("Text", Value::string("a < b & c \x01"));
    defaults->setObject("Blob", Value::data("\0\1", 2));
    ASSERT_TRUE(defaults->synchronize());

    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        UserDefaults other(prefsPath(), {"other"}, {"en"});
        const bool ok = other.integerForKey("Big") == 4294967301LL && other.integerForKey("Negative") == -1 &&
                        other.floatForKey("Volume") == 0.3f && other.stringForKey("Text") == "a < b & c \x01" &&
                        other.dataForKey("Blob").dataValue().size() == 2;
        _exit(ok ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST_F(UserDefaultsTest, UnchangedDefaultsPickUpAFileSavedElsewhere)
{
    auto first = open();
    auto second = open();
    second->setObject("FromSecond", Value::string("hello"));
    ASSERT_TRUE(second->synchronize());
    EXPECT_TRUE(first->objectForKey("FromSecond").isNull());
    EXPECT_TRUE(first->synchronize());
    EXPECT_EQ(first->stringForKey("FromSecond"), "hello");
}

TEST_F(UserDefaultsTest, ThreadsSettingWhileTheMainThreadSavesLoseNothing)
{
    auto defaults = open();
    constexpr int kThreads = 4;
    constexpr int kKeysPerThread = 250;
    std::atomic<int> finished{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
    {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kKeysPerThread; ++i)
                defaults->setInteger("t" + std::to_string(t) + "_" + std::to_string(i), t * 1000 + i);
            ++finished;
        });
    }
    int saves = 0;
    while (finished.load() < kThreads)
    {
        EXPECT_TRUE(defaults->synchronize());
        ++saves;
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_TRUE(defaults->synchronize());

    auto reloaded = open();
    const Value domain = reloaded->persistentDomain();
    EXPECT_EQ(domain.count(), static_cast<size_t>(kThreads * kKeysPerThread)) << "after " << saves << " saves";
    for (int t = 0; t < kThreads; ++t)
        for (int i = 0; i < kKeysPerThread; ++i)
            EXPECT_EQ(reloaded->integerForKey("t" + std::to_string(t) + "_" + std::to_string(i)), t * 1000 + i);
}

TEST_F(UserDefaultsTest, UnreadableFilesAreMovedAsideNotOverwritten)
{
    const struct
    {
        const char* name;
        std::string content;
    } cases[] = {
        {"truncated", "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>a</key><integer>5</inte"},
        {"not a property list", "this is not a property list"},
        {"10,000 levels deep", NestedXml(10000)},
        {"not a dictionary", "<plist><array><integer>1</integer></array></plist>"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(path("Library"));
        writeFile("Library/Preferences/com.quellin.test.plist", c.content);
        LogCapture log;
        auto defaults = open();
        EXPECT_EQ(log.count(), 1u);
        EXPECT_TRUE(log.contains("moved it aside"));
        EXPECT_TRUE(defaults->persistentDomain().dictionaryValue().empty());
        EXPECT_EQ(readFile("Library/Preferences/com.quellin.test.plist.unreadable"), c.content);

        defaults->setInteger("After", 1);
        EXPECT_TRUE(defaults->synchronize());
        EXPECT_EQ(readFile("Library/Preferences/com.quellin.test.plist.unreadable"), c.content);
        EXPECT_EQ(open()->integerForKey("After"), 1);
    }
}

TEST_F(UserDefaultsTest, AnUnreadableFileThatCannotBeMovedIsNeverSavedOver)
{
    writeFile("Library/Preferences/com.quellin.test.plist", "garbage");
    plat::GetFileOperations().rename = &FailingRename;
    LogCapture log;
    auto defaults = open();
    plat::ResetFileOperations();
    EXPECT_TRUE(log.contains("cannot be moved aside"));
    defaults->setInteger("After", 1);
    EXPECT_FALSE(defaults->synchronize());
    EXPECT_EQ(readFile("Library/Preferences/com.quellin.test.plist"), "garbage");
}

TEST_F(UserDefaultsTest, RefusedKeysAndValuesLeaveTheRestIntact)
{
    auto defaults = open();
    defaults->setInteger("Kept", 1);
    LogCapture log;
    EXPECT_FALSE(defaults->setObject("bad\xC3\x28key", Value::numberWithInt(2)));
    EXPECT_FALSE(defaults->setObject("NullInside", Value::array({Value()})));
    EXPECT_EQ(log.count(), 2u);
    // Strings made from text that is not UTF-8 are empty, never bytes that spoil the file.
    EXPECT_TRUE(defaults->setObject("Text", Value::string("bad\xFF")));
    ASSERT_TRUE(defaults->synchronize());
    auto reloaded = open();
    EXPECT_EQ(reloaded->integerForKey("Kept"), 1);
    EXPECT_EQ(reloaded->stringForKey("Text"), "");
    EXPECT_EQ(reloaded->persistentDomain().count(), 2u);
}

TEST_F(UserDefaultsTest, TheFileIsXmlUnlessAValueNeedsTheBinaryForm)
{
    const struct
    {
        const char* name;
        Value value;
        const char* start;    // of the saved file
        Value back = Value(); // when not the value itself
    } cases[] = {
        {"plain values", Value::string("plain"), "<?xml"},
        {"unsigned 2^64 - 1", Value::numberWithUnsignedLongLong(~0ull), "<?xml"},
        {"-0.0", Value::numberWithDouble(-0.0), "<?xml"},
        {"a date in year 1", Value::date(-63113904000.0), "<?xml"},
        {"text with U+0001", Value::string("az"), "bplist00"},
        {"text with U+001F in a list", Value::array({Value::string("")}), "bplist00"},
        {"a date before year 1", Value::date(-63113904001.0), "bplist00"},
        {"a fraction of a second", Value::date(0.25), "<?xml", Value::date(0.0)}, // XML keeps whole seconds
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        LogCapture log;
        auto defaults = open();
        defaults->setInteger("Other", 3);
        ASSERT_TRUE(defaults->setObject("Value", c.value));
        ASSERT_TRUE(defaults->synchronize());
        EXPECT_TRUE(readFile("Library/Preferences/com.quellin.test.plist").starts_with(c.start));
        EXPECT_EQ(log.count(), 0u);

        auto reloaded = open();
        EXPECT_EQ(reloaded->integerForKey("Other"), 3);
        EXPECT_EQ(reloaded->objectForKey("Value"), c.back.isNull() ? c.value : c.back);

        // Once the value is gone the file is XML again.
        reloaded->removeObjectForKey("Value");
        ASSERT_TRUE(reloaded->synchronize());
        EXPECT_TRUE(readFile("Library/Preferences/com.quellin.test.plist").starts_with("<?xml"));
    }
    auto defaults = open();
    defaults->setObject("Value", Value::numberWithUnsignedLongLong(~0ull));
    ASSERT_TRUE(defaults->synchronize());
    EXPECT_EQ(open()->objectForKey("Value"), Value::numberWithUnsignedLongLong(~0ull));
    EXPECT_EQ(open()->integerForKey("Value"), -1);
}

TEST_F(UserDefaultsTest, ChangesArePostedAfterTheyAreMade)
{
    auto defaults = open();
    int posts = 0;
    int64_t seen = 0;
    auto token = plat::NotificationCenter::defaultCenter().addObserver(
        this, plat::kUserDefaultsDidChangeNotification, defaults.get(), [&](const plat::Notification&) {
            ++posts;
            seen = defaults->integerForKey("Key"); // reading inside the observer does not deadlock
        });
    defaults->setInteger("Key", 4);
    defaults->setInteger("Key", 4);
    defaults->removeObjectForKey("Key");
    plat::NotificationCenter::defaultCenter().removeObserver(token);
    EXPECT_EQ(posts, 2);
    EXPECT_EQ(seen, 0);
}

TEST_F(UserDefaultsTest, StandardDefaultsUseTheBundleIdentifierOrTheExecutableName)
{
    plat::Container::setFolder(m_Root.c_str());
    writeFile("bundle/Info.plist",
              "<plist><dict><key>CFBundleIdentifier</key><string>com.quellin.test</string></dict></plist>");
    plat::Bundle::setMainBundleFolder(path("bundle").c_str());
    EXPECT_EQ(UserDefaults::standardPersistentPath(), prefsPath());

    writeFile("nobundle/Info.plist", "<plist><dict/></plist>");
    plat::Bundle::setMainBundleFolder(path("nobundle").c_str());
    LogCapture log;
    const std::string expected = path("Library/Preferences/" + plat::ProcessInfo::processName() + ".plist");
    EXPECT_EQ(UserDefaults::standardPersistentPath(), expected);
    EXPECT_EQ(UserDefaults::standardPersistentPath(), expected);
    EXPECT_LE(log.count(), 1u) << "said once per process";

    UserDefaults::resetStandardUserDefaults();
    UserDefaults::standardUserDefaults().setInteger("x", 1);
    EXPECT_EQ(UserDefaults::standardUserDefaults().persistentPath(), expected);
    UserDefaults::resetStandardUserDefaults(); // saves
    EXPECT_TRUE(std::filesystem::exists(expected));

    plat::Bundle::setMainBundleFolder(nullptr);
    plat::Container::setFolder(nullptr);
}
