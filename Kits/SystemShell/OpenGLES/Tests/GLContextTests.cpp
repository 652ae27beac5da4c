// The software rasterizer's threads: a context made in this process rasterizes on the thread that
// draws (no rasterizer threads of Mesa's, whose fence handling can corrupt the heap) unless the
// user set LP_NUM_THREADS. Each case runs this program again in a child with its own environment,
// because the choice is made once, at start-up.
#include <gtest/gtest.h>

#include <dirent.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>

#include "Kits/SystemShell/OpenGLES/GLContext.h"
#include "Tests/Support/ChildProcess.h"

namespace fs = std::filesystem;

namespace
{
constexpr const char* kChildVariable = "QUELLIN_GLCONTEXT_CHILD";
constexpr const char* kUnset = "unset";

// The threads of this process whose name starts with "llvmpipe" (the rasterizer's).
int RasterizerThreads()
{
    int count = 0;
    DIR* tasks = opendir("/proc/self/task");
    if (tasks == nullptr)
        return -1;
    while (const dirent* entry = readdir(tasks))
    {
        if (entry->d_name[0] == '.')
            continue;
        std::ifstream comm(std::string("/proc/self/task/") + entry->d_name + "/comm");
        std::string name;
        std::getline(comm, name);
        if (name.rfind("llvmpipe", 0) == 0)
            ++count;
    }
    closedir(tasks);
    return count;
}

// The child's part: the thread count the driver was given and the rasterizer threads a context
// and a drawn frame leave, as one line the parent reads.
TEST(GLContextChild, ReportsTheRasterizerThreads)
{
    if (std::getenv(kChildVariable) == nullptr)
        GTEST_SKIP() << "run by GLContext.* in a child of its own";
    std::shared_ptr<plat::GLContext> context = plat::GLContext::create(3);
    if (context == nullptr)
        GTEST_SKIP() << "no OpenGL ES 3 context on this machine";
    ASSERT_TRUE(plat::GLContext::setCurrentContext(context.get()));
    const char* value = std::getenv("LP_NUM_THREADS");
    // Each rasterizer thread names itself once it runs: a busy machine may not have run them yet.
    const int wanted = value != nullptr ? std::atoi(value) : -1;
    for (int tries = 0; tries < 500 && RasterizerThreads() != wanted; ++tries)
        usleep(10000);
    std::printf("threads variable %s, rasterizer threads %d\n", value != nullptr ? value : "none", RasterizerThreads());
    plat::GLContext::setCurrentContext(nullptr);
}

struct ThreadCase
{
    const char* userValue; // kUnset: the variable is not in the child's environment
    const char* expected;
};

void PrintTo(const ThreadCase& c, std::ostream* out)
{
    *out << "LP_NUM_THREADS " << c.userValue;
}

class GLContext : public ::testing::TestWithParam<ThreadCase>
{
};

TEST_P(GLContext, TheSoftwareRasterizerDrawsOnTheCallingThreadUnlessTheUserChoseACount)
{
    if (std::getenv(kChildVariable) != nullptr)
        GTEST_SKIP() << "a child's own run";
    const ThreadCase& c = GetParam();
    const fs::path folder =
        fs::temp_directory_path() / ("quellin-glcontext-" + std::to_string(getpid()) + "-" + c.userValue);
    fs::remove_all(folder);
    fs::create_directories(folder);
    const std::string self = fs::read_symlink("/proc/self/exe").string();
    const int status = RunChildProgram({self, "--gtest_filter=GLContextChild.*"}, folder / "output.txt", folder, [&c] {
        setenv(kChildVariable, "1", 1);
        if (std::string(c.userValue) == kUnset)
            unsetenv("LP_NUM_THREADS");
        else
            setenv("LP_NUM_THREADS", c.userValue, 1);
    });
    const std::string output = ReadWholeFile(folder / "output.txt");
    fs::remove_all(folder);
    ASSERT_EQ(status, 0) << output;
    if (output.find("no OpenGL ES 3 context") != std::string::npos)
        GTEST_SKIP() << "no OpenGL ES 3 context on this machine";
    EXPECT_NE(output.find(c.expected), std::string::npos) << output;
}

INSTANTIATE_TEST_SUITE_P(UserChoices, GLContext,
                         ::testing::Values(ThreadCase{kUnset, "threads variable 0, rasterizer threads 0\n"},
                                           ThreadCase{"2", "threads variable 2, rasterizer threads 2\n"}),
                         [](const ::testing::TestParamInfo<ThreadCase>& info) {
                             return std::string(info.param.userValue) == kUnset ? std::string("Unset")
                                                                                : std::string("Two");
                         });
} // namespace
