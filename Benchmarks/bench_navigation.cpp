// The navigation core against Detour on one baked field of 16 × 16 tiles (8 units each, with
// walls to go around): 1,000 routes with their corners (nearest polygons, the sliced search,
// the copied corridor and its corners) against Detour's findNearestPoly, findPath and
// findStraightPath over its own tiles made from the same Recast polygon meshes; and adding all
// 256 tiles to a fresh mesh against Detour's addTile of its own blobs. Detour is loaded at run
// time from Tools/DetourReference (it shares global names with the engine's core).
// Then the script API on the same field loaded as navigation data into the engine's manager:
// 1,000 NavMesh.CalculatePath calls each reading the path's corners, against the native path and
// corner calls they end in (NavMesh::CalculatePathInternal and NavMeshPath::CalculateCornersInternal).

#include <dlfcn.h>

#include <cstdint>
#include <vector>

#include <benchmark/benchmark.h>

#include "Benchmarks/BenchEngine.h"
#include "Runtime/Navigation/NavMeshData.h"
#include "Runtime/Navigation/NavMeshManager.h"
#include "Runtime/Navigation/NavMeshQuery.h"
#include "Runtime/Navigation/NavMeshScriptQueries.h"
#include "ScriptAPI/AI/NavMesh.h"
#include "Tools/DetourReference/DetourReference.h"
#include "Benchmarks/BenchWalledField.h"
#include "Tools/NavMeshBaker/NavMeshBaker.h"

namespace
{
constexpr int kRoutes = 1000;
constexpr float kExtents[3] = {2.0f, 4.0f, 2.0f};

struct Field
{
    Field()
    {
        const NavMeshBakeInput in = WalledFieldInput();
        ok = BakeNavMesh(in, bake) && bake.tiles.size() == 256;
        // Route ends from a fixed sequence, the same for both sides.
        uint32_t s = 12345;
        auto next = [&] {
            s = s * 1664525u + 1013904223u;
            return float(s >> 8) / float(1u << 24) * 124.0f + 2.0f;
        };
        for (int i = 0; i < kRoutes; ++i)
            ends.push_back({next(), 0, next(), next(), 0, next()});
    }
    NavMeshBakeResult bake;
    std::vector<std::vector<float>> ends;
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

// Detour's blobs for the field's tiles, made once.
std::vector<std::vector<unsigned char>>& DetourBlobs(const DetourRefApi* api)
{
    static std::vector<std::vector<unsigned char>> blobs;
    if (!blobs.empty())
        return blobs;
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
        {
            blobs.clear();
            return blobs;
        }
        blobs.emplace_back(data, data + size);
        api->freeTileData(data);
    }
    return blobs;
}

void BM_NavRoutes(benchmark::State& state)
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
    dtNavMeshQuery* query = dtNewNavMeshQuery(mesh, 2048);
    dtQueryFilter filter = {};
    for (float& c : filter.areaCost)
        c = 1.0f;
    filter.includeFlags = 0xFFFFFFFFu;
    dtPolyHandle path[256];
    float corners[32 * 3];
    uint8_t flags[32];
    int64_t total = 0;
    for (auto _ : state)
    {
        for (const auto& e : f.ends)
        {
            dtPolyHandle a = 0, b = 0;
            float pa[3], pb[3];
            query->findNearestPoly(&e[0], kExtents, &filter, &a, pa);
            query->findNearestPoly(&e[3], kExtents, &filter, &b, pb);
            if (!a || !b)
                continue;
            int n = 0;
            query->beginPathSearch(a, b, &e[0], &e[3], &filter);
            query->continuePathSearch(65535, nullptr);
            query->endPathSearch(&n);
            query->copyFoundPath(path, &n, 256);
            int count = 0;
            if (n > 0)
                query->findCorners(&e[0], &e[3], path, n, corners, flags, nullptr, &count, 32);
            total += count;
        }
    }
    benchmark::DoNotOptimize(total);
    state.SetItemsProcessed(state.iterations() * kRoutes);
    dtDeleteNavMeshQuery(query);
    dtDeleteNavMesh(mesh);
}

void BM_DetourRoutes(benchmark::State& state)
{
    const DetourRefApi* api = LoadDetour();
    if (!api || !GetField().ok || DetourBlobs(api).empty())
    {
        state.SkipWithError("the Detour reference is not available");
        return;
    }
    std::vector<std::vector<unsigned char>> blobs = DetourBlobs(api);
    void* mesh = api->createMesh(8.0f, 256, 1 << 12);
    for (auto& b : blobs)
        api->addTile(mesh, b.data(), int(b.size()));
    void* query = api->createQuery(mesh, 2048);
    float corners[32 * 3];
    int64_t total = 0;
    for (auto _ : state)
        for (const auto& e : GetField().ends)
            total += api->findRoute(query, &e[0], &e[3], kExtents, corners, 32);
    benchmark::DoNotOptimize(total);
    state.SetItemsProcessed(state.iterations() * kRoutes);
    api->destroyQuery(query);
    api->destroyMesh(mesh);
}

void BM_NavAddTiles(benchmark::State& state)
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
    for (auto _ : state)
    {
        dtNavMesh* mesh = dtNewNavMesh();
        mesh->init(f.bake.params);
        for (auto& b : blobs)
            mesh->addTile(b.data(), int(b.size()), 0, 1, nullptr);
        benchmark::DoNotOptimize(mesh->getTileCount());
        dtDeleteNavMesh(mesh);
    }
    state.SetItemsProcessed(state.iterations() * int64_t(blobs.size()));
}

void BM_DetourAddTiles(benchmark::State& state)
{
    const DetourRefApi* api = LoadDetour();
    if (!api || !GetField().ok || DetourBlobs(api).empty())
    {
        state.SkipWithError("the Detour reference is not available");
        return;
    }
    std::vector<std::vector<unsigned char>> blobs = DetourBlobs(api);
    for (auto _ : state)
    {
        void* mesh = api->createMesh(8.0f, 256, 1 << 12);
        int added = 0;
        for (auto& b : blobs)
            added += api->addTile(mesh, b.data(), int(b.size()));
        benchmark::DoNotOptimize(added);
        api->destroyMesh(mesh);
    }
    state.SetItemsProcessed(state.iterations() * int64_t(blobs.size()));
}

// The field as navigation data in the engine's manager (the engine started once, with scripting).
bool LoadFieldIntoManager()
{
    static const bool loaded = [] {
        const Field& f = GetField();
        if (!f.ok)
            return false;
        StartBenchEngine(EngineStartupOptions::ScriptingWithGameImages());
        NavMeshManager* manager = GetNavMeshManager();
        if (manager == nullptr)
            return false;
        NavMeshData* data =
            static_cast<NavMeshData*>(Object::Produce(TypeOf<NavMeshData>(), 0, kMemBaseObject, kCreateObjectDefault));
        data->SetNavMeshParams(f.bake.params);
        for (const NavMeshBakedTile& t : f.bake.tiles)
        {
            NavMeshTileData tile;
            tile.m_MeshData.assign(t.data.data(), t.data.data() + t.data.size());
            data->GetNavMeshTiles().push_back(tile);
        }
        return manager->LoadData(data) != 0;
    }();
    return loaded;
}

void BM_NavScriptPaths(benchmark::State& state)
{
    if (!LoadFieldIntoManager())
    {
        state.SkipWithError("the field did not load");
        return;
    }
    const Field& f = GetField();
    using QuellinEngine::Vector3;
    scriptrt::Ref<QuellinEngine::AI::NavMeshPath> path = QuellinEngine::AI::NavMeshPath::New();
    int64_t total = 0;
    for (auto _ : state)
        for (const auto& e : f.ends)
        {
            QuellinEngine::AI::NavMesh::CalculatePath(Vector3{e[0], e[1], e[2]}, Vector3{e[3], e[4], e[5]}, -1, path);
            total += path->get_corners()->get_Length();
        }
    benchmark::DoNotOptimize(total);
    state.SetItemsProcessed(state.iterations() * kRoutes);
}

void BM_NavNativePaths(benchmark::State& state)
{
    if (!LoadFieldIntoManager())
    {
        state.SkipWithError("the field did not load");
        return;
    }
    const Field& f = GetField();
    const NavMeshManager* manager = GetNavMeshManager();
    alignas(NavMeshPath) unsigned char storage[sizeof(NavMeshPath)];
    NavMeshPath* path = NavMeshPath::Create(storage);
    std::vector<float> corners;
    int64_t total = 0;
    for (auto _ : state)
        for (const auto& e : f.ends)
        {
            path->polygons.resize_uninitialized(0);
            NavMesh::CalculatePathInternal(manager, *path, &e[0], &e[3], NavMeshPathFilter(~0u));
            corners.resize(3 * (path->polygons.size() + 2));
            total += NavMeshPath::CalculateCornersInternal(manager, corners.data(), int32_t(path->polygons.size() + 2),
                                                           *path);
        }
    benchmark::DoNotOptimize(total);
    state.SetItemsProcessed(state.iterations() * kRoutes);
    NavMeshPath::DestroyNavMeshPath(*path);
}

BENCHMARK(BM_NavRoutes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DetourRoutes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NavAddTiles)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DetourAddTiles)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NavScriptPaths)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NavNativePaths)->Unit(benchmark::kMillisecond);
} // namespace
