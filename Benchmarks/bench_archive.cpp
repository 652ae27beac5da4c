// Archives and memory files:
//  - reading every node of a 64 MiB archive of LZ4 chunks (128 KiB) front to back in 64 KiB reads
//    through ArchiveStorageReader::Read, against LZ4_decompress_safe on the same chunks into one
//    buffer (the decoding alone);
//  - writing 8 MiB into a multi-block memory file in 4 KiB pieces and reading it back, against a
//    std::vector<char> append and memcpy.
#include <benchmark/benchmark.h>

#include <lz4.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#include "Benchmarks/BenchTextData.h"
#include "Runtime/Core/Files/Archive/ArchiveStorageReader.h"
#include "Runtime/Core/Files/Archive/ArchiveStorageWriter.h"
#include "Runtime/Core/Files/FileSystem/FileSystem.h"
#include "Runtime/Core/Files/FileSystem/MemoryFile.h"

namespace
{
const size_t kArchiveSize = 64u << 20;
const uint32_t kChunk = 128u << 10;
const size_t kReadSize = 64u << 10;
const size_t kNodeSize = 4u << 20;

// One archive for the whole program, with the chunks kept for the reference.
struct ArchiveFixture
{
    ArchiveFixture()
    {
        CreateFileSystem();
        path = "/tmp/quellin_bench_archive_" + std::to_string(::getpid()) + ".quellin3d";
        const std::vector<char> data = MakeTextLikeData(kArchiveSize);
        ArchiveStorageWriter writer;
        writer.Open(path.c_str(), true);
        writer.BeginBlock(false, 2, 0, kChunk);
        writer.Write(data.data(), data.size());
        for (size_t at = 0; at < data.size(); at += kNodeSize)
            writer.AddNode(("node" + std::to_string(at / kNodeSize)).c_str(), 4, at, kNodeSize);
        writer.Finish(nullptr);
        for (size_t at = 0; at < data.size(); at += kChunk)
        {
            std::vector<char> packed(LZ4_compressBound(kChunk));
            packed.resize(LZ4_compress_default(data.data() + at, packed.data(), kChunk, int(packed.size())));
            chunks.push_back(std::move(packed));
        }
    }
    ~ArchiveFixture() { std::remove(path.c_str()); }

    std::string path;
    std::vector<std::vector<char>> chunks;
};

ArchiveFixture& Fixture()
{
    static ArchiveFixture fixture;
    return fixture;
}

void BM_ArchiveReaderReadAllNodes(benchmark::State& state)
{
    ArchiveStorageReader* reader = NewArchiveStorageReader();
    if (reader->ReadHeader(Fixture().path.c_str()) != 0)
    {
        state.SkipWithError("the archive does not open");
        return;
    }
    std::vector<char> buffer(kReadSize);
    for (auto _ : state)
    {
        for (const ArchiveStorageNode& node : reader->GetNodes())
        {
            for (uint64_t at = 0; at < node.size; at += kReadSize)
            {
                uint64_t got = 0;
                if (!reader->Read(node.offset + at, kReadSize, buffer.data(), &got) || got != kReadSize)
                    state.SkipWithError("read failed");
                benchmark::DoNotOptimize(buffer.data());
            }
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kArchiveSize));
    reader->Close();
    reader->Release(kMemFile);
}
BENCHMARK(BM_ArchiveReaderReadAllNodes)->Unit(benchmark::kMillisecond);

void BM_Lz4DecompressSafeAllChunks(benchmark::State& state)
{
    const ArchiveFixture& fixture = Fixture();
    std::vector<char> out(kArchiveSize);
    for (auto _ : state)
    {
        size_t at = 0;
        for (const std::vector<char>& chunk : fixture.chunks)
        {
            const int made = LZ4_decompress_safe(chunk.data(), out.data() + at, int(chunk.size()), kChunk);
            if (made != int(kChunk))
                state.SkipWithError("decode failed");
            at += kChunk;
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kArchiveSize));
}
BENCHMARK(BM_Lz4DecompressSafeAllChunks)->Unit(benchmark::kMillisecond);

const size_t kMemorySize = 8u << 20;
const size_t kPiece = 4096;

void BM_MemoryFileWriteThenRead(benchmark::State& state)
{
    std::vector<char> piece(kPiece, 'q');
    std::vector<char> back(kPiece);
    for (auto _ : state)
    {
        MemoryFile file(kMemFile, nullptr, FileOpenMode::ReadWrite);
        for (size_t at = 0; at < kMemorySize; at += kPiece)
            file.Write(kPiece, piece.data(), nullptr);
        for (size_t at = 0; at < kMemorySize; at += kPiece)
        {
            uint64_t got = 0;
            file.ReadAt(at, kPiece, back.data(), &got);
            benchmark::DoNotOptimize(back.data());
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kMemorySize));
}
BENCHMARK(BM_MemoryFileWriteThenRead)->Unit(benchmark::kMillisecond);

void BM_VectorAppendThenMemcpy(benchmark::State& state)
{
    std::vector<char> piece(kPiece, 'q');
    std::vector<char> back(kPiece);
    for (auto _ : state)
    {
        std::vector<char> file;
        for (size_t at = 0; at < kMemorySize; at += kPiece)
            file.insert(file.end(), piece.begin(), piece.end());
        for (size_t at = 0; at < kMemorySize; at += kPiece)
        {
            std::memcpy(back.data(), file.data() + at, kPiece);
            benchmark::DoNotOptimize(back.data());
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kMemorySize));
}
BENCHMARK(BM_VectorAppendThenMemcpy)->Unit(benchmark::kMillisecond);
} // namespace
