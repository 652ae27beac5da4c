// The game's look, built from its text.
//
//   BM_ModelAllContentModels     every parametric model of Content/models made from its JSON text
//                                (shapes made, placed and merged into their slots' arrays)
//   BM_PlainArraysOfTheSameSize  the same vertex and index arrays written by plain loops into
//                                std::vectors; goal: the models within 3x
//   BattleFrame11Ships/real_time one battle frame at 640 x 360 on the OpenGL ES device (Mesa,
//                                surfaceless): both fleets (eleven ships of the seven types, a
//                                turret on each) on the sea under the gradient sky, the sun with
//                                soft cascaded shadows at the game's quality level, linear fog, and
//                                a mirror camera drawing the sea's reflection texture first (without
//                                shadows, as the game's reflection camera draws it)
//   BattleFrame11ShipsNoShadows/real_time  the same frame at the "Fast" level (no shadows)
//   PlainLoopBattleDraws/real_time the same meshes, materials and matrices drawn by a plain loop of
//                                DrawMesh calls (into the reflection texture from the mirror, then
//                                to the screen; first pass of each material, no culling, sorting,
//                                shadows or sky); goal: the frame within 1.3x
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include <benchmark/benchmark.h>

#include "Benchmarks/BenchEngine.h"
#include "Benchmarks/BenchGlesDevice.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/BaseClasses/Transform/Transform.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraHooks.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/QualitySettings.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/GfxDevice/GfxDeviceStats.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/Renderers/MeshDrawing.h"
#include "Runtime/Meshes/Renderers/MeshFilter.h"
#include "Runtime/Meshes/Renderers/MeshRenderer.h"
#include "Runtime/Player/RenderFrame.h"
#include "Runtime/Shaders/GlobalShaderState.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/Velmar/VelmarShader.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Tools/ContentBuilder/ModelSource.h"

namespace
{
namespace fs = std::filesystem;

struct Source
{
    std::string where, text;
};

const std::vector<Source>& Sources()
{
    static const std::vector<Source> sources = [] {
        std::vector<Source> out;
        for (const auto& entry : fs::recursive_directory_iterator(fs::path(QUELLIN_CONTENT_SOURCES) / "models"))
            if (entry.is_regular_file() && entry.path().extension() == ".json")
            {
                std::ifstream in(entry.path(), std::ios::binary);
                out.push_back({entry.path().string(), std::string(std::istreambuf_iterator<char>(in), {})});
            }
        std::sort(out.begin(), out.end(), [](const Source& a, const Source& b) { return a.where < b.where; });
        return out;
    }();
    return sources;
}

// What the models make, made once: the sizes the plain loops write.
const std::vector<ModelGeometry>& Made()
{
    static const std::vector<ModelGeometry> made = [] {
        std::vector<ModelGeometry> out;
        for (const Source& source : Sources())
        {
            ModelGeometry geometry;
            if (!MakeModelGeometry(source.text, source.where, geometry).empty())
                std::abort();
            out.push_back(std::move(geometry));
        }
        return out;
    }();
    return made;
}

void BM_ModelAllContentModels(benchmark::State& state)
{
    const std::vector<Source>& sources = Sources();
    size_t vertices = 0;
    for (auto _ : state)
        for (const Source& source : sources)
        {
            ModelGeometry geometry;
            const std::string error = MakeModelGeometry(source.text, source.where, geometry);
            benchmark::DoNotOptimize(error);
            vertices += geometry.positions.size() / 3;
            benchmark::DoNotOptimize(geometry.positions.data());
        }
    state.counters["models"] = double(sources.size());
    state.counters["vertices/s"] = benchmark::Counter(double(vertices), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ModelAllContentModels)->Unit(benchmark::kMicrosecond);

// The same arrays, each value written by a plain loop from its index.
void BM_PlainArraysOfTheSameSize(benchmark::State& state)
{
    const std::vector<ModelGeometry>& made = Made();
    for (auto _ : state)
        for (const ModelGeometry& model : made)
        {
            ModelGeometry geometry;
            const size_t count = model.positions.size() / 3;
            for (size_t v = 0; v < count; ++v)
            {
                const float f = float(v);
                geometry.positions.insert(geometry.positions.end(), {f, f * 0.5f, f * 0.25f});
                geometry.normals.insert(geometry.normals.end(), {0.0f, 1.0f, 0.0f});
                geometry.uv.insert(geometry.uv.end(), {f * 0.1f, f * 0.2f});
            }
            for (const std::vector<uint32_t>& slot : model.slots)
            {
                std::vector<uint32_t> indices;
                for (size_t i = 0; i < slot.size(); ++i)
                    indices.push_back(uint32_t(i % count));
                geometry.slots.push_back(std::move(indices));
            }
            benchmark::DoNotOptimize(geometry.positions.data());
            benchmark::DoNotOptimize(geometry.slots.data());
        }
}
BENCHMARK(BM_PlainArraysOfTheSameSize)->Unit(benchmark::kMicrosecond);
// ---- A battle frame ---------------------------------------------------------------------------

constexpr int32_t kFrameWidth = 640;
constexpr int32_t kFrameHeight = 360;

// A ship of the scene: its model, the paint and the turret on its first mount.
struct ShipPlace
{
    const char* type;
    const char* paint;
    float x, z, heading;
};
const ShipPlace kShips[11] = {
    {"battleship", "paint-blue", -900, -2500, 0},  {"cruiser", "paint-blue", -300, -2400, 0},
    {"destroyer", "paint-blue", 300, -2450, 0},    {"carrier", "paint-blue", 900, -2600, 0},
    {"submarine", "paint-blue", 1500, -2300, 0},   {"transport", "paint-blue", -1500, -2700, 0},
    {"cruiser", "paint-red", -800, 2500, 180},     {"destroyer", "paint-red", -200, 2400, 180},
    {"torpedo-boat", "paint-red", 400, 2450, 180}, {"battleship", "paint-red", 1000, 2600, 180},
    {"transport", "paint-red", 1600, 2300, 180},
};

struct BattleScene
{
    bool Start()
    {
        namespace fs = std::filesystem;
        if (!gles.StartForScenes(kFrameWidth, kFrameHeight))
            return false;
        const fs::path folder = fs::temp_directory_path() / ("quellin-bench-contentlook-" + std::to_string(getpid()));
        fs::remove_all(folder);
        const fs::path content = folder / "Content";
        CopyBenchEngineContent(content);
        // The particle materials among them paint with the builder's sprites (art/particles).
        for (const char* part : {"meshes", "models", "materials", "textures", "art/particles"})
            fs::copy(fs::path(QUELLIN_CONTENT_SOURCES) / part, content / part, fs::copy_options::recursive);
        const auto write = [](const fs::path& path, const std::string& text) {
            fs::create_directories(path.parent_path());
            std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
        };
        write(content / "engine" / "BuildSettings.json",
              R"({"scenes": ["Assets/Scenes/Boot.quellin"], "usesOnMouseEvents": false, "m_Version": "5.5.0p2",
                  "m_GraphicsAPIs": [11, 8]})");
        // The sea reads what the mirror camera draws, as the game's reflective water arranges.
        write(content / "art" / "Reflection.rendertexture.json",
              R"({"m_Width": 256, "m_Height": 256, "m_ColorFormat": 0, "m_DepthFormat": 1})");
        write(content / "materials" / "BenchSea.json",
              R"({"m_Shader": "@asset:shaders/Water", "m_SavedProperties": {"m_Colors": {
                  "_WaterColor": [0.05, 0.19, 0.31, 1], "_HorizonColor": [0.55, 0.68, 0.8, 1]},
                  "m_Floats": {"_ReflectionStrength": 0.8},
                  "m_TexEnvs": {"_ReflectionTex": {"m_Texture": "@asset:art/Reflection"}}}})");
        std::ostringstream scene;
        scene << R"({"managers": {"RenderSettings": {"m_SkyboxMaterial": "@asset:materials/look/sky",
   "m_AmbientMode": 3, "m_AmbientSkyColor": {"r": 0.34, "g": 0.37, "b": 0.42, "a": 1},
   "m_Fog": true, "m_FogMode": 1, "m_FogColor": {"r": 0.8, "g": 0.85, "b": 0.9, "a": 1},
   "m_LinearFogStart": 3000, "m_LinearFogEnd": 14000}},
 "objects": [
 {"name": "Mirror", "position": [0, -1500, -5200], "rotation": [-18, 0, 0],
  "components": [{"class": "Camera", "m_ClearFlags": 1, "m_Depth": -1, "far clip plane": 16000,
                  "m_TargetTexture": "@asset:art/Reflection"}]},
 {"name": "Eye", "position": [0, 1500, -5200], "rotation": [18, 0, 0],
  "components": [{"class": "Camera", "m_ClearFlags": 1, "far clip plane": 16000}]},
 {"name": "Sun", "rotation": [38, 150, 0],
  "components": [{"class": "Light", "m_Type": 1, "m_Intensity": 1.05, "m_Color": {"r": 1, "g": 0.96, "b": 0.88, "a": 1},
                  "m_Shadows": {"m_Type": 2, "m_Strength": 0.7}}]},
 {"name": "Sea", "scale": [30000, 1, 30000],
  "components": [{"class": "MeshFilter", "m_Mesh": "@asset:meshes/look/sea"},
                 {"class": "MeshRenderer", "m_Materials": ["@asset:materials/BenchSea"], "m_CastShadows": 0}]})";
        for (int i = 0; i < 11; ++i)
        {
            const ShipPlace& ship = kShips[i];
            scene << R"(,
 {"name": "Ship)" << i
                  << R"(", "position": [)" << ship.x << ", 0, " << ship.z << R"(], "rotation": [0, )" << ship.heading
                  << R"(, 0],
  "components": [{"class": "MeshFilter", "m_Mesh": "@asset:models/ships/)"
                  << ship.type << R"("},
                 {"class": "MeshRenderer", "m_Materials": ["@asset:materials/look/)"
                  << ship.paint << R"(", "@asset:materials/look/deck", "@asset:materials/look/superstructure",
                   "@asset:materials/look/metal", "@asset:materials/look/dark"]}],
  "children": [{"name": "Turret", "position": [0, 4.25, 40],
   "components": [{"class": "MeshFilter", "m_Mesh": "@asset:models/weapons/turret-medium"},
                  {"class": "MeshRenderer", "m_Materials": ["@asset:materials/look/metal", "@asset:materials/look/dark"]}]}]})";
        }
        scene << "]}";
        write(content / "scenes" / "Boot.json", scene.str());
        const bool loaded =
            BuildAndLoadBenchScene(content, folder / "Data", "bench_contentlook", 1u << ManagerContext::kScriptMapper);
        fs::remove_all(folder);
        if (!loaded)
            return false;
        // The game's level (the options' default, as its start-up chooses on this machine).
        if (QualitySettings* quality = GetQualitySettingsPtr())
            quality->SetCurrentIndex(3, false);
        dynamic_array<Object*> cameras(kMemTempAlloc);
        FindObjectsOfType(TypeOf<Camera>(), cameras, true);
        for (Object* object : cameras)
        {
            Camera* camera = static_cast<Camera*>(object);
            (camera->GetTargetTexture() != 0 ? mirror : eye) = camera;
        }
        dynamic_array<Object*> renderers(kMemTempAlloc);
        FindObjectsOfType(TypeOf<MeshRenderer>(), renderers, true);
        for (Object* object : renderers)
        {
            MeshRenderer* renderer = static_cast<MeshRenderer*>(object);
            MeshFilter* filter = renderer->GetGameObject().QueryComponent<MeshFilter>();
            Mesh* mesh = filter != nullptr ? filter->GetSharedMeshPointer() : nullptr;
            if (mesh == nullptr)
                continue;
            const Matrix4x4f world = renderer->GetGameObject().QueryComponent<Transform>()->GetLocalToWorldMatrix();
            for (int32_t m = 0; m < renderer->GetMaterialCount(); ++m)
                if (Material* material =
                        dynamic_cast<Material*>(ResolvePPtrInstanceID(renderer->GetMaterialInstanceID(m))))
                    draws.push_back({mesh, material, world, m});
        }
        if (eye == nullptr || mirror == nullptr || draws.size() <= 22)
            return false;
        // The mirror draws no shadows, as the game's reflection camera draws none: the level's
        // shadow distance is 0 from the start of its render to its end.
        GetGlobalCallbacks().beforeCameraRender.Register(&HoldShadowsForMirror, this);
        mirror->AddRenderCallback(&GiveBackShadows, this);
        // The first frames make the programs of every variant drawn: not the steady frame.
        for (int i = 0; i < 3; ++i)
            Frame();
        return true;
    }
    void Frame() { gles.Frame(); }
    static void HoldShadowsForMirror(void* userData, Camera& camera)
    {
        BattleScene& scene = *static_cast<BattleScene*>(userData);
        QualitySettings* quality = GetQualitySettingsPtr();
        if (&camera != scene.mirror || quality == nullptr)
            return;
        scene.heldShadowDistance = quality->GetShadowDistance();
        quality->SetShadowDistance(0.0f);
    }
    static void GiveBackShadows(Camera&, void* userData)
    {
        BattleScene& scene = *static_cast<BattleScene*>(userData);
        if (QualitySettings* quality = GetQualitySettingsPtr(); quality != nullptr && scene.heldShadowDistance >= 0.0f)
            quality->SetShadowDistance(scene.heldShadowDistance);
        scene.heldShadowDistance = -1.0f;
    }
    // The scene's draws from one camera into its target: cleared, then every mesh slot with the
    // first pass of its material.
    void PlainDraws(Camera& camera)
    {
        GlobalShaderState& state = *GetGlobalShaderState();
        RenderTexture::SetActive(dynamic_cast<RenderTexture*>(Object::IDToPointer(camera.GetTargetTexture())), 0, -1, 0,
                                 0);
        CameraRenderMatrices matrices;
        camera.GetRenderMatrices(matrices);
        Camera::SetupRender(camera, matrices, 0);
        Camera::Clear(camera, false);
        for (const Draw& draw : draws)
        {
            Shader* shader = draw.material->GetShader();
            const Velmar::Shader* runtime = shader != nullptr ? shader->GetRuntimeShader() : nullptr;
            const int32_t subShader = runtime != nullptr ? runtime->activeSubShader : 0;
            if (draw.material->SetPass(0, state, subShader) == nullptr)
                continue;
            const MeshDrawPassState pass = {draw.mesh->GetAvailableChannels()};
            DrawMeshWithMatrix(pass, *draw.mesh, draw.world, draw.subMesh);
        }
    }

    struct Draw
    {
        Mesh* mesh;
        Material* material;
        Matrix4x4f world;
        int32_t subMesh;
    };
    BenchGlesDevice gles;
    Camera* eye = nullptr;
    Camera* mirror = nullptr;
    float heldShadowDistance = -1.0f;
    std::vector<Draw> draws;
};

BattleScene* Battle()
{
    return StartBenchSceneOnce<BattleScene>();
}

void BattleFrame11Ships(benchmark::State& state)
{
    BattleScene* scene = Battle();
    if (scene == nullptr)
    {
        state.SkipWithError("no surfaceless Mesa context or the scene did not build");
        return;
    }
    for (auto _ : state)
        scene->Frame();
    scene->gles.CountFrame(state);
}
BENCHMARK(BattleFrame11Ships)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same frame at the "Fast" level, which draws no shadows: what the shadows cost.
void BattleFrame11ShipsNoShadows(benchmark::State& state)
{
    BattleScene* scene = Battle();
    QualitySettings* quality = GetQualitySettingsPtr();
    if (scene == nullptr || quality == nullptr)
    {
        state.SkipWithError("no surfaceless Mesa context or the scene did not build");
        return;
    }
    const int saved = quality->GetCurrentIndex();
    quality->SetCurrentIndex(1, false);
    scene->Frame();
    for (auto _ : state)
        scene->Frame();
    scene->gles.CountFrame(state);
    quality->SetCurrentIndex(saved, false);
}
BENCHMARK(BattleFrame11ShipsNoShadows)->Unit(benchmark::kMillisecond)->UseRealTime();

void PlainLoopBattleDraws(benchmark::State& state)
{
    BattleScene* scene = Battle();
    if (scene == nullptr)
    {
        state.SkipWithError("no surfaceless Mesa context or the scene did not build");
        return;
    }
    auto& device = *scene->gles.device;
    GfxDeviceStats& stats = device.GetFrameStats();
    scene->PlainDraws(*scene->mirror); // the first use makes the programs the plain passes take
    for (auto _ : state)
    {
        stats.ResetFrame();
        device.BeginFrame();
        scene->PlainDraws(*scene->mirror);
        scene->PlainDraws(*scene->eye);
        device.EndFrame();
        device.GetApi().gl.glFinish();
    }
    state.counters["draws"] = double(stats.GetDrawStats().calls);
    state.counters["passes"] = double(stats.GetDrawStats().setPassCalls);
    RenderTexture::SetActive(nullptr, 0, -1, 0, 0);
}
BENCHMARK(PlainLoopBattleDraws)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
