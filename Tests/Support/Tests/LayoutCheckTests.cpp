// The layout check every test program runs, on a program with a class that leaves bytes
// unregistered: run as a child, since the check fails the whole program it is in.
#include <filesystem>
#include <string>

#include <unistd.h>

#include <gtest/gtest.h>

#include "Tests/Support/ChildProcess.h"

namespace
{
namespace fs = std::filesystem;

fs::path ScratchFolder(const std::string& name)
{
    fs::path folder = fs::temp_directory_path() / ("quellin-layout-check-" + name + "-" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder / "home");
    return folder;
}
} // namespace

TEST(ScriptClassLayoutCheck, FailsTheProgramNamingClassAndBytes)
{
    struct Case
    {
        const char* name;
        bool expected; // the class declared incomplete on purpose
        int status;
        bool named;
    };
    const Case cases[] = {
        {"unregistered", false, 1, true},
        {"declared", true, 0, false},
    };
    const std::string line = "Script class layout: LayoutProbe.UnregisteredGap: bytes 20..24 are not registered";
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const fs::path folder = ScratchFolder(c.name);
        const int status = RunChildProgram({QUELLIN_LAYOUT_CHECK_PROBE}, folder / "output.txt", folder / "home", [&] {
            if (c.expected)
                setenv("LAYOUT_PROBE_EXPECTED", "1", 1);
        });
        const std::string output = ReadWholeFile(folder / "output.txt");
        EXPECT_EQ(status, c.status) << output;
        // The failure comes from the check after the tests, not from a test.
        EXPECT_NE(output.find("[  PASSED  ] 1 test"), std::string::npos) << output;
        // The failure names the class and its bytes (the start-up's warning says the same: the
        // check's own report follows GoogleTest's "Failed").
        const bool failed = output.find("Failed\n" + line) != std::string::npos;
        EXPECT_EQ(failed, c.named) << output;
        fs::remove_all(folder);
    }
}
