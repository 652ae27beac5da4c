// The script runtime starts before any test, as in the player's main; the object model and the
// scripting manager are set up by the fixtures that need them.
#include <gtest/gtest.h>

#include "Runtime/Scripting/ScriptingRuntime.h"

int main(int argc, char** argv)
{
    if (!InitializeScriptingRuntime("", "", argc, argv))
        return 2;
    testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    ShutdownScriptingRuntime();
    return result;
}
