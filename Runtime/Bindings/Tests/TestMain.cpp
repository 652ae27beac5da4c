// The bindings' tests run against the engine's script API with the full start-up order: the
// script runtime (which registers the internal calls) before the engine's classes.
#include <gtest/gtest.h>

#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/Scripting/ScriptingRuntime.h"
#include "artifacts/generated/common/runtime/Tests/BindingsTestEnvironment.h"
#include "scriptrt/ICall.h"

int main(int argc, char** argv)
{
    Thread::SetMainThreadID();
    if (!InitializeScriptingRuntime("", "", argc, argv))
        return 2;
    g_InternalCallsAtStartup = scriptrt::InternalCallCount();
    testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    ShutdownScriptingRuntime();
    return result;
}
