// Terrain level-of-detail selection: TerrainRenderer::SelectLOD and EnforceNeighbourLevels over a
// 4 x 4 grid of linked 513-sample terrains with the camera inside the grid, against a plain
// recursive walk over flat arrays of the same node bounds and errors that applies the same
// distance-and-error test, maximum level and one-level rule. And a forward frame of such a grid at
// 320 x 240 on the OpenGL ES device (Mesa, surfaceless), against the same selected patches as
// patch meshes drawn by one-frame mesh renderers with the same materials.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <cstdint>
#include <vector>

#include "Benchmarks/BenchEngine.h"
#include "Benchmarks/BenchGlesDevice.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/BaseClasses/Transform/Transform.h"
#include "Runtime/Core/Geometry/Intersection.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/Renderers/MeshIntermediateRenderer.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Terrain/SplatMaterials.h"
#include "Runtime/Terrain/Terrain.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Terrain/TerrainNoise.h"
#include "Runtime/Terrain/TerrainRenderer.h"

namespace
{
constexpr int32_t kGrid = 4;
constexpr float kTile = 512;
const Vector3f kCamera(2.3f * kTile, 90, 1.7f * kTile);

struct BenchGrid
{
    std::vector<TerrainData*> data;
    std::vector<TerrainRenderer*> renderers;
    float lodScale = 0;
};

BenchGrid& Setup()
{
    static BenchGrid grid;
    if (!grid.renderers.empty())
        return grid;
    EngineStartupOptions options;
    options.scriptRuntime = false;
    options.playerPreferences = false;
    StartBenchEngine(options);
    for (int32_t gz = 0; gz < kGrid; ++gz)
        for (int32_t gx = 0; gx < kGrid; ++gx)
        {
            TerrainData* data = TerrainData::CreateForScript();
            data->GetHeightmap().SetResolution(513);
            data->GetHeightmap().SetSize(Vector3f(kTile, 150, kTile));
            TerrainNoise noise;
            noise.seed = 4;
            noise.octaves = 5;
            noise.frequency = 0.004f;
            const Vector3f at(float(gx) * kTile, 0, float(gz) * kTile);
            FillHeightsFromNoise(data->GetHeightmap(), noise, at);
            grid.data.push_back(data);
            grid.renderers.push_back(new TerrainRenderer(data->GetInstanceID(), at));
        }
    for (int32_t gz = 0; gz < kGrid; ++gz)
        for (int32_t gx = 0; gx < kGrid; ++gx)
        {
            TerrainRenderer* r = grid.renderers[size_t(gz * kGrid + gx)];
            r->m_Left = gx > 0 ? grid.renderers[size_t(gz * kGrid + gx - 1)] : nullptr;
            r->m_Right = gx + 1 < kGrid ? grid.renderers[size_t(gz * kGrid + gx + 1)] : nullptr;
            r->m_Bottom = gz > 0 ? grid.renderers[size_t((gz - 1) * kGrid + gx)] : nullptr;
            r->m_Top = gz + 1 < kGrid ? grid.renderers[size_t((gz + 1) * kGrid + gx)] : nullptr;
        }
    grid.lodScale = TerrainRenderer::ComputeLODScale(0.3f, 60, 240, 5);
    return grid;
}

void BM_TerrainSelectLOD(benchmark::State& state)
{
    BenchGrid& grid = Setup();
    int64_t drawn = 0;
    for (auto _ : state)
    {
        for (TerrainRenderer* r : grid.renderers)
            r->SelectLOD(kCamera, grid.lodScale, 0, 1000);
        for (TerrainRenderer* r : grid.renderers)
            r->EnforceNeighbourLevels();
        benchmark::DoNotOptimize(grid.renderers[0]->GetNodes().back().state);
    }
    for (TerrainRenderer* r : grid.renderers)
        for (const QuadTreeNode& node : r->GetNodes())
            drawn += node.state == QuadTreeNode::kDrawn ? 1 : 0;
    state.counters["drawn"] = double(drawn);
}
BENCHMARK(BM_TerrainSelectLOD);

// The same selection over plain arrays: per tile, per level (finest first), bounds, errors and
// states of every node, tiles side by side in one grid of nodes per level.
struct PlainGrid
{
    int32_t levels = 0;
    std::vector<AABB> bounds[kGrid * kGrid];
    std::vector<float> errors[kGrid * kGrid];
    std::vector<int32_t> states[kGrid * kGrid];
    float k = 0;
    Vector3f camera;

    int32_t Index(int32_t x, int32_t z, int32_t l) const
    {
        int32_t offset = 0;
        for (int32_t i = 0; i < l; ++i)
            offset += 1 << (2 * (levels - i));
        return offset + x + z * (1 << (levels - l));
    }
    // Node (x, z, l) of the whole grid: the tile and the node inside it; -1 outside.
    int32_t Tile(int32_t& x, int32_t& z, int32_t l) const
    {
        const int32_t n = 1 << (levels - l);
        if (x < 0 || z < 0 || x >= n * kGrid || z >= n * kGrid)
            return -1;
        const int32_t tile = (z / n) * kGrid + x / n;
        x %= n;
        z %= n;
        return tile;
    }
    void Hide(int32_t t, int32_t x, int32_t z, int32_t l)
    {
        int32_t& s = states[t][size_t(Index(x, z, l))];
        if (s == 0)
            return;
        s = 0;
        if (l > 0)
            for (int32_t i = 0; i < 4; ++i)
                Hide(t, 2 * x + (i & 1), 2 * z + (i >> 1), l - 1);
    }
    void Mark(int32_t t, int32_t x, int32_t z, int32_t l)
    {
        const size_t i = size_t(Index(x, z, l));
        const float d2 = CalculateSqrDistancePointAABB(camera, bounds[t][i]);
        const float reach = k * errors[t][i];
        if (d2 > reach * reach || l == 0)
        {
            states[t][i] = 2;
            if (l > 0)
                for (int32_t c = 0; c < 4; ++c)
                    Hide(t, 2 * x + (c & 1), 2 * z + (c >> 1), l - 1);
            return;
        }
        states[t][i] = 1;
        for (int32_t c = 0; c < 4; ++c)
            Mark(t, 2 * x + (c & 1), 2 * z + (c >> 1), l - 1);
    }
    void ForceSplit(int32_t t, int32_t x, int32_t z, int32_t l)
    {
        if (l >= levels)
            return;
        int32_t& parent = states[t][size_t(Index(x / 2, z / 2, l + 1))];
        if (parent == 0)
            ForceSplit(t, x / 2, z / 2, l + 1);
        if (parent != 2)
            return;
        for (int32_t c = 0; c < 4; ++c)
        {
            const int32_t cx = 2 * (x / 2) + (c & 1), cz = 2 * (z / 2) + (c >> 1);
            states[t][size_t(Index(cx, cz, l))] = 2;
            if (l > 0)
                for (int32_t g = 0; g < 4; ++g)
                    Hide(t, 2 * cx + (g & 1), 2 * cz + (g >> 1), l - 1);
        }
        for (int32_t c = 0; c < 4; ++c)
            Rule(t, 2 * (x / 2) + (c & 1), 2 * (z / 2) + (c >> 1), l);
        parent = 1;
    }
    void Rule(int32_t t, int32_t x, int32_t z, int32_t l)
    {
        const int32_t s = states[t][size_t(Index(x, z, l))];
        if (s == 0)
            return;
        if (s == 1)
        {
            for (int32_t c = 0; c < 4; ++c)
                Rule(t, 2 * x + (c & 1), 2 * z + (c >> 1), l - 1);
            return;
        }
        const int32_t n = 1 << (levels - l);
        const int32_t gx = (t % kGrid) * n + x, gz = (t / kGrid) * n + z;
        static const int32_t kSteps[4][2] = {{-1, 0}, {1, 0}, {0, 1}, {0, -1}};
        for (const auto& step : kSteps)
        {
            int32_t nx = gx + step[0], nz = gz + step[1];
            const int32_t nt = Tile(nx, nz, l);
            if (nt < 0 || l == levels || states[nt][size_t(Index(nx, nz, l))] != 0)
                continue;
            if (states[nt][size_t(Index(nx / 2, nz / 2, l + 1))] == 0)
                ForceSplit(nt, nx / 2, nz / 2, l + 1);
        }
    }
};

void BM_PlainLODWalk(benchmark::State& state)
{
    BenchGrid& grid = Setup();
    PlainGrid plain;
    plain.levels = grid.renderers[0]->GetLevels();
    plain.k = grid.lodScale;
    plain.camera = kCamera;
    for (size_t t = 0; t < grid.renderers.size(); ++t)
        for (const QuadTreeNode& node : grid.renderers[t]->GetNodes())
        {
            plain.bounds[t].push_back(node.bounds);
            plain.errors[t].push_back(node.error);
            plain.states[t].push_back(0);
        }
    int64_t drawn = 0;
    for (auto _ : state)
    {
        for (int32_t t = 0; t < kGrid * kGrid; ++t)
            plain.Mark(t, 0, 0, plain.levels);
        for (int32_t t = 0; t < kGrid * kGrid; ++t)
            plain.Rule(t, 0, 0, plain.levels);
        benchmark::DoNotOptimize(plain.states[0].back());
    }
    for (const std::vector<int32_t>& states : plain.states)
        drawn += std::count(states.begin(), states.end(), 2);
    state.counters["drawn"] = double(drawn);
}
BENCHMARK(BM_PlainLODWalk);

// The grid built by the content builder and loaded as the player loads it, the tiles linked, one
// camera inside it.
struct TerrainFrameScene
{
    static constexpr int32_t kWidth = 320, kHeight = 240;

    bool Start()
    {
        namespace fs = std::filesystem;
        if (!gles.StartForScenes(kWidth, kHeight))
            return false;
        const fs::path folder = fs::temp_directory_path() / ("quellin-bench-terrains-" + std::to_string(getpid()));
        fs::remove_all(folder);
        const fs::path content = folder / "Content";
        CopyBenchEngineContent(content);
        const auto Write = [](const fs::path& path, const std::string& text) {
            fs::create_directories(path.parent_path());
            std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
        };
        Write(content / "engine" / "BuildSettings.json",
              R"({"scenes": ["Assets/Scenes/Boot.quellin"], "usesOnMouseEvents": false, "m_Version": "5.5.0p2",
                  "m_GraphicsAPIs": [11, 8]})");
        std::ostringstream scene;
        scene << R"({"objects": [{"name": "Eye", "position": [)" << kCamera.x << "," << kCamera.y << "," << kCamera.z
              << R"(], "rotation": [20, 30, 0], "components": [{"class": "Camera", "m_ClearFlags": 2,
                 "far clip plane": 3000}]},
                 {"name": "Sun", "rotation": [45, 30, 0], "components": [{"class": "Light", "m_Type": 1}]})";
        for (int32_t gz = 0; gz < kGrid; ++gz)
            for (int32_t gx = 0; gx < kGrid; ++gx)
            {
                const std::string name = "T" + std::to_string(gx) + std::to_string(gz);
                std::ostringstream source;
                source << R"({"resolution": 513, "size": [)" << kTile << R"(, 150, )" << kTile
                       << R"(], "heights": {"noise": {"seed": 4, "octaves": 5, "frequency": 0.004, "origin": [)"
                       << float(gx) * kTile << "," << float(gz) * kTile << "]}}}";
                Write(content / "terrains" / (name + ".json"), source.str());
                scene << R"(, {"name": ")" << name << R"(", "position": [)" << float(gx) * kTile << ", 0, "
                      << float(gz) * kTile
                      << R"(], "components": [{"class": "Terrain", "m_TerrainData": "@asset:terrains/)" << name
                      << R"("}]})";
            }
        scene << "]}";
        Write(content / "scenes" / "Boot.json", scene.str());
        if (!BuildAndLoadBenchScene(content, folder / "Data", "bench_terrainrender",
                                    1u << ManagerContext::kScriptMapper))
            return false;
        fs::remove_all(folder);
        dynamic_array<Object*> found(kMemTempAlloc);
        FindObjectsOfType(TypeOf<Terrain>(), found, true);
        for (Object* object : found)
            terrains.push_back(static_cast<Terrain*>(object));
        if (terrains.size() != size_t(kGrid * kGrid))
            return false;
        const auto At = [this](int32_t gx, int32_t gz) -> Terrain* {
            if (gx < 0 || gz < 0 || gx >= kGrid || gz >= kGrid)
                return nullptr;
            for (Terrain* t : terrains)
            {
                const Vector3f p = t->GetPosition();
                if (int32_t(p.x / kTile + 0.5f) == gx && int32_t(p.z / kTile + 0.5f) == gz)
                    return t;
            }
            return nullptr;
        };
        for (Terrain* t : terrains)
        {
            const int32_t gx = int32_t(t->GetPosition().x / kTile + 0.5f),
                          gz = int32_t(t->GetPosition().z / kTile + 0.5f);
            t->SetNeighbors(At(gx - 1, gz), At(gx, gz + 1), At(gx + 1, gz), At(gx, gz - 1));
        }
        return true;
    }

    // After a terrain frame: a patch mesh per drawn patch with the materials it drew with.
    void CollectPatches()
    {
        if (!patches.empty())
            return;
        for (Terrain* t : terrains)
        {
            if (t->GetRendererSets().empty() || t->GetSplatMaterials() == nullptr)
                continue;
            TerrainRenderer& r = *t->GetRendererSets()[0].terrain;
            int32_t passes[SplatMaterials::kMaxPasses];
            const int32_t passCount = t->GetSplatMaterials()->GetPassMaterials(passes);
            Material* base = t->GetSplatMaterials()->GetBasemapMaterial();
            for (const QuadTreeNode& node : r.GetNodes())
            {
                if (node.state != QuadTreeNode::kDrawn)
                    continue;
                Patch patch;
                patch.mesh = r.CreatePatchMesh(node.x, node.z, node.level);
                patch.matrix.SetTranslate(t->GetPosition());
                if ((node.flags & QuadTreeNode::kNear) != 0)
                    patch.materials.assign(passes, passes + passCount);
                else if (base != nullptr)
                    patch.materials.push_back(base->GetInstanceID());
                if (patch.mesh != nullptr)
                    patches.push_back(patch);
            }
        }
    }
    void DrawHeightmaps(bool on)
    {
        for (Terrain* t : terrains)
            t->m_DrawHeightmap = on;
    }

    struct Patch
    {
        Mesh* mesh = nullptr;
        Matrix4x4f matrix;
        std::vector<int32_t> materials;
    };
    BenchGlesDevice gles;
    std::vector<Terrain*> terrains;
    std::vector<Patch> patches;
};

void BM_TerrainForwardFrame(benchmark::State& state)
{
    TerrainFrameScene* scene = StartBenchSceneOnce<TerrainFrameScene>();
    if (scene == nullptr)
    {
        state.SkipWithError("no surfaceless Mesa context or the scene did not build");
        return;
    }
    scene->DrawHeightmaps(true);
    // The first frames make the patches' buffers and compile the programs.
    scene->gles.Frame();
    scene->gles.Frame();
    for (auto _ : state)
        scene->gles.Frame();
    scene->gles.CountFrame(state);
    scene->CollectPatches();
    state.counters["patches"] = double(scene->patches.size());
}
BENCHMARK(BM_TerrainForwardFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PatchMeshFrame(benchmark::State& state)
{
    TerrainFrameScene* scene = StartBenchSceneOnce<TerrainFrameScene>();
    if (scene == nullptr)
    {
        state.SkipWithError("no surfaceless Mesa context or the scene did not build");
        return;
    }
    // The patches the terrain frame selected, from its last frame.
    scene->DrawHeightmaps(true);
    scene->gles.Frame();
    scene->CollectPatches();
    scene->DrawHeightmaps(false);
    const auto Submit = [scene] {
        for (const TerrainFrameScene::Patch& patch : scene->patches)
            for (int32_t material : patch.materials)
                MeshIntermediateRenderer::Create(patch.matrix, patch.mesh, material, 0, 2, true, 0, nullptr);
    };
    Submit();
    scene->gles.Frame();
    for (auto _ : state)
    {
        Submit();
        scene->gles.Frame();
    }
    Submit();
    scene->gles.CountFrame(state);
    state.counters["patches"] = double(scene->patches.size());
    scene->DrawHeightmaps(true);
}
BENCHMARK(BM_PatchMeshFrame)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace
