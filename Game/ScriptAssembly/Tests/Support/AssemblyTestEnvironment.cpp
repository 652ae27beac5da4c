// The assembly's tests run inside the engine start-up with the engine's image, the packages' image,
// the assembly's own and the tests' image, so records clone through the engine's serialization
// and the terrain components start on real terrains.
#include "Runtime/Player/EngineStartup.h"
#include "Tests/Support/EngineTestEnvironment.h"

namespace
{
EngineStartupOptions Options()
{
    EngineStartupOptions options = EngineStartupOptions::ScriptingWithGameImages();
    options.scriptAssemblies = {"QuellinEngine.dll", "Assembly-CSharp-firstpass.dll", "GameScriptAssembly.dll",
                                "GameScriptAssemblyTests.dll"};
    // Terrains need the terrain modules.
    options.engineModules = true;
    return options;
}

const testing::Environment* const s_Engine = AddEngineTestEnvironment(Options());
} // namespace
