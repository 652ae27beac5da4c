// Collisions, triggers and sub-emitters inside particle systems: the planes of live transforms,
// bounces with their messages, trigger colliders of the 3D and the 2D physics worlds, the
// sub-emitter lists, the birth window, the event recorder and the delivery into an empty target,
// the manager's shared cast budget, and the prewarm's walk through sub-emitters.

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/ComponentRules.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/BaseClasses/Transform/Transform.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Camera/QualitySettings.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/ParticleModules/Tests/MotionTestParticles.h"
#include "Runtime/ParticleSystem/ParticleSystemManager.h"
#include "Runtime/ParticleSystem/Tests/ParticleSystemTestSupport.h"
#include "Runtime/Physics/PrimitiveColliders.h"

namespace
{
const float kPi = 3.14159265f;

Transform& TransformOf(GameObject& go)
{
    return *go.QueryComponent<Transform>();
}

Transform& TransformOf(ParticleSystem& ps)
{
    return TransformOf(ps.GetGameObject());
}

GameObject& MakeObject(const char* name, const Vector3f& position, std::vector<int32_t>& made)
{
    GameObject* go = CreateGameObjectWithTransform(name);
    TransformOf(*go).SetPosition(position);
    made.push_back(go->GetInstanceID());
    return *go;
}

// Game objects of one test, destroyed with the scope (by identifier: a test may destroy one).
struct Objects
{
    std::vector<int32_t> ids;
    ~Objects()
    {
        for (auto it = ids.rbegin(); it != ids.rend(); ++it)
            if (Object* object = Object::IDToPointer(*it))
                DestroyObjectChecked(object, true);
    }
    GameObject& Make(const char* name, const Vector3f& position) { return MakeObject(name, position, ids); }
};

BoxCollider& AddBox(GameObject& go, const Vector3f& size, bool trigger)
{
    BoxCollider& box =
        *static_cast<BoxCollider*>(AddComponentOfClass(go, TypeManager::Get().ClassNameToClassID("BoxCollider")));
    box.SetSize(size);
    box.SetIsTrigger(trigger);
    return box;
}

// A system whose particles start at the emitter at rest, without the shape module.
ParticleSystem* CreateQuietSystem(const char* name, uint32_t seed)
{
    ParticleSystem* ps = CreateTestSystem(name, seed);
    ps->GetShapeModule().enabled = false;
    ps->GetInitialModule().startSpeed.SetConstantScalar(0.0f);
    ps->GetInitialModule().gravityModifier.SetConstantScalar(0.0f);
    ps->GetEmissionModule().rateOverTime.SetConstantScalar(0.0f);
    return ps;
}

void SetBurst(ParticleSystem& ps, int32_t low, int32_t high)
{
    EmissionModule& e = ps.GetEmissionModule();
    e.burstCount = 1;
    e.burstTime[0] = 0.0f;
    e.burstMinCount[0] = low;
    e.burstMaxCount[0] = high;
}

TEST(CollisionModule, PrepareTakesThePlanesOfLiveTransforms)
{
    Objects objects;
    ParticleSystem* ps = CreateQuietSystem("Planes", 1);
    GameObject& floor = objects.Make("Floor", Vector3f(0, -2, 0));
    GameObject& wall = objects.Make("Wall", Vector3f(3, 0, 0));
    TransformOf(wall).SetRotation(AxisAngleToQuaternion(Vector3f(0, 0, 1), kPi / 2));
    GameObject& gone = objects.Make("Gone", Vector3f(0, 0, 0));
    const int32_t goneID = TransformOf(gone).GetInstanceID();
    DestroyObjectChecked(&gone, true);

    CollisionModule& collision = ps->GetCollisionModule();
    collision.enabled = true;
    collision.plane[0] = ParticleTransformPPtr(TransformOf(floor).GetInstanceID());
    collision.plane[2] = ParticleTransformPPtr(TransformOf(wall).GetInstanceID());
    collision.plane[3] = ParticleTransformPPtr(goneID);
    ps->PrepareUpdate(0.02f, 0);
    const ParticleSystemRuntimeState& state = ps->GetState();
    ASSERT_EQ(state.collisionPlaneCount, 2u);
    ExpectNearVector(state.collisionPlanes[0].normal, Vector3f(0, 1, 0), 1e-6f);
    EXPECT_NEAR(state.collisionPlanes[0].distance, 2.0f, 1e-6f);
    EXPECT_EQ(state.collisionPlanes[0].instanceID, TransformOf(floor).GetInstanceID());
    // The wall's up axis turned onto -x: the plane x = 3, facing -x.
    ExpectNearVector(state.collisionPlanes[1].normal, Vector3f(-1, 0, 0), 1e-6f);
    EXPECT_NEAR(state.collisionPlanes[1].distance, 3.0f, 1e-5f);
    ps->FinishUpdate();
    EXPECT_EQ(state.collisionPlanes, nullptr);
    EXPECT_EQ(state.collisionPlaneCount, 0u);

    collision.type = kParticleCollisionWorld;
    ps->PrepareUpdate(0.02f, 0);
    EXPECT_EQ(state.collisionPlaneCount, 0u);
    ps->FinishUpdate();
    DestroyTestSystem(ps);
}

TEST(ParticleSystem, ParticlesBounceOffAFloorAndBothSidesHearOfIt)
{
    // Ten particles fall at 5 units a second onto the floor y = -1 (radius 0.5): they bounce and
    // never sink below it; each update with collisions sends one message each way.
    Objects objects;
    ParticleSystem* ps = CreateQuietSystem("Fountain", 2);
    ps->GetMainSettings().moveWithTransform = kSimulationSpaceWorld;
    ps->GetInitialModule().startSpeed.SetConstantScalar(5.0f);
    ps->GetInitialModule().startLifetime.SetConstantScalar(10.0f);
    TransformOf(*ps).SetRotation(AxisAngleToQuaternion(Vector3f(1, 0, 0), kPi / 2)); // +z points down
    SetBurst(*ps, 10, 10);
    GameObject& floor = objects.Make("Floor", Vector3f(0, -1, 0));
    CollisionModule& collision = ps->GetCollisionModule();
    collision.enabled = true;
    collision.collisionMessages = true;
    collision.plane[0] = ParticleTransformPPtr(TransformOf(floor).GetInstanceID());
    AddParticleMessageTracer(floor);
    AddParticleMessageTracer(ps->GetGameObject());
    ParticleMessageTracer::log.clear();

    ps->Play(true);
    int framesWithHits = 0;
    bool bounced = false;
    for (int frame = 0; frame < 40; ++frame)
    {
        const size_t before = ParticleMessageTracer::log.size();
        ps->UpdateNow(0, 1.0f / 60.0f);
        ParticleSystemParticles& p = ps->GetParticles();
        ASSERT_EQ(p.GetParticleCount(), 10u);
        for (size_t i = 0; i < p.GetParticleCount(); ++i)
        {
            EXPECT_GE(p.position[1][i], -0.5f - 1e-4f) << frame;
            bounced = bounced || p.velocity[1][i] > 0.0f;
        }
        const size_t messages = ParticleMessageTracer::log.size() - before;
        if (!p.collisionEvents.empty())
        {
            ++framesWithHits;
            ASSERT_EQ(messages, 2u) << frame;
            EXPECT_EQ(ParticleMessageTracer::log[before], "Fountain OnParticleCollision Floor");
            EXPECT_EQ(ParticleMessageTracer::log[before + 1], "Floor OnParticleCollision Fountain");
        }
        else
        {
            EXPECT_EQ(messages, 0u) << frame;
        }
    }
    EXPECT_TRUE(bounced);
    EXPECT_GT(framesWithHits, 0);

    // Without messages the events are not kept.
    collision.collisionMessages = false;
    ps->UpdateNow(0, 1.0f / 60.0f);
    EXPECT_TRUE(ps->GetParticles().collisionEvents.empty());
    DestroyTestSystem(ps);
}

// Four particles of radius 0.1 against the trigger box [-1, 1]³ at the origin.
struct TriggerFixture : MotionTestParticles
{
    Objects objects;
    TriggerModule module;
    BoxCollider* box;

    explicit TriggerFixture(size_t n = 4) : MotionTestParticles(n)
    {
        GameObject& zone = objects.Make("Zone", Vector3f(0, 0, 0));
        box = &AddBox(zone, Vector3f(2, 2, 2), true);
        module.enabled = true;
        module.collisionShape[0] = ParticleComponentPPtr(box->GetInstanceID());
        for (size_t i = 0; i < n; ++i)
        {
            particles.size[0][i] = 0.2f;
            SetPosition(i, Vector3f(10.0f + static_cast<float>(i), 0, 0)); // outside
        }
    }
    void Step()
    {
        const float dt[4] = {0.1f, 0.1f, 0.1f, 0.1f};
        module.UpdatePostSimulation(settings, state, particles, 0, dt);
    }
    // What the particle system does after the update.
    void EmptyLists()
    {
        particles.triggerInsideList.clear();
        particles.triggerOutsideList.clear();
        particles.triggerEnterList.clear();
        particles.triggerExitList.clear();
    }
};

std::vector<uint32_t> ListOf(const dynamic_array<uint32_t>& list)
{
    return std::vector<uint32_t>(list.begin(), list.end());
}

TEST(TriggerModule, ActionsTable)
{
    typedef std::vector<uint32_t> List;
    struct Case
    {
        const char* name;
        int inside, outside, enter, exit;
        // Particle 0's place in each of three steps (1 inside, 0 outside); particle 1 stays out.
        int path[3];
        List insideLists[3], outsideLists[3], enterLists[3], exitLists[3];
        float expectedAge0, expectedAge1;
    };
    const List none, zero = {0}, one = {1}, both = {0, 1};
    const Case cases[] = {
        {"default kills inside", 1, 0, 0, 0, {1, 1, 1}, {}, {}, {}, {}, 100, 50},
        {"all ignore", 0, 0, 0, 0, {1, 0, 1}, {}, {}, {}, {}, 50, 50},
        {"inside listed every step", 2, 0, 0, 0, {1, 1, 1}, {zero, zero, zero}, {}, {}, {}, 50, 50},
        {"enter listed once", 0, 0, 2, 0, {1, 1, 1}, {}, {}, {zero, none, none}, {}, 50, 50},
        {"outside listed", 0, 2, 0, 0, {1, 0, 1}, {}, {one, both, one}, {}, {}, 50, 50},
        {"exit listed when leaving", 0, 0, 0, 2, {1, 0, 0}, {}, {}, {}, {none, zero, none}, 50, 50},
        {"exit kills when leaving", 0, 0, 0, 1, {1, 1, 0}, {}, {}, {}, {}, 100, 50},
        {"enter kills whoever is inside", 0, 0, 1, 0, {0, 0, 1}, {}, {}, {}, {}, 100, 50},
        {"outside kills", 0, 1, 0, 0, {1, 1, 1}, {}, {}, {}, {}, 50, 100},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TriggerFixture f(2);
        f.module.inside = c.inside;
        f.module.outside = c.outside;
        f.module.enter = c.enter;
        f.module.exit = c.exit;
        f.particles.triggerInsideList.push_back(7); // left from an earlier update
        for (int step = 0; step < 3; ++step)
        {
            f.SetPosition(0, c.path[step] ? Vector3f(0, 0, 0) : Vector3f(-5, 0, 0));
            f.Step();
            EXPECT_EQ(ListOf(f.particles.triggerInsideList), c.insideLists[step]) << step;
            EXPECT_EQ(ListOf(f.particles.triggerOutsideList), c.outsideLists[step]) << step;
            EXPECT_EQ(ListOf(f.particles.triggerEnterList), c.enterLists[step]) << step;
            EXPECT_EQ(ListOf(f.particles.triggerExitList), c.exitLists[step]) << step;
            f.EmptyLists();
        }
        EXPECT_EQ(f.particles.lifePercent[0], c.expectedAge0);
        EXPECT_EQ(f.particles.lifePercent[1], c.expectedAge1);
    }
}

TEST(TriggerModule, SweptSpheresCountAsInside)
{
    // Particle 0 passes through the box within the step; particle 1's sphere grazes its face;
    // particle 2 passes beside it.
    TriggerFixture f(3);
    f.module.inside = kParticleTriggerCallback;
    f.SetPosition(0, Vector3f(3, 0, 0));
    f.SetVelocity(0, Vector3f(60, 0, 0)); // from -3 to 3
    f.SetPosition(1, Vector3f(0, 1.05f, 0));
    f.SetPosition(2, Vector3f(3, 1.5f, 0));
    f.SetVelocity(2, Vector3f(60, 0, 0));
    f.Step();
    EXPECT_EQ(ListOf(f.particles.triggerInsideList), (std::vector<uint32_t>{0, 1}));
    // A larger radius scale reaches particle 2 as well.
    f.module.radiusScale = 11.0f;
    f.Step();
    EXPECT_EQ(ListOf(f.particles.triggerInsideList), (std::vector<uint32_t>{0, 1, 2}));
}

TEST(TriggerModule, WithoutCollidersTheInsideOnesHaveLeft)
{
    TriggerFixture f(3);
    f.module.inside = kParticleTriggerIgnore;
    f.module.outside = kParticleTriggerKill;
    f.module.exit = kParticleTriggerCallback;
    f.SetPosition(1, Vector3f(0, 0, 0));
    f.Step();
    // Particles 0 and 2 were outside: killed.
    EXPECT_EQ(f.particles.lifePercent[0], 100.0f);
    EXPECT_EQ(f.particles.lifePercent[1], 50.0f);
    ASSERT_TRUE(f.particles.usesTriggerBits);
    EXPECT_TRUE(f.particles.triggerBits.Get(1));
    f.particles.lifePercent[0] = f.particles.lifePercent[2] = 50.0f;

    // The reference goes: particle 1 is listed as leaving, the bits cleared, nobody killed.
    f.module.collisionShape[0] = ParticleComponentPPtr();
    f.Step();
    EXPECT_EQ(ListOf(f.particles.triggerExitList), (std::vector<uint32_t>{1}));
    EXPECT_FALSE(f.particles.triggerBits.Get(1));
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(f.particles.lifePercent[i], 50.0f) << i;
}

TEST(TriggerModule, DuplicateReferencesAndLanesPastTheCount)
{
    // Six particles: the second group's two lanes past the count repeat particle 4 (outside);
    // particle 5 is inside. The collider named twice gives the same answer.
    TriggerFixture f(6);
    f.module.inside = kParticleTriggerCallback;
    f.module.outside = kParticleTriggerCallback;
    f.module.collisionShape[3] = f.module.collisionShape[0];
    f.SetPosition(1, Vector3f(0.5f, 0, 0));
    f.SetPosition(5, Vector3f(-0.5f, 0, 0));
    f.Step();
    EXPECT_EQ(ListOf(f.particles.triggerInsideList), (std::vector<uint32_t>{1, 5}));
    EXPECT_EQ(ListOf(f.particles.triggerOutsideList), (std::vector<uint32_t>{0, 2, 3, 4}));
}

TEST(TriggerModule, BitsFollowParticlesThatMoveAndStartClearForNewOnes)
{
    // Particle 0 is inside, particle 1 outside; killing particle 0 moves particle 1 into its
    // place, which must not take over "was inside" (nor may a new particle in a freed place).
    TriggerFixture f(2);
    f.module.inside = kParticleTriggerIgnore;
    f.module.enter = kParticleTriggerCallback;
    f.SetPosition(0, Vector3f(0, 0, 0));
    f.Step();
    ASSERT_TRUE(f.particles.triggerBits.Get(0));
    f.particles.CopyParticle(0, 1);
    f.particles.ResizeArrays(1);
    EXPECT_FALSE(f.particles.triggerBits.Get(0));
    f.particles.ResizeArrays(2);
    EXPECT_FALSE(f.particles.triggerBits.Get(1));
}

TEST(ParticleSystem, TriggerMessageSeesTheListsAndAgesAreClampedAfterIt)
{
    Objects objects;
    ParticleSystem* ps = CreateQuietSystem("Sparks", 3);
    ps->GetMainSettings().moveWithTransform = kSimulationSpaceWorld;
    ps->GetInitialModule().startLifetime.SetConstantScalar(10.0f);
    SetBurst(*ps, 5, 5);
    GameObject& zone = objects.Make("Zone", Vector3f(0, 0, 0));
    BoxCollider& box = AddBox(zone, Vector3f(2, 2, 2), true);
    TriggerModule& trigger = ps->GetTriggerModule();
    trigger.enabled = true;
    trigger.inside = kParticleTriggerCallback;
    trigger.collisionShape[0] = ParticleComponentPPtr(box.GetInstanceID());
    ParticleMessageTracer& tracer = AddParticleMessageTracer(ps->GetGameObject());
    static size_t s_SeenInside;
    static ParticleSystem* s_System;
    s_SeenInside = 0;
    s_System = ps;
    tracer.onMessage = [](ParticleMessageTracer&, const char*) {
        ParticleSystemParticles& p = s_System->GetParticles();
        s_SeenInside = p.triggerInsideList.size();
        // The scripts may set any age.
        p.lifePercent[0] = 500.0f;
    };
    ParticleMessageTracer::log.clear();
    ps->Play(true);
    // The burst is born after the first update's trigger pass: the message comes with nobody
    // listed, and the particles are listed in the next update.
    ps->UpdateNow(0, 1.0f / 60.0f);
    EXPECT_EQ(ParticleMessageTracer::log, (std::vector<std::string>{"Sparks OnParticleTrigger"}));
    EXPECT_EQ(s_SeenInside, 0u);
    ps->GetParticles().lifePercent[0] = 10.0f;
    ps->UpdateNow(0, 1.0f / 60.0f);
    EXPECT_EQ(ParticleMessageTracer::log.size(), 2u);
    EXPECT_EQ(s_SeenInside, 5u);
    EXPECT_EQ(ps->GetParticles().lifePercent[0], ParticleSystemParticles::kMaxLifePercent);
    EXPECT_TRUE(ps->GetParticles().triggerInsideList.empty());
    // The clamped particle dies at the next update; the message comes once per update.
    ps->UpdateNow(0, 1.0f / 60.0f);
    EXPECT_EQ(ps->GetParticleCount(), 4u);
    EXPECT_EQ(ParticleMessageTracer::log.size(), 3u);
    DestroyTestSystem(ps);
}

// ---- Sub-emitters -------------------------------------------------------------------------

struct SubEmitterSystems
{
    std::vector<ParticleSystem*> systems;
    ~SubEmitterSystems()
    {
        for (ParticleSystem* ps : systems)
            DestroyTestSystem(ps);
    }
    ParticleSystem* Make(const char* name)
    {
        systems.push_back(CreateQuietSystem(name, 10u + static_cast<uint32_t>(systems.size())));
        return systems.back();
    }
};

TEST(SubModule, GetSubEmittersTable)
{
    SubEmitterSystems made;
    ParticleSystem* a = made.Make("A");
    ParticleSystem* b = made.Make("B");
    ParticleSystem* c = made.Make("C");
    ParticleSystem* off = made.Make("Off");
    off->GetGameObject().SetActive(false);
    // By instance identifier within a kind: the lower first.
    ParticleSystem* low = b->GetInstanceID() < c->GetInstanceID() ? b : c;
    ParticleSystem* high = low == b ? c : b;
    struct Entry
    {
        ParticleSystem* system;
        int32_t type, properties;
    };
    struct Case
    {
        const char* name;
        std::vector<Entry> entries;
        std::vector<ParticleSystem*> expected;
        std::vector<int32_t> expectedProperties;
        int32_t birth, collision, death;
    };
    const Case cases[] = {
        {"one empty entry", {{nullptr, 0, 0}}, {}, {}, 0, 0, 0},
        {"death, birth, collision come back ordered",
         {{a, kSubEmitterDeath, 1}, {b, kSubEmitterBirth, 2}, {a, kSubEmitterCollision, 4}},
         {b, a, a},
         {2, 4, 1},
         1,
         1,
         1},
        {"same emitter, two kinds", {{a, 0, 0}, {a, 2, 0}}, {a, a}, {0, 0}, 1, 0, 1},
        {"same emitter, same kind once", {{high, 0, 1}, {high, 0, 2}, {low, 0, 0}}, {low, high}, {0, 1}, 2, 0, 0},
        {"an inactive emitter is left out", {{off, 0, 0}, {a, 1, 0}}, {a}, {0}, 0, 1, 0},
        {"by identifier within a kind", {{high, 0, 0}, {low, 0, 0}}, {low, high}, {0, 0}, 2, 0, 0},
        {"a kind outside 0-2 is left out", {{a, 3, 0}, {b, -1, 0}, {c, 2, 0}}, {c}, {0}, 0, 0, 1},
    };
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.name);
        SubModule sub;
        sub.enabled = true;
        sub.subEmitters.clear();
        for (const Entry& e : k.entries)
        {
            SubEmitterData data;
            data.emitter = ParticleSystemPPtr(e.system != nullptr ? e.system->GetInstanceID() : 0);
            data.type = e.type;
            data.properties = e.properties;
            sub.subEmitters.push_back(data);
        }
        const int room = sub.GetSubEmitterCount();
        EXPECT_EQ(room, k.entries.size() == 1 && k.entries[0].system == nullptr ? 0 : int(k.entries.size()));
        std::vector<ParticleSystem*> systems(std::max(room, 1), nullptr);
        std::vector<int32_t> properties(std::max(room, 1), -1);
        int32_t birth = -1, collision = -1, death = -1;
        const int total = sub.GetSubEmitters(systems.data(), properties.data(), birth, collision, death);
        systems.resize(total);
        properties.resize(total);
        EXPECT_EQ(systems, k.expected);
        EXPECT_EQ(properties, k.expectedProperties);
        EXPECT_EQ(birth, k.birth);
        EXPECT_EQ(collision, k.collision);
        EXPECT_EQ(death, k.death);
        // Disabled: nothing.
        sub.enabled = false;
        EXPECT_EQ(sub.GetSubEmitters(systems.data(), nullptr, birth, collision, death), 0);
        EXPECT_EQ(birth + collision + death, 0);
    }
}

// A runtime state with sub-emitter records of the three kinds and room for events.
struct RecorderFixture : MotionTestParticles
{
    std::vector<ParticleSystemState> records;
    std::vector<SubEmitterEvent> events;

    RecorderFixture(size_t n, int births, int collisions, int deaths, size_t capacity)
        : MotionTestParticles(n), records(births + collisions + deaths), events(capacity)
    {
        state.subEmitterStates = records.data();
        state.subEmitterCounts[0] = births;
        state.subEmitterCounts[1] = collisions;
        state.subEmitterCounts[2] = deaths;
        state.subEmitterEvents = events.data();
        state.subEmitterEventCapacity = static_cast<uint32_t>(capacity);
        for (size_t i = 0; i < n; ++i)
        {
            particles.size[0][i] = 0.5f;
            particles.rotation[2][i] = 0.25f;
            particles.color[i] = ColorRGBA32(10, 20, 30, 40);
            SetPosition(i, Vector3f(static_cast<float>(i), 0, 0));
        }
    }
    void Record(int kind, int index, size_t particle, uint32_t seed = 1)
    {
        ParticleSystemEmissionState emission;
        emission.random.SetSeed(seed);
        ParticleSystem::RecordSubEmitterEvent(emission,
                                              records[state.GetSubEmitterStates(kind) - records.data() + index],
                                              settings, state, particles, kind, index, particle, 1e-4f, 1e-4f, 1.0f);
    }
};

TEST(ParticleSystem, RecorderCountsFromTheFirstBurst)
{
    struct Case
    {
        const char* name;
        int32_t low, high;
        std::set<int32_t> expected;
    };
    const Case cases[] = {
        {"3 to 5", 3, 5, {3, 4, 5}},
        {"5 to 3", 5, 3, {5}},
        {"4 to 3", 4, 3, {4}},
        {"0 records nothing", 0, 0, {}},
    };
    for (const Case& c : cases)
    {
        RecorderFixture f(1, 0, 0, 1, 200);
        f.records[0].emission.burstCount = 1;
        f.records[0].emission.burstMinCount[0] = c.low;
        f.records[0].emission.burstMaxCount[0] = c.high;
        std::set<int32_t> seen;
        for (uint32_t seed = 0; seed < 100; ++seed)
            f.Record(kSubEmitterDeath, 0, 0, seed);
        for (uint32_t i = 0; i < f.state.subEmitterEventCount; ++i)
            seen.insert(f.events[i].particleCount);
        EXPECT_EQ(seen, c.expected) << c.name;
    }
    // Without a burst the sub-emitter gets nothing.
    RecorderFixture f(1, 0, 0, 1, 4);
    f.Record(kSubEmitterDeath, 0, 0);
    EXPECT_EQ(f.state.subEmitterEventCount, 0u);
}

TEST(ParticleSystem, RecorderFillsTheEventAndDropsWhenFull)
{
    RecorderFixture f(2, 1, 1, 1, 2);
    for (ParticleSystemState& record : f.records)
    {
        record.emission.burstCount = 1;
        record.emission.burstMinCount[0] = record.emission.burstMaxCount[0] = 2;
    }
    f.records[1].properties = kSubEmitterInheritColor | kSubEmitterInheritSize | kSubEmitterInheritRotation;
    f.Record(kSubEmitterCollision, 0, 1);
    f.Record(kSubEmitterDeath, 0, 0);
    f.Record(kSubEmitterDeath, 0, 1); // the queue is full
    ASSERT_EQ(f.state.subEmitterEventCount, 2u);
    // The collision entry inherits everything; its index counts the birth entry first.
    const SubEmitterEvent& hit = f.events[0];
    EXPECT_EQ(hit.subEmitterIndex, 1);
    EXPECT_EQ(hit.particleCount, 2);
    ExpectNearVector(hit.position, Vector3f(1, 0, 0), 0.0f);
    EXPECT_EQ(hit.color, ColorRGBA32(10, 20, 30, 40));
    ExpectNearVector(hit.size, Vector3f(0.5f, 0.5f, 0.5f), 0.0f);
    ExpectNearVector(hit.rotation, Vector3f(0.25f, 0.25f, 0.25f), 0.0f);
    // The death entry inherits nothing: white, size 1, no rotation.
    const SubEmitterEvent& death = f.events[1];
    EXPECT_EQ(death.subEmitterIndex, 2);
    EXPECT_EQ(death.color, ColorRGBA32(255, 255, 255, 255));
    ExpectNearVector(death.size, Vector3f(1, 1, 1), 0.0f);
    ExpectNearVector(death.rotation, Vector3f(0, 0, 0), 0.0f);
    EXPECT_EQ(death.time, 1e-4f);
    EXPECT_EQ(death.remainingTime, 0.0f);

    // The queued events are simulated for the sub-steps that follow them.
    f.state.AdvanceTime(f.settings, 0.25f);
    EXPECT_EQ(f.events[0].remainingTime, 0.25f);
    EXPECT_EQ(f.events[1].remainingTime, 0.25f);
}

TEST(SubModule, BirthEntriesEmitWithinTheirWindow)
{
    // Start delay 2 s, a duration of 3 s (not looping): a parent particle of a 10 s lifetime
    // sets it off from its age of 2 s until its age of 5 s.
    RecorderFixture f(5, 1, 0, 0, 64);
    f.records[0].startDelay = 2.0f;
    f.records[0].duration = 3.0f;
    f.records[0].emission.rateOverTime.SetConstantScalar(100.0f);
    const float ages[5] = {1.0f, 2.05f, 3.0f, 4.95f, 5.05f};
    for (size_t i = 0; i < 5; ++i)
    {
        f.particles.lifetimeReciprocal[i] = 0.1f;
        f.particles.lifePercent[i] = ages[i] * 10.0f;
    }
    f.particles.SetEmitAccumulatorCount(1);
    for (size_t i = 0; i < 5; ++i)
        f.particles.emitAccumulator[0][i] = 0.0f;
    const float dt[4] = {0.1f, 0.1f, 0.1f, 0.1f};
    SubModule::Update(f.settings, f.state, f.particles, 0, 5, dt);
    std::vector<float> sources;
    for (uint32_t i = 0; i < f.state.subEmitterEventCount; ++i)
        sources.push_back(f.events[i].position.x);
    EXPECT_EQ(sources, (std::vector<float>{1, 2, 3}));
    // 100 a second over 0.1 s (only the 0.05 s past the delay for the first).
    EXPECT_NEAR(f.events[0].particleCount, 5, 1);
    EXPECT_NEAR(f.events[1].particleCount, 10, 1);
}

TEST(SubModule, OnlyTheFirstTwoBirthEntriesKeepAnAccumulator)
{
    // 10 a second over 0.15 s: 1.5 particles a step. The first two entries carry their fraction
    // in the particle (0.25 and 0.75 before); the third derives it from the particle's age
    // (0.33 s: 3.3 particles, fraction 0.3).
    RecorderFixture f(1, 3, 0, 0, 64);
    for (ParticleSystemState& record : f.records)
    {
        record.duration = 100.0f;
        record.emission.rateOverTime.SetConstantScalar(10.0f);
    }
    f.particles.lifetimeReciprocal[0] = 1.0f;
    f.particles.lifePercent[0] = 33.0f;
    f.particles.SetEmitAccumulatorCount(2);
    f.particles.emitAccumulator[0][0] = 0.25f;
    f.particles.emitAccumulator[1][0] = 0.75f;
    const float dt[4] = {0.15f, 0.15f, 0.15f, 0.15f};
    SubModule::Update(f.settings, f.state, f.particles, 0, 1, dt);
    ASSERT_EQ(f.state.subEmitterEventCount, 3u);
    EXPECT_EQ(f.events[0].particleCount, 1);
    EXPECT_NEAR(f.particles.emitAccumulator[0][0], 0.75f, 1e-4f);
    EXPECT_EQ(f.events[1].particleCount, 2);
    EXPECT_NEAR(f.particles.emitAccumulator[1][0], 0.25f, 1e-4f);
    EXPECT_EQ(f.events[2].particleCount, 1);
    EXPECT_NEAR(f.events[2].emission.emissionRemainder, 0.8f, 1e-4f);
}

TEST(ParticleSystem, DeathSubEmitterBurstsIntoAnEmptyTargetOfTheParentsColour)
{
    SubEmitterSystems made;
    ParticleSystem* rocket = made.Make("Rocket");
    ParticleSystem* burst = made.Make("Burst");
    rocket->GetMainSettings().moveWithTransform = kSimulationSpaceWorld;
    rocket->GetInitialModule().startLifetime.SetConstantScalar(0.1f);
    rocket->GetInitialModule().startColor.maxColor = ColorRGBA32(200, 40, 40, 255);
    rocket->GetInitialModule().startSpeed.SetConstantScalar(10.0f);
    SetBurst(*rocket, 3, 3);
    burst->GetMainSettings().moveWithTransform = kSimulationSpaceWorld;
    burst->GetInitialModule().startLifetime.SetConstantScalar(2.0f);
    SetBurst(*burst, 4, 4);
    SubModule& sub = rocket->GetSubModule();
    sub.enabled = true;
    sub.subEmitters[0].emitter = ParticleSystemPPtr(burst->GetInstanceID());
    sub.subEmitters[0].type = kSubEmitterDeath;
    sub.subEmitters[0].properties = kSubEmitterInheritColor;
    ASSERT_FALSE(burst->IsPlaying());

    rocket->Play(true);
    for (int frame = 0; frame < 12 && rocket->GetParticleCount() + burst->GetParticleCount() != 12; ++frame)
        rocket->UpdateNow(0, 1.0f / 60.0f);
    EXPECT_EQ(rocket->GetParticleCount(), 0u);
    ASSERT_EQ(burst->GetParticleCount(), 12u);
    // The target plays with its own emission off, in the manager's list.
    EXPECT_TRUE(burst->IsPlaying());
    EXPECT_TRUE(burst->GetState().stopEmitting);
    EXPECT_GE(burst->GetManagerIndex(), 0);
    const ParticleSystemParticles& p = burst->GetParticles();
    for (size_t i = 0; i < p.GetParticleCount(); ++i)
    {
        EXPECT_EQ(p.color[i], ColorRGBA32(200, 40, 40, 255)) << i;
        // Where the rockets died: about a metre along +z.
        EXPECT_NEAR(p.position[2][i], 1.0f, 0.25f) << i;
    }
    // Its own emission stays off: later updates add nothing.
    burst->UpdateNow(0, 1.0f / 60.0f);
    EXPECT_EQ(burst->GetParticleCount(), 12u);
}

TEST(ParticleSystem, PreparationGathersTheSubEmittersOfTheUpdate)
{
    SubEmitterSystems made;
    ParticleSystem* parent = made.Make("Parent");
    ParticleSystem* trail = made.Make("Trail");
    ParticleSystem* smoke = made.Make("Smoke");
    ParticleSystem* glow = made.Make("Glow");
    ParticleSystem* burst = made.Make("Burst");
    trail->GetMainSettings().looping = true;
    smoke->GetMainSettings().looping = false;
    smoke->GetMainSettings().lengthInSec = 3.0f;
    smoke->GetMainSettings().startDelay.SetConstantScalar(2.0f);
    smoke->GetInitialModule().startLifetime.SetConstantScalar(4.0f);
    smoke->GetEmissionModule().rateOverTime.SetConstantScalar(7.0f);
    SubModule& sub = parent->GetSubModule();
    sub.enabled = true;
    sub.subEmitters.clear();
    for (ParticleSystem* birth : {trail, smoke, glow})
    {
        SubEmitterData entry;
        entry.emitter = ParticleSystemPPtr(birth->GetInstanceID());
        entry.properties = birth == smoke ? kSubEmitterInheritSize : 0;
        sub.subEmitters.push_back(entry);
    }
    SubEmitterData death;
    death.emitter = ParticleSystemPPtr(burst->GetInstanceID());
    death.type = kSubEmitterDeath;
    sub.subEmitters.push_back(death);

    parent->PrepareUpdate(0.02f, 0);
    const ParticleSystemRuntimeState& state = parent->GetState();
    EXPECT_EQ(state.GetSubEmitterCount(kSubEmitterBirth), 3);
    EXPECT_EQ(state.GetSubEmitterCount(kSubEmitterCollision), 0);
    EXPECT_EQ(state.GetSubEmitterCount(kSubEmitterDeath), 1);
    // Accumulators for the first two birth entries only.
    EXPECT_EQ(parent->GetParticles().emitAccumulatorCount, 2);
    const ParticleSystemState* births = state.GetSubEmitterStates(kSubEmitterBirth);
    const std::vector<ParticleSystem*> order(parent->GetSubEmitterSystems().begin(),
                                             parent->GetSubEmitterSystems().end());
    ASSERT_EQ(order.size(), 4u);
    EXPECT_EQ(order[3], burst);
    for (int i = 0; i < 3; ++i)
    {
        const ParticleSystemState& record = births[i];
        if (order[i] == smoke)
        {
            EXPECT_EQ(record.duration, 3.0f);
            EXPECT_EQ(record.startDelay, 2.0f);
            EXPECT_EQ(record.startLifetime, 4.0f);
            EXPECT_EQ(record.emission.rateOverTime.scalar, 7.0f);
            EXPECT_EQ(record.properties, kSubEmitterInheritSize);
        }
        else
        {
            EXPECT_EQ(record.duration, FLT_MAX);
            EXPECT_EQ(record.properties, 0);
        }
    }
    parent->FinishUpdate();
    EXPECT_EQ(state.subEmitterStates, nullptr);
    EXPECT_EQ(state.GetSubEmitterCount(kSubEmitterBirth), 0);
    EXPECT_TRUE(parent->GetSubEmitterSystems().empty());
}

TEST(ParticleSystem, EventQueueIsSizedForTheFrame)
{
    SubEmitterSystems made;
    ParticleSystem* parent = made.Make("Parent");
    ParticleSystem* child = made.Make("Child");
    SubModule& sub = parent->GetSubModule();
    sub.enabled = true;
    sub.subEmitters[0].emitter = ParticleSystemPPtr(child->GetInstanceID());
    sub.subEmitters[0].type = kSubEmitterDeath;
    parent->GetParticles().Reserve(32);
    parent->GetParticles().ResizeArrays(10);
    struct Case
    {
        const char* name;
        float deltaTime;
        uint32_t expected;
    };
    // Nothing is emitted: ten particles in each sub-step and at the end, plus five.
    const Case cases[] = {
        {"one sub-step", 0.02f, 10 + 10 + 5},
        {"two sub-steps of 0.025", 0.05f, 10 + 10 + 10 + 5},
        {"a step below 1e-4", 0.00005f, 0},
        // Far more time than sub-steps can be counted: the full queue.
        {"a long pause", 1e6f, 1024},
    };
    for (const Case& c : cases)
    {
        parent->PrepareUpdate(c.deltaTime, 0);
        EXPECT_EQ(parent->GetState().subEmitterEventCapacity, c.expected) << c.name;
        parent->FinishUpdate();
        EXPECT_EQ(parent->GetState().subEmitterEventCapacity, 0u) << c.name;
    }
    // Many particles fill the queue's limit.
    parent->GetParticles().Reserve(2048);
    parent->GetParticles().ResizeArrays(2000);
    parent->PrepareUpdate(0.02f, 0);
    EXPECT_EQ(parent->GetState().subEmitterEventCapacity, 1024u);
    parent->FinishUpdate();
}

TEST(ParticleSystem, ParticlesDeadAtTheirStartFireTheirDeathSubEmitters)
{
    // Lifetimes of 0.1 ms: the particles born spread over a step are older than that when they
    // start, die at once, and each bursts into its sub-emitter.
    SubEmitterSystems made;
    ParticleSystem* parent = made.Make("Flash");
    ParticleSystem* child = made.Make("Glow");
    parent->GetMainSettings().moveWithTransform = kSimulationSpaceWorld;
    parent->GetInitialModule().startLifetime.SetConstantScalar(0.0001f);
    parent->GetEmissionModule().rateOverTime.SetConstantScalar(600.0f);
    child->GetMainSettings().moveWithTransform = kSimulationSpaceWorld;
    child->GetInitialModule().startLifetime.SetConstantScalar(5.0f);
    SetBurst(*child, 1, 1);
    SubModule& sub = parent->GetSubModule();
    sub.enabled = true;
    sub.subEmitters[0].emitter = ParticleSystemPPtr(child->GetInstanceID());
    sub.subEmitters[0].type = kSubEmitterDeath;
    parent->Play(true);
    for (int frame = 0; frame < 3; ++frame)
        parent->UpdateNow(0, 1.0f / 60.0f);
    // About ten a frame, all but those born at the very start of a step (none of them older).
    EXPECT_GE(child->GetParticleCount(), 20u);
    EXPECT_LE(parent->GetParticleCount() + child->GetParticleCount(), 30u);
}

TEST(ParticleSystem, PrewarmLifetimeStopsAtASystemAlreadyOnItsPath)
{
    SubEmitterSystems made;
    ParticleSystem* a = made.Make("A");
    ParticleSystem* b = made.Make("B");
    a->GetInitialModule().startLifetime.SetConstantScalar(2.0f);
    b->GetInitialModule().startLifetime.SetConstantScalar(3.0f);
    a->GetSubModule().subEmitters[0].emitter = ParticleSystemPPtr(b->GetInstanceID());
    b->GetSubModule().subEmitters[0].emitter = ParticleSystemPPtr(a->GetInstanceID());
    EXPECT_FLOAT_EQ(a->GetMaxSubEmitterLifetime(1.0f), 4.0f);
    EXPECT_FLOAT_EQ(b->GetMaxSubEmitterLifetime(1.0f), 3.0f);
}

// ---- The shared cast budget ---------------------------------------------------------------

// Systems colliding with the world, and quality settings of their own for the test.
struct BudgetSystems : SubEmitterSystems
{
    QualitySettings* settings;
    Object* previous = GetGlobalManager(ManagerContext::kQualitySettings);
    BudgetSystems()
    {
        settings = static_cast<QualitySettings*>(
            Object::Produce(TypeOf<QualitySettings>(), 0, kMemBaseObject, kCreateObjectDefault));
        settings->ResetToDefaults();
        SetManagerPtrInContext(ManagerContext::kQualitySettings, settings);
    }
    ~BudgetSystems()
    {
        SetManagerPtrInContext(ManagerContext::kQualitySettings, previous);
        DestroyObjectChecked(settings, true);
    }
    void SetBudget(int32_t budget)
    {
        settings->m_QualitySettings[static_cast<size_t>(settings->GetCurrentIndex())].particleRaycastBudget = budget;
    }

    ParticleSystem* MakeColliding(const char* name, size_t particles, int32_t qualityLevel)
    {
        ParticleSystem* ps = Make(name);
        CollisionModule& collision = ps->GetCollisionModule();
        collision.enabled = true;
        collision.type = kParticleCollisionWorld;
        collision.quality = qualityLevel;
        ps->Play(true);
        ps->GetParticles().Reserve((particles + 31) & ~size_t(31));
        ps->GetParticles().ResizeArrays(particles);
        return ps;
    }
};

TEST(ParticleSystemManager, CastBudgetIsSharedByTheSystems)
{
    BudgetSystems made;
    made.SetBudget(100);
    ParticleSystem* small = made.MakeColliding("Small", 10, 1);
    ParticleSystem* middle = made.MakeColliding("Middle", 50, 1);
    ParticleSystem* large = made.MakeColliding("Large", 200, 1);
    ParticleSystem* high = made.MakeColliding("High", 70, 0);
    GetParticleSystemManager().DistributeCollisionBudget();
    // A third each (33), the smallest taking its 10, the rest in list order.
    EXPECT_EQ(small->collisionBudget, 10);
    EXPECT_EQ(middle->collisionBudget, 50);
    EXPECT_EQ(large->collisionBudget, 40);
    EXPECT_EQ(high->collisionBudget, 70);

    // The update rounds its allowance up to whole groups.
    middle->Update(0, 10, 0.0f);
    EXPECT_EQ(middle->GetState().collisionCastBudget, 12);
}

TEST(ParticleSystemManager, BudgetWithoutQualitySettingsIsTheDefault)
{
    // A player without its quality settings must not fail: the default level's budget.
    SubEmitterSystems made;
    Object* previous = GetGlobalManager(ManagerContext::kQualitySettings);
    SetManagerPtrInContext(ManagerContext::kQualitySettings, nullptr);
    ParticleSystem* ps = made.Make("Medium");
    ps->GetCollisionModule().enabled = true;
    ps->GetCollisionModule().type = kParticleCollisionWorld;
    ps->GetCollisionModule().quality = 1;
    ps->Play(true);
    ps->GetParticles().Reserve(32);
    ps->GetParticles().ResizeArrays(30);
    GetParticleSystemManager().DistributeCollisionBudget();
    EXPECT_EQ(ps->collisionBudget, QualitySetting().particleRaycastBudget);
    SetManagerPtrInContext(ManagerContext::kQualitySettings, previous);
}

TEST(ParticleSystemManager, LowQualityCastsInOneFrameOfFive)
{
    BudgetSystems made;
    made.SetBudget(1000);
    ParticleSystem* low = made.MakeColliding("Low", 20, 2);
    std::vector<int> casting;
    for (int frame = 0; frame < 10; ++frame)
    {
        GetParticleSystemManager().DistributeCollisionBudget();
        if (low->collisionBudget != 0)
            casting.push_back(frame);
    }
    EXPECT_EQ(casting, (std::vector<int>{4, 9}));
}
} // namespace
