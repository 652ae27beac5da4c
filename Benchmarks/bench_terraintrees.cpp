// Terrain trees: TreeRenderer::Render for 20,000 mesh trees on a 1,000-unit terrain (tree
// distance 300, billboards from 40 with a fade of 10, the camera moving 1 unit a frame), against a
// plain loop over every tree doing the same distance and frustum tests, sorting the same
// billboards into one mesh and filling the same near trees' properties. The partition must beat
// the flat loop: far leaves keep their meshes and only whole leaves are tested. And a forward
// frame at 320 x 240 on llvmpipe of 5,000 billboarded trees in leaf meshes, against the same
// quads in one plain mesh with the same material and properties.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <new>
#include <random>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "Benchmarks/BenchEngine.h"
#include "Benchmarks/BenchGlesDevice.h"
#include "Runtime/Assets/Misc/PlayerSettings.h"
#include "Runtime/Terrain/Terrain.h"
#include "Runtime/BaseClasses/ComponentRules.h"
#include "Runtime/BaseClasses/GameClock.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Transform/Transform.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/IntermediateRenderer.h"
#include "Runtime/Camera/Lights/Light.h"
#include "Runtime/Core/Geometry/Intersection.h"
#include "Runtime/Core/Geometry/ProjectionPlanes.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/Renderers/MeshFilter.h"
#include "Runtime/Meshes/Renderers/MeshIntermediateRenderer.h"
#include "Runtime/Meshes/Renderers/MeshRenderer.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Terrain/Trees/TreeBillboards.h"
#include "Runtime/Terrain/Trees/TreeImposterAtlas.h"
#include "Runtime/Terrain/Trees/TreeRenderer.h"
#include "Runtime/Terrain/Wind/TreeWind.h"

namespace
{
constexpr int32_t kTrees = 20000;
const Vector3f kSize(1000, 100, 1000);
constexpr float kTreeDistance = 300, kBillboardDistance = 40, kFade = 10;

struct Forest
{
    TerrainData* data = nullptr;
    Mesh* mesh = nullptr;
    Camera* camera = nullptr;
    Transform* eye = nullptr;
};

Forest& Trees()
{
    static Forest forest;
    if (forest.data != nullptr)
        return forest;
    EngineStartupOptions options;
    options.scriptRuntime = false;
    options.playerPreferences = false;
    StartBenchEngine(options);
    forest.data = TerrainData::CreateForScript();
    forest.data->GetHeightmap().SetResolution(129);
    forest.data->GetHeightmap().SetSize(kSize);
    forest.mesh = static_cast<Mesh*>(Object::Produce(TypeOf<Mesh>(), 0, kMemBaseObject, kCreateObjectDefault));
    forest.mesh->ResetToDefaults();
    forest.mesh->AwakeAfterLoad(kAwakeFromLoadCreatedOrCloned);
    const Vector3f corners[8] = {Vector3f(-1, 0, -1), Vector3f(1, 0, -1), Vector3f(-1, 6, -1), Vector3f(1, 6, -1),
                                 Vector3f(-1, 0, 1),  Vector3f(1, 0, 1),  Vector3f(-1, 6, 1),  Vector3f(1, 6, 1)};
    forest.mesh->SetVertices(corners, 8);
    const uint16_t indices[12] = {0, 2, 1, 1, 2, 3, 4, 5, 6, 6, 5, 7};
    forest.mesh->SetIndices16(indices, 12, 0, kPrimitiveTriangles, true);
    forest.mesh->RecalculateBounds();
    Material* material = Material::CreateMaterial(nullptr, 0);
    GameObject* prefab = CreateGameObjectWithTransform("Tree");
    static_cast<MeshFilter*>(AddComponentOfClass(*prefab, 33))->SetSharedMesh(forest.mesh->GetInstanceID());
    auto* renderer = static_cast<MeshRenderer*>(AddComponentOfClass(*prefab, 23));
    renderer->SetMaterialCount(1);
    renderer->SetMaterial(material->GetInstanceID(), 0);
    TreePrototype prototype;
    prototype.prefab = PPtr<GameObject>(prefab->GetInstanceID());
    forest.data->SetTreePrototypes(&prototype, 1);
    std::mt19937 random(11);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    std::vector<TreeInstance> trees(kTrees);
    for (TreeInstance& t : trees)
    {
        t.position = Vector3f(unit(random), 0, unit(random));
        t.widthScale = 0.8f + 0.4f * unit(random);
        t.heightScale = t.widthScale;
        t.color = ColorRGBA32(255, 255, 255, 255);
        t.lightmapColor = ColorRGBA32(255, 255, 255, 255);
    }
    forest.data->SetTreeInstances(trees.data(), trees.size());
    GameObject* eye = CreateGameObjectWithTransform("Eye");
    forest.camera = static_cast<Camera*>(AddComponentOfClass(*eye, 20));
    forest.camera->SetFar(1000);
    eye->Activate();
    // Only a source of matrices: it draws no frame of its own.
    forest.camera->SetEnabled(false);
    forest.eye = eye->QueryComponent<Transform>();
    return forest;
}

// The camera walks diagonally across the middle, 1 unit a frame, looking along +z.
void MoveCamera(Forest& f, int64_t frame)
{
    const float step = float(frame % 400);
    f.eye->SetPosition(Vector3f(300 + step, 20, 300 + step));
}

void BM_TreeRendererRender(benchmark::State& state)
{
    Forest& f = Trees();
    TreeRenderer renderer(f.data->GetTreeDatabase(), Vector3f(0, 0, 0), kSize);
    const dynamic_array<Light*> lights(kMemTempAlloc);
    int64_t frame = 0;
    for (auto _ : state)
    {
        MoveCamera(f, frame++);
        renderer.Render(*f.camera, lights, 50, 0, kTreeDistance, kBillboardDistance, kFade);
        ClearAllIntermediateRenderers();
    }
    state.counters["near"] = double(renderer.GetNearList().size());
    state.counters["leaves"] = double(renderer.GetUsedNodes().size());
    state.SetItemsProcessed(state.iterations() * kTrees);
}
BENCHMARK(BM_TreeRendererRender);

// Every tree tested every frame: distance, frustum, the billboards sorted farthest first into one
// mesh, the near trees' properties filled and handed to each tree's lasting node with its shadow
// mode (as the renderer does).
void BM_PlainTreeLoop(benchmark::State& state)
{
    Forest& f = Trees();
    TreeDatabase& database = f.data->GetTreeDatabase();
    dynamic_array<Vector4f> rectangles(kMemTerrain);
    TreeImposterAtlas::ComputeLayout(database.GetPrototypes(), rectangles);
    const TreeBillboardContext context{&database, &rectangles, kSize, Vector3f(0, 0, 0), false};
    Mesh* billboards = CreateTreeBillboardMesh("plain billboards");
    billboards->MarkDynamic();
    const TreeDatabase::Prototype& p = database.GetPrototypes()[0];
    const FastPropertyName colour("_TreeInstanceColor"), scale("_TreeInstanceScale"), wind("_Wind"),
        bend("_TerrainEngineBendTree"), squash("_SquashPlaneNormal"), squashAmount("_SquashAmount");
    const float nearLimit = kBillboardDistance + kFade;
    std::vector<int32_t> near, far;
    std::vector<ShaderPropertySheet*> sheets;
    // Each tree's node: the sheet it holds and whether it casts shadows.
    std::vector<ShaderPropertySheet*> held(size_t(kTrees), nullptr);
    std::vector<uint8_t> casts(size_t(kTrees), 0);
    int64_t frame = 0;
    for (auto _ : state)
    {
        MoveCamera(f, frame++);
        Plane planes[kPlaneFrustumCount];
        ExtractProjectionPlanes(f.camera->GetWorldToClipMatrix(), planes);
        const Vector3f eye = f.camera->GetPosition();
        near.clear();
        far.clear();
        dynamic_array<TreeInstance>& trees = database.GetInstances();
        for (int32_t i = 0; i < int32_t(trees.size()); ++i)
        {
            TreeInstance& t = trees[size_t(i)];
            const Vector3f w = TreeWorldPosition(t, kSize, Vector3f(0, 0, 0));
            const float dx = w.x - eye.x, dz = w.z - eye.z, t2 = dx * dx + dz * dz;
            t.temporaryDistance = t2;
            if (t2 >= kTreeDistance * kTreeDistance)
                continue;
            // Near trees get their properties in view or not (culling drops those out of view).
            if (t2 < nearLimit * nearLimit)
            {
                near.push_back(i);
                continue;
            }
            const AABB box(w + Vector3f(p.boundsCenter.x * t.widthScale, p.boundsCenter.y * t.heightScale,
                                        p.boundsCenter.z * t.widthScale),
                           Vector3f(p.boundsExtent.x * t.widthScale, p.boundsExtent.y * t.heightScale,
                                    p.boundsExtent.z * t.widthScale));
            if (IntersectAABBFrustum(box, planes))
                far.push_back(i);
        }
        std::stable_sort(far.begin(), far.end(), [&](int32_t a, int32_t b) {
            return trees[size_t(a)].temporaryDistance > trees[size_t(b)].temporaryDistance;
        });
        FillTreeBillboardMesh(*billboards, context, far.data(), far.size(), true);
        MeshIntermediateRenderer::Create(Matrix4x4f::identity, billboards, 0, 0, 0, true, 0, f.camera);
        for (ShaderPropertySheet* sheet : sheets)
            sheet->Release(kMemShader);
        sheets.clear();
        const Vector3f forward = f.camera->GetCameraToWorldMatrix().MultiplyVector3(Vector3f(0, 0, -1));
        for (int32_t i : near)
        {
            const TreeInstance& t = trees[size_t(i)];
            const Vector3f w = TreeWorldPosition(t, kSize, Vector3f(0, 0, 0));
            const float fade = TreeRenderer::ComputeFade(t.temporaryDistance, nearLimit, kFade);
            auto* sheet = new (LabeledNew(sizeof(ShaderPropertySheet), kMemShader, 16, __FILE__, __LINE__))
                ShaderPropertySheet(kMemShader);
            sheets.push_back(sheet);
            sheet->SetVector(colour, Vector4f(1, 1, 1, 1), ShaderPropertySheet::kColorValue);
            sheet->SetVector(scale, Vector4f(t.widthScale, t.heightScale, t.widthScale, 1), 0);
            const Vector4f force = ComputeWindForceAt(w, p.boundsExtent.y * t.heightScale);
            sheet->SetVector(wind, force, 0);
            sheet->SetMatrix(bend, TreeRenderer::ComputeBendMatrix(w, force, fade, p.bendFactor, 0), 0);
            sheet->SetVector(squash, Vector4f(forward.x, forward.y, forward.z, p.treeWidth * 0.05f), 0);
            sheet->SetFloat(squashAmount, 0, fade + (1 - fade) * 0.04f);
            ShaderPropertySheet*& slot = held[size_t(i)];
            if (slot != sheet)
            {
                if (slot != nullptr)
                    slot->Release(kMemShader);
                slot = sheet;
                sheet->AddRef();
            }
            casts[size_t(i)] = fade >= 1 ? 1 : 0;
        }
        ClearAllIntermediateRenderers();
    }
    for (ShaderPropertySheet* sheet : sheets)
        sheet->Release(kMemShader);
    for (ShaderPropertySheet* sheet : held)
        if (sheet != nullptr)
            sheet->Release(kMemShader);
    Object::Destroy(billboards);
    state.counters["near"] = double(near.size());
    state.counters["billboards"] = double(far.size());
    state.SetItemsProcessed(state.iterations() * kTrees);
}
BENCHMARK(BM_PlainTreeLoop);
// A 400 x 400 terrain with 5,000 trees, all beyond the billboard distance of a camera above its
// edge looking across it, built by the content builder and loaded as the player loads it.
struct TreeFrameScene
{
    static constexpr int32_t kWidth = 320, kHeight = 240;

    bool Start()
    {
        namespace fs = std::filesystem;
        if (!gles.StartForScenes(kWidth, kHeight))
            return false;
        const fs::path folder = fs::temp_directory_path() / ("quellin-bench-trees-" + std::to_string(getpid()));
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
        Write(content / "meshes" / "Tree.json",
              R"({"positions": [[-1, 0, 0], [1, 0, 0], [0, 6, 0], [0, 0, -1], [0, 0, 1], [0, 6, 0]],
                  "normals": [[0, 0, -1], [0, 0, -1], [0, 0, -1], [1, 0, 0], [1, 0, 0], [1, 0, 0]],
                  "uv": [[0, 0], [1, 0], [0.5, 1], [0, 0], [1, 0], [0.5, 1]],
                  "subMeshes": [{"topology": "triangles", "indices": [0, 1, 2, 3, 4, 5]}]})");
        Write(
            content / "materials" / "Tree.json",
            R"({"m_Shader": "@asset:shaders/TreeMesh", "m_SavedProperties": {"m_Colors": {"_Color": [0.2, 0.5, 0.2, 1]}}})");
        Write(content / "prefabs" / "Tree.json",
              R"({"objects": [{"name": "Tree", "components": [{"class": "MeshFilter", "m_Mesh": "@asset:meshes/Tree"},
                  {"class": "MeshRenderer", "m_Materials": ["@asset:materials/Tree"]}]}]})");
        Write(content / "terrains" / "Forest.json",
              R"({"resolution": 65, "size": [400, 10, 400], "heights": {"noise": {"seed": 2, "octaves": 2,
                  "frequency": 0.01, "base": 0.2, "amplitude": 0.2}},
                  "trees": {"prototypes": [{"prefab": "@prefab:Tree"}],
                            "scatter": [{"seed": 4, "count": 5000, "width": [0.8, 1.2]}]}})");
        Write(content / "scenes" / "Boot.json",
              R"({"objects": [{"name": "Eye", "position": [200, 60, -30], "rotation": [30, 0, 0],
                  "components": [{"class": "Camera", "m_ClearFlags": 2, "far clip plane": 1000}]},
                 {"name": "Sun", "rotation": [45, 30, 0], "components": [{"class": "Light", "m_Type": 1}]},
                 {"name": "Forest", "components": [{"class": "Terrain", "m_TerrainData": "@asset:terrains/Forest",
                   "m_DrawHeightmap": false, "m_TreeDistance": 1000, "m_TreeBillboardDistance": 1,
                   "m_TreeCrossFadeLength": 0}]}]})");
        if (!BuildAndLoadBenchScene(content, folder / "Data", "bench_terraintrees",
                                    1u << ManagerContext::kScriptMapper))
            return false;
        fs::remove_all(folder);
        dynamic_array<Object*> found(kMemTempAlloc);
        FindObjectsOfType(TypeOf<Terrain>(), found, true);
        if (found.size() != 1)
            return false;
        terrain = static_cast<Terrain*>(found[0]);
        return terrain->GetTerrainData() != nullptr &&
               terrain->GetTerrainData()->GetTreeDatabase().GetInstances().size() == 5000;
    }

    BenchGlesDevice gles;
    Terrain* terrain = nullptr;
};

void BM_TreeBillboardFrame(benchmark::State& state)
{
    TreeFrameScene* scene = StartBenchSceneOnce<TreeFrameScene>();
    if (scene == nullptr)
    {
        state.SkipWithError("no surfaceless Mesa context or the scene did not build");
        return;
    }
    scene->terrain->m_DrawTreesAndFoliage = true;
    // The first frames make the leaf meshes and the atlas and compile the programs.
    for (int i = 0; i < 20; ++i)
        scene->gles.Frame();
    for (auto _ : state)
        scene->gles.Frame();
    scene->gles.CountFrame(state);
    const TreeRenderer& trees = *scene->terrain->GetRendererSets()[0].trees;
    size_t quads = 0;
    for (const TreePartitionNode* node : trees.GetUsedNodes())
        quads += node->instances.size();
    state.counters["leaves"] = double(trees.GetUsedNodes().size());
    state.counters["quads"] = double(quads + trees.GetBillboardList().size());
    state.counters["atlasDrawings"] = double(trees.GetAtlas()->GetRenderCount());
}
BENCHMARK(BM_TreeBillboardFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

// The quads the leaves drew, in one mesh, drawn with the billboard material and properties by a
// one-frame renderer; the terrain draws no trees.
void BM_PlainBillboardMeshFrame(benchmark::State& state)
{
    TreeFrameScene* scene = StartBenchSceneOnce<TreeFrameScene>();
    if (scene == nullptr)
    {
        state.SkipWithError("no surfaceless Mesa context or the scene did not build");
        return;
    }
    scene->terrain->m_DrawTreesAndFoliage = true;
    for (int i = 0; i < 20; ++i)
        scene->gles.Frame();
    TreeRenderer& trees = *scene->terrain->GetRendererSets()[0].trees;
    std::vector<int32_t> list;
    for (const TreePartitionNode* node : trees.GetUsedNodes())
        list.insert(list.end(), node->instances.begin(), node->instances.end());
    list.insert(list.end(), trees.GetBillboardList().begin(), trees.GetBillboardList().end());
    TreeDatabase& database = scene->terrain->GetTerrainData()->GetTreeDatabase();
    const TreeBillboardContext context{&database, &trees.GetAtlas()->GetRectangles(),
                                       scene->terrain->GetTerrainData()->GetHeightmap().GetSize(),
                                       scene->terrain->GetPosition(), GetActiveColorSpace() == 1};
    Mesh* mesh = CreateTreeBillboardMesh("plain tree billboards");
    FillTreeBillboardMesh(*mesh, context, list.data(), list.size(), true);
    const int32_t material =
        trees.GetBillboardMaterial() != nullptr ? trees.GetBillboardMaterial()->GetInstanceID() : 0;
    ShaderPropertySheet* sheet = trees.GetBillboardProperties();
    scene->terrain->m_DrawTreesAndFoliage = false;
    const auto Submit = [&] {
        if (MeshIntermediateRenderer* r =
                MeshIntermediateRenderer::Create(Matrix4x4f::identity, mesh, material, 0, 0, true, 0, nullptr))
            r->SetPropertySheet(sheet);
    };
    Submit();
    scene->gles.Frame();
    for (auto _ : state)
    {
        Submit();
        scene->gles.Frame();
    }
    // The counted frame draws one more.
    Submit();
    scene->gles.CountFrame(state);
    state.counters["quads"] = double(list.size());
    scene->terrain->m_DrawTreesAndFoliage = true;
    Object::Destroy(mesh);
}
BENCHMARK(BM_PlainBillboardMeshFrame)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace
