// The Metal back end's constant ring: one 100-byte draw block allocated, written and carried
// forward per draw, against memcpy of the same bytes into a std::vector at the same 64-byte
// alignment.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "Kits/Metal/Metal.h"
#include "Runtime/GfxDevice/metal/BuffersMetal.h"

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
} // namespace

BENCHMARK_MAIN();
