// The menus' tests run inside the engine start-up with the script runtime and every image the
// menus use: the engine's, the packages' (localization), the UI library's and the game's. The
// player preferences the central state reads and writes live in a folder of the program's own.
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

const testing::Environment* const s_Engine = AddEngineTestEnvironmentWithPreferences(Options(), "appflow");
} // namespace
