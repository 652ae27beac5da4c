// 3D physics end to end in a headless player on the project's data: an island on the obstacle
// layer, a kinematic ship moved by MovePosition through a trigger zone, and a crate falling onto
// the island, over 120 frames of the player loop, with script behaviours hearing the trigger and
// collision messages; then a script ray cast from above finds the island's top face. And the
// reset before a scene load: its steps in order, and a trigger pair from before it silent after.
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Kits/SystemShell/Foundation/Clock.h"
#include "Kits/SystemShell/Seam/Fakes/ShellFake.h"
#include "Runtime/BaseClasses/ComponentRules.h"
#include "Runtime/BaseClasses/DelayedCallManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Transform/Transform.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Interfaces/ModuleInterfaces.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities/LogOnce.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/PrimitiveColliders.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Player/EngineStartup.h"
#include "Runtime/Player/MonotonicSeconds.h"
#include "Runtime/Player/NativeEntryPoints.h"
#include "Runtime/Player/PlayerStartup.h"
#include "Runtime/Player/Tests/Startup/StartupScenario.h"
#include "Runtime/Scripting/CodeManager.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Scripting/ScriptingObjectBinding.h"
#include "ScriptAPI/CodeBehaviour.h"
#include "ScriptAPI/Collider.h"
#include "ScriptAPI/Collision.h"
#include "ScriptAPI/Physics.h"
#include "ScriptAPI/RaycastHit.h"
#include "ScriptAPI/Rigidbody.h"
#include "Tests/Support/LogRecorder.h"
#include "scriptrt/Reflect.h"

namespace Game
{
using scriptrt::Ref;

struct VoyageRecord
{
    int triggerEnters = 0, triggerExits = 0;
    int32_t enteredZone = 0, leftZone = 0;
    int collisionEnters = 0;
    int32_t otherCollider = 0, thisCollider = 0;
    int contacts = 0;
    bool contactsOnTop = true;
};
VoyageRecord s_Voyage;

// Steers the kinematic ship 0.12 m along +x each fixed step.
class ShipHelm : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(ShipHelm, QuellinEngine::CodeBehaviour);

public:
    void FixedUpdate()
    {
        Ref<QuellinEngine::Rigidbody> body = GetComponent<QuellinEngine::Rigidbody>();
        body->MovePosition(body->get_position() + QuellinEngine::Vector3{0.12f, 0, 0});
    }
    void OnTriggerEnter(Ref<QuellinEngine::Collider> other)
    {
        ++s_Voyage.triggerEnters;
        s_Voyage.enteredZone = other->GetInstanceID();
    }
    void OnTriggerExit(Ref<QuellinEngine::Collider> other)
    {
        ++s_Voyage.triggerExits;
        s_Voyage.leftZone = other->GetInstanceID();
    }
};

class CrateWatch : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(CrateWatch, QuellinEngine::CodeBehaviour);

public:
    void OnCollisionEnter(Ref<QuellinEngine::Collision> collision)
    {
        ++s_Voyage.collisionEnters;
        s_Voyage.otherCollider = collision->get_collider()->GetInstanceID();
        Ref<scriptrt::Array<QuellinEngine::ContactPoint>> contacts = collision->get_contacts();
        s_Voyage.contacts = contacts->get_Length();
        for (int32_t i = 0; i < contacts->get_Length(); ++i)
        {
            // On the top face (the first report may show a little penetration), facing the crate.
            const QuellinEngine::ContactPoint& c = (*contacts)[i];
            s_Voyage.thisCollider = c.m_ThisColliderID;
            s_Voyage.contactsOnTop = s_Voyage.contactsOnTop && std::fabs(c.m_Point.y - 1.0f) < 0.1f &&
                                     std::fabs(c.m_Normal.y - 1.0f) < 1e-3f &&
                                     c.m_OtherColliderID == s_Voyage.otherCollider;
        }
    }
};

// Counts the trigger-stay messages a buoy resting inside a zone hears.
int s_BuoyStays = 0;
class BuoyWatch : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(BuoyWatch, QuellinEngine::CodeBehaviour);

public:
    void OnTriggerStay(Ref<QuellinEngine::Collider>) { ++s_BuoyStays; }
};
} // namespace Game

SCRIPT_REFLECT(Game::BuoyWatch, "Game", SCRIPT_PRIVATE_METHOD(OnTriggerStay));
SCRIPT_REFLECT(Game::ShipHelm, "Game", SCRIPT_PRIVATE_METHOD(FixedUpdate), SCRIPT_PRIVATE_METHOD(OnTriggerEnter),
               SCRIPT_PRIVATE_METHOD(OnTriggerExit));
SCRIPT_REFLECT(Game::CrateWatch, "Game", SCRIPT_PRIVATE_METHOD(OnCollisionEnter));

namespace
{
const double kFrameSeconds = 1.0 / 30.0;

Component& Add(GameObject& go, const char* className)
{
    return *AddComponentOfClass(go, TypeManager::Get().ClassNameToClassID(className));
}

GameObject& Place(const char* name, const Vector3f& position)
{
    GameObject* go = CreateGameObjectWithComponentList(name, true, 0, "Transform", nullptr);
    static_cast<Transform*>(go->GetTransformComponent())->SetPosition(position);
    return *go;
}

TEST(PhysicsPlayer, ShipCrossesTheZoneCrateLandsOnTheIslandAndARayFindsItsTop)
{
    RunScenario([] {
        Scenario s;
        PlayerFolder folder = PlayerFolder::Complete();
        static plat::Clock clock(plat::Clock::Kind::Virtual);
        SetMonotonicClock(&clock);
        LaunchThroughTheShell(folder, true);
        CodeManager* code = static_cast<CodeManager*>(GetScriptingManager());
        SCENARIO_CHECK(s, code != nullptr);
        code->SetAssemblyNames({EngineString("QuellinEngine.dll"), EngineString("Assembly-CSharp.dll")});
        code->AwakeAfterLoad(kAwakeFromLoadDefault);

        // The island: a 20 x 2 x 20 box on the obstacle layer, its top face at y 1.
        GameObject& island = Place("Island", Vector3f(0, 0, 0));
        island.SetLayer(16);
        BoxCollider& islandBox = static_cast<BoxCollider&>(Add(island, "BoxCollider"));
        islandBox.SetSize(Vector3f(20, 2, 20));
        // The zone: a trigger above the island that the ship's course crosses.
        GameObject& zone = Place("Zone", Vector3f(0, 5, 0));
        BoxCollider& zoneBox = static_cast<BoxCollider&>(Add(zone, "BoxCollider"));
        zoneBox.SetSize(Vector3f(2, 2, 2));
        zoneBox.SetIsTrigger(true);
        // The ship: a kinematic capsule from x -10, clear of the island.
        GameObject& ship = Place("Ship", Vector3f(-10, 5, 0));
        Add(ship, "CapsuleCollider");
        static_cast<Rigidbody&>(Add(ship, "Rigidbody")).SetIsKinematic(true);
        AddComponentFromScript(ship, ScriptingClassGetTypeObject(Game::ShipHelm::Class()));
        // The crate: a free 1 m box dropped onto the island away from the ship's course.
        GameObject& crate = Place("Crate", Vector3f(5, 2, 5));
        BoxCollider& crateBox = static_cast<BoxCollider&>(Add(crate, "BoxCollider"));
        Add(crate, "Rigidbody");
        AddComponentFromScript(crate, ScriptingClassGetTypeObject(Game::CrateWatch::Class()));

        for (int frame = 1; frame <= 120; ++frame)
        {
            clock.advanceBy(plat::Clock::secondsToTicks(kFrameSeconds));
            QuellinFeedInput();
            QuellinRunFrame();
        }

        const Game::VoyageRecord& v = Game::s_Voyage;
        SCENARIO_CHECK(s, v.triggerEnters == 1);
        SCENARIO_CHECK(s, v.triggerExits == 1);
        SCENARIO_CHECK(s, v.enteredZone == zoneBox.GetInstanceID());
        SCENARIO_CHECK(s, v.leftZone == zoneBox.GetInstanceID());
        const float shipX = static_cast<Transform*>(ship.GetTransformComponent())->GetPosition().x;
        SCENARIO_CHECK(s, shipX > 2.0f);
        SCENARIO_CHECK(s, v.collisionEnters == 1);
        SCENARIO_CHECK(s, v.otherCollider == islandBox.GetInstanceID());
        SCENARIO_CHECK(s, v.thisCollider == crateBox.GetInstanceID());
        SCENARIO_CHECK(s, v.contacts > 0);
        SCENARIO_CHECK(s, v.contactsOnTop);
        const float crateY = static_cast<Transform*>(crate.GetTransformComponent())->GetPosition().y;
        SCENARIO_CHECK(s, std::fabs(crateY - 1.5f) < 0.05f);

        // From script: straight down from above the island.
        QuellinEngine::RaycastHit hit{};
        SCENARIO_CHECK(s, QuellinEngine::Physics::Raycast(QuellinEngine::Vector3{-3, 20, -3},
                                                          QuellinEngine::Vector3{0, -1, 0}, hit));
        SCENARIO_CHECK(s, hit.m_Collider && hit.m_Collider->GetInstanceID() == islandBox.GetInstanceID());
        SCENARIO_CHECK(s, std::fabs(hit.m_Point.y - 1.0f) < 1e-4f && hit.m_Point.x == -3.0f);
        SCENARIO_CHECK(s, std::fabs(hit.m_Normal.y - 1.0f) < 1e-4f);

        QuellinShutdownEngine();
        SetMonotonicClock(nullptr);
        s.Finish();
    });
}

// The reset's steps as the scenario sees them; the physics pair count read at each.
std::vector<std::string> s_ResetSteps;
std::vector<size_t> s_StayPairsAtStep;
const char kResetProbe[] = "reset probe";

void RecordStep(const char* step)
{
    s_ResetSteps.push_back(step);
    s_StayPairsAtStep.push_back(GetPhysicsManagerPtr()->GetStayPairCount());
}
void RecordCallbacks()
{
    RecordStep("callbacks");
    LogStringOnce(kResetProbe, kLogModeWarning, 0);
}
// Stands for the particle module, whose pre-render step the render preparation runs.
class RecordingParticles : public IParticleSystem
{
public:
    void PreRender() override
    {
        RecordStep("render preparation");
        // Logged again only when the log-once set was cleared before.
        LogStringOnce(kResetProbe, kLogModeWarning, 0);
    }
};
int32_t RecordDelayedCall(Object*, void*)
{
    RecordStep("delayed calls");
    // Logged again only when the log-once set was cleared before.
    LogStringOnce(kResetProbe, kLogModeWarning, 0);
    return 0;
}

TEST(PhysicsPlayer, TheSceneLoadResetRunsItsStepsInOrderAndSilencesTheOldTriggerPairs)
{
    RunScenario([] {
        Scenario s;
        PlayerFolder folder = PlayerFolder::Complete();
        static plat::Clock clock(plat::Clock::Kind::Virtual);
        SetMonotonicClock(&clock);
        LaunchThroughTheShell(folder, true);
        CodeManager* code = static_cast<CodeManager*>(GetScriptingManager());
        SCENARIO_CHECK(s, code != nullptr);
        code->SetAssemblyNames({EngineString("QuellinEngine.dll"), EngineString("Assembly-CSharp.dll")});
        code->AwakeAfterLoad(kAwakeFromLoadDefault);

        // A buoy floating inside a trigger zone, hearing the stay messages.
        GameObject& zone = Place("Zone", Vector3f(0, 5, 0));
        BoxCollider& zoneBox = static_cast<BoxCollider&>(Add(zone, "BoxCollider"));
        zoneBox.SetSize(Vector3f(4, 4, 4));
        zoneBox.SetIsTrigger(true);
        GameObject& buoy = Place("Buoy", Vector3f(0, 5, 0));
        Add(buoy, "SphereCollider");
        static_cast<Rigidbody&>(Add(buoy, "Rigidbody")).SetUseGravity(false);
        AddComponentFromScript(buoy, ScriptingClassGetTypeObject(Game::BuoyWatch::Class()));
        auto frame = [] {
            clock.advanceBy(plat::Clock::secondsToTicks(kFrameSeconds));
            QuellinFeedInput();
            QuellinRunFrame();
        };
        for (int i = 0; i < 5; ++i)
            frame();
        SCENARIO_CHECK(s, Game::s_BuoyStays > 0);
        SCENARIO_CHECK(s, GetPhysicsManagerPtr()->GetStayPairCount() == 1);

        LogRecorder log;
        RecordingParticles particles;
        IParticleSystem* module = GetParticlesModuleInterface();
        SetParticlesModuleInterface(&particles);
        GetGlobalCallbacks().resetForSceneLoad.Register(&RecordCallbacks);
        GetDelayedCallManager()->CallDelayed(&RecordDelayedCall, buoy.GetInstanceID(), nullptr, nullptr,
                                             DelayedCallManager::kAfterLoadingCompleted, -1.0f, 0.0f);
        ResetPlayerForSceneLoad();
        GetGlobalCallbacks().resetForSceneLoad.Unregister(&RecordCallbacks);
        SetParticlesModuleInterface(module);

        // The render preparation (through the particle module's step) after the callbacks and
        // before the delayed calls.
        SCENARIO_CHECK(s,
                       (s_ResetSteps == std::vector<std::string>{"callbacks", "render preparation", "delayed calls"}));
        // The log-once set cleared between the callbacks and the render preparation, not after
        // it; the physics reset after the render preparation and before the delayed calls.
        SCENARIO_CHECK(s, log.Count(kResetProbe) == 2);
        SCENARIO_CHECK(s, (s_StayPairsAtStep == std::vector<size_t>{1, 1, 0}));

        // The first frame after the reset: the pair from before it sends nothing.
        Game::s_BuoyStays = 0;
        frame();
        SCENARIO_CHECK(s, Game::s_BuoyStays == 0);

        QuellinShutdownEngine();
        SetMonotonicClock(nullptr);
        s.Finish();
    });
}
} // namespace
