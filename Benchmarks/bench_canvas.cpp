// Re-batching a UI canvas against a plain loop doing the same essential work.
//
//   CanvasRebatch500Quads     a canvas of 500 quads (a 25 x 20 grid of 30-pixel elements, two
//                             materials): one renderer's colour set, then UpdateBatches to the end
//                             of the canvas's geometry job (collection is not redone: only the
//                             renderer sync, the four batch jobs and the geometry writes), on two
//                             workers and a device that keeps the bytes
//   PlainSortAndWrite500Quads the same 500 quads' records sorted by material, texture and order
//                             with std::sort, then transformed, coloured and written into one
//                             vertex and one index array in a plain loop
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "Benchmarks/BenchEngine.h"
#include "Benchmarks/CanvasBenchDevice.h"
#include "Runtime/BaseClasses/ComponentRules.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Transform/RectTransform.h"
#include "Runtime/Camera/CameraHooks.h"
#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/Core/Jobs/JobSystem.h"
#include "Runtime/Core/Math/ColorRGBA32.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasManager.h"
#include "Runtime/UI/CanvasRenderer.h"

namespace
{
constexpr int kColumns = 25, kRows = 20, kQuads = kColumns * kRows;
constexpr float kSize = 30.0f;

struct Scene
{
    CanvasBenchDevice device;
    UI::Canvas* canvas = nullptr;
    std::vector<UI::CanvasRenderer*> renderers;
    Material* materials[2] = {};

    Scene()
    {
        EngineStartupOptions options;
        options.scriptRuntime = false;
        options.playerPreferences = false;
        options.graphicsDevice = false;
        StartBenchEngine(options);
        DestroyJobQueue();
        CreateJobQueue("Quellin Job System", "Worker Thread", 2);
        SetGfxDevice(&device);
        CameraHooks hooks;
        hooks.getScreenSize = &CanvasBenchScreenSize;
        SetCameraHooks(hooks);
        GameObject* root = CreateGameObjectWithTransform("canvas");
        AddComponentByClassName(*root, "RectTransform", nullptr);
        canvas = static_cast<UI::Canvas*>(AddComponentOfClass(*root, 223));
        canvas->SetRenderMode(UI::Canvas::kScreenSpaceOverlay);
        Mesh* quad = NewMesh();
        const Vector3f positions[4] = {{0, 0, 0}, {0, kSize, 0}, {kSize, kSize, 0}, {kSize, 0, 0}};
        const uint32_t indices[6] = {0, 1, 2, 2, 3, 0};
        quad->SetVertices(positions, 4);
        quad->SetIndices32(indices, 6, 0, kPrimitiveTriangles, true);
        materials[0] = Material::CreateMaterial(nullptr, 0);
        materials[1] = Material::CreateMaterial(nullptr, 0);
        Transform* parent = static_cast<Transform*>(root->GetTransformComponent());
        for (int i = 0; i < kQuads; ++i)
        {
            GameObject* go = CreateGameObjectWithTransform("quad");
            AddComponentByClassName(*go, "RectTransform", nullptr);
            RectTransform* rect = go->QueryComponent<RectTransform>();
            rect->SetParent(parent, Transform::kLocalPositionStays);
            rect->SetAnchorMin(Vector2f(0, 0));
            rect->SetAnchorMax(Vector2f(0, 0));
            rect->SetPivot(Vector2f(0, 0));
            rect->SetAnchoredPosition(Vector2f(float(i % kColumns) * 32, float(i / kColumns) * 32));
            rect->SetSizeDelta(Vector2f(kSize, kSize));
            auto* r = static_cast<UI::CanvasRenderer*>(AddComponentOfClass(*go, 222));
            r->SetMesh(quad);
            r->SetMaterialCount(1);
            r->SetMaterial(materials[(i / 7) % 2], 0);
            renderers.push_back(r);
        }
        CanvasManager& manager = GetCanvasManager();
        manager.UpdateCanvasRectTransforms();
        manager.WillRenderCanvases();
        canvas->CompleteBatchBuild();
    }
};

Scene& GetScene()
{
    static Scene* scene = new Scene();
    return *scene;
}

void CanvasRebatch500Quads(benchmark::State& state)
{
    Scene& scene = GetScene();
    int next = 0;
    for (auto _ : state)
    {
        const float shade = float(next % 7) / 7.0f;
        scene.renderers[size_t(next++ % kQuads)]->SetColor(ColorRGBAf(shade, 1, 1, 1));
        scene.canvas->UpdateBatches(false);
        scene.canvas->CompleteBatchBuild();
    }
    if (scene.canvas->GetBatchData().drawCalls.empty())
        state.SkipWithError("the canvas drew nothing");
    state.SetItemsProcessed(state.iterations() * kQuads);
}
BENCHMARK(CanvasRebatch500Quads)->UseRealTime();

struct PlainRecord
{
    int32_t material;
    int32_t texture;
    int32_t order;
    Matrix4x4f matrix;
    ColorRGBAf color;
};

void PlainSortAndWrite500Quads(benchmark::State& state)
{
    std::vector<PlainRecord> records(kQuads);
    for (int i = 0; i < kQuads; ++i)
    {
        records[size_t(i)].material = (i / 7) % 2;
        records[size_t(i)].texture = 0;
        records[size_t(i)].order = i;
        records[size_t(i)].matrix.SetTranslate(Vector3f(float(i % kColumns) * 32, float(i / kColumns) * 32, 0));
        records[size_t(i)].color = ColorRGBAf(1, 1, 1, 1);
    }
    const Vector3f corners[4] = {{0, 0, 0}, {0, kSize, 0}, {kSize, kSize, 0}, {kSize, 0, 0}};
    const uint16_t quad[6] = {0, 1, 2, 2, 3, 0};
    std::vector<uint8_t> vertices(size_t(kQuads) * 4 * 60);
    std::vector<uint16_t> indices(size_t(kQuads) * 6);
    std::vector<PlainRecord> sorted;
    int next = 0;
    for (auto _ : state)
    {
        records[size_t(next % kQuads)].color.r = float((next + 1) % 7) / 7.0f;
        ++next;
        sorted = records;
        std::sort(sorted.begin(), sorted.end(), [](const PlainRecord& a, const PlainRecord& b) {
            if (a.material != b.material)
                return a.material < b.material;
            if (a.texture != b.texture)
                return a.texture < b.texture;
            return a.order < b.order;
        });
        uint8_t* v = vertices.data();
        uint16_t* ix = indices.data();
        for (int q = 0; q < kQuads; ++q)
        {
            const PlainRecord& r = sorted[size_t(q)];
            const ColorRGBA32 c(r.color);
            for (int k = 0; k < 4; ++k, v += 60)
            {
                const Vector3f p = r.matrix.MultiplyPoint3(corners[k]);
                const Vector3f n = r.matrix.MultiplyVector3(Vector3f(0, 0, -1));
                const float block[3] = {p.x, p.y, p.z}, normal[3] = {n.x, n.y, n.z}, uv[4] = {0, 0, 0, 0},
                            tangent[4] = {1, 0, 0, -1};
                std::memcpy(v, block, 12);
                std::memcpy(v + 12, normal, 12);
                std::memcpy(v + 24, &c, 4);
                std::memcpy(v + 28, uv, 16);
                std::memcpy(v + 44, tangent, 16);
            }
            for (int k = 0; k < 6; ++k)
                *ix++ = uint16_t(quad[k] + 4 * q);
        }
        benchmark::DoNotOptimize(vertices.data());
        benchmark::DoNotOptimize(indices.data());
    }
    state.SetItemsProcessed(state.iterations() * kQuads);
}
BENCHMARK(PlainSortAndWrite500Quads)->UseRealTime();
} // namespace
