// 3D physics queries: Physics.Raycast from script through the internal call against the engine's
// ray cast called natively on the same world, and the native ray cast against Bullet's rayTest
// with a closest-hit callback over the same boxes.
#include <benchmark/benchmark.h>

#include <btBulletDynamicsCommon.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "Benchmarks/BenchEngine.h"
#include "Runtime/BaseClasses/ComponentRules.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Transform/Transform.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Core/Math/Rand.h"
#include "Runtime/Physics/PhysicsQuery.h"
#include "Runtime/Physics/PrimitiveColliders.h"
#include "ScriptAPI/Physics.h"

namespace
{
const int kRays = 10000;
const int kGrid = 20; // 20 x 20 boxes of 1 x 1 x 1, two units apart

Vector3f BoxPosition(int i)
{
    return Vector3f(float(i % kGrid) * 2.0f, 0.5f, float(i / kGrid) * 2.0f);
}

struct RaySet
{
    std::vector<Vector3f> origins;
    RaySet()
    {
        Rand rand(7);
        for (int i = 0; i < kRays; ++i)
            origins.push_back(Vector3f(rand.GetFloat() * kGrid * 2.0f, 10, rand.GetFloat() * kGrid * 2.0f));
    }
};
const RaySet& Rays()
{
    static RaySet rays;
    return rays;
}

// The engine's world: started once, kept for the program.
void StartWorld()
{
    static bool started = false;
    if (started)
        return;
    started = true;
    EngineStartupOptions options = EngineStartupOptions::ScriptingWithoutData();
    options.scriptAssemblies = {"QuellinEngine.dll"};
    StartBenchEngine(options);
    for (int i = 0; i < kGrid * kGrid; ++i)
    {
        GameObject* go = CreateGameObjectWithTransform("Box");
        static_cast<Transform*>(go->GetTransformComponent())->SetPosition(BoxPosition(i));
        AddComponentOfClass(*go, TypeManager::Get().ClassNameToClassID("BoxCollider"));
    }
}

void BM_ScriptRaycast(benchmark::State& state)
{
    StartWorld();
    const RaySet& rays = Rays();
    const QuellinEngine::Vector3 down{0, -1, 0};
    for (auto _ : state)
    {
        int hits = 0;
        for (const Vector3f& o : rays.origins)
        {
            QuellinEngine::RaycastHit hit{};
            hits += QuellinEngine::Physics::Raycast(QuellinEngine::Vector3{o.x, o.y, o.z}, down, hit, 100) ? 1 : 0;
        }
        benchmark::DoNotOptimize(hits);
    }
    state.SetItemsProcessed(state.iterations() * kRays);
}
BENCHMARK(BM_ScriptRaycast)->Unit(benchmark::kMicrosecond);

void BM_NativeRaycast(benchmark::State& state)
{
    StartWorld();
    const RaySet& rays = Rays();
    for (auto _ : state)
    {
        int hits = 0;
        for (const Vector3f& o : rays.origins)
        {
            RaycastHit hit;
            hits += PhysicsQuery::Raycast(o, Vector3f(0, -1, 0), 100, 0xFFFFFFFBu, 0, hit) ? 1 : 0;
        }
        benchmark::DoNotOptimize(hits);
    }
    state.SetItemsProcessed(state.iterations() * kRays);
}
BENCHMARK(BM_NativeRaycast)->Unit(benchmark::kMicrosecond);

// The same boxes in a Bullet world of its own, queried directly.
struct BulletWorld
{
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher{&configuration};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &configuration};
    btBoxShape box{btVector3(0.5f, 0.5f, 0.5f)};
    std::vector<std::unique_ptr<btCollisionObject>> objects;
    BulletWorld()
    {
        for (int i = 0; i < kGrid * kGrid; ++i)
        {
            auto object = std::make_unique<btCollisionObject>();
            const Vector3f p = BoxPosition(i);
            object->setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(p.x, p.y, p.z)));
            object->setCollisionShape(&box);
            world.addCollisionObject(object.get());
            objects.push_back(std::move(object));
        }
        world.updateAabbs();
    }
    ~BulletWorld()
    {
        for (auto& object : objects)
            world.removeCollisionObject(object.get());
    }
};

void BM_BulletRayTest(benchmark::State& state)
{
    static BulletWorld bullet;
    const RaySet& rays = Rays();
    for (auto _ : state)
    {
        int hits = 0;
        for (const Vector3f& o : rays.origins)
        {
            const btVector3 from(o.x, o.y, o.z), to(o.x, o.y - 100, o.z);
            btCollisionWorld::ClosestRayResultCallback callback(from, to);
            bullet.world.rayTest(from, to, callback);
            hits += callback.hasHit() ? 1 : 0;
        }
        benchmark::DoNotOptimize(hits);
    }
    state.SetItemsProcessed(state.iterations() * kRays);
}
BENCHMARK(BM_BulletRayTest)->Unit(benchmark::kMicrosecond);
} // namespace
