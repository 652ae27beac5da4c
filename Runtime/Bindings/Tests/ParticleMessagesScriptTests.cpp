// The particle system's messages as script behaviours receive them: "OnParticleCollision" once
// per receiver and update on both game objects, each handed the other one, and
// "OnParticleTrigger" once per update on the system's own object.
#include <gtest/gtest.h>

#include "Runtime/BaseClasses/ComponentRules.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/BaseClasses/Transform/Transform.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Bindings/Tests/BindingsTestEnvironment.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "ScriptAPI/CodeBehaviour.h"
#include "ScriptAPI/GameObject.h"
#include "scriptrt/Reflect.h"

using scriptrt::Ref;

namespace ParticleMessagesTest
{
// Counts the particle messages and keeps the last game object it was handed.
class Probe : public QuellinEngine::CodeBehaviour
{
    SCRIPT_CLASS(Probe, QuellinEngine::CodeBehaviour);

public:
    Ref<QuellinEngine::GameObject> other;
    int32_t collisions;
    int32_t triggers;
    void OnParticleCollision(Ref<QuellinEngine::GameObject> from)
    {
        other = from;
        ++collisions;
    }
    void OnParticleTrigger() { ++triggers; }
};
} // namespace ParticleMessagesTest

SCRIPT_REFLECT(ParticleMessagesTest::Probe, "ParticleMessagesTest", SCRIPT_FIELD(other), SCRIPT_FIELD(collisions),
               SCRIPT_FIELD(triggers), SCRIPT_METHOD(OnParticleCollision), SCRIPT_METHOD(OnParticleTrigger));

namespace
{
ParticleMessagesTest::Probe& AddProbe(GameObject& go)
{
    ScriptingClassPtr klass = FindScriptingClass("Assembly-CSharp.dll", "ParticleMessagesTest", "Probe");
    EXPECT_NE(klass, nullptr);
    ScriptingObjectPtr managed = AddComponentFromScript(go, ScriptingClassGetTypeObject(klass));
    return *reinterpret_cast<ParticleMessagesTest::Probe*>(managed);
}

GameObject* NativeOf(QuellinEngine::GameObject* managed)
{
    return managed != nullptr ? static_cast<GameObject*>(ScriptingObjectGetCachedPtr(Engine(managed))) : nullptr;
}

TEST(ParticleSystemScript, CollisionAndTriggerMessagesReachTheScripts)
{
    // Particles born behind the wall's plane z = 1 (facing +z) in every update, bouncing off it in
    // the next, and a trigger whose outside action lists them.
    GameObject& wall = MakeGameObject("Wall");
    Transform* wallTransform = static_cast<Transform*>(wall.GetTransformComponent());
    wallTransform->SetPosition(Vector3f(0, 0, 1));
    wallTransform->SetRotation(AxisAngleToQuaternion(Vector3f(1, 0, 0), 1.5707964f));
    GameObject& fountain = MakeGameObject("Fountain");
    ::ParticleSystem* ps = static_cast<::ParticleSystem*>(AddComponentChecked(fountain, 198, nullptr, nullptr));
    ps->GetMainSettings().playOnAwake = false;
    ps->GetMainSettings().autoRandomSeed = false;
    ps->GetShapeModule().enabled = false;
    ps->GetInitialModule().startSpeed.SetConstantScalar(1.0f);
    ps->GetInitialModule().startLifetime.SetConstantScalar(10.0f);
    EmissionModule& emission = ps->GetEmissionModule();
    emission.rateOverTime.SetConstantScalar(600.0f);
    CollisionModule& collision = ps->GetCollisionModule();
    collision.enabled = true;
    collision.collisionMessages = true;
    collision.plane[0] = ParticleTransformPPtr(wall.GetTransformComponent()->GetInstanceID());
    GameObject& zone = MakeGameObject("Zone");
    Component* box = AddComponentOfClass(zone, TypeManager::Get().ClassNameToClassID("BoxCollider"));
    ASSERT_NE(box, nullptr);
    TriggerModule& trigger = ps->GetTriggerModule();
    trigger.enabled = true;
    trigger.inside = kParticleTriggerIgnore;
    trigger.outside = kParticleTriggerCallback;
    trigger.collisionShape[0] = ParticleComponentPPtr(box->GetInstanceID());
    ParticleMessagesTest::Probe& onWall = AddProbe(wall);
    ParticleMessagesTest::Probe& onFountain = AddProbe(fountain);

    ps->Stop(false);
    ps->Play(true);
    const int updates = 5;
    int withEvents = 0;
    for (int i = 0; i < updates; ++i)
    {
        ps->UpdateNow(0, 1.0f / 60.0f);
        withEvents += ps->GetParticles().collisionEvents.empty() ? 0 : 1;
    }
    // The first particles come after the first update's collision pass; every later update
    // collides the ones born before it, and each side hears of it once.
    EXPECT_EQ(withEvents, updates - 1);
    EXPECT_EQ(onWall.collisions, updates - 1);
    EXPECT_EQ(onFountain.collisions, updates - 1);
    EXPECT_EQ(NativeOf(onWall.other.get()), &fountain);
    EXPECT_EQ(NativeOf(onFountain.other.get()), &wall);
    EXPECT_EQ(onFountain.triggers, updates);
    EXPECT_EQ(onWall.triggers, 0);
    DestroyObjectChecked(&fountain, true);
    DestroyObjectChecked(&wall, true);
    DestroyObjectChecked(&zone, true);
}
} // namespace
