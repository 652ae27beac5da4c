// The crowd against Detour's dtCrowd on one baked field of 16 × 16 tiles (8 units each, with
// staggered walls): 200 members with the same start points, targets, radii and speeds, 300
// updates of 1/20 s. Detour runs on its own tiles made from the same Recast polygon meshes and is
// loaded at run time from Tools/DetourReference (it shares global names with the engine's core).
// Then the crowd's hash grid: rebuilding it for 1,000 items and asking 1,000 neighbourhood
// queries, against a brute-force scan of the 1,000 boxes per query.

#include <dlfcn.h>

#include <cstdint>
#include <vector>

#include <benchmark/benchmark.h>

#include "Runtime/Navigation/Crowd.h"
#include "Runtime/Navigation/CrowdHashGrid.h"
#include "Runtime/Navigation/NavMesh.h"
#include "Tools/DetourReference/DetourReference.h"
#include "Benchmarks/BenchWalledField.h"
#include "Tools/NavMeshBaker/NavMeshBaker.h"

namespace
{
constexpr int kMembers = 200;
constexpr int kUpdates = 300;
constexpr float kDt = 0.05f;
constexpr float kRadius = 0.4f;
constexpr float kSpeed = 3.5f;
constexpr float kAcceleration = 8.0f;
constexpr float kExtents[3] = {10.0f, 7.5f, 10.0f};

struct Field
{
    Field()
    {
        const NavMeshBakeInput in = WalledFieldInput();
        ok = BakeNavMesh(in, bake) && bake.tiles.size() == 256;
        // Members start in the west quarter and cross to the east quarter.
        uint32_t s = 4242;
        auto next = [&](float lo, float hi) {
            s = s * 1664525u + 1013904223u;
            return lo + float(s >> 8) / float(1u << 24) * (hi - lo);
        };
        for (int i = 0; i < kMembers; ++i)
        {
            starts.push_back({next(1.0f, 11.0f), 0, next(2.0f, 126.0f)});
            targets.push_back({next(117.0f, 127.0f), 0, next(2.0f, 126.0f)});
        }
    }
    NavMeshBakeResult bake;
    std::vector<std::vector<float>> starts, targets;
    bool ok = false;
};

const Field& GetField()
{
    static const Field field;
    return field;
}

const DetourRefApi* LoadDetour()
{
#ifdef QUELLIN_DETOUR_REFERENCE_PATH
    static const DetourRefApi* api = [] {
        void* lib = dlopen(QUELLIN_DETOUR_REFERENCE_PATH, RTLD_NOW | RTLD_LOCAL);
        if (!lib)
            return static_cast<const DetourRefApi*>(nullptr);
        auto get = reinterpret_cast<const DetourRefApi* (*)()>(dlsym(lib, "DetourReferenceApi"));
        return get ? get() : nullptr;
    }();
    return api;
#else
    return nullptr;
#endif
}

std::vector<std::vector<unsigned char>> DetourBlobs(const DetourRefApi* api)
{
    std::vector<std::vector<unsigned char>> blobs;
    const Field& f = GetField();
    for (const NavMeshBakedTile& t : f.bake.tiles)
    {
        const NavMeshRecastTile& r = t.recast;
        DetourRefTile in = {};
        in.verts = r.verts.data();
        in.vertCount = int(r.verts.size() / 3);
        in.polys = r.polys.data();
        in.polyFlags = r.flags.data();
        in.polyAreas = r.areas.data();
        in.polyCount = int(r.areas.size());
        in.nvp = r.nvp;
        in.detailMeshes = r.detailMeshes.data();
        in.detailVerts = r.detailVerts.data();
        in.detailVertCount = int(r.detailVerts.size() / 3);
        in.detailTris = r.detailTris.data();
        in.detailTriCount = int(r.detailTris.size() / 4);
        in.tileX = t.x;
        in.tileY = t.y;
        for (int c = 0; c < 3; ++c)
        {
            in.bmin[c] = r.bmin[c];
            in.bmax[c] = r.bmax[c];
        }
        in.walkableHeight = f.bake.params.walkableHeight;
        in.walkableRadius = f.bake.params.walkableRadius;
        in.walkableClimb = f.bake.params.walkableClimb;
        in.cellSize = r.cellSize;
        in.cellHeight = r.cellHeight;
        unsigned char* data = nullptr;
        int size = 0;
        if (!api->buildTile(&in, &data, &size))
            return {};
        blobs.emplace_back(data, data + size);
        api->freeTileData(data);
    }
    return blobs;
}

void BM_CrowdUpdate(benchmark::State& state)
{
    const Field& f = GetField();
    if (!f.ok)
    {
        state.SkipWithError("the bake failed");
        return;
    }
    std::vector<std::vector<unsigned char>> blobs;
    for (const NavMeshBakedTile& t : f.bake.tiles)
        blobs.push_back(t.data);
    dtNavMesh* mesh = dtNewNavMesh();
    mesh->init(f.bake.params);
    for (auto& b : blobs)
        mesh->addTile(b.data(), int(b.size()), 0, 1, nullptr);
    CrowdMemberParams params = {};
    params.radius = kRadius;
    params.height = 2.0f;
    params.maxAcceleration = kAcceleration;
    params.maxSpeed = kSpeed;
    params.areaMask = 0xFFFFFFFFu;
    params.priority = 49;
    params.options = kCrowdAvoidance | kCrowdTraverseLinks | kCrowdBraking | kCrowdReplan;
    params.avoidanceType = 0;
    int64_t members = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        Crowd* crowd = new Crowd();
        crowd->Init(kMembers);
        crowd->InitQueries(mesh, nullptr, 4096, 5.0f);
        members = 0;
        for (int i = 0; i < kMembers; ++i)
        {
            int32_t handle = -1;
            const std::vector<float>& p = f.starts[size_t(i)];
            const std::vector<float>& t = f.targets[size_t(i)];
            if (crowd->AddMember(Vector3f(p[0], p[1], p[2]), params, handle) &&
                crowd->RequestMoveTarget(handle, Vector3f(t[0], t[1], t[2])))
                ++members;
        }
        state.ResumeTiming();
        for (int u = 0; u < kUpdates; ++u)
            crowd->Update(kDt);
        state.PauseTiming();
        delete crowd;
        state.ResumeTiming();
    }
    state.counters["members"] = double(members);
    state.SetItemsProcessed(state.iterations() * kUpdates);
    dtDeleteNavMesh(mesh);
}

void BM_DetourCrowdUpdate(benchmark::State& state)
{
    const DetourRefApi* api = LoadDetour();
    std::vector<std::vector<unsigned char>> blobs;
    if (api != nullptr && GetField().ok)
        blobs = DetourBlobs(api);
    if (blobs.empty())
    {
        state.SkipWithError("the Detour reference is not available");
        return;
    }
    const Field& f = GetField();
    void* mesh = api->createMesh(8.0f, 256, 1 << 12);
    for (auto& b : blobs)
        api->addTile(mesh, b.data(), int(b.size()));
    int64_t members = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        void* crowd = api->createCrowd(mesh, kMembers, kRadius);
        members = 0;
        for (int i = 0; i < kMembers; ++i)
        {
            const int agent =
                api->addCrowdAgent(crowd, f.starts[size_t(i)].data(), kRadius, 2.0f, kSpeed, kAcceleration);
            if (agent >= 0 && api->requestCrowdMove(crowd, agent, f.targets[size_t(i)].data(), kExtents))
                ++members;
        }
        state.ResumeTiming();
        for (int u = 0; u < kUpdates; ++u)
            api->updateCrowd(crowd, kDt);
        state.PauseTiming();
        api->destroyCrowd(crowd);
        state.ResumeTiming();
    }
    state.counters["members"] = double(members);
    state.SetItemsProcessed(state.iterations() * kUpdates);
    api->destroyMesh(mesh);
}

struct GridItems
{
    GridItems()
    {
        uint32_t s = 99;
        auto next = [&](float lo, float hi) {
            s = s * 1664525u + 1013904223u;
            return lo + float(s >> 8) / float(1u << 24) * (hi - lo);
        };
        for (int i = 0; i < 1000; ++i)
        {
            const float x = next(0.0f, 128.0f), z = next(0.0f, 128.0f), r = next(0.3f, 1.0f);
            boxes.push_back({x - r, z - r, x + r, z + r});
        }
    }
    struct Box
    {
        float minX, minZ, maxX, maxZ;
    };
    std::vector<Box> boxes;
};

const GridItems& GetGridItems()
{
    static const GridItems items;
    return items;
}

// The crowd's rebuild and neighbour queries: each item asks for what is within 4 units.
void BM_HashGridRebuildAndQuery(benchmark::State& state)
{
    const GridItems& items = GetGridItems();
    CrowdHashGrid grid;
    grid.Init(8 * 1000);
    uint16_t ids[64];
    int64_t found = 0;
    for (auto _ : state)
    {
        grid.SetInverseCellSize(1.0f / 1.3f, 1.0f / 1.3f);
        grid.Clear();
        for (size_t i = 0; i < items.boxes.size(); ++i)
        {
            const GridItems::Box& b = items.boxes[i];
            grid.AddItem(uint16_t(i), b.minX, b.minZ, b.maxX, b.maxZ);
        }
        for (const GridItems::Box& b : items.boxes)
            found += grid.QueryItems(b.minX - 4.0f, b.minZ - 4.0f, b.maxX + 4.0f, b.maxZ + 4.0f, ids, 64);
    }
    benchmark::DoNotOptimize(found);
    state.SetItemsProcessed(state.iterations() * int64_t(items.boxes.size()));
}

void BM_BruteForceNeighbourScan(benchmark::State& state)
{
    const GridItems& items = GetGridItems();
    uint16_t ids[64];
    int64_t found = 0;
    for (auto _ : state)
    {
        for (const GridItems::Box& q : items.boxes)
        {
            const float minX = q.minX - 4.0f, minZ = q.minZ - 4.0f, maxX = q.maxX + 4.0f, maxZ = q.maxZ + 4.0f;
            int n = 0;
            for (size_t i = 0; i < items.boxes.size() && n < 64; ++i)
            {
                const GridItems::Box& b = items.boxes[i];
                if (b.maxX >= minX && b.minX <= maxX && b.maxZ >= minZ && b.minZ <= maxZ)
                    ids[n++] = uint16_t(i);
            }
            found += n;
        }
    }
    benchmark::DoNotOptimize(found);
    benchmark::DoNotOptimize(ids);
    state.SetItemsProcessed(state.iterations() * int64_t(items.boxes.size()));
}
} // namespace

BENCHMARK(BM_CrowdUpdate)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DetourCrowdUpdate)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HashGridRebuildAndQuery);
BENCHMARK(BM_BruteForceNeighbourScan);

BENCHMARK_MAIN();
