// The GI runtime tests run with the build's classes and modules (the GI module installed by the
// start-up), on the device-less graphics client; no script runtime and no player preferences.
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
