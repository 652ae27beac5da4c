// The render loops: one forward frame of 1,000 lit cubes at 320 x 240 on the OpenGL ES device
// (Mesa, surfaceless), against the same 1,000 draws issued by a plain loop with one program and a
// per-draw matrix; the G-buffer pass of the same cubes (sort and triage jobs, chunks) against the
// same four-target draws in a plain loop; and the one sort of every loop over 10,000 opaque pass
// entries with the forward opaque order, against std::sort with the same comparator.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "Kits/SystemShell/OpenGLES/GLContext.h"
#include "Runtime/Assets/Loading/LoadSceneOperation.h"
#include "Runtime/Assets/Misc/BuiltinResourceManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/Transform/RuntimeSceneManager.h"
#include "Runtime/Camera/CameraHooks.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/GlesCaps.h"
#include "Runtime/GfxDevice/opengles/GlslGpuProgramGLES.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/Renderers/MeshDrawing.h"
#include "Runtime/Meshes/Renderers/MeshFilter.h"
#include "Runtime/Meshes/Renderers/MeshRenderer.h"
#include "Runtime/Persistence/PathNamePersistentManager.h"
#include "Runtime/Player/RenderFrame.h"
#include "Runtime/Shaders/GlobalShaderState.h"
#include "Runtime/Shaders/GpuPrograms/GpuProgram.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Tools/ContentBuilder/ContentBuilder.h"

#include <benchmark/benchmark.h>

#include "Benchmarks/BenchContentSources.h"
#include "Benchmarks/BenchEngine.h"
#include "Benchmarks/BenchGlesDevice.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Camera/SharedRendererScene.h"
#include "Runtime/Core/Jobs/JobSystem.h"
#include "Runtime/RenderLoops/DeferredShadingRenderLoop.h"
#include "Runtime/RenderLoops/RenderJobState.h"
#include "Runtime/RenderLoops/RenderLoop.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/Velmar/VelmarShader.h"
#include "Runtime/Textures/GraphicsHelper.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/RenderTexturePool.h"
#include "Runtime/RenderLoops/ForwardShaderRenderLoop.h"
#include "Runtime/RenderLoops/SortRenderObjects.h"

namespace
{
namespace fs = std::filesystem;

// ---- One forward frame ----------------------------------------------------------------------------

constexpr int32_t kWidth = 320;
constexpr int32_t kHeight = 240;
constexpr int kCubes = 1000;

// 1,000 cubes in a 10 x 10 x 10 block before a camera, one lit material, a sun; built by the
// content builder from the project's engine data and shaders, loaded as the player loads it.
struct FrameScene
{
    bool Start()
    {
        EngineStartupOptions options;
        options.scriptRuntime = false;
        options.playerPreferences = false;
        StartBenchEngine(options);
        if (!gles.Start())
            return false;
        gles.UseOffscreenBackBuffer(kWidth, kHeight);
        CreateBuiltinTextures();
        CameraHooks hooks;
        hooks.getScreenSize = [](int32_t& w, int32_t& h) {
            w = kWidth;
            h = kHeight;
        };
        SetCameraHooks(hooks);

        const fs::path folder = fs::temp_directory_path() / ("quellin-bench-renderloop-" + std::to_string(getpid()));
        fs::remove_all(folder);
        const fs::path content = folder / "Content";
        CopyBenchEngineContent(content);
        WriteLitCubeSources(content);
        std::ostringstream scene;
        scene
            << R"({"objects": [{"name": "Eye", "position": [0, 0, -14], "components": [{"class": "Camera", "m_ClearFlags": 2, "m_RenderingPath": 1}]},
 {"name": "Sun", "rotation": [40, 30, 0], "components": [{"class": "Light", "m_Type": 1}]})";
        for (int c = 0; c < kCubes; ++c)
            scene << LitCubeObject(c, (c % 10) - 4.5f, (c / 10 % 10) - 4.5f, (c / 100) * 1.2f);
        scene << "]}";
        WriteText(content / "scenes" / "Boot.json", scene.str());
        // The shaders keep their deferred passes (the G-buffer benchmarks draw them) as on a device
        // the player found deferred-capable; the camera stays on the forward path.
        GetGraphicsCaps().DeriveDeferredSupport(0);
        if (!BuildAndLoadBenchScene(content, folder / "Data", "bench_renderloop"))
            return false;
        dynamic_array<Object*> renderers(kMemTempAlloc);
        FindObjectsOfType(TypeOf<MeshRenderer>(), renderers, true);
        for (Object* object : renderers)
        {
            auto* renderer = static_cast<MeshRenderer*>(object);
            renderer->RefreshTransformData();
            worlds.push_back(renderer->GetRendererData().m_WorldMatrix);
            mesh = renderer->GetCachedMesh();
            material = dynamic_cast<Material*>(Object::IDToPointer(renderer->GetMaterialInstanceID(0)));
        }
        fs::remove_all(folder);
        if (mesh == nullptr || material == nullptr || worlds.size() != size_t(kCubes))
            std::fprintf(stderr, "bench_renderloop: the scene loaded %zu cubes\n", worlds.size());
        return mesh != nullptr && material != nullptr && worlds.size() == size_t(kCubes);
    }
    void Finish() { gles.device->GetApi().gl.glFinish(); }

    BenchGlesDevice gles;
    std::vector<Matrix4x4f> worlds;
    Mesh* mesh = nullptr;
    Material* material = nullptr;
};

FrameScene* Frames()
{
    return StartBenchSceneOnce<FrameScene>();
}

void ForwardFrame1000Cubes(benchmark::State& state)
{
    FrameScene* scene = Frames();
    if (scene == nullptr)
    {
        state.SkipWithError("no surfaceless Mesa context or the scene did not build");
        return;
    }
    for (auto _ : state)
    {
        RenderFrame(false);
        scene->gles.device->EndFrame();
        scene->Finish();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kCubes);
}
BENCHMARK(ForwardFrame1000Cubes)->Unit(benchmark::kMillisecond)->UseRealTime();

void PlainLoop1000Draws(benchmark::State& state)
{
    FrameScene* scene = Frames();
    if (scene == nullptr)
    {
        state.SkipWithError("no surfaceless Mesa context or the scene did not build");
        return;
    }
    GfxDevice& device = *scene->gles.device;
    const float clear[4] = {0, 0, 0, 1};
    for (auto _ : state)
    {
        device.BeginFrame();
        device.Clear(kGfxClearColor | kGfxClearDepth, clear, 1.0f, 0);
        const Velmar::SubProgram* program = scene->material->SetPass(0, *GetGlobalShaderState(), 0);
        MeshDrawPassState pass = {program != nullptr ? 0x0Bu : 0u};
        for (const Matrix4x4f& world : scene->worlds)
        {
            device.SetWorldMatrix(world);
            DrawMesh(pass, *scene->mesh, 0);
        }
        device.EndFrame();
        scene->Finish();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kCubes);
}
BENCHMARK(PlainLoop1000Draws)->Unit(benchmark::kMillisecond)->UseRealTime();

// ---- The G-buffer pass ------------------------------------------------------------------------------

// The frame scene's camera culled once on the deferred path, with the context the G-buffer pass
// reads (its opaque list and shared scene).
struct DeferredCull
{
    explicit DeferredCull(FrameScene& scene)
    {
        dynamic_array<Object*> cameras(kMemTempAlloc);
        FindObjectsOfType(TypeOf<Camera>(), cameras, true);
        camera = cameras.empty() ? nullptr : static_cast<Camera*>(cameras[0]);
        if (camera == nullptr)
            return;
        Camera::CullForRender(*camera, results, 0);
        results.SyncJobs();
        SharedRendererScene& shared = results.GetOrCreateSharedScene();
        shared.AddRef();
        context.scene = &shared;
        context.camera = camera;
        context.cullResults = &results;
        context.nodeQueue = &shared.renderNodes;
        context.worldToCamera = camera->GetWorldToCameraMatrix();
        context.cameraPosition = camera->GetPosition();
        context.targetRect = RectfToRectInt(camera->GetCameraTargetRect());
        BuildRenderObjectLists(context, ReplacementShader());
        // The deferred pass of the cubes' material.
        Velmar::Shader* runtime =
            scene.material->GetShader() != nullptr ? scene.material->GetShader()->GetRuntimeShader() : nullptr;
        const int32_t subShader = runtime != nullptr ? runtime->pathSubShader[kDeferredShadingPathSlot] : -1;
        if (subShader >= 0 && size_t(subShader) < runtime->subShaders.size())
        {
            const Velmar::SubShader& sub = *runtime->subShaders[size_t(subShader)];
            for (int32_t p = 0; p < sub.passCount; ++p)
                if (sub.passes[size_t(p)]->lightMode == 10)
                    deferredPass = sub.passes[size_t(p)];
        }
    }
    bool Ready() const
    {
        return camera != nullptr && deferredPass != nullptr && context.opaqueObjects.size() == kCubes;
    }
    void SetCameraView(GfxDevice& device) const
    {
        device.SetViewport({0, 0, kWidth, kHeight});
        device.SetProjectionMatrix(camera->GetProjectionMatrix());
        device.SetViewMatrix(camera->GetWorldToCameraMatrix());
    }

    Camera* camera = nullptr;
    CullResults results;
    RenderLoopContext context;
    Velmar::Pass* deferredPass = nullptr;
};

DeferredCull* Deferred(FrameScene& scene)
{
    static DeferredCull* cull = [&scene] {
        auto* made = new DeferredCull(scene);
        if (!made->Ready())
            std::fprintf(stderr, "bench_renderloop: deferred cull: camera %s, deferred pass %s, %zu objects\n",
                         made->camera != nullptr ? "found" : "missing",
                         made->deferredPass != nullptr ? "found" : "missing", made->context.opaqueObjects.size());
        return made;
    }();
    return cull->Ready() ? cull : nullptr;
}

// The four G-buffer targets of the screen's size, the first with the depth.
struct GBufferTargets
{
    bool Make()
    {
        for (int32_t i = 0; i < 4; ++i)
        {
            textures[i] = GetRenderTextureTempManager().GetTemporary(
                kWidth, kHeight, i == 0 ? kDepthFormat24 : kDepthFormatNone, kRTFormatARGB32, 0, 0, 0, 1);
            if (textures[i] == nullptr || !textures[i]->Create())
                return false;
            colors[i] = textures[i]->GetColorSurface();
        }
        return true;
    }
    void Bind()
    {
        RenderTexture::SetActiveSurfaces(4, colors, textures[0]->GetDepthSurface(), textures, 0, -1, 0, 0);
        const float black[4] = {0, 0, 0, 0};
        GraphicsHelper::Clear(kGfxClearAll, black, 1.0f, 0);
    }
    ~GBufferTargets()
    {
        RenderTexture::SetActive(nullptr, 0, -1, 0, 0);
        for (RenderTexture* texture : textures)
            if (texture != nullptr)
                GetRenderTextureTempManager().ReleaseTemporary(texture);
    }
    RenderTexture* textures[4] = {};
    RenderSurfaceBase* colors[4] = {};
};

void GBufferPass1000Cubes(benchmark::State& state)
{
    FrameScene* scene = Frames();
    DeferredCull* cull = scene != nullptr ? Deferred(*scene) : nullptr;
    GBufferTargets targets;
    if (cull == nullptr || !targets.Make())
    {
        state.SkipWithError("no surfaceless Mesa context, no deferred pass or no G-buffer targets");
        return;
    }
    RenderLoopContext& context = cull->context;
    GlobalShaderState passState;
    passState.CopyFrom(*GetGlobalShaderState());
    LightProbeData probes;
    dynamic_array<int32_t> cells(kMemTempJobAlloc);
    CaptureLightProbeData(probes, cells);
    uint32_t drawn = 0, chunks = 0;
    for (auto _ : state)
    {
        targets.Bind();
        cull->SetCameraView(*scene->gles.device);
        auto* loop = new (LabeledNew(sizeof(DeferredRenderLoop), kMemTempJobAlloc, 16, __FILE__, __LINE__))
            DeferredRenderLoop(context);
        loop->opaqueObjects = &context.opaqueObjects;
        loop->compare = &CompareDeferredShading;
        DeferredTriageInput input(context, loop->objects, loop->order, probes);
        loop->triageInput = &input;
        dynamic_array<RenderObjectData> leftovers(kMemTempJobAlloc);
        loop->triage.leftovers = &leftovers;
        loop->objectPasses.queue = context.nodeQueue;
        loop->objectPasses.probes = &probes;
        loop->objectPasses.reflectionsDeferred = true;
        JobFence sorted, triaged;
        ScheduleJob(sorted, &SortDeferredObjectsJob, loop);
        ScheduleJobDepends(triaged, &TriageDeferredObjectsJob, loop, sorted);
        chunks = FillGBuffer(*loop, triaged, passState);
        WaitForJobFence(triaged);
        WaitForJobFence(sorted);
        drawn = loop->gbufferObjects.load();
        loop->Release(kMemTempJobAlloc);
        scene->Finish();
    }
    if (drawn != uint32_t(kCubes))
        state.SkipWithError("the G-buffer pass did not draw every cube");
    state.counters["chunks"] = double(chunks);
    state.SetItemsProcessed(int64_t(state.iterations()) * kCubes);
}
BENCHMARK(GBufferPass1000Cubes)->Unit(benchmark::kMillisecond)->UseRealTime();

void PlainGBufferLoop1000Draws(benchmark::State& state)
{
    FrameScene* scene = Frames();
    DeferredCull* cull = scene != nullptr ? Deferred(*scene) : nullptr;
    GBufferTargets targets;
    if (cull == nullptr || !targets.Make())
    {
        state.SkipWithError("no surfaceless Mesa context, no deferred pass or no G-buffer targets");
        return;
    }
    GfxDevice& device = *scene->gles.device;
    GlobalShaderState passContext;
    passContext.CopyFrom(*GetGlobalShaderState());
    for (auto _ : state)
    {
        targets.Bind();
        cull->SetCameraView(device);
        const Velmar::SubProgram* applied =
            scene->material->ApplyPass(*cull->deferredPass, passContext, scene->material->GetShader());
        MeshDrawPassState drawState = {applied != nullptr ? 0x0Bu : 0u};
        for (const Matrix4x4f& world : scene->worlds)
        {
            device.SetWorldMatrix(world);
            DrawMesh(drawState, *scene->mesh, 0);
        }
        scene->Finish();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kCubes);
}
BENCHMARK(PlainGBufferLoop1000Draws)->Unit(benchmark::kMillisecond)->UseRealTime();

// ---- The sort ---------------------------------------------------------------------------------------

constexpr uint32_t kRecords = 10000;

// 10,000 objects over 2,500 nodes in four sorting layers, eight materials, two queues, spread in
// depth; one base pass entry each, shuffled.
struct SortScene
{
    SortScene()
    {
        StartBenchObjectModel({});
        queue.GetNodeStorage().resize_initialized(kRecords / 4, RenderNode());
        uint32_t seed = 7;
        auto next = [&seed] {
            seed = seed * 1664525u + 1013904223u;
            return seed >> 8;
        };
        for (uint32_t n = 0; n < kRecords / 4; ++n)
        {
            RenderNode& node = queue.GetNode(n);
            node.rendererData.m_SortingKey = ComputeSortingKey(int16_t(next() % 4), 0);
            node.rendererData.m_LightmapIndex = 0xFFFF;
            node.rendererData.m_LightmapIndexDynamic = 0xFFFF;
            node.meshBatchingID = next() % 16;
        }
        queue.SetNodeCount(kRecords / 4);
        objects.resize(kRecords);
        entries.resize(kRecords);
        for (uint32_t i = 0; i < kRecords; ++i)
        {
            RenderObjectData& object = objects[i];
            object = RenderObjectData();
            object.nodeIndex = next() % (kRecords / 4);
            object.queue = int16_t(next() % 2 == 0 ? 2000 : 2450);
            object.materialID = int32_t(next() % 8) * 2 + 100;
            object.distanceKey = -float(next() % 100000) * 0.01f;
            object.meshKey = next() % 64;
            entries[i] = {nullptr, i, kForwardEntryFirstPass | (4u << 8)};
        }
    }
    ~SortScene() { queue.SetNodeCount(0); }
    RenderNodeQueue queue{kMemTempAlloc};
    std::vector<RenderObjectData> objects;
    std::vector<ForwardPassEntry> entries;
};

SortScene& Scene()
{
    static SortScene scene;
    return scene;
}

void SortRenderObjects10k(benchmark::State& state)
{
    SortScene& scene = Scene();
    const ForwardSortData data = {scene.objects.data(), &scene.queue, true};
    std::vector<ForwardPassEntry> work;
    for (auto _ : state)
    {
        state.PauseTiming();
        work = scene.entries;
        state.ResumeTiming();
        SortRenderObjects(
            work.data(), work.data() + work.size(), int64_t(work.size()),
            [&](const ForwardPassEntry& a, const ForwardPassEntry& b) { return ForwardOpaqueLess(data, a, b); });
        benchmark::DoNotOptimize(work.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kRecords);
}
BENCHMARK(SortRenderObjects10k);

void StdSort10k(benchmark::State& state)
{
    SortScene& scene = Scene();
    const ForwardSortData data = {scene.objects.data(), &scene.queue, true};
    std::vector<ForwardPassEntry> work;
    for (auto _ : state)
    {
        state.PauseTiming();
        work = scene.entries;
        state.ResumeTiming();
        std::sort(work.begin(), work.end(),
                  [&](const ForwardPassEntry& a, const ForwardPassEntry& b) { return ForwardOpaqueLess(data, a, b); });
        benchmark::DoNotOptimize(work.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kRecords);
}
BENCHMARK(StdSort10k);
} // namespace
