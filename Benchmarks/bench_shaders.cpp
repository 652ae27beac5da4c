// Shader data: decoding a shader's program blob and parsing every entry, against a bare LZ4
// decode plus a copy of each entry's code; and the per-stage variant lookup of a cached keyword
// set, against a hash map keyed by the 256-bit set.
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include <benchmark/benchmark.h>
#include <lz4.h>
#include <lz4hc.h>

#include "Runtime/Shaders/ShaderBlob.h"
#include "Runtime/Shaders/ShaderTagMap.h"
#include "Runtime/Shaders/Velmar/VelmarProgram.h"

namespace
{
constexpr int kVariants = 64;

struct PackedShader
{
    std::vector<uint8_t> compressed;
    uint32_t decompressedLength = 0;
    std::vector<uint8_t> blob;
};

// 64 variants of six keyword lines (two alternatives each), with a GLSL-sized text.
const PackedShader& Shader64()
{
    static PackedShader packed = [] {
        ShaderRuntime::Initialize();
        std::vector<std::vector<uint8_t>> entries;
        for (int v = 0; v < kVariants; ++v)
        {
            BlobEntryWriter entry;
            entry.programType = 4;
            for (int k = 0; k < 6; ++k)
                if ((v >> k) & 1)
                    entry.keywords.push_back("KEYWORD_" + std::to_string(k));
            entry.code = "#version 300 es\n";
            for (const std::string& keyword : entry.keywords)
                entry.code += "#define " + keyword + " 1\n";
            for (int line = 0; line < 60; ++line)
                entry.code += "    value = value * 0.5 + texture(_Tex" + std::to_string(line % 4) + ", uv).rgba;\n";
            entry.sourceMask = 0x0D;
            entry.channels = {{0, 12}, {2, 14}, {3, 15}};
            entries.push_back(entry.Write());
        }
        PackedShader result;
        result.blob = AssembleBlob(entries);
        result.decompressedLength = uint32_t(result.blob.size());
        result.compressed.resize(size_t(LZ4_compressBound(int(result.blob.size()))));
        const int size = LZ4_compress_HC(reinterpret_cast<const char*>(result.blob.data()),
                                         reinterpret_cast<char*>(result.compressed.data()), int(result.blob.size()),
                                         int(result.compressed.size()), 9);
        result.compressed.resize(size_t(size));
        return result;
    }();
    return packed;
}

void BM_ReadShaderBlobAndParseEntries(benchmark::State& state)
{
    const PackedShader& packed = Shader64();
    std::vector<uint8_t> buffer;
    for (auto _ : state)
    {
        DecompressPlatformBlob(packed.compressed, buffer, packed.decompressedLength, uint32_t(packed.compressed.size()),
                               0);
        for (uint32_t i = 0; i < GetBlobEntryCount(buffer); ++i)
        {
            const uint8_t* begin = nullptr;
            const uint8_t* end = nullptr;
            GetBlobEntry(buffer, i, begin, end);
            SerializedSubProgram* record = ParseBlobEntry(begin, end);
            benchmark::DoNotOptimize(record);
            delete record;
        }
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ReadShaderBlobAndParseEntries);

void BM_Lz4DecodeAndCopyCode(benchmark::State& state)
{
    const PackedShader& packed = Shader64();
    std::vector<uint8_t> buffer(packed.decompressedLength);
    for (auto _ : state)
    {
        LZ4_decompress_safe(reinterpret_cast<const char*>(packed.compressed.data()),
                            reinterpret_cast<char*>(buffer.data()), int(packed.compressed.size()), int(buffer.size()));
        for (uint32_t i = 0; i < GetBlobEntryCount(buffer); ++i)
        {
            const uint8_t* begin = nullptr;
            const uint8_t* end = nullptr;
            GetBlobEntry(buffer, i, begin, end);
            std::vector<uint8_t> code(begin, end);
            benchmark::DoNotOptimize(code.data());
        }
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Lz4DecodeAndCopyCode);

std::vector<ShaderKeywordSet> VariantSets()
{
    std::vector<ShaderKeywordSet> sets;
    for (int v = 0; v < kVariants; ++v)
    {
        ShaderKeywordSet set;
        for (int k = 0; k < 6; ++k)
            if ((v >> k) & 1)
                set.Enable(40 + k * 30);
        sets.push_back(set);
    }
    return sets;
}

void BM_VariantLookupCached(benchmark::State& state)
{
    const std::vector<ShaderKeywordSet> sets = VariantSets();
    Velmar::Program* program = new Velmar::Program(sets.size(), 1);
    for (const ShaderKeywordSet& set : sets)
        program->AddSubProgram(new Velmar::SubProgram("bench", 4, "x", 1, nullptr, set));
    int32_t status = 0;
    for (const ShaderKeywordSet& set : sets)
        program->GetSubProgram(set, nullptr, status);
    size_t i = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(program->GetSubProgram(sets[i], nullptr, status));
        i = (i + 1) & (kVariants - 1);
    }
    state.SetItemsProcessed(state.iterations());
    program->Release();
}
BENCHMARK(BM_VariantLookupCached);

struct SetHash
{
    size_t operator()(const ShaderKeywordSet& set) const
    {
        size_t h = 0;
        for (uint64_t word : set.words)
            h = h * 0x9E3779B97F4A7C15ull ^ std::hash<uint64_t>()(word);
        return h;
    }
};

void BM_VariantLookupUnorderedMap(benchmark::State& state)
{
    const std::vector<ShaderKeywordSet> sets = VariantSets();
    std::unordered_map<ShaderKeywordSet, int, SetHash> map;
    for (size_t v = 0; v < sets.size(); ++v)
        map.emplace(sets[v], int(v));
    size_t i = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(map.find(sets[i]));
        i = (i + 1) & (kVariants - 1);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_VariantLookupUnorderedMap);
} // namespace

BENCHMARK_MAIN();
