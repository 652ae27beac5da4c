// Every program under Tools/ explains itself: "-h" and "--help" print its usage and exit 0 before
// anything starts; a command line it cannot use exits 2 with the usage or one line naming the
// switch and what it expects.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "Tests/Support/ChildProcess.h"

namespace
{
namespace fs = std::filesystem;

struct Case
{
    const char* program; // its path
    std::vector<std::string> arguments;
    int status;
    const char* says; // where the output starts
};

class ToolPrograms : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Folder =
            fs::temp_directory_path() /
            ("quellin-tool-programs-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(m_Folder);
        fs::create_directories(m_Folder / "home");
    }
    void TearDown() override { fs::remove_all(m_Folder); }

    // The program's output (standard output and error together) and its exit status.
    std::string Run(const Case& c, int& status) const
    {
        std::vector<std::string> command = {c.program};
        command.insert(command.end(), c.arguments.begin(), c.arguments.end());
        status = RunChildProgram(command, m_Folder / "output.txt", m_Folder / "home");
        return ReadWholeFile(m_Folder / "output.txt");
    }

    fs::path m_Folder;
};

TEST_F(ToolPrograms, HelpPrintsTheUsageAndBadCommandLinesExitTwo)
{
    const std::string sources = QUELLIN_CONTENT_SOURCES;
    const Case cases[] = {
        {QUELLIN_CONTENT_BUILDER, {"--help"}, 0, "usage: quellin-content "},
        {QUELLIN_CONTENT_BUILDER, {"-h"}, 0, "usage: quellin-content "},
        {QUELLIN_CONTENT_BUILDER, {sources, "out", "--help"}, 0, "usage: quellin-content "},
        {QUELLIN_CONTENT_BUILDER, {}, 2, "usage: quellin-content "},
        {QUELLIN_CONTENT_BUILDER, {"--dump"}, 2, "usage: quellin-content "},
        {QUELLIN_GI_DATA, {"--help"}, 0, "usage: quellin-gi-data "},
        {QUELLIN_GI_DATA, {"-h"}, 0, "usage: quellin-gi-data "},
        {QUELLIN_GI_DATA, {"only-one"}, 2, "usage: quellin-gi-data "},
        {QUELLIN_TABLEGEN, {"--help"}, 0, "usage: quellin-tablegen "},
        {QUELLIN_TABLEGEN, {"--schema"}, 2, "quellin-tablegen: --schema needs a value: a file\n"},
        {QUELLIN_TABLEGEN, {"--out"}, 2, "quellin-tablegen: --out needs a value: a folder\n"},
        {QUELLIN_TABLEGEN, {"--colour", "red"}, 2, "quellin-tablegen: unknown argument --colour\n"},
        {QUELLIN_IMAGEDIFF, {"--help"}, 0, "usage: quellin-imagediff "},
        {QUELLIN_IMAGEDIFF, {"a.png", "-h"}, 0, "usage: quellin-imagediff "},
        {QUELLIN_FLIP_SWEEP, {"--help"}, 0, "usage: quellin-flip-sweep "},
        {QUELLIN_FLIP_SWEEP, {"-h"}, 0, "usage: quellin-flip-sweep "},
        {QUELLIN_FLIP_SWEEP,
         {"--mask", "x", sources},
         2,
         "quellin-flip-sweep: --mask expects a byte mask from 1 to 0xff, not 'x'\n"},
        {QUELLIN_FLIP_SWEEP,
         {"--mask", "0x100", sources},
         2,
         "quellin-flip-sweep: --mask expects a byte mask from 1 to 0xff, not '0x100'\n"},
        {QUELLIN_FLIP_SWEEP,
         {"--from", "-1", sources},
         2,
         "quellin-flip-sweep: --from expects a byte position (a whole number), not '-1'\n"},
        {QUELLIN_FLIP_SWEEP, {"--step", "0", sources}, 2, "quellin-flip-sweep: --step expects a step of 1 or more"},
        {QUELLIN_FLIP_SWEEP, {sources, "--to"}, 2, "quellin-flip-sweep: --to needs a value: a byte position"},
        {QUELLIN_FLIP_SWEEP, {}, 2, "usage: quellin-flip-sweep "},
        {QUELLIN_WAVCHECK, {"--help"}, 0, "usage: quellin-wavcheck "},
        {QUELLIN_WAVCHECK, {"run.wav", "-h"}, 0, "usage: quellin-wavcheck "},
        {QUELLIN_WAVCHECK, {}, 2, "usage: quellin-wavcheck "},
        {QUELLIN_WAVCHECK, {"run.wav", "--window"}, 2, "quellin-wavcheck: --window needs a value: seconds\n"},
        {QUELLIN_WAVCHECK,
         {"run.wav", "--window", "0"},
         2,
         "quellin-wavcheck: --window expects a length in seconds above 0, not '0'\n"},
        {QUELLIN_ROOMSERVER, {"--help"}, 0, "usage: quellin-roomserver "},
        {QUELLIN_ROOMSERVER, {"--port", "1", "-h"}, 0, "usage: quellin-roomserver "},
        {QUELLIN_ROOMSERVER, {"--port"}, 2, "quellin-roomserver: --port needs a value\n"},
        {QUELLIN_ROOMSERVER,
         {"--port", "70000"},
         2,
         "quellin-roomserver: --port expects a port from 0 to 65535, not '70000'\n"},
        {QUELLIN_ROOMSERVER, {"--lobby"}, 2, "quellin-roomserver: unknown argument --lobby\n"},
        {QUELLIN_ROOMSERVER, {"extra"}, 2, "usage: quellin-roomserver "},
        {QUELLIN_MASTERSERVER, {"--help"}, 0, "usage: quellin-masterserver "},
        {QUELLIN_MASTERSERVER, {"--port"}, 2, "quellin-masterserver: --port needs a value\n"},
        {QUELLIN_MASTERSERVER,
         {"--port", "-1"},
         2,
         "quellin-masterserver: --port expects a port from 0 to 65535, not '-1'\n"},
        {QUELLIN_MASTERSERVER, {"--table"}, 2, "quellin-masterserver: unknown argument --table\n"},
        {QUELLIN_PROCTEX, {"--help"}, 0, "usage: quellin-proctex "},
        {QUELLIN_PROCTEX, {"pkg.json", "-h"}, 0, "usage: quellin-proctex "},
        {QUELLIN_PROCTEX, {}, 2, "usage: quellin-proctex "},
        {QUELLIN_PROCTEX, {"pkg.json", "--graph"}, 2, "quellin-proctex: --graph needs a value\n"},
        {QUELLIN_PROCTEX, {"pkg.json", "--colour", "red"}, 2, "quellin-proctex: unknown option --colour\n"},
    };
    for (const Case& c : cases)
    {
        const std::string what = fs::path(c.program).filename().string() + " " +
                                 (c.arguments.empty() ? std::string("(nothing)") : c.arguments.front());
        int status = -1;
        const std::string output = Run(c, status);
        EXPECT_EQ(status, c.status) << what << "\n" << output;
        EXPECT_EQ(output.rfind(c.says, 0), 0u) << what << "\n" << output;
        // A refusal that names a switch is one line; the help says what the program does and what
        // its exit statuses are.
        if (c.status == 2 && std::string(c.says).rfind("usage:", 0) != 0)
        {
            EXPECT_EQ(SplitLines(output).size(), 1u) << what << "\n" << output;
        }
        if (c.status == 0)
        {
            EXPECT_NE(output.find("Exit status: 0"), std::string::npos) << what << "\n" << output;
        }
    }
}
} // namespace
