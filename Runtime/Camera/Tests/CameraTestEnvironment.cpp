// The camera module's tests run with the build's classes and the camera fixtures; the settings
// reach other modules only through hooks, which each test installs as recorders (none are left
// installed between tests, so no test writes the real player preferences).
#include "Runtime/Camera/QualitySettings.h"
#include "Runtime/Camera/Tests/CameraTestClasses.h"
#include "Tests/Support/EngineTestEnvironment.h"

void RegisterQualityFixtureClasses();

namespace
{
EngineStartupOptions Options()
{
    EngineStartupOptions options;
    options.scriptRuntime = false;
    options.playerPreferences = false;
    options.classRegistrations = {&RegisterQualityFixtureClasses, &RegisterCameraTestClasses};
    return options;
}

const testing::Environment* const s_Engine =
    AddEngineTestEnvironment(Options(), [] { SetQualitySettingsHooks(QualitySettingsHooks()); });
} // namespace
