// The lists' tests run inside the engine start-up with the script runtime, the engine's script
// API and the game's image, so loaders find real text assets and their errors travel the real Debug.LogError path.
#include <gtest/gtest.h>

#include "Runtime/Player/EngineStartup.h"
#include "Tests/Support/EngineTestEnvironment.h"

namespace
{
const testing::Environment* const s_Engine = AddEngineTestEnvironment(EngineStartupOptions::ScriptingWithGameImages());
} // namespace
