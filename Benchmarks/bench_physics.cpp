// 3D physics: the engine's fixed step against the same world stepped with Bullet called directly,
// and the scene's pair filter against a plain loop doing the same bit tests.
#include <benchmark/benchmark.h>

#include <btBulletDynamicsCommon.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "Benchmarks/BenchEngine.h"
#include "Runtime/BaseClasses/ComponentRules.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/BaseClasses/Transform/Transform.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/PrimitiveColliders.h"
#include "Runtime/Physics/Rigidbody.h"

namespace
{
const int kBoxes = 500;
const int kSteps = 100;

Vector3f BoxPosition(int i)
{
    return Vector3f(float(i % 10) * 1.5f, 1.0f + float(i / 100) * 1.5f, float((i / 10) % 10) * 1.5f);
}

PhysicsManager& StartPhysics()
{
    EngineStartupOptions options;
    options.scriptRuntime = false;
    options.playerPreferences = false;
    StartBenchEngine(options);
    if (GetPhysicsManagerPtr() == nullptr)
    {
        PhysicsManager* manager = static_cast<PhysicsManager*>(
            Object::Produce(TypeOf<PhysicsManager>(), 0, kMemBaseObject, kCreateObjectDefault));
        SetManagerPtrInContext(ManagerContext::kPhysicsManager, manager);
        manager->AwakeAfterLoad(kAwakeFromLoadDefault);
    }
    return *GetPhysicsManagerPtr();
}

GameObject& Make(const char* name, const Vector3f& position)
{
    GameObject* go = CreateGameObjectWithTransform(name);
    static_cast<Transform*>(go->GetTransformComponent())->SetPosition(position);
    return *go;
}

template<class T>
T& Add(GameObject& go)
{
    return *static_cast<T*>(AddComponentOfClass(go, TypeManager::Get().ClassNameToClassID(T::s_TypeRecord.className)));
}

void BM_PhysicsManagerFixedSteps(benchmark::State& state)
{
    PhysicsManager& manager = StartPhysics();
    for (auto _ : state)
    {
        state.PauseTiming();
        std::vector<GameObject*> objects;
        GameObject& ground = Make("Ground", Vector3f(0, -0.5f, 0));
        Add<BoxCollider>(ground).SetSize(Vector3f(200, 1, 200));
        objects.push_back(&ground);
        for (int i = 0; i < kBoxes; ++i)
        {
            GameObject& go = Make("Box", BoxPosition(i));
            Add<BoxCollider>(go);
            Add<Rigidbody>(go);
            objects.push_back(&go);
        }
        state.ResumeTiming();
        for (int step = 0; step < kSteps; ++step)
            manager.FixedStep(0.02f);
        state.PauseTiming();
        for (GameObject* go : objects)
            DestroyObjectChecked(go, true);
        PhysicsManager::RecreateSceneIfEmpty();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_PhysicsManagerFixedSteps)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_BulletDirectSteps(benchmark::State& state)
{
    for (auto _ : state)
    {
        state.PauseTiming();
        btDefaultCollisionConfiguration configuration;
        btCollisionDispatcher dispatcher(&configuration);
        btDbvtBroadphase broadphase;
        btSequentialImpulseConstraintSolver solver;
        btDiscreteDynamicsWorld world(&dispatcher, &broadphase, &solver, &configuration);
        world.setGravity(btVector3(0, -9.81f, 0));
        world.getSolverInfo().m_numIterations = 6;
        btBoxShape groundShape(btVector3(100, 0.5f, 100));
        btCollisionObject ground;
        ground.setCollisionShape(&groundShape);
        ground.getWorldTransform().setOrigin(btVector3(0, -0.5f, 0));
        world.addCollisionObject(&ground);
        btBoxShape boxShape(btVector3(0.5f, 0.5f, 0.5f));
        btVector3 inertia;
        boxShape.calculateLocalInertia(1, inertia);
        std::vector<std::unique_ptr<btRigidBody>> bodies;
        for (int i = 0; i < kBoxes; ++i)
        {
            const Vector3f p = BoxPosition(i);
            btRigidBody::btRigidBodyConstructionInfo info(1, nullptr, &boxShape, inertia);
            info.m_startWorldTransform.setOrigin(btVector3(p.x, p.y, p.z));
            bodies.emplace_back(new btRigidBody(info));
            world.addRigidBody(bodies.back().get());
        }
        state.ResumeTiming();
        for (int step = 0; step < kSteps; ++step)
            world.stepSimulation(0.02f, 0, 0.02f);
        state.PauseTiming();
        for (auto& body : bodies)
            world.removeRigidBody(body.get());
        world.removeCollisionObject(&ground);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_BulletDirectSteps)->Unit(benchmark::kMillisecond)->Iterations(5);

const int kPairs = 10000;

struct FilterPairs
{
    std::vector<physkit::FilterData> a, b;
    FilterPairs()
    {
        for (int i = 0; i < kPairs; ++i)
        {
            a.emplace_back(uint32_t(i % 32) | ((i % 3) ? 0x21400u : 0u), 0, 2u | ((i % 7) ? 0u : 4u), 0);
            b.emplace_back(uint32_t((i * 7) % 32), 0, (i % 2) ? 1u : 2u, 0);
        }
    }
};

void BM_PhysicsFilterShaderPairs(benchmark::State& state)
{
    PhysicsManager& manager = StartPhysics();
    manager.IgnoreLayerCollision(3, 5, true);
    FilterPairs pairs;
    for (auto _ : state)
    {
        uint32_t kept = 0;
        for (int i = 0; i < kPairs; ++i)
        {
            uint16_t flags = 0;
            if (PhysicsFilterShader(0, pairs.a[i], 0, pairs.b[i], flags, nullptr, 0) == 0)
                kept += flags;
        }
        benchmark::DoNotOptimize(kept);
    }
}
BENCHMARK(BM_PhysicsFilterShaderPairs);

void BM_PlainFilterBitTests(benchmark::State& state)
{
    uint32_t matrix[32];
    for (uint32_t& row : matrix)
        row = 0xFFFFFFFFu;
    matrix[3] &= ~(1u << 5);
    matrix[5] &= ~(1u << 3);
    FilterPairs pairs;
    for (auto _ : state)
    {
        uint32_t kept = 0;
        for (int i = 0; i < kPairs; ++i)
        {
            const physkit::FilterData& a = pairs.a[i];
            const physkit::FilterData& b = pairs.b[i];
            if (((a.word2 | b.word2) & 16u) || !(matrix[a.word0 & 0xFF] & (1u << (b.word0 & 0xFF))))
                continue;
            uint16_t flags = static_cast<uint16_t>(((a.word0 | b.word0) >> 8) & 0xFFFF) | 0x401;
            if (((a.word2 & (b.word2 >> 2)) | (b.word2 & (a.word2 >> 2))) & 0x3FF3u)
                flags |= 0x801;
            kept += flags;
        }
        benchmark::DoNotOptimize(kept);
    }
}
BENCHMARK(BM_PlainFilterBitTests);
} // namespace
