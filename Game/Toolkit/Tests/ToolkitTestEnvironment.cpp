// The toolkit's tests run inside the engine start-up with the script runtime, the engine's script
// API and the game's image, so the preference store finds the persistent data folder and its
// messages travel the real Debug log path.
#include <gtest/gtest.h>

#include "Runtime/Player/EngineStartup.h"
#include "Tests/Support/EngineTestEnvironment.h"

namespace
{
EngineStartupOptions Options()
{
    EngineStartupOptions options = EngineStartupOptions::ScriptingWithGameImages();
    options.fileSystem = true; // the persistent data folder is found (and made) through it
    return options;
}

const testing::Environment* const s_Engine = AddEngineTestEnvironment(Options());
} // namespace
