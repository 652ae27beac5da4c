#include "Tests/Support/ContextSkips/ContextSkipCheck.h"

#include <cstdlib>
#include <cstring>

#include <gtest/gtest.h>

bool IsMissingContextSkip(const std::string& message)
{
    // The result's text may carry GoogleTest's own word before the test's reason.
    std::string reason = message;
    const std::string prefix = "Skipped\n";
    if (reason.compare(0, prefix.size(), prefix) == 0)
        reason.erase(0, prefix.size());
    if (reason.compare(0, 3, "no ") != 0)
        return false;
    const bool names = reason.find("Mesa") != std::string::npos || reason.find("OpenGL ES") != std::string::npos;
    const bool missing = reason.find("context") != std::string::npos || reason.find("device") != std::string::npos;
    return names && missing && reason.find("geometry shaders") == std::string::npos;
}

bool MissingContextFailsTheTest()
{
    const char* ci = std::getenv("CI");
    return ci != nullptr && std::strcmp(ci, "true") == 0;
}

namespace
{
// At the end of each test, before the result printer reports it: a skip for a missing context
// becomes a failure of the test, at the skip's place, with its reason.
class MissingContextSkipCheck : public testing::EmptyTestEventListener
{
    void OnTestEnd(const testing::TestInfo& info) override
    {
        const testing::TestResult* result = info.result();
        if (result == nullptr || !result->Skipped() || !MissingContextFailsTheTest())
            return;
        for (int i = 0; i < result->total_part_count(); ++i)
        {
            const testing::TestPartResult& part = result->GetTestPartResult(i);
            if (!part.skipped() || !IsMissingContextSkip(part.message()))
                continue;
            ADD_FAILURE_AT(part.file_name() != nullptr ? part.file_name() : "unknown", part.line_number())
                << "CI=true: a drawn test may not skip for a missing context: " << part.message();
            return;
        }
    }
};

// Listeners end a test in the reverse order of their appending: appended once the program's flags
// have set up the result printer (at the environments' set-up), the check runs before the printer
// says how the test ended.
class MissingContextSkipCheckInstaller : public testing::Environment
{
    void SetUp() override
    {
        static bool s_Installed = false;
        if (s_Installed)
            return;
        s_Installed = true;
        testing::UnitTest::GetInstance()->listeners().Append(new MissingContextSkipCheck);
    }
};

const testing::Environment* const s_Installer = testing::AddGlobalTestEnvironment(new MissingContextSkipCheckInstaller);
} // namespace
