// The records' tests run inside the engine start-up with the script runtime, the engine's script
// API and the game's image, so the singleton base finds and creates real scene objects. The player
// preferences the central state reads and writes live in a folder of the program's own, never in
// the user's.
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "Runtime/Player/EngineStartup.h"
#include "Tests/Support/EngineTestEnvironment.h"
#include "Tests/Support/PreferencesFolder.h"

namespace
{
std::string s_PreferencesRoot;

void UsePreferencesFolder()
{
    s_PreferencesRoot = CreatePreferencesFolder("records", "com.quellin.records");
    if (s_PreferencesRoot.empty())
        std::abort();
    EnterPreferencesFolder(s_PreferencesRoot, "records");
}

void RemovePreferencesFolder()
{
    LeavePreferencesFolder(s_PreferencesRoot);
}

// Test programs whose game code uses the UI library define QUELLIN_TESTS_LOAD_UI_IMAGE, so that
// the UI library's image is loaded between the engine's and the game's.
EngineStartupOptions Options()
{
    EngineStartupOptions options = EngineStartupOptions::ScriptingWithGameImages();
#ifdef QUELLIN_TESTS_LOAD_UI_IMAGE
    options.scriptAssemblies.insert(options.scriptAssemblies.begin() + 1, "QuellinEngine.UI.dll");
#endif
    // Test programs whose scenes hold terrains define QUELLIN_TESTS_ENGINE_MODULES: terrains need
    // the engine modules.
#ifdef QUELLIN_TESTS_ENGINE_MODULES
    options.engineModules = true;
#endif
    return options;
}

const testing::Environment* const s_Engine =
    AddEngineTestEnvironment(Options(), &UsePreferencesFolder, &RemovePreferencesFolder);
} // namespace
