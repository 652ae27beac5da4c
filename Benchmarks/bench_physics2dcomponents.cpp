// The 2D physics engine layer: fixed steps of 500 rigidbodies with polygon colliders through the
// 2D physics manager against the same bodies stepped on a bare core world, and the contact
// listener's pair table against std::unordered_map with the same key and hash.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "Benchmarks/BenchEngine.h"
#include "Runtime/BaseClasses/ComponentRules.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/BaseClasses/Transform/Transform.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Physics2D/CollisionListener2D.h"
#include "Runtime/Physics2D/Core/b2World.h"
#include "Runtime/Physics2D/EdgeCollider2D.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Physics2D/Physics2DSettings.h"
#include "Runtime/Physics2D/PolygonCollider2D.h"
#include "Runtime/Physics2D/Rigidbody2D.h"

namespace
{
const int kBodies = 500;
const int kSteps = 100;

b2Vector2 BodyPosition(int i)
{
    return b2Vector2(float(i % 25) * 1.5f - 18.0f, 1.0f + float(i / 25) * 1.5f);
}

Physics2DManager& StartPhysics2D()
{
    EngineStartupOptions options;
    options.scriptRuntime = false;
    options.playerPreferences = false;
    options.graphicsDevice = false;
    StartBenchEngine(options);
    if (GetPhysics2DSettings() == nullptr)
    {
        Physics2DSettings* settings = static_cast<Physics2DSettings*>(
            Object::Produce(TypeOf<Physics2DSettings>(), 0, kMemBaseObject, kCreateObjectDefault));
        settings->ResetToDefaults();
        SetManagerPtrInContext(ManagerContext::kPhysics2DSettings, settings);
        settings->AwakeAfterLoad(kAwakeFromLoadDefault);
    }
    return *GetPhysics2DManager();
}

GameObject& Make(const char* name, const b2Vector2& position)
{
    GameObject* go = CreateGameObjectWithTransform(name);
    static_cast<Transform*>(go->GetTransformComponent())->SetPosition(Vector3f(position.x, position.y, 0));
    return *go;
}

template<class T>
T& Add(GameObject& go)
{
    return *static_cast<T*>(AddComponentOfClass(go, TypeManager::Get().ClassNameToClassID(T::s_TypeRecord.className)));
}

// What the steps ended with: both worlds should hold the same scene.
void CountWorld(benchmark::State& state, b2PhysicsWorld& world)
{
    int awake = 0;
    for (b2RigidBody* body = world.GetBodyList(); body != nullptr; body = body->GetNext())
        awake += body->IsAwake() ? 1 : 0;
    state.counters["contacts"] = world.GetContactCount();
    state.counters["awake"] = awake;
}

void BM_Physics2DManagerFixedSteps(benchmark::State& state)
{
    Physics2DManager& manager = StartPhysics2D();
    Polygon2D::Path box;
    box.push_back(Vector2f(-0.5f, -0.5f));
    box.push_back(Vector2f(0.5f, -0.5f));
    box.push_back(Vector2f(0.5f, 0.5f));
    box.push_back(Vector2f(-0.5f, 0.5f));
    for (auto _ : state)
    {
        state.PauseTiming();
        std::vector<GameObject*> objects;
        GameObject& ground = Make("Ground", b2Vector2(0, 0));
        const Vector2f groundPoints[2] = {Vector2f(-100, 0), Vector2f(100, 0)};
        Add<EdgeCollider2D>(ground).SetPoints(groundPoints, 2);
        objects.push_back(&ground);
        for (int i = 0; i < kBodies; ++i)
        {
            GameObject& go = Make("Body", BodyPosition(i));
            PolygonCollider2D& collider = Add<PolygonCollider2D>(go);
            collider.GetPolygon().SetPath(0, box);
            collider.Refresh();
            Add<Rigidbody2D>(go);
            objects.push_back(&go);
        }
        state.ResumeTiming();
        for (int step = 0; step < kSteps; ++step)
            manager.Step(0.02f);
        state.PauseTiming();
        CountWorld(state, *GetPhysics2DWorld());
        for (GameObject* go : objects)
            DestroyObjectChecked(go, true);
        manager.Step(0.02f);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_Physics2DManagerFixedSteps)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_Physics2DCoreWorldSteps(benchmark::State& state)
{
    StartPhysics2D();
    for (auto _ : state)
    {
        state.PauseTiming();
        b2PhysicsWorld world(b2Vector2(0, -9.81f));
        b2BodyDef groundDef;
        b2RigidBody* ground = world.CreateBody(&groundDef);
        b2ChainShape chain;
        const b2Vector2 groundPoints[2] = {b2Vector2(-100, 0), b2Vector2(100, 0)};
        chain.CreateChain(groundPoints, 2);
        b2FixtureDef groundFixture;
        groundFixture.shape = &chain;
        groundFixture.friction = 0.4f;
        ground->CreateShapeBinding(&groundFixture, true);
        b2PolygonShape boxShape;
        boxShape.SetAsBox(0.5f, 0.5f);
        for (int i = 0; i < kBodies; ++i)
        {
            b2BodyDef def;
            def.type = b2_dynamicBody;
            def.position = BodyPosition(i);
            def.angularDamping = 0.05f;
            b2RigidBody* body = world.CreateBody(&def);
            b2FixtureDef fixture;
            fixture.shape = &boxShape;
            fixture.density = 1.0f;
            fixture.friction = 0.4f;
            body->CreateShapeBinding(&fixture, true);
        }
        state.ResumeTiming();
        for (int step = 0; step < kSteps; ++step)
            world.Step(0.02f, 8, 3);
        state.PauseTiming();
        CountWorld(state, world);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_Physics2DCoreWorldSteps)->Unit(benchmark::kMillisecond)->Iterations(5);

const int kLookups = 100000;

// Keys of 1,000 pairs among fake colliders (never dereferenced: the key carries the identifiers).
std::vector<CollisionPairKey> MakeKeys()
{
    std::vector<CollisionPairKey> keys;
    for (int i = 0; i < 1000; ++i)
    {
        CollisionPairKey key;
        key.firstID = 2 * i + 2;
        key.secondID = 2 * ((i * 7919) % 1000) + 2003;
        key.first = reinterpret_cast<const Collider2D*>(uintptr_t(0x10000) + uintptr_t(key.firstID) * 64);
        key.second = reinterpret_cast<const Collider2D*>(uintptr_t(0x10000) + uintptr_t(key.secondID) * 64);
        keys.push_back(key);
    }
    return keys;
}

struct StdKeyHash
{
    size_t operator()(const CollisionPairKey& key) const { return CollisionPairKeyTraits::Hash(key); }
};
struct StdKeyEqual
{
    bool operator()(const CollisionPairKey& a, const CollisionPairKey& b) const
    {
        return CollisionPairKeyTraits::Equal(a, b);
    }
};

void BM_ListenerPairTableLookupsAndInserts(benchmark::State& state)
{
    StartPhysics2D();
    const std::vector<CollisionPairKey> keys = MakeKeys();
    for (auto _ : state)
    {
        CollisionListener2D::PairTable table(kMemPhysics2D);
        int32_t found = 0;
        for (int i = 0; i < kLookups; ++i)
        {
            const CollisionPairKey& key = keys[(i * 31) % keys.size()];
            if (Collision2DRecord* record = table.Find(key))
                found += ++record->contactCount;
            else
                table.Insert(key, Collision2DRecord());
        }
        benchmark::DoNotOptimize(found);
    }
    state.SetItemsProcessed(state.iterations() * kLookups);
}
BENCHMARK(BM_ListenerPairTableLookupsAndInserts);

void BM_UnorderedMapLookupsAndInserts(benchmark::State& state)
{
    const std::vector<CollisionPairKey> keys = MakeKeys();
    for (auto _ : state)
    {
        std::unordered_map<CollisionPairKey, Collision2DRecord, StdKeyHash, StdKeyEqual> table;
        int32_t found = 0;
        for (int i = 0; i < kLookups; ++i)
        {
            const CollisionPairKey& key = keys[(i * 31) % keys.size()];
            auto it = table.find(key);
            if (it != table.end())
                found += ++it->second.contactCount;
            else
                table.emplace(key, Collision2DRecord());
        }
        benchmark::DoNotOptimize(found);
    }
    state.SetItemsProcessed(state.iterations() * kLookups);
}
BENCHMARK(BM_UnorderedMapLookupsAndInserts);
} // namespace
