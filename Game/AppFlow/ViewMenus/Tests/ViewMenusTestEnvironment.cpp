// The view-model menus' tests run inside the engine start-up with the script runtime and every
// image the menus use, with player preferences in a folder of the program's own.
#include <gtest/gtest.h>

#include "Runtime/Player/EngineStartup.h"
#include "Tests/Support/EngineTestEnvironment.h"

namespace
{
EngineStartupOptions Options()
{
    EngineStartupOptions options = EngineStartupOptions::ScriptingWithGameImages();
    options.scriptAssemblies = {"QuellinEngine.dll", "Assembly-CSharp-firstpass.dll", "QuellinEngine.UI.dll",
                                "Assembly-CSharp.dll"};
    return options;
}

const testing::Environment* const s_Engine = AddEngineTestEnvironmentWithPreferences(Options(), "viewmenus");
} // namespace
