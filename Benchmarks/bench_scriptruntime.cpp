// Script runtime: allocation of small managed objects (collections included) against raw Boehm
// and glibc malloc, and full-collection pauses over 100,000 and 1,000,000 live objects.
//
// Pause figures are per collection: the benchmark's own time is the mean; the counters p50, p90,
// p99 and max give the histogram's shape.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <vector>

#include "scriptrt/Array.h"
#include "scriptrt/GC.h"
#include "scriptrt/Reflect.h"

namespace Bench
{

// 48 bytes: the 16-byte header, a reference and three words.
class Small : public System::Object
{
    SCRIPT_CLASS(Small, System::Object);

public:
    scriptrt::Ref<Small> next;
    int64_t a, b, c;
};
static_assert(sizeof(Small) == 48);

} // namespace Bench

SCRIPT_REFLECT(Bench::Small, "Bench", SCRIPT_FIELD(next), SCRIPT_FIELD(a), SCRIPT_FIELD(b), SCRIPT_FIELD(c));

namespace
{

using Bench::Small;
using scriptrt::Ref;

void EnsureRuntime()
{
    static const bool ready = [] {
        GC_INIT();
        return scriptrt::Initialize();
    }();
    if (!ready)
        abort();
}

// Short-lived objects, each linked to the previous one for a while (a young chain of 64).
void BM_NewSmallObject(benchmark::State& state)
{
    EnsureRuntime();
    const int64_t before = scriptrt::GCCollectionCount();
    Ref<Small> chainStart, last;
    int64_t n = 0;
    for (auto _ : state)
    {
        Ref<Small> s = scriptrt::New<Small>();
        s->a = n;
        if ((++n & 63) == 0)
            last = nullptr;
        s->next = last;
        last = s;
        benchmark::DoNotOptimize(s.object());
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["collections"] = double(scriptrt::GCCollectionCount() - before);
    state.counters["heap_MB"] = double(scriptrt::GCHeapSize()) / (1 << 20);
}
BENCHMARK(BM_NewSmallObject)->UseRealTime();

void BM_RawBoehmMalloc48(benchmark::State& state)
{
    EnsureRuntime();
    for (auto _ : state)
        benchmark::DoNotOptimize(GC_MALLOC(48));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RawBoehmMalloc48)->UseRealTime();

void BM_GlibcMallocFree48(benchmark::State& state)
{
    for (auto _ : state)
    {
        void* p = malloc(48);
        benchmark::DoNotOptimize(p);
        free(p);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GlibcMallocFree48)->UseRealTime();

// One full collection with `range(0)` live 48-byte objects, reachable from one array.
void BM_FullCollectionPause(benchmark::State& state)
{
    EnsureRuntime();
    const int64_t live = state.range(0);
    auto roots = scriptrt::Array<Ref<Small>>::New(live);
    uint32_t handle = scriptrt::GCHandleNew(roots.object());
    Ref<Small> previous;
    for (int64_t i = 0; i < live; ++i)
    {
        Ref<Small> s = scriptrt::New<Small>();
        s->a = i;
        s->next = previous;
        previous = (i % 16 == 15) ? Ref<Small>() : s;
        roots[i] = s;
    }
    scriptrt::GCCollect();
    std::vector<double> pauses;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        scriptrt::GCCollect();
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(seconds);
        pauses.push_back(seconds * 1e3);
    }
    std::sort(pauses.begin(), pauses.end());
    auto at = [&](double q) { return pauses[std::min(pauses.size() - 1, size_t(q * double(pauses.size())))]; };
    state.counters["p50_ms"] = at(0.50);
    state.counters["p90_ms"] = at(0.90);
    state.counters["p99_ms"] = at(0.99);
    state.counters["max_ms"] = pauses.back();
    state.counters["markers"] = GC_get_parallel() + 1;
    state.counters["heap_MB"] = double(scriptrt::GCHeapSize()) / (1 << 20);
    scriptrt::GCHandleFree(handle);
}
BENCHMARK(BM_FullCollectionPause)
    ->Arg(100000)
    ->Arg(1000000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(40);

} // namespace
