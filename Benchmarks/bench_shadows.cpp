// Shadows against plain loops over the same data.
//
//   CullShadowCasters10k   the cull planes of one directional light for a camera, then the casters
//                          among 10,000 render nodes (casting mode, layer masks, box against the
//                          planes), one core
//   PlainPlaneLoop10k      a loop testing the same 10,000 boxes against the same planes
//   ScheduleShadowCasterCulling10k  the casters of one directional light among 10,000 scene
//                          renderers through the culling results' caster jobs (blocks of 4096, the
//                          caster planes, mask and LOD, the caster filters), waited for
//   PlainCasterFilterLoop10k        a loop testing the same boxes against the same planes with the
//                          same filters (casting mode, layer mask, lightmap indices)
//   ShadowMap2048With1000Casters  one directional light's 2048 shadow map of 1,000 cubes drawn by
//                          the forward shadows on the OpenGL ES device (Mesa, surfaceless)
//   PlainDepthLoop1000Draws       the same 2048 shadow-map target (a depth texture) cleared and the
//                          same 1,000 caster draws with the cascade's view and projection, issued
//                          by a plain loop with the caster pass applied once
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "Benchmarks/BenchContentSources.h"
#include "Benchmarks/BenchEngine.h"
#include "Benchmarks/BenchGlesDevice.h"
#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Camera/Lights/Light.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Camera/Shadows/ShadowCulling.h"
#include "Runtime/Camera/Shadows/ShadowMaps.h"
#include "Runtime/Core/Geometry/Intersection.h"
#include "Runtime/Core/Geometry/ProjectionPlanes.h"
#include "Runtime/RenderLoops/ForwardShadows.h"

#include "Kits/SystemShell/OpenGLES/GLContext.h"
#include "Runtime/Assets/Loading/LoadSceneOperation.h"
#include "Runtime/Assets/Misc/BuiltinResourceManager.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/Transform/RuntimeSceneManager.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraHooks.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/Lights/LightCulling.h"
#include "Runtime/Camera/QualitySettings.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/GlesCaps.h"
#include "Runtime/GfxDevice/opengles/GlslGpuProgramGLES.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/Renderers/MeshDrawing.h"
#include "Runtime/Meshes/Renderers/MeshRenderer.h"
#include "Runtime/Persistence/PathNamePersistentManager.h"
#include "Runtime/RenderLoops/RenderLoop.h"
#include "Runtime/Shaders/GlobalShaderState.h"
#include "Runtime/Shaders/GpuPrograms/GpuProgram.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/GraphicsHelper.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/RenderTexturePool.h"
#include "Tools/ContentBuilder/ContentBuilder.h"

namespace
{
constexpr int kNodes = 10000;

// The engine starts once per process: with everything the device benchmarks load, whichever
// benchmark runs first.
void StartShadowBenchEngine()
{
    EngineStartupOptions options;
    options.scriptRuntime = false;
    options.playerPreferences = false;
    StartBenchEngine(options);
}

// 10,000 unit boxes spread over a 400 x 400 field around a camera at the origin looking along +z
// under a low sun, as the ships and islands of a battle lie around the view.
struct CasterField
{
    CasterField() : queue(kMemTempAlloc)
    {
        StartShadowBenchEngine();
        std::mt19937 random(7);
        std::uniform_real_distribution<float> spread(-200.0f, 200.0f);
        queue.GetNodeStorage().resize_initialized(kNodes, RenderNode());
        bounds.reserve(kNodes);
        for (int i = 0; i < kNodes; ++i)
        {
            RenderNode& node = queue.GetNode(uint32_t(i));
            const Vector3f center(spread(random), spread(random) * 0.05f, spread(random));
            node.rendererData.m_WorldAABB = AABB(center, Vector3f(0.5f, 0.5f, 0.5f));
            node.rendererData.m_Flags = 1u << BaseRenderer::kShadowCastingShift;
            node.materialCount = 1;
            node.layer = 0;
            bounds.push_back(node.rendererData.m_WorldAABB);
        }
        queue.SetNodeCount(kNodes);

        light = new SharedLightData(kMemTempAlloc);
        light->m_Type = kLightDirectional;
        light->m_CullingMask = 0xFFFFFFFFu;
        lightDirection = Normalize(Vector3f(0.4f, -0.6f, 0.7f));

        Matrix4x4f projection, worldToCamera;
        projection.SetPerspective(60.0f, 16.0f / 9.0f, 0.3f, 150.0f);
        worldToCamera.SetIdentity();
        worldToCamera.Get(2, 2) = -1.0f; // looking along +z
        MultiplyMatrices4x4(projection, worldToCamera, worldToClip);
        Matrix4x4f::Invert_Full(worldToClip, clipToWorld);
        ExtractProjectionPlanes(worldToClip, frustum);
    }
    ~CasterField()
    {
        queue.SetNodeCount(0);
        light->Release(kMemTempAlloc);
    }

    RenderNodeQueue queue;
    std::vector<AABB> bounds;
    SharedLightData* light = nullptr;
    Vector3f lightDirection;
    Matrix4x4f worldToClip, clipToWorld;
    Plane frustum[6];
};

CasterField& Field()
{
    static CasterField field;
    return field;
}

void CullShadowCasters10k(benchmark::State& state)
{
    CasterField& field = Field();
    dynamic_array<uint32_t> casters(kMemTempAlloc);
    casters.reserve(kNodes);
    for (auto _ : state)
    {
        casters.clear();
        ShadowCullPlanes planes;
        CalculateShadowCullPlanes(false, field.frustum, field.clipToWorld, Vector3f(0, 0, 0), kLightDirectional,
                                  field.lightDirection, 0, 1.0f, 1.0f, planes);
        CollectShadowCasters(field.queue, *field.light, 0xFFFFFFFFu, planes, casters);
        benchmark::DoNotOptimize(casters.data());
    }
    state.counters["casters"] = double(casters.size());
}
BENCHMARK(CullShadowCasters10k);

void PlainPlaneLoop10k(benchmark::State& state)
{
    CasterField& field = Field();
    ShadowCullPlanes planes;
    CalculateShadowCullPlanes(false, field.frustum, field.clipToWorld, Vector3f(0, 0, 0), kLightDirectional,
                              field.lightDirection, 0, 1.0f, 1.0f, planes);
    std::vector<uint32_t> casters;
    casters.reserve(kNodes);
    for (auto _ : state)
    {
        casters.clear();
        for (uint32_t i = 0; i < uint32_t(field.bounds.size()); ++i)
            if (IntersectAABBPlaneBounds(field.bounds[i], planes.planes, planes.count))
                casters.push_back(i);
        benchmark::DoNotOptimize(casters.data());
    }
    state.counters["casters"] = double(casters.size());
}
BENCHMARK(PlainPlaneLoop10k);

// ---- The culling results' caster jobs ----------------------------------------------------------

// A renderer of the scene lists: casting on, no lightmap.
class BenchCaster : public BaseRenderer
{
public:
    BenchCaster() : BaseRenderer(0)
    {
        SetShadowCastingMode(1);
        GetRendererData().m_LightmapIndex = 0xFFFF;
        GetRendererData().m_LightmapIndexDynamic = 0xFFFF;
    }
    uint32_t GetLayer() const override { return 0; }
    int32_t GetMaterialCount() const override { return 1; }
    int32_t GetMaterialInstanceID(int32_t) const override { return 0; }
    void UpdateTransformData() override {}
};

// The field's boxes as one scene renderer list, and the camera's shadow cull context.
struct SceneCasterField
{
    SceneCasterField()
    {
        CasterField& field = Field();
        for (size_t i = 0; i < field.bounds.size(); ++i)
        {
            renderers.push_back(std::make_unique<BenchCaster>());
            records.push_back(SceneRendererRecord{renderers.back().get(), 0, -1, 0, 0});
        }
        context.shadowCullingMatrix = field.worldToClip;
        context.clipToWorld = field.clipToWorld;
        for (int i = 0; i < 6; ++i)
            context.shadowFrustumPlanes[i] = context.cameraFrustumPlanes[i] = field.frustum[i];
        context.cullingMask = 0xFFFFFFFFu;
        context.shadowDistance = context.projectionFar = context.cameraFar = 150.0f;
        context.shadowDistanceOverFar = 1.0f;
        field.light->m_Shadows.m_Type = 1;
        // The light's forward axis is the field's light direction.
        Matrix4x4f axes;
        axes.SetIdentity();
        axes.SetPosition(Vector3f(0, 0, 0));
        const Vector3f z = field.lightDirection;
        const Vector3f x = Normalize(Cross(Vector3f(0, 1, 0), z));
        const Vector3f y = Cross(z, x);
        for (int r = 0; r < 3; ++r)
        {
            axes.Get(r, 0) = x[r];
            axes.Get(r, 1) = y[r];
            axes.Get(r, 2) = z[r];
        }
        field.light->localToWorld = axes;
    }
    std::vector<std::unique_ptr<BenchCaster>> renderers;
    std::vector<SceneRendererRecord> records;
    ShadowCullContext context;
};

SceneCasterField& SceneField()
{
    static SceneCasterField field;
    return field;
}

void ScheduleShadowCasterCulling10k(benchmark::State& state)
{
    CasterField& field = Field();
    SceneCasterField& scene = SceneField();
    uint32_t found = 0;
    for (auto _ : state)
    {
        CullResults results;
        results.parameters.cullingMask = 0xFFFFFFFFu;
        results.lists[kCullListDynamic] = CullingList{scene.records.data(), field.bounds.data(), uint32_t(kNodes)};
        ActiveLight& active = results.activeLights.Add();
        active.light = field.light;
        field.light->AddRef();
        results.shadowedLights.push_back(ShadowedLight{0});
        results.shadowCullContext = &scene.context;
        scene.context.sceneParameters = &results.parameters;
        ScheduleShadowCasterCulling(results);
        results.SyncJobs();
        found = results.shadowCasterRecords[0]->GetCasterCount();
        benchmark::DoNotOptimize(found);
        results.shadowCullContext = nullptr; // the field's
    }
    state.counters["casters"] = double(found);
}
BENCHMARK(ScheduleShadowCasterCulling10k);

void PlainCasterFilterLoop10k(benchmark::State& state)
{
    CasterField& field = Field();
    SceneCasterField& scene = SceneField();
    ShadowCullPlanes planes;
    CalculateShadowCullPlanes(false, field.frustum, field.clipToWorld, Vector3f(0, 0, 0), kLightDirectional,
                              field.light->GetForward(), 0, 1.0f, 1.0f, planes);
    std::vector<int32_t> casters;
    casters.reserve(kNodes);
    for (auto _ : state)
    {
        casters.clear();
        for (uint32_t i = 0; i < uint32_t(kNodes); ++i)
        {
            const SceneRendererRecord& record = scene.records[i];
            const RendererData& data = record.renderer->GetRendererData();
            if (IntersectAABBPlaneBounds(field.bounds[i], planes.planes, planes.count) &&
                record.renderer->GetShadowCastingMode() != 0 && (field.light->m_CullingMask & 1u) != 0 &&
                data.m_LightmapIndex == 0xFFFF && data.m_LightmapIndexDynamic == 0xFFFF)
                casters.push_back(int32_t(i));
        }
        benchmark::DoNotOptimize(casters.data());
    }
    state.counters["casters"] = double(casters.size());
}
BENCHMARK(PlainCasterFilterLoop10k);

// ---- One shadow map on the device ---------------------------------------------------------------

namespace fs = std::filesystem;

constexpr int32_t kScreenWidth = 320;
constexpr int32_t kScreenHeight = 240;
constexpr int kCasters = 1000;
constexpr int32_t kMapSize = 2048;

// 1,000 lit cubes on a 40 x 25 grid before a camera, under a sun with hard shadows in one 2048
// cascade; built by the content builder from the project's engine data and shaders, loaded as the
// player loads it, then culled once: every iteration draws the same casters.
struct ShadowScene
{
    bool Start()
    {
        StartShadowBenchEngine();
        if (!gles.Start())
            return false;
        gles.UseOffscreenBackBuffer(kScreenWidth, kScreenHeight);
        CreateBuiltinTextures();
        CameraHooks hooks;
        hooks.getScreenSize = [](int32_t& w, int32_t& h) {
            w = kScreenWidth;
            h = kScreenHeight;
        };
        SetCameraHooks(hooks);

        const fs::path folder = fs::temp_directory_path() / ("quellin-bench-shadows-" + std::to_string(getpid()));
        fs::remove_all(folder);
        const fs::path content = folder / "Content";
        CopyBenchEngineContent(content);
        WriteLitCubeSources(content, false);
        WriteText(content / "engine" / "QualitySettings.json",
                  R"({"m_CurrentQuality": 0, "m_QualitySettings": [{"name": "Bench", "pixelLightCount": 4,
                      "shadows": 1, "shadowResolution": 3, "shadowProjection": 1, "shadowCascades": 1,
                      "shadowDistance": 100, "shadowNearPlaneOffset": 3}]})");
        std::ostringstream scene;
        scene << R"({"objects": [{"name": "Eye", "position": [0, 30, -30], "rotation": [40, 0, 0],
   "components": [{"class": "Camera", "m_ClearFlags": 2}]},
 {"name": "Sun", "rotation": [50, 30, 0], "components": [{"class": "Light", "m_Type": 1,
   "m_Shadows": {"m_Type": 1, "m_CustomResolution": 2048}}]})";
        for (int c = 0; c < kCasters; ++c)
            scene << LitCubeObject(c, float(c % 40) - 19.5f, 0.5f, float(c / 40) - 2.0f);
        scene << "]}";
        WriteText(content / "scenes" / "Boot.json", scene.str());
        if (!BuildAndLoadBenchScene(content, folder / "Data", "bench_shadows"))
            return false;
        fs::remove_all(folder);
        // The device's memory decides the largest directional map: report enough for 2048.
        GetGraphicsCaps().videoMemoryMB = std::max(GetGraphicsCaps().videoMemoryMB, 512.0f);

        dynamic_array<Object*> objects(kMemTempAlloc);
        FindObjectsOfType(TypeOf<MeshRenderer>(), objects, true);
        for (Object* object : objects)
        {
            auto* renderer = static_cast<MeshRenderer*>(object);
            renderer->RefreshTransformData();
            worlds.push_back(renderer->GetRendererData().m_WorldMatrix);
            mesh = renderer->GetCachedMesh();
            material = dynamic_cast<Material*>(Object::IDToPointer(renderer->GetMaterialInstanceID(0)));
        }
        objects.clear();
        FindObjectsOfType(TypeOf<Camera>(), objects, true);
        camera = objects.empty() ? nullptr : static_cast<Camera*>(objects[0]);
        if (camera == nullptr || mesh == nullptr || material == nullptr || worlds.size() != size_t(kCasters))
        {
            std::fprintf(stderr, "bench_shadows: the scene loaded %zu cubes\n", worlds.size());
            return false;
        }

        Camera::CullForRender(*camera, results, 0);
        results.SyncJobs();
        loopContext.camera = camera;
        loopContext.cullResults = &results;
        loopContext.nodeQueue = &results.GetOrCreateRenderNodes();
        loopContext.worldToCamera = camera->GetWorldToCameraMatrix();
        loopContext.cameraPosition = camera->GetPosition();
        loopContext.targetRect = RectfToRectInt(camera->GetCameraTargetRect());
        for (const ActiveLight& active : results.activeLights.lights)
            if (active.light != nullptr && active.light->m_Type == kLightDirectional)
                sun = &active;
        if (sun == nullptr || loopContext.nodeQueue->GetNodeCount() < uint32_t(kCasters))
        {
            std::fprintf(stderr, "bench_shadows: the camera sees %u nodes%s\n", loopContext.nodeQueue->GetNodeCount(),
                         sun == nullptr ? " and no sun" : "");
            return false;
        }
        return true;
    }

    // The forward shadows' record of the sun, every cube a receiver.
    void GrowReceivers(ForwardShadows& shadows) const
    {
        const RenderNodeQueue& queue = *loopContext.nodeQueue;
        for (uint32_t n = 0; n < queue.GetNodeCount(); ++n)
            shadows.GrowLightReceiverBounds(queue.GetNode(n).rendererData.m_WorldAABB, *sun, loopContext.worldToCamera,
                                            camera->GetShadowDistance());
    }
    void Finish() { gles.device->GetApi().gl.glFinish(); }

    BenchGlesDevice gles;
    std::vector<Matrix4x4f> worlds;
    Mesh* mesh = nullptr;
    Material* material = nullptr;
    Camera* camera = nullptr;
    CullResults results;
    RenderLoopContext loopContext;
    const ActiveLight* sun = nullptr;
};

ShadowScene* Shadows()
{
    static ShadowScene* scene = [] {
        auto* made = new ShadowScene();
        if (!made->Start())
        {
            std::fprintf(stderr, "bench_shadows: the shadow scene did not start\n");
            return static_cast<ShadowScene*>(nullptr);
        }
        return made;
    }();
    return scene;
}

void ShadowMap2048With1000Casters(benchmark::State& state)
{
    ShadowScene* scene = Shadows();
    if (scene == nullptr)
    {
        state.SkipWithError("no surfaceless Mesa context or the scene did not build");
        return;
    }
    GlobalShaderState passContext;
    passContext.CopyFrom(*GetGlobalShaderState());
    int32_t width = 0;
    for (auto _ : state)
    {
        ForwardShadows shadows;
        scene->GrowReceivers(shadows);
        shadows.RenderForwardShadows(scene->loopContext, passContext);
        scene->Finish();
        const ForwardShadowedLight* record = shadows.Find(scene->sun);
        width = record != nullptr && record->map != nullptr ? record->width : 0;
        shadows.ReleaseForwardShadowMaps();
        // The end of the camera's render: its cache hands the map back, the next pass draws anew.
        scene->camera->GetLightShadowCache().Clear();
    }
    if (width != kMapSize)
        state.SkipWithError("the sun's map is not 2048 wide");
    state.counters["mapWidth"] = double(width);
    state.SetItemsProcessed(int64_t(state.iterations()) * kCasters);
}
BENCHMARK(ShadowMap2048With1000Casters)->Unit(benchmark::kMillisecond)->UseRealTime();

void PlainDepthLoop1000Draws(benchmark::State& state)
{
    ShadowScene* scene = Shadows();
    if (scene == nullptr)
    {
        state.SkipWithError("no surfaceless Mesa context or the scene did not build");
        return;
    }
    GfxDevice& device = *scene->gles.device;
    GlobalShaderState passContext;
    passContext.CopyFrom(*GetGlobalShaderState());
    Shader* shader = scene->material->GetShader();
    int32_t passIndex = 0;
    Velmar::Pass* pass = shader != nullptr ? shader->GetShadowCasterPassForSubShader(0, passIndex) : nullptr;
    if (pass == nullptr)
    {
        state.SkipWithError("the material has no shadow-caster pass");
        return;
    }
    // The sun's single cascade, as the forward shadows compute it for this camera.
    Camera& camera = *scene->camera;
    const QualitySetting& quality = GetQualitySettings().GetCurrent();
    ShadowCameraData cameraData;
    Matrix4x4f::InvertAffine(camera.GetWorldToCameraMatrix(), cameraData.cameraToWorld);
    cameraData.projection = camera.GetProjectionMatrix();
    cameraData.projectionNear = camera.GetNear();
    cameraData.projectionFar = camera.GetFar();
    cameraData.fieldOfView = camera.GetFov();
    cameraData.shadowDistance = camera.GetShadowDistance();
    cameraData.projectionMode = quality.shadowProjection;
    cameraData.nearPlaneOffset = quality.shadowNearPlaneOffset;
    ShadowSplits splits;
    ComputeShadowSplits(1, camera.GetNear(), camera.GetShadowDistance(), 0.0f, Vector3f(0, 0, 0), splits);
    Matrix4x4f axes = scene->sun->light->localToWorld;
    axes.SetPosition(Vector3f(0, 0, 0));
    ShadowCascade cascade;
    ComputeDirectionalCascade(cameraData, axes, splits, 0, kMapSize, kMapSize, 1, cascade);
    if (!cascade.valid)
    {
        state.SkipWithError("the sun's cascade is not valid");
        return;
    }
    const Matrix4x4f& view = cascade.view;
    const Matrix4x4f& projection = cascade.projection;
    const float white[4] = {1, 1, 1, 1};
    for (auto _ : state)
    {
        RenderTexture* map = GetRenderTextureTempManager().GetTemporary(kMapSize, kMapSize, kDepthFormat16,
                                                                        kRTFormatShadowmap, 0, 1, 0, 1);
        RenderTexture::SetActive(map, 0, -1, 0, 0);
        device.SetViewport({0, 0, kMapSize, kMapSize});
        GraphicsHelper::Clear(kGfxClearColor | kGfxClearDepth | kGfxClearStencil, white, 1.0f, 0);
        device.SetProjectionMatrix(projection);
        device.SetViewMatrix(view);
        const Velmar::SubProgram* applied = scene->material->ApplyPass(*pass, passContext, shader);
        MeshDrawPassState drawState = {applied != nullptr ? 0x0Bu : 0u};
        for (const Matrix4x4f& world : scene->worlds)
        {
            device.SetWorldMatrix(world);
            DrawMesh(drawState, *scene->mesh, 0);
        }
        scene->Finish();
        RenderTexture::SetActive(nullptr, 0, -1, 0, 0);
        GetRenderTextureTempManager().ReleaseTemporary(map);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kCasters);
}
BENCHMARK(PlainDepthLoop1000Draws)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace
