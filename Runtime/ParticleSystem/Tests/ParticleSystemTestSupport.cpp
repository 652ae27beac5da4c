#include "Runtime/ParticleSystem/Tests/ParticleSystemTestSupport.h"

#include <gtest/gtest.h>

#include "Runtime/BaseClasses/ComponentRules.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/TypeManager.h"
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

IMPLEMENT_OBJECT_CLASS_FULL(ParticleMessageTracer, 990198, "", false, &ParticleMessageTracer::InitializeClass, nullptr,
                            nullptr)

std::vector<std::string> ParticleMessageTracer::log;

namespace
{
void RecordParticleMessage(Component* receiver, int32_t messageID, MessageData& data)
{
    ParticleMessageTracer* tracer = static_cast<ParticleMessageTracer*>(receiver);
    const std::string name = GetMessageHandler().GetMessageName(messageID);
    std::string line = std::string(tracer->GetGameObject().GetName()) + " " + name;
    if (GameObject* other = data.GetObject<GameObject>())
        line += std::string(" ") + other->GetName();
    ParticleMessageTracer::log.push_back(line);
    if (tracer->onMessage != nullptr)
        tracer->onMessage(*tracer, name.c_str());
}

void RegisterParticleTestClasses()
{
    RegisterClass_ParticleMessageTracer();
}

EngineStartupOptions Options()
{
    EngineStartupOptions options;
    options.scriptRuntime = false;
    options.playerPreferences = false;
    options.classRegistrations = {&RegisterParticleTestClasses};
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

ParticleMessageTracer::ParticleMessageTracer(MemLabelIdentifier label, ObjectCreationMode mode) : Component(label, mode)
{
}

void ParticleMessageTracer::InitializeClass()
{
    MessageHandler& handler = GetMessageHandler();
    handler.RegisterMessageCallback(TypeOf<ParticleMessageTracer>(), kOnParticleCollision, &RecordParticleMessage,
                                    nullptr);
    handler.RegisterMessageCallback(TypeOf<ParticleMessageTracer>(), kOnParticleTrigger, &RecordParticleMessage,
                                    nullptr);
}

ParticleMessageTracer& AddParticleMessageTracer(GameObject& go)
{
    return *static_cast<ParticleMessageTracer*>(
        AddComponentOfClass(go, TypeManager::Get().ClassNameToClassID("ParticleMessageTracer")));
}
