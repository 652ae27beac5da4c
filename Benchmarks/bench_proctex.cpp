// The procedural-texture kit: one 512 x 512 material (4-octave noise through a gradient map,
// multiplied by bricks) with the bricks' normal map, linked and computed into RGBA 8-bit on one
// worker, against the same steps written as plain loops; and a second computation after an
// input that feeds only the final blend changes, against the first computation. Items are
// output texels.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "Kits/ProceduralTextures/ProcTexGraph.h"
#include "Kits/ProceduralTextures/ProceduralTextures.h"

namespace
{
using namespace proctex;

constexpr int32_t kLog2 = 9;
constexpr int32_t kSide = 1 << kLog2;

void* Allocate(void*, size_t size, size_t alignment)
{
    return std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment);
}
void Release(void*, void* block)
{
    std::free(block);
}
void Deliver(void*, SubstanceHandle*, const SubstanceOutputData* output)
{
    benchmark::DoNotOptimize(static_cast<uint8_t*>(output->pixels)[0]);
    std::free(output->pixels);
}

struct Material
{
    Package package;
    uint32_t diffuse = 0, normal = 0, opacity = 0;
};

Material MakeMaterial()
{
    Material m;
    Graph g;
    g.name = "Bench";
    Input size;
    size.id = 1;
    size.name = "$outputsize";
    size.kind = kSubstanceKindInt2;
    size.type = kSubstanceInputInt2;
    size.defaults[0] = size.defaults[1] = kLog2;
    g.inputs.push_back(size);
    Input opacity;
    opacity.id = m.opacity = 2;
    opacity.name = "opacity";
    opacity.kind = kSubstanceKindFloat;
    opacity.type = kSubstanceInputFloat;
    opacity.defaults[0] = FloatBits(1.0f);
    g.inputs.push_back(opacity);
    auto node = [&](NodeType type, uint16_t mode, std::vector<uint32_t> refs) {
        Node n;
        n.type = type;
        n.mode = mode;
        const NodeSchema& schema = Schema(type);
        refs.resize(schema.refCount, kNoNode);
        n.refs = refs;
        n.params.resize(ParamSlots(type));
        for (uint32_t p = 0; p < schema.paramCount; ++p)
            for (uint32_t c = 0; c < schema.params[p].components; ++c)
                n.params[ParamSlot(type, p) + c].value = schema.params[p].defaults[c];
        g.nodes.push_back(n);
        return uint32_t(g.nodes.size() - 1);
    };
    const uint32_t noise = node(NodeType::Noise, 0, {});
    const uint32_t map = node(NodeType::GradientMap, 0, {noise});
    g.nodes[map].stops = {{0, {0.2f, 0.1f, 0.05f, 1}}, {1, {0.9f, 0.8f, 0.6f, 1}}};
    const uint32_t bricks = node(NodeType::Bricks, 0, {});
    const uint32_t blend = node(NodeType::Blend, 1, {map, bricks});
    g.nodes[blend].params[0].bound = 1;
    g.nodes[blend].params[0].input = 1;
    const uint32_t bump = node(NodeType::Normal, 0, {bricks});
    Output d;
    d.id = m.diffuse = 3;
    d.name = "diffuse";
    d.node = blend;
    g.outputs.push_back(d);
    Output n;
    n.id = m.normal = 4;
    n.name = "normal";
    n.node = bump;
    n.channels = ChannelMode::Rgb;
    g.outputs.push_back(n);
    m.package.graphs.push_back(g);
    return m;
}

struct Linker
{
    SubstanceLinkerContext* context = nullptr;
    SubstanceLinkerHandle* handle = nullptr;
    const void* data = nullptr;
    size_t size = 0;

    explicit Linker(const Material& m)
    {
        const std::vector<uint8_t> assembly = WriteAssembly(m.package);
        SubstanceLinker::ContextInit(&context, kSubstanceLinkerApiVersion, kSubstanceLinkerPlatform);
        SubstanceLinker::HandleInit(context, &handle);
        substanceLinkerHandlePushAssemblyMemory(handle, assembly.data(), assembly.size());
        substanceLinkerHandleSelectOutputs(handle, kSubstanceSelectOutput, m.diffuse);
        substanceLinkerHandleSelectOutputs(handle, kSubstanceSelectOutput, m.normal);
        substanceLinkerHandleLink(handle, &data, &size);
    }
    ~Linker()
    {
        SubstanceLinker::HandleOpA(handle);
        SubstanceLinker::ContextRelease(context);
    }
};

void OneWorker(SubstanceHandle* handle)
{
    uint8_t block[kSubstanceResourcesSize] = {};
    for (int i = 0; i < 32; ++i)
        block[4 + i] = i == 0 ? 9 : 1;
    block[75] = 0x10; // 256 MiB: every picture stays
    SubstanceEngine::HandleOpB(handle, 0, block, nullptr, 0);
}

void Compute(SubstanceHandle* handle, const Material& m)
{
    const uint32_t ids[2] = {m.diffuse, m.normal};
    SubstanceEngine::HandlePushOutputs(handle, kSubstancePushIdentifiers, ids, 2, nullptr);
    SubstanceEngine::HandleCompute(handle, 0);
}

const SubstanceEngineCallbacks kCallbacks{nullptr, Allocate, Release, Deliver};

void BM_KitLinkAndCompute(benchmark::State& state)
{
    const Material m = MakeMaterial();
    SubstanceContext* context = nullptr;
    SubstanceEngine::ContextInit(&context, &kCallbacks);
    for (auto _ : state)
    {
        const Linker linker(m);
        SubstanceHandle* handle = nullptr;
        substanceHandleInit(&handle, context, linker.data, linker.size, nullptr);
        OneWorker(handle);
        Compute(handle, m);
        SubstanceEngine::HandleRelease(handle);
    }
    SubstanceEngine::ContextRelease(context);
    state.SetItemsProcessed(int64_t(state.iterations()) * kSide * kSide);
}
BENCHMARK(BM_KitLinkAndCompute)->Unit(benchmark::kMillisecond);

void BM_KitFirstCompute(benchmark::State& state)
{
    const Material m = MakeMaterial();
    const Linker linker(m);
    SubstanceContext* context = nullptr;
    SubstanceEngine::ContextInit(&context, &kCallbacks);
    for (auto _ : state)
    {
        SubstanceHandle* handle = nullptr;
        substanceHandleInit(&handle, context, linker.data, linker.size, nullptr);
        OneWorker(handle);
        Compute(handle, m);
        SubstanceEngine::HandleRelease(handle);
    }
    SubstanceEngine::ContextRelease(context);
    state.SetItemsProcessed(int64_t(state.iterations()) * kSide * kSide);
}
BENCHMARK(BM_KitFirstCompute)->Unit(benchmark::kMillisecond);

void BM_KitComputeAfterBlendInputChange(benchmark::State& state)
{
    const Material m = MakeMaterial();
    const Linker linker(m);
    SubstanceContext* context = nullptr;
    SubstanceEngine::ContextInit(&context, &kCallbacks);
    SubstanceHandle* handle = nullptr;
    substanceHandleInit(&handle, context, linker.data, linker.size, nullptr);
    OneWorker(handle);
    Compute(handle, m);
    float opacity = 1.0f;
    for (auto _ : state)
    {
        opacity = opacity == 1.0f ? 0.5f : 1.0f;
        const float value[4] = {opacity, 0, 0, 0};
        SubstanceEngine::HandleOpC(handle, 0, 1, kSubstanceInputFloat, value, nullptr);
        Compute(handle, m);
    }
    SubstanceEngine::HandleRelease(handle);
    SubstanceEngine::ContextRelease(context);
    state.SetItemsProcessed(int64_t(state.iterations()) * kSide * kSide);
}
BENCHMARK(BM_KitComputeAfterBlendInputChange)->Unit(benchmark::kMillisecond);

// ---- the same steps as plain loops ----------------------------------------------------------------

uint32_t Hash(uint32_t x, uint32_t y, uint32_t seed)
{
    uint32_t h = seed * 0x9E3779B9u ^ x * 0x85EBCA6Bu ^ y * 0xC2B2AE35u;
    h ^= h >> 16;
    h *= 0x7FEB352Du;
    h ^= h >> 15;
    h *= 0x846CA68Bu;
    h ^= h >> 16;
    return h;
}

float Gradient(float px, float py, int32_t period, uint32_t seed)
{
    static const float kDirections[8][2] = {{1, 0},
                                            {-1, 0},
                                            {0, 1},
                                            {0, -1},
                                            {0.70710678f, 0.70710678f},
                                            {-0.70710678f, 0.70710678f},
                                            {0.70710678f, -0.70710678f},
                                            {-0.70710678f, -0.70710678f}};
    const int32_t ix = int32_t(std::floor(px)), iy = int32_t(std::floor(py));
    const float fx = px - float(ix), fy = py - float(iy);
    auto corner = [&](int32_t cx, int32_t cy, float dx, float dy) {
        const float* g = kDirections[Hash(uint32_t(((cx % period) + period) % period),
                                          uint32_t(((cy % period) + period) % period), seed) &
                                     7];
        return g[0] * dx + g[1] * dy;
    };
    const float n00 = corner(ix, iy, fx, fy), n10 = corner(ix + 1, iy, fx - 1, fy);
    const float n01 = corner(ix, iy + 1, fx, fy - 1), n11 = corner(ix + 1, iy + 1, fx - 1, fy - 1);
    const float sx = fx * fx * fx * (fx * (fx * 6 - 15) + 10), sy = fy * fy * fy * (fy * (fy * 6 - 15) + 10);
    const float top = n00 + (n10 - n00) * sx, bottom = n01 + (n11 - n01) * sx;
    return top + (bottom - top) * sy;
}

void BM_PlainLoops(benchmark::State& state)
{
    std::vector<float> noise(size_t(kSide) * kSide), bricks(noise.size());
    std::vector<uint8_t> diffuse(noise.size() * 4), normal(noise.size() * 4);
    for (auto _ : state)
    {
        for (int32_t y = 0; y < kSide; ++y)
            for (int32_t x = 0; x < kSide; ++x)
            {
                const float u = (float(x) + 0.5f) / kSide, v = (float(y) + 0.5f) / kSide;
                float sum = 0, amplitude = 1, total = 0;
                for (int32_t k = 0, f = 4; k < 4; ++k, f *= 2)
                {
                    sum += Gradient(u * float(f), v * float(f), f, 1013u * uint32_t(k)) * amplitude;
                    total += amplitude;
                    amplitude *= 0.5f;
                }
                noise[size_t(y) * kSide + size_t(x)] =
                    std::fmin(std::fmax(0.5f + sum / total * 0.70710678f, 0.0f), 1.0f);
                // Bricks: 8 rows, 4 columns, half offset, mortar and bevel 0.1 brick heights.
                const float ry = v * 8, row = std::floor(ry), fy = ry - row;
                float bx = u * 4 + (int32_t(row) & 1 ? 0.5f : 0.0f);
                bx -= std::floor(bx);
                const float dx = std::fmin(bx, 1 - bx) * 2, dy = std::fmin(fy, 1 - fy);
                const float d = std::fmin(dx, dy) - 0.05f;
                bricks[size_t(y) * kSide + size_t(x)] = d < 0 ? 0.0f : std::fmin(d / 0.1f, 1.0f);
            }
        for (int32_t y = 0; y < kSide; ++y)
            for (int32_t x = 0; x < kSide; ++x)
            {
                const size_t i = size_t(y) * kSide + size_t(x);
                const float t = noise[i];
                const float ramp[3] = {0.2f + 0.7f * t, 0.1f + 0.7f * t, 0.05f + 0.55f * t};
                for (int c = 0; c < 3; ++c)
                    diffuse[i * 4 + size_t(c)] = uint8_t(ramp[c] * bricks[i] * 255.0f + 0.5f);
                diffuse[i * 4 + 3] = 255;
                const float l = bricks[size_t(y) * kSide + size_t((x + kSide - 1) % kSide)];
                const float r = bricks[size_t(y) * kSide + size_t((x + 1) % kSide)];
                const float up = bricks[size_t((y + kSide - 1) % kSide) * kSide + size_t(x)];
                const float down = bricks[size_t((y + 1) % kSide) * kSide + size_t(x)];
                const float nx = -(r - l) * 0.5f * kSide, ny = -(up - down) * 0.5f * kSide;
                const float length = std::sqrt(nx * nx + ny * ny + 1);
                normal[i * 4 + 0] = uint8_t((0.5f + 0.5f * nx / length) * 255 + 0.5f);
                normal[i * 4 + 1] = uint8_t((0.5f + 0.5f * ny / length) * 255 + 0.5f);
                normal[i * 4 + 2] = uint8_t((0.5f + 0.5f / length) * 255 + 0.5f);
                normal[i * 4 + 3] = 255;
            }
        benchmark::DoNotOptimize(diffuse.data());
        benchmark::DoNotOptimize(normal.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kSide * kSide);
}
BENCHMARK(BM_PlainLoops)->Unit(benchmark::kMillisecond);
} // namespace
