// Navigation carving: the 3 x 3 tiles of a 48 m sea under 20 box obstacles carved through the
// carving manager (prepare, one job per tile on 4 workers, complete) against baking the same tiles
// again with the boxes as blocking geometry; and the obstacles' per-frame update over 1,000
// stationary obstacles against a plain loop reading the same transforms' world positions.

#include <cstdint>
#include <vector>

#include <benchmark/benchmark.h>

#include "Benchmarks/BenchEngine.h"
#include "Runtime/BaseClasses/ComponentRules.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/BaseClasses/Transform/Transform.h"
#include "Runtime/Core/Jobs/JobSystem.h"
#include "Runtime/Navigation/NavMeshCarving.h"
#include "Runtime/Navigation/NavMeshData.h"
#include "Runtime/Navigation/NavMeshManager.h"
#include "Runtime/Navigation/NavMeshObstacle.h"
#include "Tools/NavMeshBaker/NavMeshBaker.h"

namespace
{
constexpr NavMeshParams kParams = {16.0f, 2.0f, 0.5f, 0.4f, 0.25f};
constexpr int kBoxes = 20;

void Start()
{
    EngineStartupOptions options;
    options.scriptRuntime = false;
    options.playerPreferences = false;
    options.graphicsDevice = false;
    StartBenchEngine(options);
    if (GetJobQueue() == nullptr)
        CreateJobQueue("Quellin Job System", "Worker Thread", 4);
}

struct Box
{
    float x, z, halfX, halfZ;
};

// The sea and the boxes, the same for both sides.
struct Sea
{
    Sea()
    {
        uint32_t s = 777;
        auto next = [&s] {
            s = s * 1664525u + 1013904223u;
            return float(s >> 8) / float(1u << 24);
        };
        for (int i = 0; i < kBoxes; ++i)
            boxes.push_back({3 + next() * 42, 3 + next() * 42, 0.5f + next(), 0.5f + next()});
        input.params = kParams;
        input.walkableVerts = {0, 0, 0, 0, 0, 48, 48, 0, 48, 48, 0, 0};
        input.walkableTris = {0, 1, 2, 0, 2, 3};
    }
    std::vector<Box> boxes;
    NavMeshBakeInput input;
};

const Sea& GetSea()
{
    static const Sea sea;
    return sea;
}

void AddBlockingBox(NavMeshBakeInput& in, const Box& b)
{
    const int base = int(in.blockingVerts.size() / 3);
    for (int k = 0; k < 8; ++k)
        in.blockingVerts.insert(in.blockingVerts.end(), {(k & 1) ? b.x + b.halfX : b.x - b.halfX, (k & 2) ? 1.0f : 0.0f,
                                                         (k & 4) ? b.z + b.halfZ : b.z - b.halfZ});
    const int faces[6][4] = {{0, 1, 3, 2}, {4, 6, 7, 5}, {0, 4, 5, 1}, {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 5, 7, 3}};
    for (const auto& f : faces)
        in.blockingTris.insert(in.blockingTris.end(),
                               {base + f[0], base + f[1], base + f[2], base + f[0], base + f[2], base + f[3]});
}

std::vector<GameObject*> PlaceObstacles(size_t count, bool carve)
{
    std::vector<GameObject*> objects;
    const Sea& sea = GetSea();
    for (size_t i = 0; i < count; ++i)
    {
        const Box& b = sea.boxes[i % sea.boxes.size()];
        GameObject* go = CreateGameObjectWithTransform("Obstacle");
        static_cast<Transform*>(go->GetTransformComponent())
            ->SetPosition(Vector3f(b.x + float(i / sea.boxes.size()) * 0.01f, 0.5f, b.z));
        auto* obstacle = static_cast<NavMeshObstacle*>(AddComponentOfClass(*go, 208));
        obstacle->SetExtents(Vector3f(b.halfX, 0.5f, b.halfZ));
        obstacle->SetCarving(carve);
        objects.push_back(go);
    }
    return objects;
}

void BM_CarveNineTilesUnderTwentyBoxes(benchmark::State& state)
{
    Start();
    NavMeshManager& manager = *GetNavMeshManager();
    NavMeshData* data =
        static_cast<NavMeshData*>(Object::Produce(TypeOf<NavMeshData>(), 0, kMemBaseObject, kCreateObjectDefault));
    data->SetNavMeshParams(kParams);
    NavMeshBakeResult bake;
    if (!BakeNavMesh(GetSea().input, bake) || bake.tiles.size() != 9)
        state.SkipWithError("the sea did not bake into nine tiles");
    for (const NavMeshBakedTile& tile : bake.tiles)
    {
        NavMeshTileData entry;
        entry.m_MeshData.assign(tile.data.data(), tile.data.data() + tile.data.size());
        data->GetNavMeshTiles().push_back(entry);
    }
    manager.LoadData(data);
    std::vector<GameObject*> objects = PlaceObstacles(kBoxes, true);
    manager.UpdateObstacles(0.0f);
    NavMeshCarving& carving = *manager.GetCarving();
    for (auto _ : state)
    {
        state.PauseTiming();
        // Every obstacle's shape touched: each tile under them is carved again from its baked blob.
        for (GameObject* go : objects)
            if (auto* o = go->QueryComponent<NavMeshObstacle>())
                o->SetExtents(o->GetExtents());
        manager.UpdateObstacles(0.0f);
        state.ResumeTiming();
        carving.PrepareCarving();
        state.counters["tiles"] = double(carving.GetJobs().size());
        carving.ScheduleCarving();
        carving.CompleteCarving();
    }
    for (GameObject* go : objects)
        DestroyObjectChecked(go, true);
    manager.UpdateObstacles(0.0f);
    manager.UpdateCarving();
    manager.Update();
    manager.RemoveData(data);
    Object::Destroy(data);
}
BENCHMARK(BM_CarveNineTilesUnderTwentyBoxes)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RebakeNineTilesWithTheBoxesBlocking(benchmark::State& state)
{
    Start();
    NavMeshBakeInput input = GetSea().input;
    for (const Box& b : GetSea().boxes)
        AddBlockingBox(input, b);
    for (auto _ : state)
    {
        NavMeshBakeResult bake;
        if (!BakeNavMesh(input, bake))
            state.SkipWithError("the bake failed");
        benchmark::DoNotOptimize(bake.tiles.data());
    }
}
BENCHMARK(BM_RebakeNineTilesWithTheBoxesBlocking)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_UpdateObstaclesOverAThousandStationary(benchmark::State& state)
{
    Start();
    NavMeshManager& manager = *GetNavMeshManager();
    std::vector<GameObject*> objects = PlaceObstacles(1000, false);
    manager.UpdateObstacles(0.02f); // the snapshots of registration
    for (auto _ : state)
        manager.UpdateObstacles(0.02f);
    state.SetItemsProcessed(state.iterations() * 1000);
    for (GameObject* go : objects)
        DestroyObjectChecked(go, true);
}
BENCHMARK(BM_UpdateObstaclesOverAThousandStationary);

void BM_PlainLoopReadingTheirPositions(benchmark::State& state)
{
    Start();
    std::vector<GameObject*> objects = PlaceObstacles(1000, false);
    std::vector<Transform*> transforms;
    for (GameObject* go : objects)
        transforms.push_back(static_cast<Transform*>(go->GetTransformComponent()));
    for (auto _ : state)
    {
        Vector3f sum(0, 0, 0);
        for (Transform* t : transforms)
            sum += t->GetPosition();
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * 1000);
    for (GameObject* go : objects)
        DestroyObjectChecked(go, true);
}
BENCHMARK(BM_PlainLoopReadingTheirPositions);
} // namespace

BENCHMARK_MAIN();
