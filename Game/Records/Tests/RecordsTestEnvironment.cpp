// The records' tests run inside the engine start-up with the script runtime, the engine's script
// API and the game's image, so the singleton base finds and creates real scene objects.
#include <gtest/gtest.h>

#include "Runtime/Player/EngineStartup.h"
#include "Tests/Support/EngineTestEnvironment.h"

namespace
{
const testing::Environment* const s_Engine = AddEngineTestEnvironment(EngineStartupOptions::ScriptingWithGameImages());
} // namespace
