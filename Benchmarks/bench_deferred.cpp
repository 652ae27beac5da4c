// Deferred shading against the forward loop, and reflection-probe selection against a plain loop.
//
//   DeferredFrame200Objects64Lights/real_time   one frame of 200 lit tiles and 64 point lights at
//                           320 x 240 on the OpenGL ES device (Mesa, surfaceless) with the camera
//                           on the deferred shading path (G-buffer, one volume per light, combine)
//   ForwardFrame200Objects64PixelLights/real_time  the same scene and frame on the forward path with
//                           the quality level's pixel-light count raised to 64 (one additive pass
//                           per object and light that reaches it)
//   ProbeSelection1000x32   SelectReflectionProbes for 1,000 renderers among 32 cube probes
//                           (overlaps, importance-then-overlap-then-distance order, the blend
//                           weight and the two sample records)
//   PlainOverlaps1000x32    a loop of box-overlap tests keeping the two largest overlaps
//
// The scene loads the script mapper with the other managers, as the player does: the light pass
// finds its stencil-marking shader by name. Both frame rows report the draws and pass set-ups of
// one frame ("draws", "passes"), the deferred one also its lights and marked volumes.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "Benchmarks/BenchEngine.h"
#include "Benchmarks/BenchGlesDevice.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraHooks.h"
#include "Runtime/Camera/Probes/ReflectionProbeManager.h"
#include "Runtime/Camera/QualitySettings.h"
#include "Runtime/GfxDevice/GfxDeviceStats.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Player/RenderFrame.h"
#include "Runtime/RenderLoops/DeferredShadingRenderLoop.h"
#include "Runtime/Textures/BuiltinTextures.h"

namespace
{
struct Scene
{
    ReflectionProbeData data;
    std::vector<AABB> renderers;
};

const Scene& GetScene()
{
    static Scene scene = [] {
        Scene s;
        std::mt19937 random(111);
        std::uniform_real_distribution<float> position(-50.0f, 50.0f);
        std::uniform_real_distribution<float> size(5.0f, 25.0f);
        std::uniform_real_distribution<float> small(0.5f, 3.0f);
        for (int i = 0; i < 32; ++i)
        {
            const Vector3f center(position(random), position(random) * 0.2f, position(random));
            s.data.cubeBoxes.push_back(AABB(center, Vector3f(size(random), size(random), size(random))));
            s.data.cubeSamples.push_back({i + 1, Vector4f(1, 1, 0, 0), center, float(i & 1), i % 3, 0.0f});
        }
        for (int i = 0; i < 1000; ++i)
            s.renderers.push_back(AABB(Vector3f(position(random), position(random) * 0.2f, position(random)),
                                       Vector3f(small(random), small(random), small(random))));
        return s;
    }();
    return scene;
}

void ProbeSelection1000x32(benchmark::State& state)
{
    const Scene& scene = GetScene();
    for (auto _ : state)
    {
        float sum = 0.0f;
        for (const AABB& bounds : scene.renderers)
        {
            const ReflectionProbeBlend blend = SelectReflectionProbes(scene.data, bounds, -1, -1, 1);
            sum += blend.weight + float(blend.probes[0].textureID);
        }
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(ProbeSelection1000x32);

void PlainOverlaps1000x32(benchmark::State& state)
{
    const Scene& scene = GetScene();
    for (auto _ : state)
    {
        float sum = 0.0f;
        for (const AABB& bounds : scene.renderers)
        {
            const Vector3f lo = bounds.GetMin(), hi = bounds.GetMax();
            float best[2] = {0, 0};
            int index[2] = {-1, -1};
            for (size_t i = 0; i < scene.data.cubeBoxes.size(); ++i)
            {
                const Vector3f blo = scene.data.cubeBoxes[i].GetMin(), bhi = scene.data.cubeBoxes[i].GetMax();
                const float x = std::min(hi.x, bhi.x) - std::max(lo.x, blo.x);
                const float y = std::min(hi.y, bhi.y) - std::max(lo.y, blo.y);
                const float z = std::min(hi.z, bhi.z) - std::max(lo.z, blo.z);
                if (x <= 0 || y <= 0 || z <= 0)
                    continue;
                const float v = x * y * z;
                if (v > best[0])
                {
                    best[1] = best[0];
                    index[1] = index[0];
                    best[0] = v;
                    index[0] = int(i);
                }
                else if (v > best[1])
                {
                    best[1] = v;
                    index[1] = int(i);
                }
            }
            sum += best[0] + best[1] + float(index[0]);
        }
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(PlainOverlaps1000x32);

// ---- Deferred against forward -----------------------------------------------------------------

constexpr int32_t kWidth = 320;
constexpr int32_t kHeight = 240;
constexpr int kTiles = 200;
constexpr int kLights = 64;

// 200 lit tiles (20 x 10) as a floor before a camera, 64 coloured point lights just above them and
// no sun; built from the project's engine data and shaders and loaded as the player loads it.
struct LightsScene
{
    bool Start()
    {
        namespace fs = std::filesystem;
        EngineStartupOptions options;
        options.scriptRuntime = false;
        options.playerPreferences = false;
        StartBenchEngine(options);
        if (!gles.Start())
            return false;
        gles.UseOffscreenBackBuffer(kWidth, kHeight);
        // The player's device set-up completes the capabilities so.
        GetGraphicsCaps().DeriveDeferredSupport(0);
        CreateBuiltinTextures();
        CameraHooks hooks;
        hooks.getScreenSize = [](int32_t& w, int32_t& h) {
            w = kWidth;
            h = kHeight;
        };
        SetCameraHooks(hooks);
        const fs::path folder = fs::temp_directory_path() / ("quellin-bench-deferred-" + std::to_string(getpid()));
        fs::remove_all(folder);
        const fs::path content = folder / "Content";
        CopyBenchEngineContent(content);
        const auto write = [](const fs::path& path, const std::string& text) {
            fs::create_directories(path.parent_path());
            std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
        };
        write(content / "engine" / "BuildSettings.json",
              R"({"scenes": ["Assets/Scenes/Boot.quellin"], "usesOnMouseEvents": false, "m_Version": "5.5.0p2",
                  "m_GraphicsAPIs": [11, 8]})");
        // A unit tile in the xz plane facing up (clockwise from above).
        write(content / "meshes" / "Tile.json", R"({
  "positions": [[-0.5, 0, -0.5], [0.5, 0, -0.5], [-0.5, 0, 0.5], [0.5, 0, 0.5]],
  "normals": [[0, 1, 0], [0, 1, 0], [0, 1, 0], [0, 1, 0]],
  "uv": [[0, 0], [1, 0], [0, 1], [1, 1]],
  "subMeshes": [{"topology": "triangles", "indices": [0, 2, 1, 1, 2, 3]}]})");
        write(
            content / "materials" / "Floor.json",
            R"({"m_Shader": "@asset:shaders/Lit", "m_SavedProperties": {"m_Colors": {"_Color": [0.8, 0.8, 0.8, 1]}}})");
        std::ostringstream scene;
        scene << R"({"managers": {"RenderSettings": {"m_AmbientMode": 3}}, "objects": [
 {"name": "Eye", "position": [0, 9, -14], "rotation": [35, 0, 0],
  "components": [{"class": "Camera", "m_ClearFlags": 2, "m_RenderingPath": 3}]})";
        for (int t = 0; t < kTiles; ++t)
            scene
                << R"(, {"name": "T)" << t << R"(", "position": [)" << (t % 20) - 9.5f << ",0,"
                << (t / 20) * 1.0f - 2.0f
                << R"(], "components": [{"class": "MeshFilter", "m_Mesh": "@asset:meshes/Tile"}, {"class": "MeshRenderer", "m_Materials": ["@asset:materials/Floor"]}]})";
        for (int l = 0; l < kLights; ++l)
            scene << R"(, {"name": "L)" << l << R"(", "position": [)" << (l % 16) * 1.25f - 9.4f << ",0.6,"
                  << (l / 16) * 2.4f - 1.5f
                  << R"(], "components": [{"class": "Light", "m_Type": 2, "m_Range": 2.5, "m_Color": {"r": )"
                  << 0.3f + 0.7f * float(l % 3 == 0) << R"(, "g": )" << 0.3f + 0.7f * float(l % 3 == 1) << R"(, "b": )"
                  << 0.3f + 0.7f * float(l % 3 == 2) << R"(, "a": 1}}]})";
        scene << "]}";
        write(content / "scenes" / "Boot.json", scene.str());
        // The light pass finds its stencil-marking shader through the script mapper, as the
        // player's does: without it every light volume would be drawn unmarked.
        const bool loaded =
            BuildAndLoadBenchScene(content, folder / "Data", "bench_deferred", 1u << ManagerContext::kScriptMapper);
        fs::remove_all(folder);
        if (!loaded)
            return false;
        dynamic_array<Object*> cameras(kMemTempAlloc);
        FindObjectsOfType(TypeOf<Camera>(), cameras, true);
        camera = cameras.size() == 1 ? static_cast<Camera*>(cameras[0]) : nullptr;
        if (camera == nullptr || camera->GetRenderingPath() != 3)
        {
            std::fprintf(stderr, "bench_deferred: the device keeps no deferred shading path\n");
            return false;
        }
        return true;
    }
    void Frame()
    {
        RenderFrame(false);
        gles.device->EndFrame();
        gles.device->GetApi().gl.glFinish();
    }

    // The device's draw calls and pass set-ups of one more frame, so a run shows the work each
    // side did (the forward side one additive pass per object and light that reaches it).
    void CountOneFrame(benchmark::State& state)
    {
        GfxDeviceStats& stats = gles.device->GetFrameStats();
        stats.ResetFrame();
        Frame();
        state.counters["draws"] = double(stats.GetDrawStats().calls);
        state.counters["passes"] = double(stats.GetDrawStats().setPassCalls);
    }

    BenchGlesDevice gles;
    Camera* camera = nullptr;
};

LightsScene* Lights()
{
    return StartBenchSceneOnce<LightsScene>();
}

void DeferredFrame200Objects64Lights(benchmark::State& state)
{
    LightsScene* scene = Lights();
    if (scene == nullptr)
    {
        state.SkipWithError("no surfaceless Mesa context or the scene did not build");
        return;
    }
    scene->camera->SetRenderingPath(3);
    for (auto _ : state)
        scene->Frame();
    scene->CountOneFrame(state);
    const DeferredLightPassStats& lights = GetLastDeferredShadingStats().lights;
    state.counters["lights"] = double(lights.lights);
    state.counters["marked"] = double(lights.marked);
}
BENCHMARK(DeferredFrame200Objects64Lights)->Unit(benchmark::kMillisecond)->UseRealTime();

void ForwardFrame200Objects64PixelLights(benchmark::State& state)
{
    LightsScene* scene = Lights();
    if (scene == nullptr)
    {
        state.SkipWithError("no surfaceless Mesa context or the scene did not build");
        return;
    }
    // The stored levels are the settings' own data: the current one takes the raised count.
    QualitySettings* quality = GetQualitySettingsPtr();
    QualitySetting* level = quality != nullptr && quality->GetCurrentIndex() < quality->GetLevelCount()
                                ? &quality->m_QualitySettings[size_t(quality->GetCurrentIndex())]
                                : nullptr;
    const int32_t saved = level != nullptr ? level->pixelLightCount : 4;
    if (level != nullptr)
        level->pixelLightCount = kLights;
    scene->camera->SetRenderingPath(1);
    for (auto _ : state)
        scene->Frame();
    scene->CountOneFrame(state);
    if (level != nullptr)
        level->pixelLightCount = saved;
    scene->camera->SetRenderingPath(3);
}
BENCHMARK(ForwardFrame200Objects64PixelLights)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace
