// Class library data types: LINQ's OrderBy over 100,000 records against std::stable_sort on the
// same keys, DateTime.Now against clock_gettime plus localtime_r, and Guid.NewGuid plus ToString
// against libuuid's random generator plus unparse.
#include <benchmark/benchmark.h>
#include <uuid/uuid.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <vector>

#include "scriptrt/DateTime.h"
#include "scriptrt/GC.h"
#include "scriptrt/Guid.h"
#include "scriptrt/Linq.h"
#include "scriptrt/String.h"

namespace
{

using scriptrt::Ref;
using System::Collections::Generic::List;

void EnsureRuntime()
{
    static const bool ready = [] {
        GC_INIT();
        return scriptrt::Initialize();
    }();
    if (!ready)
        abort();
}

constexpr int32_t kRecords = 100000;

// A record's sort key: one of 1,000 ranks, so many records tie.
int32_t KeyOf(int32_t i)
{
    return int32_t((uint32_t(i) * 2654435761u) >> 22) % 1000;
}

void BM_OrderBy(benchmark::State& state)
{
    EnsureRuntime();
    auto records = List<int32_t>::New();
    for (int32_t i = 0; i < kRecords; ++i)
        records->Add(i);
    for (auto _ : state)
    {
        auto sorted = System::Linq::Enumerable::OrderBy(records, [](int32_t r) { return KeyOf(r); }).ToList();
        benchmark::DoNotOptimize(sorted.object());
    }
    state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_OrderBy)->Unit(benchmark::kMillisecond);

void BM_StdStableSort(benchmark::State& state)
{
    std::vector<int32_t> records(kRecords);
    for (int32_t i = 0; i < kRecords; ++i)
        records[size_t(i)] = i;
    for (auto _ : state)
    {
        std::vector<int32_t> sorted = records;
        std::stable_sort(sorted.begin(), sorted.end(), [](int32_t a, int32_t b) { return KeyOf(a) < KeyOf(b); });
        benchmark::DoNotOptimize(sorted.data());
    }
    state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_StdStableSort)->Unit(benchmark::kMillisecond);

void BM_DateTimeNow(benchmark::State& state)
{
    EnsureRuntime();
    for (auto _ : state)
        benchmark::DoNotOptimize(System::DateTime::get_Now().dateData);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DateTimeNow);

void BM_ClockGettimeLocaltime(benchmark::State& state)
{
    for (auto _ : state)
    {
        timespec ts;
        clock_gettime(CLOCK_REALTIME, &ts);
        tm parts;
        localtime_r(&ts.tv_sec, &parts);
        benchmark::DoNotOptimize(parts.tm_gmtoff);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ClockGettimeLocaltime);

void BM_GuidNewGuidToString(benchmark::State& state)
{
    EnsureRuntime();
    for (auto _ : state)
    {
        Ref<System::String> text = System::Guid::NewGuid().ToString();
        benchmark::DoNotOptimize(text.object());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GuidNewGuidToString);

void BM_UuidGenerateUnparse(benchmark::State& state)
{
    for (auto _ : state)
    {
        uuid_t id;
        uuid_generate_random(id);
        char text[37];
        uuid_unparse_lower(id, text);
        benchmark::DoNotOptimize(text);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_UuidGenerateUnparse);

} // namespace
