// UI graphics: a frame's rebuild of 500 raw images whose colours all change each iteration
// (Canvas.ForceUpdateCanvases runs the rebuild registry's pass: each image generates its quad into
// the shared vertex helper, asks its object for mesh modifiers, writes the shared mesh and hands it
// to its canvas renderer), then the canvas's batch update to the end of its geometry job; against
// the same 500 quads written into 500 meshes with Mesh.SetVertices, SetColors, SetUVs and
// SetTriangles and handed to CanvasRenderer.SetMesh in a plain script loop, followed by the same
// batch update. Both on two workers and a device that keeps the bytes.
#include <vector>

#include <benchmark/benchmark.h>

#include "Benchmarks/BenchEngine.h"
#include "Benchmarks/BenchRects.h"
#include "Benchmarks/CanvasBenchDevice.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/Camera/CameraHooks.h"
#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/Core/Jobs/JobSystem.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasManager.h"
#include "ScriptAPI/Canvas.h"
#include "ScriptAPI/CanvasRenderer.h"
#include "ScriptAPI/GameObject.h"
#include "ScriptAPI/Mesh.h"
#include "ScriptAPI/RectTransform.h"
#include "ScriptAPI/Texture2D.h"
#include "ScriptUI/Core/RawImage.h"

namespace
{
namespace QE = QuellinEngine;
using scriptrt::Ref;

constexpr int kColumns = 25, kImages = 500;
constexpr float kSize = 30.0f;

CanvasBenchDevice* g_Device;

void Start()
{
    if (IsEngineStarted())
        return;
    StartUIBenchEngine();
    DestroyJobQueue();
    CreateJobQueue("Quellin Job System", "Worker Thread", 2);
    g_Device = new CanvasBenchDevice();
    SetGfxDevice(g_Device);
    CameraHooks hooks;
    hooks.getScreenSize = &CanvasBenchScreenSize;
    SetCameraHooks(hooks);
}

// The elements' game objects stay reachable through the canvas hierarchy.
Ref<QE::Canvas> MakeGrid(bool rawImages, Ref<scriptrt::Array<Ref<QE::Component>>>& out)
{
    Ref<QE::RectTransform> root = NewBenchRect("canvas", nullptr);
    Ref<QE::Canvas> canvas = root->get_gameObject()->AddComponent<QE::Canvas>();
    canvas->set_renderMode(QE::RenderMode::ScreenSpaceOverlay);
    out = scriptrt::Array<Ref<QE::Component>>::New(kImages);
    Ref<QE::Texture2D> texture = QE::Texture2D::New(4, 4);
    for (int i = 0; i < kImages; ++i)
    {
        Ref<QE::RectTransform> rect = NewBenchRect("element", root);
        rect->set_anchorMin(QE::Vector2{0, 0});
        rect->set_anchorMax(QE::Vector2{0, 0});
        rect->set_pivot(QE::Vector2{0, 0});
        rect->set_anchoredPosition(QE::Vector2{float(i % kColumns) * 32, float(i / kColumns) * 32});
        rect->set_sizeDelta(QE::Vector2{kSize, kSize});
        Ref<QE::CanvasRenderer> renderer = rect->get_gameObject()->AddComponent<QE::CanvasRenderer>();
        if (rawImages)
        {
            Ref<QE::UI::RawImage> image = rect->get_gameObject()->AddComponent<QE::UI::RawImage>();
            image->set_texture(texture);
            (*out)[i] = image;
        }
        else
        {
            renderer->SetMaterial(QE::Canvas::GetDefaultCanvasMaterial(), texture);
            (*out)[i] = renderer;
        }
    }
    return canvas;
}

struct Scene
{
    Ref<QE::Canvas> canvas;
    Ref<scriptrt::Array<Ref<QE::Component>>> items;
    Ref<scriptrt::Array<Ref<QE::Mesh>>> meshes;
};

Scene& ImageScene()
{
    static Scene* scene = [] {
        Start();
        auto* s = new Scene();
        s->canvas = MakeGrid(true, s->items);
        GetCanvasManager().UpdateCanvasRectTransforms();
        QE::Canvas::ForceUpdateCanvases();
        return s;
    }();
    return *scene;
}

Scene& MeshScene()
{
    static Scene* scene = [] {
        Start();
        auto* s = new Scene();
        s->canvas = MakeGrid(false, s->items);
        s->meshes = scriptrt::Array<Ref<QE::Mesh>>::New(kImages);
        for (int i = 0; i < kImages; ++i)
            (*s->meshes)[i] = QE::Mesh::New();
        GetCanvasManager().UpdateCanvasRectTransforms();
        return s;
    }();
    return *scene;
}

void UpdateBatchesOf(const Ref<QE::Canvas>& canvas)
{
    auto* native = static_cast<UI::Canvas*>(canvas->GetCachedPtr());
    native->UpdateBatches(false);
    native->CompleteBatchBuild();
}

bool DrewNothing(const Ref<QE::Canvas>& canvas)
{
    return static_cast<UI::Canvas*>(canvas->GetCachedPtr())->GetBatchData().drawCalls.empty();
}

void BM_RebuildRawImages(benchmark::State& state)
{
    Scene& scene = ImageScene();
    int frame = 0;
    for (auto _ : state)
    {
        const float shade = float(++frame % 7) / 7.0f;
        for (int i = 0; i < kImages; ++i)
            scriptrt::Cast<QE::UI::RawImage>((*scene.items)[i])->set_color(QE::Color(shade, 1, 1, 1));
        QE::Canvas::ForceUpdateCanvases();
        UpdateBatchesOf(scene.canvas);
    }
    if (DrewNothing(scene.canvas))
        state.SkipWithError("the canvas drew nothing");
    state.SetItemsProcessed(state.iterations() * kImages);
}
BENCHMARK(BM_RebuildRawImages)->UseRealTime();

void BM_PlainScriptMeshes(benchmark::State& state)
{
    Scene& scene = MeshScene();
    using namespace System::Collections::Generic;
    Ref<List<QE::Vector3>> positions = List<QE::Vector3>::New();
    Ref<List<QE::Color32>> colors = List<QE::Color32>::New();
    Ref<List<QE::Vector2>> uvs = List<QE::Vector2>::New();
    Ref<List<int32_t>> triangles = List<int32_t>::New();
    for (int32_t index : {0, 1, 2, 2, 3, 0})
        triangles->Add(index);
    int frame = 0;
    for (auto _ : state)
    {
        const QE::Color32 color(QE::Color(float(++frame % 7) / 7.0f, 1, 1, 1));
        for (int i = 0; i < kImages; ++i)
        {
            const float x = float(i % kColumns) * 32, y = float(i / kColumns) * 32;
            positions->Clear();
            colors->Clear();
            uvs->Clear();
            positions->Add(QE::Vector3(x, y, 0));
            positions->Add(QE::Vector3(x, y + kSize, 0));
            positions->Add(QE::Vector3(x + kSize, y + kSize, 0));
            positions->Add(QE::Vector3(x + kSize, y, 0));
            for (int k = 0; k < 4; ++k)
                colors->Add(color);
            uvs->Add(QE::Vector2(0, 0));
            uvs->Add(QE::Vector2(0, 1));
            uvs->Add(QE::Vector2(1, 1));
            uvs->Add(QE::Vector2(1, 0));
            Ref<QE::Mesh> mesh = (*scene.meshes)[i];
            mesh->SetVertices(positions);
            mesh->SetColors(colors);
            mesh->SetUVs(0, uvs);
            mesh->SetTriangles(triangles, 0);
            scriptrt::Cast<QE::CanvasRenderer>((*scene.items)[i])->SetMesh(mesh);
        }
        UpdateBatchesOf(scene.canvas);
    }
    if (DrewNothing(scene.canvas))
        state.SkipWithError("the canvas drew nothing");
    state.SetItemsProcessed(state.iterations() * kImages);
}
BENCHMARK(BM_PlainScriptMeshes)->UseRealTime();
} // namespace
