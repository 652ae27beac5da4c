// LZ4 decompression throughput (bytes per second of decoded output): the engine's decoder
// reached through the IDecompressor interface, against calling liblz4 directly, for
// 64 KiB blocks (streamed archive windows) and 1 MiB blocks (whole archive blocks).
#include <benchmark/benchmark.h>

#include <lz4.h>

#include <cstdint>
#include <vector>

#include "Benchmarks/BenchTextData.h"
#include "Runtime/Core/Compression/CompressorFactory.h"

namespace
{
struct Block
{
    explicit Block(size_t size)
        : data(MakeTextLikeData(size)), packed(LZ4_compressBound(static_cast<int>(size))), out(size)
    {
        packed.resize(
            LZ4_compress_default(data.data(), packed.data(), static_cast<int>(size), static_cast<int>(packed.size())));
    }
    std::vector<char> data;
    std::vector<char> packed;
    std::vector<char> out;
};

void BM_Lz4DecompressInterface(benchmark::State& state)
{
    Block block(static_cast<size_t>(state.range(0)));
    IDecompressor* decoder = CreateDecompressor(kCompressionLz4, kMemFile);
    benchmark::DoNotOptimize(decoder);
    for (auto _ : state)
    {
        size_t inSize = block.packed.size();
        size_t outSize = block.out.size();
        if (!decoder->Decompress(block.packed.data(), &inSize, block.out.data(), &outSize) ||
            outSize != block.data.size())
            state.SkipWithError("decode failed");
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
    DestroyDecompressor(decoder, kMemFile);
}

void BM_Lz4DecompressDirect(benchmark::State& state)
{
    Block block(static_cast<size_t>(state.range(0)));
    for (auto _ : state)
    {
        const int produced =
            LZ4_decompress_safe(block.packed.data(), block.out.data(), static_cast<int>(block.packed.size()),
                                static_cast<int>(block.out.size()));
        if (produced != static_cast<int>(block.data.size()))
            state.SkipWithError("decode failed");
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}
}

BENCHMARK(BM_Lz4DecompressInterface)->Arg(64 << 10)->Arg(1 << 20);
BENCHMARK(BM_Lz4DecompressDirect)->Arg(64 << 10)->Arg(1 << 20);
