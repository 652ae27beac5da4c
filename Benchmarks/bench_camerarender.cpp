// Camera rendering on the OpenGL ES device (Mesa, surfaceless), 200 lit cubes at 320 x 240:
// - an HDR camera with one image filter, drawing into the filters' float intermediate that the
//   filter copies to the back buffer, against the same camera drawing straight to the back buffer
//   (no HDR, no filter) plus one Graphics::Blit of a 320 x 240 float texture to the back buffer;
// - a command buffer of 1,000 DrawRenderer commands prepared (render nodes made in the buffer's
//   queue) and executed, against 1,000 DrawMesh commands of the same meshes, matrices and material.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CommandBuffers/RenderingCommandBuffer.h"
#include "Runtime/Camera/ImageFilters/ImageFilters.h"
#include "Runtime/Camera/QualitySettings.h"
#include "Runtime/GfxDevice/GfxDeviceStats.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/Renderers/MeshRenderer.h"
#include "Runtime/Player/RenderFrame.h"
#include "Runtime/Shaders/GlobalShaderState.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Textures/RenderTexture.h"

#include <benchmark/benchmark.h>

#include "Benchmarks/BenchContentSources.h"
#include "Benchmarks/BenchEngine.h"
#include "Benchmarks/BenchGlesDevice.h"

namespace
{
namespace fs = std::filesystem;

constexpr int32_t kWidth = 320;
constexpr int32_t kHeight = 240;
constexpr int kCubes = 200;
constexpr int kDraws = 1000;

// The filter every measured HDR frame runs: a plain copy, as a script's OnRenderImage that only
// blits would.
int s_FilterCopies = 0;
void CopyImage(Object*, Object* source, Object* destination)
{
    ++s_FilterCopies;
    Graphics::Blit(*GetGlobalShaderState(), static_cast<RenderTexture*>(source),
                   static_cast<RenderTexture*>(destination));
}

// 200 cubes in a 10 x 5 x 4 block before one forward camera, one lit material, a sun; built by the
// content builder from the project's engine data and shaders, loaded as the player loads it.
struct CubeScene
{
    bool Start()
    {
        if (!gles.StartForScenes(kWidth, kHeight))
            return false;
        const fs::path folder = fs::temp_directory_path() / ("quellin-bench-camerarender-" + std::to_string(getpid()));
        fs::remove_all(folder);
        const fs::path content = folder / "Content";
        CopyBenchEngineContent(content);
        WriteLitCubeSources(content);
        std::ostringstream scene;
        scene
            << R"({"objects": [{"name": "Eye", "position": [0, 0, -10], "components": [{"class": "Camera", "m_ClearFlags": 2, "m_RenderingPath": 1}]},
 {"name": "Sun", "rotation": [40, 30, 0], "components": [{"class": "Light", "m_Type": 1}]})";
        for (int c = 0; c < kCubes; ++c)
            scene << LitCubeObject(c, (c % 10) - 4.5f, (c / 10 % 5) - 2.0f, (c / 50) * 1.2f);
        scene << "]}";
        WriteText(content / "scenes" / "Boot.json", scene.str());
        const bool loaded =
            BuildAndLoadBenchScene(content, folder / "Data", "bench_camerarender", 1u << ManagerContext::kScriptMapper);
        fs::remove_all(folder);
        if (!loaded)
            return false;
        // "Good": no anti-aliasing, as a forward camera renders HDR only without it.
        GetQualitySettingsPtr()->SetCurrentIndex(3, false);

        dynamic_array<Object*> found(kMemTempAlloc);
        FindObjectsOfType(TypeOf<Camera>(), found, true);
        camera = found.empty() ? nullptr : static_cast<Camera*>(found[0]);
        found.clear();
        FindObjectsOfType(TypeOf<MeshRenderer>(), found, true);
        for (Object* object : found)
        {
            auto* renderer = static_cast<MeshRenderer*>(object);
            renderer->RefreshTransformData();
            renderers.push_back(renderer);
            worlds.push_back(renderer->GetRendererData().m_WorldMatrix);
            mesh = renderer->GetCachedMesh();
            material = dynamic_cast<Material*>(Object::IDToPointer(renderer->GetMaterialInstanceID(0)));
        }
        if (camera == nullptr || mesh == nullptr || material == nullptr || renderers.size() != size_t(kCubes))
        {
            std::fprintf(stderr, "bench_camerarender: the scene loaded %zu cubes%s\n", renderers.size(),
                         camera == nullptr ? " and no camera" : "");
            return false;
        }
        // The float texture the reference's blit reads, of the intermediate's format.
        hdrSource = static_cast<RenderTexture*>(
            Object::Produce(TypeOf<RenderTexture>(), 0, kMemBaseObject, kCreateObjectDefault));
        hdrSource->SetWidth(kWidth);
        hdrSource->SetHeight(kHeight);
        hdrSource->SetColorFormat(GetGfxDevice().GetDefaultHDRRTFormat());
        hdrSource->AwakeAfterLoad(0);
        return hdrSource->Create();
    }
    // The camera as the measured HDR frame wants it, or as the reference's plain frame.
    void UseHdrThroughFilter(bool on)
    {
        camera->SetHDR(on);
        const ImageFilter copy = {camera, &CopyImage, false, false};
        if (on)
            GetOrCreateImageFilters(*camera).AddImageFilter(copy);
        else
            GetOrCreateImageFilters(*camera).RemoveImageFilter(copy);
    }
    void Finish() { gles.device->GetApi().gl.glFinish(); }

    BenchGlesDevice gles;
    Camera* camera = nullptr;
    std::vector<MeshRenderer*> renderers;
    std::vector<Matrix4x4f> worlds;
    Mesh* mesh = nullptr;
    Material* material = nullptr;
    RenderTexture* hdrSource = nullptr;
};

CubeScene* Scene()
{
    return StartBenchSceneOnce<CubeScene>();
}

void HdrCameraThroughFilter200Cubes(benchmark::State& state)
{
    CubeScene* scene = Scene();
    if (scene == nullptr)
    {
        state.SkipWithError("no surfaceless Mesa context or the scene did not build");
        return;
    }
    scene->UseHdrThroughFilter(true);
    s_FilterCopies = 0;
    for (auto _ : state)
        scene->gles.Frame();
    // The frames must really have drawn through a float intermediate and the filter.
    const bool filtered = s_FilterCopies == int(state.iterations());
    scene->gles.CountFrame(state);
    const bool hdr = scene->camera->GetUsingHDR();
    scene->UseHdrThroughFilter(false);
    if (!hdr || !filtered)
        state.SkipWithError("the camera did not render in HDR through its filter");
    state.SetItemsProcessed(int64_t(state.iterations()) * kCubes);
}
BENCHMARK(HdrCameraThroughFilter200Cubes)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same frame straight to the back buffer, then one blit of the intermediate's size and format
// to the back buffer: the filter's copy measured on its own.
void DirectFramePlusOneBlit200Cubes(benchmark::State& state)
{
    CubeScene* scene = Scene();
    if (scene == nullptr)
    {
        state.SkipWithError("no surfaceless Mesa context or the scene did not build");
        return;
    }
    scene->UseHdrThroughFilter(false);
    for (auto _ : state)
    {
        scene->gles.Frame();
        Graphics::Blit(*GetGlobalShaderState(), scene->hdrSource, nullptr);
        scene->Finish();
    }
    scene->gles.CountFrame(state);
    state.SetItemsProcessed(int64_t(state.iterations()) * kCubes);
}
BENCHMARK(DirectFramePlusOneBlit200Cubes)->Unit(benchmark::kMillisecond)->UseRealTime();

// The back buffer bound with the camera's view, as a camera event finds it.
void AimAtBackBuffer(CubeScene& scene)
{
    RenderTexture::SetActive(nullptr, 0, -1, 0, 0);
    GfxDevice& device = *scene.gles.device;
    device.SetViewport({0, 0, kWidth, kHeight});
    device.SetProjectionMatrix(scene.camera->GetProjectionMatrix());
    device.SetViewMatrix(scene.camera->GetWorldToCameraMatrix());
}

// Prepares, executes and resets the buffer each iteration; every command must have drawn.
void RunCommandBuffer(benchmark::State& state, CubeScene& scene, RenderingCommandBuffer& buffer)
{
    AimAtBackBuffer(scene);
    GfxDeviceStats& stats = scene.gles.device->GetFrameStats();
    stats.ResetFrame();
    for (auto _ : state)
    {
        buffer.Prepare(scene.camera);
        buffer.Execute(*GetGlobalShaderState());
        buffer.Reset();
        scene.Finish();
    }
    const double draws = double(stats.GetDrawStats().calls) / double(state.iterations());
    buffer.Release(kMemRenderer);
    state.counters["draws"] = draws;
    if (draws < kDraws)
        state.SkipWithError("the command buffer drew fewer than its commands");
}

void CommandBuffer1000DrawRenderer(benchmark::State& state)
{
    CubeScene* scene = Scene();
    if (scene == nullptr)
    {
        state.SkipWithError("no surfaceless Mesa context or the scene did not build");
        return;
    }
    RenderingCommandBuffer* buffer = RenderingCommandBuffer::Create("Bench renderers");
    const int32_t materialID = scene->material->GetInstanceID();
    for (int i = 0; i < kDraws; ++i)
        buffer->DrawRenderer(scene->renderers[size_t(i % kCubes)]->GetInstanceID(), materialID, 0, 0);
    RunCommandBuffer(state, *scene, *buffer);
    state.SetItemsProcessed(int64_t(state.iterations()) * kDraws);
}
BENCHMARK(CommandBuffer1000DrawRenderer)->UseRealTime();

void CommandBuffer1000DrawMesh(benchmark::State& state)
{
    CubeScene* scene = Scene();
    if (scene == nullptr)
    {
        state.SkipWithError("no surfaceless Mesa context or the scene did not build");
        return;
    }
    RenderingCommandBuffer* buffer = RenderingCommandBuffer::Create("Bench meshes");
    const int32_t materialID = scene->material->GetInstanceID();
    const int32_t meshID = scene->mesh->GetInstanceID();
    for (int i = 0; i < kDraws; ++i)
        buffer->DrawMesh(meshID, scene->worlds[size_t(i % kCubes)], materialID, 0, 0);
    RunCommandBuffer(state, *scene, *buffer);
    state.SetItemsProcessed(int64_t(state.iterations()) * kDraws);
}
BENCHMARK(CommandBuffer1000DrawMesh)->UseRealTime();
} // namespace
