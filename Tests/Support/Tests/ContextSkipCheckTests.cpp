// The check that fails a drawn test's skip for a missing context under CI=true: the skip messages
// it takes for a missing context, and a drawn test run as a child of this program with Mesa's
// devices hidden, with and without CI=true.
#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

#include <gtest/gtest.h>

#include "Tests/Support/ChildProcess.h"
#include "Tests/Support/ContextSkips/ContextSkipCheck.h"
#include "Runtime/GfxDevice/opengles/GlesCaps.h"
#include "Tests/Support/MesaGlesDevice.h"

namespace
{
namespace fs = std::filesystem;

constexpr const char* kChildVariable = "QUELLIN_CONTEXT_SKIP_CHILD";
} // namespace

TEST(MissingContextSkipCheck, TakesTheDrawnTestsMissingContextSkipsAndNoOthers)
{
    const struct
    {
        const char* message;
        bool missingContext;
    } cases[] = {
        {"no surfaceless Mesa context", true},
        {"Skipped\nno surfaceless Mesa context", true},
        {"no surfaceless OpenGL ES context", true},
        {"no OpenGL ES context on Mesa", true},
        {"no OpenGL ES 3 context on this machine", true},
        {"no OpenGL ES device on Mesa", true},
        {"no OpenGL ES device at the level the test needs", true},
        {"no OpenGL ES 3.1", false},
        {"no geometry shaders on this context", false},
        {"no graphics device in this engine", false},
        {"the device keeps no deferred path", false},
        {"root bypasses file permissions", false},
        {"runs only in the child started by TrueES2ContextResolvesToLevelOne", false},
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsMissingContextSkip(c.message), c.missingContext) << c.message;
}

// The drawn test the next one runs in a child, the way every drawn test starts its device.
TEST(MissingContextSkipCheck, DrawnTestInAChild)
{
    if (std::getenv(kChildVariable) == nullptr)
        GTEST_SKIP() << "runs only in the child started by ASkipFailsUnderCiOnly";
    MesaGlesDevice mesa;
    if (!mesa.Open(kGlesLevelES3))
        GTEST_SKIP() << "no surfaceless Mesa context";
    EXPECT_NE(mesa.device, nullptr);
}

TEST(MissingContextSkipCheck, ASkipFailsUnderCiOnly)
{
    // An EGL vendor list that names no file: libglvnd finds no Mesa, and no context can be made.
    const struct
    {
        const char* name;
        const char* ci; // null: not set
        bool hideMesa;
        int status;
        const char* shows;
    } cases[] = {
        {"no Mesa", nullptr, true, 0, "[  SKIPPED ] MissingContextSkipCheck.DrawnTestInAChild"},
        {"no Mesa, CI=false", "false", true, 0, "[  SKIPPED ] MissingContextSkipCheck.DrawnTestInAChild"},
        {"no Mesa, CI=true", "true", true, 1,
         "CI=true: a drawn test may not skip for a missing context: no surfaceless Mesa context"},
        {"Mesa, CI=true", "true", false, 0, "[       OK ] MissingContextSkipCheck.DrawnTestInAChild"},
    };
    const std::string self = fs::read_symlink("/proc/self/exe").string();
    // Without Mesa on this machine the child can only skip: the row with Mesa shown has nothing to
    // show (and under CI=true this program's own drawn tests fail).
    const bool mesaHere = plat::GLContext::create(3) != nullptr;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        if (!c.hideMesa && !mesaHere)
            continue;
        const fs::path folder = fs::temp_directory_path() / ("quellin-context-skip-" + std::to_string(::getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder / "home");
        const int status =
            RunChildProgram({self, "--gtest_filter=MissingContextSkipCheck.DrawnTestInAChild"}, folder / "output.txt",
                            folder / "home", [&] {
                                setenv(kChildVariable, "1", 1);
                                if (c.ci != nullptr)
                                    setenv("CI", c.ci, 1);
                                else
                                    unsetenv("CI");
                                if (c.hideMesa)
                                    setenv("__EGL_VENDOR_LIBRARY_FILENAMES", "/nonexistent/egl-vendor.json", 1);
                            });
        const std::string output = ReadWholeFile(folder / "output.txt");
        EXPECT_EQ(status, c.status) << output;
        EXPECT_NE(output.find(c.shows), std::string::npos) << output;
        if (c.status != 0)
        {
            EXPECT_NE(output.find("[  FAILED  ] MissingContextSkipCheck.DrawnTestInAChild"), std::string::npos)
                << output;
        }
        fs::remove_all(folder);
    }
}
