// Bundle stream conversion. Copy mode: a 32 MiB LZ4HC bundle fed in 16 KiB pieces through the
// converter into a file, against writing the same bytes with fwrite. Recompression: a 32 MiB
// bundle of one streamed LZMA block converted into LZ4 chunks, against decoding the LZMA
// stream with the engine's decompressor and encoding 128 KiB chunks with LZ4_compress_HC.

#include <benchmark/benchmark.h>
#include <lz4hc.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Runtime/Core/Compression/CompressorFactory.h"
#include "Runtime/Core/Compression/IDecompressor.h"
#include "Runtime/Core/Files/Archive/ArchiveStorageConverter.h"
#include "Runtime/Core/Files/Archive/ArchiveStorageReader.h"
#include "Runtime/Core/Files/Archive/ArchiveStorageWriter.h"
#include "Runtime/Core/Files/FileSystem/FileSystem.h"

namespace
{
const size_t kBundleSize = 32u << 20;
const size_t kFeedPiece = 16u << 10;
const uint32_t kChunk = 128u << 10;

std::vector<char> MakeData(size_t size)
{
    static const char* const kWords[] = {"fleet ",   "harbour ", "destroyer ", "convoy ",
                                         "torpedo ", "radar ",   "sonar ",     "\n"};
    std::vector<char> data;
    data.reserve(size);
    uint32_t state = 777;
    while (data.size() < size)
    {
        state = state * 1664525u + 1013904223u;
        for (const char* c = kWords[(state >> 24) % 8]; *c && data.size() < size; ++c)
            data.push_back(*c);
        if ((state & 7) == 0 && data.size() < size)
            data.push_back(static_cast<char>(state >> 8));
    }
    return data;
}

std::vector<char> ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<char>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

struct Bundles
{
    Bundles()
    {
        CreateFileSystem();
        const std::string base = "/tmp/quellin_bench_bundles_" + std::to_string(::getpid());
        output = base + ".out";
        const std::vector<char> data = MakeData(kBundleSize);
        for (int kind = 0; kind < 2; ++kind)
        {
            const std::string path = base + (kind == 0 ? ".lz4hc" : ".lzma");
            ArchiveStorageWriter writer;
            writer.Open(path.c_str(), true);
            if (kind == 0)
                writer.BeginBlock(false, 3, 9, kChunk);
            else
                writer.BeginBlock(true, 1, 1, 0);
            writer.Write(data.data(), data.size());
            writer.AddNode("CAB-bench", 4, 0, data.size());
            writer.Finish(nullptr);
            (kind == 0 ? lz4hc : lzma) = ReadFile(path);
            if (kind == 1)
            {
                ArchiveStorageReader* reader = NewArchiveStorageReader();
                reader->ReadHeader(path.c_str());
                const uint64_t start = ArchiveStorageHeader::GetDataOffset(reader->GetHeader());
                lzmaStream.assign(lzma.begin() + static_cast<ptrdiff_t>(start),
                                  lzma.begin() + static_cast<ptrdiff_t>(start + reader->GetBlocks()[0].compressedSize));
                reader->Close();
                reader->Release(kMemFile);
            }
            std::remove(path.c_str());
        }
    }
    ~Bundles() { std::remove(output.c_str()); }

    std::string output;
    std::vector<char> lz4hc;
    std::vector<char> lzma;
    std::vector<char> lzmaStream;
};

Bundles& Fixture()
{
    static Bundles bundles;
    return bundles;
}

struct CopyListener : IArchiveStorageConverterListener
{
    int compression = 2;
    bool OnHeaderRead(ArchiveStorageConverter& converter, ArchiveStorageReader&) override
    {
        return converter.OpenOutput(Fixture().output.c_str(), compression, kChunk);
    }
    bool OnDirectoryRead(ArchiveStorageConverter&, ArchiveStorageReader&) override { return true; }
};

void Convert(benchmark::State& state, const std::vector<char>& source)
{
    for (auto _ : state)
    {
        CopyListener listener;
        ArchiveStorageConverter converter(&listener, false);
        for (size_t at = 0; at < source.size(); at += kFeedPiece)
            if (converter.FeedData(source.data() + at, std::min(kFeedPiece, source.size() - at)) < 0)
                state.SkipWithError("feed failed");
        uint32_t crc = 0;
        if (!converter.Finish(&crc))
            state.SkipWithError("conversion failed");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kBundleSize));
}

void BM_ConvertLz4HcBundleCopyMode(benchmark::State& state)
{
    Convert(state, Fixture().lz4hc);
}
BENCHMARK(BM_ConvertLz4HcBundleCopyMode)->Unit(benchmark::kMillisecond);

void BM_FwriteSameBytes(benchmark::State& state)
{
    const std::vector<char>& source = Fixture().lz4hc;
    for (auto _ : state)
    {
        FILE* file = std::fopen(Fixture().output.c_str(), "wb");
        for (size_t at = 0; at < source.size(); at += kFeedPiece)
            std::fwrite(source.data() + at, 1, std::min(kFeedPiece, source.size() - at), file);
        std::fclose(file);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kBundleSize));
}
BENCHMARK(BM_FwriteSameBytes)->Unit(benchmark::kMillisecond);

void BM_RecompressLzmaBundleToLz4(benchmark::State& state)
{
    Convert(state, Fixture().lzma);
}
BENCHMARK(BM_RecompressLzmaBundleToLz4)->Unit(benchmark::kMillisecond);

void BM_LzmaDecodeThenLz4CompressHC(benchmark::State& state)
{
    const std::vector<char>& stream = Fixture().lzmaStream;
    IDecompressor* decoder = CreateDecompressor(1, kMemFile);
    std::vector<char> chunk(kChunk);
    std::vector<char> packed(LZ4_compressBound(kChunk));
    for (auto _ : state)
    {
        void* decoding = nullptr;
        decoder->CreateStream(&decoding);
        size_t in = 0;
        size_t produced = 0;
        while (produced < kBundleSize)
        {
            size_t filled = 0;
            while (filled < kChunk && produced + filled < kBundleSize)
            {
                size_t sourceSize = stream.size() - in;
                size_t destinationSize = kChunk - filled;
                // The end of the stream is announced only with the step that produces it.
                const bool last = produced + kChunk >= kBundleSize;
                if (!decoder->DecompressStream(decoding, stream.data() + in, &sourceSize, chunk.data() + filled,
                                               &destinationSize, last) ||
                    (sourceSize == 0 && destinationSize == 0))
                {
                    state.SkipWithError("decode failed");
                    break;
                }
                in += sourceSize;
                filled += destinationSize;
            }
            if (filled == 0)
                break;
            benchmark::DoNotOptimize(LZ4_compress_HC(chunk.data(), packed.data(), static_cast<int>(filled),
                                                     static_cast<int>(packed.size()), 1));
            produced += filled;
        }
        decoder->ReleaseStream(decoding);
    }
    DestroyDecompressor(decoder, kMemFile);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kBundleSize));
}
BENCHMARK(BM_LzmaDecodeThenLz4CompressHC)->Unit(benchmark::kMillisecond);
} // namespace
