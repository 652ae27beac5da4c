#include "Tests/Support/LayoutCheck/LayoutCheck.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "scriptrt/ClassLayout.h"

// Weak: a program that links no script runtime (a kit below it, a tool) has no classes to check and
// keeps its link free of the runtime. Wherever a script class exists, the registry that defines the
// query is linked, and the reference binds to it.
namespace scriptrt
{
std::vector<const ClassInfo*> ClassesWithLayoutProblems() __attribute__((weak));
bool IsInitialized() __attribute__((weak));
} // namespace scriptrt

namespace
{

std::vector<std::string>& ExpectedProblems()
{
    static std::vector<std::string>* names = new std::vector<std::string>;
    return *names;
}

class ScriptClassLayoutCheck : public testing::Environment
{
public:
    // After the last test, so that classes built late (made on demand, registered by a later
    // start-up) are checked too.
    void TearDown() override
    {
        if (scriptrt::ClassesWithLayoutProblems == nullptr || scriptrt::IsInitialized == nullptr ||
            !scriptrt::IsInitialized())
            return;
        const std::vector<std::string>& expected = ExpectedProblems();
        for (const scriptrt::ClassInfo* k : scriptrt::ClassesWithLayoutProblems())
        {
            if (std::find(expected.begin(), expected.end(), k->fullName) != expected.end())
                continue;
            ADD_FAILURE() << "Script class layout: " << k->layoutProblem;
        }
    }
};

const testing::Environment* const s_LayoutCheck = testing::AddGlobalTestEnvironment(new ScriptClassLayoutCheck);

} // namespace

bool ExpectScriptClassLayoutProblem(const char* fullName)
{
    ExpectedProblems().emplace_back(fullName);
    return true;
}
