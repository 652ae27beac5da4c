// The temporary render-texture pool: a GetTemporary and ReleaseTemporary pair on a warm pool of 32
// descriptions (every texture already made, on a device that records nothing), against inserting
// and erasing the same description in a std::unordered_multimap. Items are pairs.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <functional>
#include <unordered_map>
#include <vector>

#include "Benchmarks/BenchEngine.h"
#include "Runtime/BaseClasses/EditorExtension.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/Tests/TestGfxDevice.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/RenderTexturePool.h"

namespace
{
const int kKeys = 32;

int32_t WidthOf(int key)
{
    return 64 + key * 8;
}

// The pool with one free texture of each description, oldest first in key order.
RenderTexturePool& WarmPool()
{
    static RenderTexturePool* pool = [] {
        StartBenchObjectModel({&RegisterClass_EditorExtension, &RegisterClass_NamedObject, &RegisterClass_Texture,
                               &RegisterClass_RenderTexture});
        static TestGfxDevice device;
        SetGfxDevice(&device);
        SetRealGfxDevice(&device);
        GraphicsCaps& caps = GetGraphicsCaps();
        caps.maxRenderTextureSize = 4096;
        caps.npotRenderTextureSupport = 2;
        for (bool& supported : caps.supportsRenderTextureFormat)
            supported = true;
        auto* made = new RenderTexturePool();
        std::vector<RenderTexture*> textures;
        for (int key = 0; key < kKeys; ++key)
            textures.push_back(made->GetTemporary(WidthOf(key), 64, 2, 0, 0, 0, 0, 1));
        for (RenderTexture* texture : textures)
            made->ReleaseTemporary(texture);
        return made;
    }();
    return *pool;
}

void BM_PoolGetAndRelease(benchmark::State& state)
{
    RenderTexturePool& pool = WarmPool();
    int key = 0;
    for (auto _ : state)
    {
        RenderTexture* texture = pool.GetTemporary(WidthOf(key), 64, 2, 0, 0, 0, 0, 1);
        benchmark::DoNotOptimize(texture);
        pool.ReleaseTemporary(texture);
        key = (key + 1) % kKeys;
    }
    if (pool.GetCreatedCount() != kKeys)
        state.SkipWithError("the pool made a texture: the description did not match");
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PoolGetAndRelease);

// The description as the pool keys it.
struct Description
{
    int32_t depthFormat, colorFormat, dimension;
    bool sRGB;
    int32_t vrUsage, antiAliasing;
    bool depthSurfaceFlag;
    int32_t width, height;
    bool operator==(const Description&) const = default;
};
struct DescriptionHash
{
    size_t operator()(const Description& d) const
    {
        size_t h = std::hash<int32_t>()(d.width);
        for (int32_t v : {d.height, d.depthFormat, d.colorFormat, d.dimension, d.vrUsage, d.antiAliasing,
                          int32_t(d.sRGB) | int32_t(d.depthSurfaceFlag) << 1})
            h = h * 31 + std::hash<int32_t>()(v);
        return h;
    }
};

void BM_UnorderedMultimapInsertErase(benchmark::State& state)
{
    std::unordered_multimap<Description, int32_t, DescriptionHash> map;
    for (int key = 0; key < kKeys; ++key)
        map.emplace(Description{2, 0, 2, false, 0, 1, false, WidthOf(key), 64}, key);
    int key = 0;
    for (auto _ : state)
    {
        auto it = map.emplace(Description{2, 0, 2, false, 0, 1, false, WidthOf(key), 64}, key);
        benchmark::DoNotOptimize(it);
        map.erase(it);
        key = (key + 1) % kKeys;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_UnorderedMultimapInsertErase);
} // namespace

BENCHMARK_MAIN();
