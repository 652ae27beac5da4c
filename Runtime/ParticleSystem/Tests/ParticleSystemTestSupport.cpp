#include "Runtime/ParticleSystem/Tests/ParticleSystemTestSupport.h"

#include <gtest/gtest.h>

#include "Runtime/BaseClasses/ComponentRules.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/ParticleSystem/ParticleSystemManager.h"
#include "Tests/Support/EngineTestEnvironment.h"

float ParticleTestClock::deltaTime = 0.0f;
float ParticleTestClock::fixedDeltaTime = 0.02f;
float ParticleTestClock::maximumDeltaTime = 0.03f;
double ParticleTestClock::now = 0.0;

void ParticleTestClock::Install()
{
    SetParticleSystemTimeHooks(
        {[] { return deltaTime; }, [] { return fixedDeltaTime; }, [] { return maximumDeltaTime; }, [] { return now; }});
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

// The start-up installs the time manager's hooks: the tests' clock replaces them.
const testing::Environment* const s_Engine = AddEngineTestEnvironment(Options(), [] { ParticleTestClock::Install(); });
} // namespace

ParticleSystem* CreateTestSystem(const char* name, uint32_t seed)
{
    GameObject* go = CreateGameObjectWithTransform(name);
    ParticleSystem* system = static_cast<ParticleSystem*>(AddComponentChecked(*go, 198, nullptr, nullptr));
    ParticleSystemMainSettings& main = system->GetMainSettings();
    main.randomSeed = static_cast<int32_t>(seed);
    main.autoRandomSeed = false;
    main.playOnAwake = false;
    // It played on awake with a seed of its own: the tests start each cycle themselves.
    system->Stop(false);
    return system;
}

void DestroyTestSystem(ParticleSystem* system)
{
    DestroyGameObjectHierarchy(system->GetGameObject());
}
