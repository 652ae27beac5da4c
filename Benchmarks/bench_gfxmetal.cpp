// The Metal back end's constant ring: one 100-byte draw block allocated, written and carried
// forward per draw, against memcpy of the same bytes into a std::vector at the same 64-byte
// alignment. Its pipeline-state cache: 1,000 distinct keys looked up in turn, against a std::map
// keyed by the same key bytes.
#include <benchmark/benchmark.h>

#include <array>
#include <cstring>
#include <map>
#include <vector>

#include "Kits/Metal/Metal.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/GfxDevice/metal/BuffersMetal.h"
#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"

namespace
{
const int kDraws = 1000;

void BM_ConstantRing100ByteBlocks(benchmark::State& state)
{
    mtl::SetTraceEnabled(false);
    mtl::Device* kit = new mtl::Device("Bench GPU");
    {
        ConstantRingMetal ring;
        ring.SetDevice(kit);
        uint8_t values[100];
        std::memset(values, 7, sizeof(values));
        uint32_t frame = 1;
        for (auto _ : state)
        {
            // Every frame completes before the next: the ring reuses its buffers.
            ring.StartFrame(frame, frame - 1);
            for (int draw = 0; draw < kDraws; ++draw)
            {
                ring.BeginDrawBlock();
                ring.AllocateConstantBuffer(1, sizeof(values), 0);
                ring.FinishDrawBlock(frame, frame - 1);
                std::memcpy(ring.BlockPointer(1, 0), values, sizeof(values));
                ring.CopyDrawBlockForward(frame, frame - 1);
            }
            benchmark::DoNotOptimize(ring.BlockPointer(1, 0));
            ring.EndFrameConstantRing(frame);
            ++frame;
        }
    }
    kit->release();
    mtl::SetTraceEnabled(true);
}
BENCHMARK(BM_ConstantRing100ByteBlocks);

void BM_MemcpyIntoAlignedVector(benchmark::State& state)
{
    std::vector<uint8_t> storage(static_cast<size_t>(kDraws + 1) * 128);
    uint8_t values[100];
    std::memset(values, 7, sizeof(values));
    for (auto _ : state)
    {
        size_t cursor = 0;
        for (int draw = 0; draw < kDraws; ++draw)
        {
            std::memcpy(storage.data() + cursor, values, sizeof(values));
            cursor += 128;
        }
        benchmark::DoNotOptimize(storage.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_MemcpyIntoAlignedVector);
// 1,000 keys that differ the way draws do: stream strides and the channels supplied.
std::vector<RenderPipelineKeyMetal> PipelineKeys(const GpuProgramMetal* vertex)
{
    std::vector<RenderPipelineKeyMetal> keys(kDraws);
    for (int i = 0; i < kDraws; ++i)
    {
        RenderPipelineKeyMetal& key = keys[size_t(i)];
        key.Clear();
        key.vertexProgram = vertex;
        key.channelMask = 1u | (uint32_t(i % 4) << 1);
        key.streamStrides[0] = uint8_t(12 + i / 4);
        key.colorFormats[0] = mtl::PixelFormatBGRA8Unorm;
        key.depthFormat = mtl::PixelFormatDepth32Float;
        key.sampleCount = 1;
        key.vertexBufferBase = 1;
    }
    return keys;
}

void BM_PipelineStateLookup(benchmark::State& state)
{
    mtl::SetTraceEnabled(false);
    mtl::Device* kit = new mtl::Device("Bench GPU");
    CreateTextureIdMap();
    {
        MetalDisplay display(kit, 64, 64);
        GfxDeviceMetal* device = CreateGfxDeviceMetal(display);
        GpuProgramMetal vertex(1);
        const char source[] = "vertex float4 vert() { return float4(0); }";
        device->CreateMetalProgram(vertex, 1, source, sizeof(source), "vert");
        const std::vector<RenderPipelineKeyMetal> keys = PipelineKeys(&vertex);
        for (const RenderPipelineKeyMetal& key : keys)
            device->GetRenderPipelineState(key);
        for (auto _ : state)
            for (const RenderPipelineKeyMetal& key : keys)
                benchmark::DoNotOptimize(device->GetRenderPipelineState(key));
        delete device;
    }
    DestroyTextureIdMap();
    kit->WaitIdle();
    kit->release();
    mtl::SetTraceEnabled(true);
}
BENCHMARK(BM_PipelineStateLookup);

void BM_StdMapByKeyBytes(benchmark::State& state)
{
    typedef std::array<uint8_t, sizeof(RenderPipelineKeyMetal)> Bytes;
    GpuProgramMetal vertex(1);
    const std::vector<RenderPipelineKeyMetal> keys = PipelineKeys(&vertex);
    std::map<Bytes, void*> map;
    std::vector<Bytes> lookups;
    for (const RenderPipelineKeyMetal& key : keys)
    {
        Bytes bytes;
        std::memcpy(bytes.data(), &key, sizeof(key));
        map.emplace(bytes, &map);
        lookups.push_back(bytes);
    }
    for (auto _ : state)
        for (const Bytes& bytes : lookups)
            benchmark::DoNotOptimize(map.find(bytes)->second);
}
BENCHMARK(BM_StdMapByKeyBytes);
} // namespace

BENCHMARK_MAIN();
