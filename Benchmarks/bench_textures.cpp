// Texture pixel access: GetPixels32 of a readable 1024x1024 RGBA32 texture against a memcpy of its
// bytes (the least any read of the level can cost). Items are pixels.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "Benchmarks/BenchEngine.h"
#include "Runtime/BaseClasses/EditorExtension.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/Textures/SharedTextureData.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/TextureFormat.h"

namespace
{
const int kSide = 1024;

Texture2D* BenchTexture()
{
    static Texture2D* texture = [] {
        StartBenchObjectModel({&RegisterClass_EditorExtension, &RegisterClass_NamedObject, &RegisterClass_Texture,
                               &RegisterClass_Texture2D});
        Texture2D* made = CreateTexture2D(kSide, kSide, kTexFormatRGBA32, false);
        uint8_t* bytes = made->GetTextureData()->GetData();
        for (size_t i = 0; i < size_t(kSide) * kSide * 4; ++i)
            bytes[i] = uint8_t(i * 2654435761u >> 24);
        return made;
    }();
    return texture;
}

void BM_TextureGetPixels32(benchmark::State& state)
{
    Texture2D* texture = BenchTexture();
    std::vector<ColorRGBA32> colors(size_t(kSide) * kSide);
    for (auto _ : state)
    {
        texture->GetPixels32(0, colors.data(), int32_t(colors.size()));
        benchmark::DoNotOptimize(colors.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * int64_t(kSide) * kSide);
}
BENCHMARK(BM_TextureGetPixels32);

void BM_MemcpyTextureBytes(benchmark::State& state)
{
    Texture2D* texture = BenchTexture();
    std::vector<ColorRGBA32> colors(size_t(kSide) * kSide);
    const uint8_t* bytes = texture->GetTextureData()->GetData();
    for (auto _ : state)
    {
        std::memcpy(colors.data(), bytes, colors.size() * 4);
        benchmark::DoNotOptimize(colors.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * int64_t(kSide) * kSide);
}
BENCHMARK(BM_MemcpyTextureBytes);
} // namespace

BENCHMARK_MAIN();
