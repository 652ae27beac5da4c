// A test program with a script class that leaves four bytes between two registered fields, for the
// layout check's own test, which runs it as a child and expects the check to fail it. With
// LAYOUT_PROBE_EXPECTED set, the class is declared incomplete on purpose and the program passes.
#include <cstdint>
#include <cstdlib>

#include <gtest/gtest.h>

#include "scriptrt/Class.h"
#include "scriptrt/GC.h"
#include "scriptrt/Reflect.h"
#include "Tests/Support/LayoutCheck/LayoutCheck.h"

namespace LayoutProbe
{
class UnregisteredGap : public System::Object
{
    SCRIPT_CLASS(UnregisteredGap, System::Object);

public:
    int32_t first;
    int32_t forgotten; // not in SCRIPT_REFLECT
    int32_t second;
};
} // namespace LayoutProbe

SCRIPT_REFLECT(LayoutProbe::UnregisteredGap, "LayoutProbe", SCRIPT_FIELD(first), SCRIPT_FIELD(second));

namespace
{
const bool s_Expected =
    std::getenv("LAYOUT_PROBE_EXPECTED") != nullptr && ExpectScriptClassLayoutProblem("LayoutProbe.UnregisteredGap");
} // namespace

// The program's only test passes: a failure of the program is the check's.
TEST(LayoutCheckProbe, BuildsItsClasses)
{
    EXPECT_TRUE(scriptrt::IsInitialized());
}

int main(int argc, char** argv)
{
    GC_INIT();
    if (!scriptrt::Initialize())
        return 2;
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
