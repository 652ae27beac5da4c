// Terrain heights and the terrain collider: Terrain::SampleHeight against bilinear sampling of the
// same height array that also resolves the asset and reads the transform per point, and downward
// rays through the engine's ray-cast interface against rayTest on a Bullet world holding the
// same height-field shape alone.
#include <benchmark/benchmark.h>

#include <BulletCollision/CollisionShapes/btHeightfieldTerrainShape.h>
#include <btBulletCollisionCommon.h>

#include <cstdint>
#include <random>
#include <vector>

#include "Benchmarks/BenchEngine.h"
#include "Runtime/BaseClasses/ComponentRules.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/Transform/Transform.h"
#include "Runtime/Core/Geometry/Ray.h"
#include "Runtime/Core/Interfaces/ModuleInterfaces.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/PhysicsQuery.h"
#include "Runtime/Terrain/Physics/TerrainCollider.h"
#include "Runtime/Terrain/Terrain.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Terrain/TerrainNoise.h"

namespace
{
constexpr int kPoints = 100000;
constexpr int kRays = 10000;
const Vector3f kSize(1024, 120, 1024);
const Vector3f kOrigin(-200, 4, 100);

struct BenchTerrain
{
    TerrainData* data = nullptr;
    Terrain* terrain = nullptr;
    TerrainCollider* collider = nullptr;
    std::vector<Vector3f> points;
};

BenchTerrain& Setup()
{
    static BenchTerrain bench;
    if (bench.data != nullptr)
        return bench;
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
    bench.data = TerrainData::CreateForScript();
    bench.data->GetHeightmap().SetResolution(513);
    bench.data->GetHeightmap().SetSize(kSize);
    TerrainNoise noise;
    noise.seed = 3;
    noise.octaves = 5;
    noise.frequency = 0.004f;
    FillHeightsFromNoise(bench.data->GetHeightmap(), noise, kOrigin);
    GameObject* go = CreateGameObjectWithTransform("Ground");
    go->QueryComponent<Transform>()->SetPosition(kOrigin);
    bench.terrain = static_cast<Terrain*>(AddComponentOfClass(*go, 218));
    bench.terrain->SetTerrainData(bench.data->GetInstanceID());
    bench.collider = static_cast<TerrainCollider*>(AddComponentOfClass(*go, 154));
    bench.collider->SetTerrainData(bench.data);
    std::mt19937 random(1);
    std::uniform_real_distribution<float> across(0.0f, 1.0f);
    for (int i = 0; i < kPoints; ++i)
        bench.points.push_back(Vector3f(kOrigin.x + across(random) * kSize.x, 0, kOrigin.z + across(random) * kSize.z));
    return bench;
}

void BM_TerrainSampleHeight(benchmark::State& state)
{
    BenchTerrain& bench = Setup();
    for (auto _ : state)
    {
        float sum = 0;
        for (const Vector3f& p : bench.points)
            sum += bench.terrain->SampleHeight(p);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kPoints);
}
BENCHMARK(BM_TerrainSampleHeight);

// The same work by hand: the asset resolved, the position read, the samples interpolated.
void BM_PlainBilinearHeights(benchmark::State& state)
{
    BenchTerrain& bench = Setup();
    const int32_t id = bench.data->GetInstanceID();
    Transform* transform = bench.terrain->GetGameObject().QueryComponent<Transform>();
    for (auto _ : state)
    {
        float sum = 0;
        for (const Vector3f& p : bench.points)
        {
            const TerrainData* data = static_cast<const TerrainData*>(Object::IDToPointer(id));
            const Heightmap& map = data->GetHeightmap();
            const Vector3f t = transform->GetPosition();
            const int32_t n = map.GetWidth();
            const float fx = (p.x - t.x) / (map.GetScale().x * float(n - 1)) * float(n - 1);
            const float fz = (p.z - t.z) / (map.GetScale().z * float(n - 1)) * float(n - 1);
            const int32_t x = int32_t(fx), z = int32_t(fz);
            const int32_t x1 = x + 1 < n ? x + 1 : n - 1, z1 = z + 1 < n ? z + 1 : n - 1;
            const float u = fx - float(x), v = fz - float(z);
            const float k = map.GetScale().y / 32766.0f;
            const float h00 = k * map.GetRawHeight(x, z), h10 = k * map.GetRawHeight(x1, z);
            const float h01 = k * map.GetRawHeight(x, z1), h11 = k * map.GetRawHeight(x1, z1);
            sum += u > v ? h00 + u * (h10 - h00) + v * (h11 - h10) : h00 + v * (h01 - h00) + u * (h11 - h01);
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kPoints);
}
BENCHMARK(BM_PlainBilinearHeights);

void BM_TerrainColliderRays(benchmark::State& state)
{
    BenchTerrain& bench = Setup();
    IRaycast* raycast = GetRaycastInterface();
    for (auto _ : state)
    {
        int hits = 0;
        for (int i = 0; i < kRays; ++i)
        {
            RaycastHit hit;
            const Vector3f& p = bench.points[size_t(i)];
            hits += raycast->Raycast(Ray(Vector3f(p.x, 400, p.z), Vector3f(0, -1, 0)), 0xFFFFFFFFu, kQueryTriggerIgnore,
                                     hit, 1000)
                        ? 1
                        : 0;
        }
        benchmark::DoNotOptimize(hits);
    }
    state.SetItemsProcessed(state.iterations() * kRays);
}
BENCHMARK(BM_TerrainColliderRays);

// The same height field in a Bullet world of its own, cast against with rayTest.
void BM_BulletHeightfieldRays(benchmark::State& state)
{
    BenchTerrain& bench = Setup();
    const Heightmap& map = bench.data->GetHeightmap();
    const int32_t n = map.GetWidth();
    std::vector<int16_t> grid(size_t(n) * n);
    for (int32_t x = 0; x < n; ++x)
        for (int32_t z = 0; z < n; ++z)
            grid[size_t(z) * n + x] = map.GetRawHeight(x, z);
    const float heightScale = map.GetScale().y / 32766.0f;
    btHeightfieldTerrainShape shape(n, n, grid.data(), heightScale, -32768 * heightScale, 32768 * heightScale, 1, true);
    shape.setLocalScaling(btVector3(map.GetScale().x, 1, map.GetScale().z));
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher(&configuration);
    btDbvtBroadphase broadphase;
    btCollisionWorld world(&dispatcher, &broadphase, &configuration);
    btCollisionObject object;
    object.setCollisionShape(&shape);
    btTransform at;
    at.setIdentity();
    at.setOrigin(btVector3(kOrigin.x + 0.5f * kSize.x, kOrigin.y, kOrigin.z + 0.5f * kSize.z));
    object.setWorldTransform(at);
    world.addCollisionObject(&object);
    world.updateAabbs();
    for (auto _ : state)
    {
        int hits = 0;
        for (int i = 0; i < kRays; ++i)
        {
            const Vector3f& p = bench.points[size_t(i)];
            const btVector3 from(p.x, 400, p.z), to(p.x, -600, p.z);
            btCollisionWorld::ClosestRayResultCallback callback(from, to);
            world.rayTest(from, to, callback);
            hits += callback.hasHit() ? 1 : 0;
        }
        benchmark::DoNotOptimize(hits);
    }
    world.removeCollisionObject(&object);
    state.SetItemsProcessed(state.iterations() * kRays);
}
BENCHMARK(BM_BulletHeightfieldRays);
} // namespace
