// The shader module's tests run on the object model's start-up: the static initialisers start the
// property-name table (the queued constant-buffer names are resolved there) and the allocators are
// the engine's, so the table's copies are labelled.
#include "Runtime/Shaders/Tests/ShaderTestClasses.h"
#include "Tests/Support/EngineTestEnvironment.h"

namespace
{
EngineStartupOptions Options()
{
    EngineStartupOptions options = EngineStartupOptions::ObjectModelOnly();
    options.memoryManager = true;
    options.memoryManagerShutdown = false;
    options.classRegistrations = {&RegisterShaderTestClasses};
    return options;
}

const testing::Environment* const s_Engine = AddEngineTestEnvironment(Options());
} // namespace
