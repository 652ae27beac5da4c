// Particle systems against the physics worlds: spheres swept through the 3D world's colliders at
// high and medium quality, the 2D world's polygons for collisions and triggers, and collision
// sub-emitters that fire where particles hit.

#include <gtest/gtest.h>

#include <vector>

#include "Runtime/BaseClasses/ComponentRules.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/BaseClasses/Transform/Transform.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Camera/QualitySettings.h"
#include "Runtime/Core/Callbacks/PlayerLoopCallbacks.h"
#include "Runtime/Core/Interfaces/ModuleInterfaces.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/ParticleModules/Tests/MotionTestParticles.h"
#include "Runtime/ParticleSystem/ParticleSystemManager.h"
#include "Runtime/ParticleSystem/Tests/ParticleSystemTestSupport.h"
#include "Runtime/Physics/PrimitiveColliders.h"
#include "Runtime/Physics2D/Physics2DSettings.h"
#include "Runtime/Physics2D/PolygonCollider2D.h"

namespace
{
const float kPi = 3.14159265f;

Transform& TransformOf(GameObject& go)
{
    return *go.QueryComponent<Transform>();
}

// Game objects of one test, destroyed with the scope (by identifier).
struct Objects
{
    std::vector<int32_t> ids;
    ~Objects()
    {
        for (auto it = ids.rbegin(); it != ids.rend(); ++it)
            if (Object* object = Object::IDToPointer(*it))
                DestroyObjectChecked(object, true);
    }
    GameObject& Make(const char* name, const Vector3f& position)
    {
        GameObject* go = CreateGameObjectWithTransform(name);
        TransformOf(*go).SetPosition(position);
        ids.push_back(go->GetInstanceID());
        return *go;
    }
};

Component& AddByName(GameObject& go, const char* className)
{
    return *AddComponentOfClass(go, TypeManager::Get().ClassNameToClassID(className));
}

// Particles falling from 2 units up at 6 units a second, ten at the start, radius 0.1.
ParticleSystem* CreateFallingSystem(const char* name, uint32_t seed)
{
    ParticleSystem* ps = CreateTestSystem(name, seed);
    ps->GetShapeModule().enabled = false;
    ps->GetMainSettings().moveWithTransform = kSimulationSpaceWorld;
    ps->GetInitialModule().startSpeed.SetConstantScalar(6.0f);
    ps->GetInitialModule().startSize.SetConstantScalar(0.2f);
    ps->GetInitialModule().startLifetime.SetConstantScalar(10.0f);
    ps->GetInitialModule().gravityModifier.SetConstantScalar(0.0f);
    ps->GetEmissionModule().rateOverTime.SetConstantScalar(0.0f);
    EmissionModule& e = ps->GetEmissionModule();
    e.burstCount = 1;
    e.burstTime[0] = 0.0f;
    e.burstMinCount[0] = e.burstMaxCount[0] = 10;
    Transform& transform = TransformOf(ps->GetGameObject());
    transform.SetPosition(Vector3f(0, 2, 0));
    transform.SetRotation(AxisAngleToQuaternion(Vector3f(1, 0, 0), kPi / 2)); // +z points down
    CollisionModule& collision = ps->GetCollisionModule();
    collision.enabled = true;
    collision.type = kParticleCollisionWorld;
    return ps;
}

float LowestY(ParticleSystem& ps)
{
    const ParticleSystemParticles& p = ps.GetParticles();
    float lowest = 1e30f;
    for (size_t i = 0; i < p.GetParticleCount(); ++i)
        lowest = std::min(lowest, p.position[1][i]);
    return lowest;
}

TEST(CollisionModule, ParticlesBounceOffBoxAndSphereCollidersAtEachQuality)
{
    struct Case
    {
        const char* name;
        const char* collider;
        int32_t quality;
    };
    const Case cases[] = {
        {"box, high", "BoxCollider", 0},
        {"sphere, high", "SphereCollider", 0},
        {"box, medium", "BoxCollider", 1},
        {"box, low", "BoxCollider", 2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Objects objects;
        // A box whose top is y = 0, or a sphere of radius 2 whose top is y = 0.
        GameObject& ground = objects.Make("Ground", Vector3f(0, c.collider[0] == 'B' ? -1.0f : -2.0f, 0));
        Component& collider = AddByName(ground, c.collider);
        if (c.collider[0] == 'B')
            static_cast<BoxCollider&>(collider).SetSize(Vector3f(10, 2, 10));
        else
            static_cast<SphereCollider&>(collider).SetRadius(2.0f);
        ParticleSystem* ps = CreateFallingSystem("Rain", 7);
        ps->GetCollisionModule().quality = c.quality;
        ps->GetCollisionModule().collisionMessages = true;
        ps->Play(true);
        bool bounced = false, reported = false;
        for (int frame = 0; frame < 60; ++frame)
        {
            ps->UpdateNow(0, 1.0f / 60.0f);
            ASSERT_EQ(ps->GetParticleCount(), 10u);
            // The spheres stay on top of the ground (the cached surfaces of the lower qualities
            // are hit a step late at most).
            EXPECT_GT(LowestY(*ps), c.quality == 0 ? 0.1f - 1e-3f : -0.2f) << frame;
            const ParticleSystemParticles& p = ps->GetParticles();
            for (size_t i = 0; i < p.GetParticleCount(); ++i)
                bounced = bounced || p.velocity[1][i] > 0.0f;
            for (const ParticleCollisionEvent& event : p.collisionEvents)
            {
                reported = true;
                EXPECT_EQ(event.colliderInstanceID, collider.GetInstanceID());
                EXPECT_NEAR(event.normal.y, 1.0f, 1e-3f);
            }
        }
        EXPECT_TRUE(bounced);
        EXPECT_TRUE(reported);
        DestroyTestSystem(ps);
    }
}

TEST(ParticleSystemManager, MediumQualityRainLandsWithinASmallCastBudget)
{
    // Forty particles falling onto a box through the manager's frames, with a budget of eight
    // casts a frame: most particles are never cast in the frame they land, yet the surfaces their
    // neighbours found ahead of them catch them.
    Objects objects;
    QualitySettings* quality = static_cast<QualitySettings*>(
        Object::Produce(TypeOf<QualitySettings>(), 0, kMemBaseObject, kCreateObjectDefault));
    quality->ResetToDefaults();
    quality->m_QualitySettings[static_cast<size_t>(quality->GetCurrentIndex())].particleRaycastBudget = 8;
    Object* previous = GetGlobalManager(ManagerContext::kQualitySettings);
    SetManagerPtrInContext(ManagerContext::kQualitySettings, quality);
    GameObject& ground = objects.Make("Ground", Vector3f(0, -1, 0));
    static_cast<BoxCollider&>(AddByName(ground, "BoxCollider")).SetSize(Vector3f(20, 2, 20));
    ParticleSystem* ps = CreateFallingSystem("Rain", 12);
    ps->GetShapeModule().enabled = true;
    ps->GetShapeModule().type = kShapeBox;
    ps->GetInitialModule().startSpeed.SetConstantScalar(4.0f);
    EmissionModule& e = ps->GetEmissionModule();
    e.burstMinCount[0] = e.burstMaxCount[0] = 40;
    CollisionModule& collision = ps->GetCollisionModule();
    collision.quality = 1;
    collision.voxelSize = 0.25f;
    collision.dampen.SetScalar(0.5f);
    ps->Play(true);

    ParticleTestClock::deltaTime = 1.0f / 60.0f;
    SetWorldPlayingThisFrame(true);
    ParticleSystemManager& manager = GetParticleSystemManager();
    int bounced = 0;
    for (int frame = 0; frame < 45; ++frame)
    {
        manager.BeginFrameUpdate();
        manager.EndFrameUpdate();
        EXPECT_LE(ps->collisionBudget, 8) << frame;
        EXPECT_GT(LowestY(*ps), -0.25f) << frame;
    }
    const ParticleSystemParticles& p = ps->GetParticles();
    for (size_t i = 0; i < p.GetParticleCount(); ++i)
        bounced += p.position[1][i] > -0.25f && p.position[1][i] < 1.0f ? 1 : 0;
    ParticleTestClock::deltaTime = 0.0f;
    EXPECT_EQ(p.GetParticleCount(), 40u);
    EXPECT_EQ(bounced, 40);
    EXPECT_GT(collision.cache.GetEntryCount(), 0u);
    DestroyTestSystem(ps);
    SetManagerPtrInContext(ManagerContext::kQualitySettings, previous);
    DestroyObjectChecked(quality, true);
}

TEST(SubModule, CollisionSubEmittersFireWhereParticlesHit)
{
    Objects objects;
    GameObject& ground = objects.Make("Ground", Vector3f(0, -1, 0));
    static_cast<BoxCollider&>(AddByName(ground, "BoxCollider")).SetSize(Vector3f(10, 2, 10));
    ParticleSystem* rain = CreateFallingSystem("Rain", 8);
    ParticleSystem* splash = CreateTestSystem("Splash", 9);
    splash->GetShapeModule().enabled = false;
    splash->GetMainSettings().moveWithTransform = kSimulationSpaceWorld;
    splash->GetInitialModule().startSpeed.SetConstantScalar(0.0f);
    splash->GetInitialModule().gravityModifier.SetConstantScalar(0.0f);
    EmissionModule& e = splash->GetEmissionModule();
    e.rateOverTime.SetConstantScalar(0.0f);
    e.burstCount = 1;
    e.burstMinCount[0] = e.burstMaxCount[0] = 2;
    SubModule& sub = rain->GetSubModule();
    sub.enabled = true;
    sub.subEmitters[0].emitter = ParticleSystemPPtr(splash->GetInstanceID());
    sub.subEmitters[0].type = kSubEmitterCollision;
    rain->Play(true);
    for (int frame = 0; frame < 30 && splash->GetParticleCount() == 0; ++frame)
        rain->UpdateNow(0, 1.0f / 60.0f);
    // All ten land in the same step: two splashes each, on the ground.
    ASSERT_EQ(splash->GetParticleCount(), 20u);
    const ParticleSystemParticles& p = splash->GetParticles();
    for (size_t i = 0; i < p.GetParticleCount(); ++i)
        EXPECT_NEAR(p.position[1][i], 0.1f, 0.05f) << i;
    DestroyTestSystem(splash);
    DestroyTestSystem(rain);
}

// The 2D physics settings the 2D world reads, when the engine has none.
struct Physics2DSettingsScope
{
    Physics2DSettings* made = nullptr;
    Physics2DSettingsScope()
    {
        if (GetGlobalManager(ManagerContext::kPhysics2DSettings) != nullptr)
            return;
        made = static_cast<Physics2DSettings*>(
            Object::Produce(TypeOf<Physics2DSettings>(), 0, kMemBaseObject, kCreateObjectDefault));
        made->ResetToDefaults();
        SetManagerPtrInContext(ManagerContext::kPhysics2DSettings, made);
        made->AwakeAfterLoad(kAwakeFromLoadDefault);
    }
    ~Physics2DSettingsScope()
    {
        if (made == nullptr)
            return;
        SetManagerPtrInContext(ManagerContext::kPhysics2DSettings, nullptr);
        Object::Destroy(made);
    }
};

PolygonCollider2D& AddBox2D(GameObject& go, float hx, float hy)
{
    PolygonCollider2D& box = static_cast<PolygonCollider2D&>(AddByName(go, "PolygonCollider2D"));
    Polygon2D::Path path;
    path.push_back(Vector2f(-hx, -hy));
    path.push_back(Vector2f(hx, -hy));
    path.push_back(Vector2f(hx, hy));
    path.push_back(Vector2f(-hx, hy));
    box.GetPolygon().SetPathCount(1);
    box.GetPolygon().SetPath(0, path);
    box.Refresh();
    return box;
}

TEST(CollisionModule, ParticlesCollideWithTheTwoDimensionalWorld)
{
    Physics2DSettingsScope settings;
    if (GetPhysics2DInterface() == nullptr)
        GTEST_SKIP() << "the 2D physics module is not part of this program";
    Objects objects;
    GameObject& ground = objects.Make("Ground", Vector3f(0, -1, 0));
    AddBox2D(ground, 5.0f, 1.0f); // top at y = 0
    ParticleSystem* ps = CreateFallingSystem("Rain2D", 11);
    CollisionModule& collision = ps->GetCollisionModule();
    collision.collisionMode = kParticleCollisionMode2D;
    // The 3D settings do not apply to 2D: no shapes would mean no casts in 3D.
    collision.maxCollisionShapes = 0;
    collision.interiorCollisions = false;
    ps->Play(true);
    bool bounced = false;
    for (int frame = 0; frame < 60; ++frame)
    {
        ps->UpdateNow(0, 1.0f / 60.0f);
        EXPECT_GT(LowestY(*ps), 0.1f - 1e-2f) << frame;
        const ParticleSystemParticles& p = ps->GetParticles();
        for (size_t i = 0; i < p.GetParticleCount(); ++i)
            bounced = bounced || p.velocity[1][i] > 0.0f;
    }
    EXPECT_TRUE(bounced);
    DestroyTestSystem(ps);
}

TEST(TriggerModule, TwoDimensionalTriggersIgnoreTheRadius)
{
    Physics2DSettingsScope settings;
    if (GetPhysics2DInterface() == nullptr)
        GTEST_SKIP() << "the 2D physics module is not part of this program";
    Objects objects;
    GameObject& zone = objects.Make("Zone", Vector3f(0, 0, 0));
    PolygonCollider2D& box = AddBox2D(zone, 1.0f, 1.0f);
    box.SetIsTrigger(true);
    MotionTestParticles f(4);
    for (size_t i = 0; i < 4; ++i)
        f.particles.size[0][i] = 0.5f;
    f.SetPosition(0, Vector3f(0.5f, 0.5f, 3.0f)); // inside (any depth)
    f.SetPosition(1, Vector3f(1.1f, 0, 0));       // its circle would reach in: still outside
    f.SetPosition(2, Vector3f(3, 0, 0));
    f.SetVelocity(2, Vector3f(60, 0, 0)); // crosses the box within the step
    f.SetPosition(3, Vector3f(5, 5, 0));
    TriggerModule trigger;
    trigger.enabled = true;
    trigger.inside = kParticleTriggerCallback;
    trigger.outside = kParticleTriggerKill;
    trigger.radiusScale = 4.0f;
    trigger.collisionShape[0] = ParticleComponentPPtr(box.GetInstanceID());
    const float dt[4] = {0.1f, 0.1f, 0.1f, 0.1f};
    trigger.UpdatePostSimulation(f.settings, f.state, f.particles, 0, dt);
    EXPECT_EQ(std::vector<uint32_t>(f.particles.triggerInsideList.begin(), f.particles.triggerInsideList.end()),
              (std::vector<uint32_t>{0, 2}));
    EXPECT_EQ(f.particles.lifePercent[1], 100.0f);
    EXPECT_EQ(f.particles.lifePercent[3], 100.0f);
    EXPECT_EQ(f.particles.lifePercent[0], 50.0f);
}
} // namespace
