// The animation module's tests run with the build's classes (the Animation component, clips,
// renderers and lights among them) and the test controller asset, without scripts.
#include "Tests/Support/EngineTestEnvironment.h"

void RegisterAnimationTestClasses(); // ControllerTestSupport.cpp

namespace
{
EngineStartupOptions Options()
{
    EngineStartupOptions options;
    options.scriptRuntime = false;
    options.playerPreferences = false;
    options.classRegistrations = {&RegisterAnimationTestClasses};
    return options;
}

const testing::Environment* const s_Engine = AddEngineTestEnvironment(Options());
} // namespace
