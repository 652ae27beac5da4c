// Common-string lookups per second: CommonString::Find against a standard hash set of the
// same names and against a plain scan of the block, for names that hit and names that miss.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "Runtime/Core/Strings/CommonString.h"
#include "Runtime/Core/Strings/EngineString.h"

namespace
{
// Copies of every name in the block (other addresses, so Find hashes them), or near misses.
std::vector<std::string> LookupTexts(bool hits)
{
    std::vector<std::string> texts;
    const char* buffer = CommonString::GetBuffer();
    for (const char* p = buffer; p < buffer + CommonString::kBufferSize; p += std::strlen(p) + 1)
        texts.push_back(hits ? std::string(p) : std::string(p) + "_");
    return texts;
}

void EnsureTable()
{
    CommonString::StaticInitialize(nullptr);
}

void BM_CommonStringFind(benchmark::State& state)
{
    EnsureTable();
    std::vector<std::string> texts = LookupTexts(state.range(0) != 0);
    size_t i = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(CommonString::Find(texts[i].c_str()));
        if (++i == texts.size())
            i = 0;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CommonStringFind)->Arg(1)->Arg(0)->ArgNames({"hit"});

void BM_CommonStringFindInBlock(benchmark::State& state)
{
    const char* name = CommonString::GetBuffer() + 427;
    for (auto _ : state)
        benchmark::DoNotOptimize(CommonString::Find(name));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CommonStringFindInBlock);

// Reference: the standard hash set over the same names.
void BM_StdUnorderedSetFind(benchmark::State& state)
{
    std::vector<std::string> names = LookupTexts(true);
    std::unordered_set<std::string_view> set;
    for (const std::string& n : names)
        set.insert(n);
    std::vector<std::string> texts = LookupTexts(state.range(0) != 0);
    size_t i = 0;
    for (auto _ : state)
    {
        auto it = set.find(std::string_view(texts[i].c_str()));
        benchmark::DoNotOptimize(it);
        if (++i == texts.size())
            i = 0;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_StdUnorderedSetFind)->Arg(1)->Arg(0)->ArgNames({"hit"});

// Reference: what Find does without its table.
void BM_LinearBlockScan(benchmark::State& state)
{
    std::vector<std::string> texts = LookupTexts(state.range(0) != 0);
    const char* buffer = CommonString::GetBuffer();
    size_t i = 0;
    for (auto _ : state)
    {
        const char* found = nullptr;
        for (const char* p = buffer; p < buffer + CommonString::kBufferSize; p += std::strlen(p) + 1)
            if (std::strcmp(p, texts[i].c_str()) == 0)
            {
                found = p;
                break;
            }
        benchmark::DoNotOptimize(found);
        if (++i == texts.size())
            i = 0;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LinearBlockScan)->Arg(1)->Arg(0)->ArgNames({"hit"});

// Engine string against the standard string for short (inline) and long text.
template<class S>
void BM_ConstructAndAppend(benchmark::State& state)
{
    const std::string text(static_cast<size_t>(state.range(0)), 'x');
    for (auto _ : state)
    {
        S s(text.data(), text.size());
        s.append("suffix", 6);
        benchmark::DoNotOptimize(s.data());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK_TEMPLATE(BM_ConstructAndAppend, EngineString)->Arg(8)->Arg(64);
BENCHMARK_TEMPLATE(BM_ConstructAndAppend, std::string)->Arg(8)->Arg(64);
}
