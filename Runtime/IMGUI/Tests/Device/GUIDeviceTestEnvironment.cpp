// The build's classes without the script runtime, for the device tests, and the one helper the
// shared device fixture takes from the camera tests.
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Tests/Support/EngineTestEnvironment.h"

void DestroyObject(GameObject* go)
{
    DestroyObjectChecked(go, true);
}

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
