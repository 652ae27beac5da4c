// 3D physics meshes and characters: cooking a 20,000-triangle mesh into a kit triangle mesh
// against building Bullet's BVH triangle mesh from the same arrays directly, and 1,000 character
// controller moves across a field of 500 boxes against the same number of Bullet convex sweeps of
// the capsule.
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
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Physics/CharacterController.h"
#include "Runtime/Physics/MeshCollider.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/PrimitiveColliders.h"

namespace
{
const int kGrid = 100; // 100 x 100 quads: 20,000 triangles on 10,201 vertices
const int kMoves = 1000;

void StartPhysics()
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
}

// A gently rolling terrain grid.
void TerrainArrays(std::vector<Vector3f>& positions, std::vector<uint16_t>& indices)
{
    positions.clear();
    indices.clear();
    for (int z = 0; z <= kGrid; ++z)
        for (int x = 0; x <= kGrid; ++x)
            positions.push_back(Vector3f(float(x), float((x * 7 + z * 3) % 5) * 0.1f, float(z)));
    for (int z = 0; z < kGrid; ++z)
        for (int x = 0; x < kGrid; ++x)
        {
            const uint16_t a = uint16_t(z * (kGrid + 1) + x), b = uint16_t(a + 1), c = uint16_t(a + kGrid + 1),
                           d = uint16_t(c + 1);
            indices.insert(indices.end(), {a, c, b, b, c, d});
        }
}

void BM_CookMeshIntoKitTriangleMesh(benchmark::State& state)
{
    StartPhysics();
    std::vector<Vector3f> positions;
    std::vector<uint16_t> indices;
    TerrainArrays(positions, indices);
    Mesh* mesh = NewMesh();
    mesh->SetVertices(positions.data(), static_cast<uint32_t>(positions.size()));
    mesh->SetIndices16(indices.data(), static_cast<uint32_t>(indices.size()), 0, kPrimitiveTriangles, false);
    for (auto _ : state)
    {
        void* kitMesh = CreateKitMeshFromMesh(*mesh, false, false, nullptr, 0, 0);
        benchmark::DoNotOptimize(kitMesh);
        static_cast<physkit::TriangleMesh*>(kitMesh)->release();
    }
    DestroyObjectChecked(mesh, true);
}
BENCHMARK(BM_CookMeshIntoKitTriangleMesh)->Unit(benchmark::kMillisecond);

void BM_BulletBvhFromArrays(benchmark::State& state)
{
    std::vector<Vector3f> positions;
    std::vector<uint16_t> indices16;
    TerrainArrays(positions, indices16);
    for (auto _ : state)
    {
        // The same copy of the arrays a mesh collider's data passes through, then the tree.
        std::vector<Vector3f> vertices(positions);
        std::vector<int> indices(indices16.begin(), indices16.end());
        btTriangleIndexVertexArray arrays(int(indices.size() / 3), indices.data(), 3 * sizeof(int),
                                          int(vertices.size()), &vertices[0].x, sizeof(Vector3f));
        btBvhTriangleMeshShape shape(&arrays, true, true);
        benchmark::DoNotOptimize(&shape);
    }
}
BENCHMARK(BM_BulletBvhFromArrays)->Unit(benchmark::kMillisecond);

Vector3f FieldBox(int i)
{
    return Vector3f(float(i % 25) * 3.0f + 1.5f, 0.5f, float(i / 25) * 3.0f + 1.5f);
}

// The walker's path: along the lanes between the boxes, bumping into some.
Vector3f MoveOf(int i)
{
    return Vector3f((i / 50) % 2 == 0 ? 0.2f : -0.2f, -0.1f, 0.05f);
}

void BM_CharacterControllerMoves(benchmark::State& state)
{
    StartPhysics();
    std::vector<GameObject*> objects;
    GameObject* ground = CreateGameObjectWithTransform("Ground");
    static_cast<Transform*>(ground->GetTransformComponent())->SetPosition(Vector3f(37.5f, -0.5f, 30));
    static_cast<BoxCollider*>(AddComponentOfClass(*ground, TypeManager::Get().ClassNameToClassID("BoxCollider")))
        ->SetSize(Vector3f(80, 1, 80));
    objects.push_back(ground);
    for (int i = 0; i < 500; ++i)
    {
        GameObject* go = CreateGameObjectWithTransform("Box");
        static_cast<Transform*>(go->GetTransformComponent())->SetPosition(FieldBox(i));
        AddComponentOfClass(*go, TypeManager::Get().ClassNameToClassID("BoxCollider"));
        objects.push_back(go);
    }
    GameObject* walkerObject = CreateGameObjectWithTransform("Walker");
    objects.push_back(walkerObject);
    Transform* walkerTransform = static_cast<Transform*>(walkerObject->GetTransformComponent());
    walkerTransform->SetPosition(Vector3f(0, 1.1f, 0));
    CharacterController* walker = static_cast<CharacterController*>(
        AddComponentOfClass(*walkerObject, TypeManager::Get().ClassNameToClassID("CharacterController")));
    for (auto _ : state)
    {
        state.PauseTiming();
        walkerTransform->SetPosition(Vector3f(0, 1.1f, 0));
        state.ResumeTiming();
        for (int i = 0; i < kMoves; ++i)
            benchmark::DoNotOptimize(walker->Move(MoveOf(i)));
    }
    for (auto it = objects.rbegin(); it != objects.rend(); ++it)
        DestroyObjectChecked(*it, true);
}
BENCHMARK(BM_CharacterControllerMoves)->Unit(benchmark::kMillisecond);

void BM_BulletCapsuleSweeps(benchmark::State& state)
{
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher(&configuration);
    btDbvtBroadphase broadphase;
    btCollisionWorld world(&dispatcher, &broadphase, &configuration);
    btBoxShape groundShape(btVector3(40, 0.5f, 40));
    btCollisionObject groundObject;
    groundObject.setCollisionShape(&groundShape);
    groundObject.getWorldTransform().setOrigin(btVector3(37.5f, -0.5f, 30));
    world.addCollisionObject(&groundObject);
    btBoxShape boxShape(btVector3(0.5f, 0.5f, 0.5f));
    std::vector<std::unique_ptr<btCollisionObject>> boxes;
    for (int i = 0; i < 500; ++i)
    {
        boxes.emplace_back(new btCollisionObject());
        boxes.back()->setCollisionShape(&boxShape);
        const Vector3f p = FieldBox(i);
        boxes.back()->getWorldTransform().setOrigin(btVector3(p.x, p.y, p.z));
        world.addCollisionObject(boxes.back().get());
    }
    world.updateAabbs();
    btCapsuleShape capsule(0.3f, 1.4f);
    for (auto _ : state)
    {
        btVector3 at(0, 1.1f, 0);
        for (int i = 0; i < kMoves; ++i)
        {
            const Vector3f m = MoveOf(i);
            btTransform from, to;
            from.setIdentity();
            to.setIdentity();
            from.setOrigin(at);
            to.setOrigin(at + btVector3(m.x, 0, m.z));
            btCollisionWorld::ClosestConvexResultCallback result(from.getOrigin(), to.getOrigin());
            world.convexSweepTest(&capsule, from, to, result);
            at = result.hasHit() ? at.lerp(to.getOrigin(), result.m_closestHitFraction) : to.getOrigin();
            benchmark::DoNotOptimize(at);
        }
    }
}
BENCHMARK(BM_BulletCapsuleSweeps)->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
