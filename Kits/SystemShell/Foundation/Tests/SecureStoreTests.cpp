// The secure store against a Secret Service the test starts itself (a session bus of its own with
// an unlocked keyring daemon, in a child process with a home of its own), and without any service.
#include "Kits/SystemShell/Foundation/SecureStore.h"
#include "Tests/Support/ChildProcess.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace
{
const char* const kModeVariable = "QUELLIN_SECURESTORE_MODE";

bool InMode(const char* mode)
{
    const char* value = std::getenv(kModeVariable);
    return value && std::string(value) == mode;
}

fs::path Folder(const char* name)
{
    const fs::path folder =
        fs::temp_directory_path() / ("quellin-securestore-" + std::string(name) + "-" + std::to_string(getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    return folder;
}
} // namespace

// Run by SecureStore.RoundTripsInASessionKeyring inside the session it starts.
TEST(SecureStoreInSession, KeepsReplacesAndRemovesTexts)
{
    if (!InMode("session"))
        GTEST_SKIP() << "run by SecureStore.RoundTripsInASessionKeyring";
    ASSERT_TRUE(plat::SecureStore::available());
    struct Row
    {
        const char* key;
        const char* value;
    };
    const Row rows[] = {{"session", "0123456789abcdef0123456789abcdef"},
                        {"password", "p\xC3\xA4ss w\"ord'; --"},
                        {"empty-looking", " "}};
    for (const Row& row : rows)
    {
        ASSERT_TRUE(plat::SecureStore::set(row.key, row.value)) << row.key;
        EXPECT_EQ(plat::SecureStore::get(row.key), row.value) << row.key;
    }
    ASSERT_TRUE(plat::SecureStore::set("session", "replaced"));
    EXPECT_EQ(plat::SecureStore::get("session"), "replaced") << "one entry per key";
    EXPECT_TRUE(plat::SecureStore::remove("session"));
    EXPECT_EQ(plat::SecureStore::get("session"), "");
    EXPECT_FALSE(plat::SecureStore::remove("session")) << "nothing left to remove";
    EXPECT_EQ(plat::SecureStore::get("never-set"), "");
    EXPECT_EQ(plat::SecureStore::get("password"), rows[1].value) << "the other keys stay";
}

// Run by SecureStore.WithoutAServiceStoresNothing with no session bus to reach.
TEST(SecureStoreWithoutService, StoresNothing)
{
    if (!InMode("none"))
        GTEST_SKIP() << "run by SecureStore.WithoutAServiceStoresNothing";
    EXPECT_FALSE(plat::SecureStore::available());
    EXPECT_FALSE(plat::SecureStore::set("session", "secret-text"));
    EXPECT_EQ(plat::SecureStore::get("session"), "");
    EXPECT_FALSE(plat::SecureStore::remove("session"));
}

TEST(SecureStore, RoundTripsInASessionKeyring)
{
    if (std::getenv(kModeVariable))
        GTEST_SKIP() << "a child's own run";
    if (access("/usr/bin/dbus-run-session", X_OK) != 0 || access("/usr/bin/dbus-send", X_OK) != 0 ||
        access("/usr/bin/gnome-keyring-daemon", X_OK) != 0)
        GTEST_SKIP() << "needs the packages dbus and gnome-keyring (scripts/install-deps)";
    const fs::path folder = Folder("session");
    const std::string self = fs::read_symlink("/proc/self/exe").string();
    // The daemon returns from --unlock before its forked child owns the service's name on the bus. A
    // client that asks in that gap has the bus start a second daemon, whose keyring is locked and
    // whose unlock prompt has no display: so the session waits (up to ten seconds) for the name.
    const char* const script =
        "printf %s test-keyring | gnome-keyring-daemon --unlock --components=secrets >/dev/null || exit 1\n"
        "tries=0\n"
        "until dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \\\n"
        "      org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets | grep -q 'boolean true'; do\n"
        "  tries=$((tries + 1)); [ $tries -le 200 ] || { echo 'the keyring never took its bus name'; exit 1; }\n"
        "  sleep 0.05\n"
        "done\n"
        "exec \"$0\" \"$1\"";
    const int status = RunChildProgram(
        {"/usr/bin/dbus-run-session", "--", "/bin/sh", "-c", script, self, "--gtest_filter=SecureStoreInSession.*"},
        folder / "output.txt", folder, [] { setenv(kModeVariable, "session", 1); });
    const std::string output = ReadWholeFile(folder / "output.txt");
    EXPECT_EQ(status, 0) << output;
    EXPECT_NE(output.find("[  PASSED  ] 1 test"), std::string::npos) << output;
    EXPECT_EQ(output.find("p\xC3\xA4ss"), std::string::npos) << "no secret reaches the output";
    fs::remove_all(folder);
}

TEST(SecureStore, WithoutAServiceStoresNothing)
{
    if (std::getenv(kModeVariable))
        GTEST_SKIP() << "a child's own run";
    const fs::path folder = Folder("none");
    const std::string self = fs::read_symlink("/proc/self/exe").string();
    const int status =
        RunChildProgram({self, "--gtest_filter=SecureStoreWithoutService.*"}, folder / "output.txt", folder, [&] {
            setenv(kModeVariable, "none", 1);
            const std::string bus = "unix:path=" + (folder / "no-bus").string();
            setenv("DBUS_SESSION_BUS_ADDRESS", bus.c_str(), 1);
            unsetenv("DISPLAY");
        });
    const std::string output = ReadWholeFile(folder / "output.txt");
    EXPECT_EQ(status, 0) << output;
    EXPECT_NE(output.find("[  PASSED  ] 1 test"), std::string::npos) << output;
    EXPECT_EQ(output.find("secret-text"), std::string::npos) << "failures name the key, never the text";
    fs::remove_all(folder);
}
