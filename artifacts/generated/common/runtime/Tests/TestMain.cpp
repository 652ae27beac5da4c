// The bindings' tests run against the engine's script API with the full start-up order: the
// script runtime (which registers the internal calls) before the engine's classes.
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
