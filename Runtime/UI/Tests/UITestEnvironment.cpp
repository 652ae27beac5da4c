// The UI tests run with the build's classes (the canvas classes install the canvas manager) and
// an 800 x 600 screen through the camera hooks.
#include "Runtime/Camera/CameraHooks.h"
#include "Tests/Support/EngineTestEnvironment.h"

namespace
{
EngineStartupOptions Options()
{
    EngineStartupOptions options;
    options.scriptRuntime = false;
    options.playerPreferences = false;
    return options;
}

const testing::Environment* const s_Engine = AddEngineTestEnvironment(Options());
} // namespace
