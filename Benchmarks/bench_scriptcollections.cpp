// Script runtime collections and delegates: List`1 add and iterate against std::vector, and
// delegate invocation (single and a chain of four) against a plain C++ member call.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include "scriptrt/Collections.h"
#include "scriptrt/Delegate.h"
#include "scriptrt/GC.h"
#include "scriptrt/Reflect.h"

namespace BenchCollections
{

SCRIPT_DELEGATE(Tick, "Bench", void(int32_t));

class Counter : public System::Object
{
    SCRIPT_CLASS(Counter, System::Object);

public:
    int64_t total;
    __attribute__((noinline)) void Add(int32_t v) { total += v; }
};

} // namespace BenchCollections

SCRIPT_REFLECT(BenchCollections::Counter, "Bench", SCRIPT_FIELD(total), SCRIPT_METHOD(Add));

namespace
{

using namespace BenchCollections;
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

void BM_ListAdd(benchmark::State& state)
{
    EnsureRuntime();
    const int32_t n = int32_t(state.range(0));
    for (auto _ : state)
    {
        auto list = List<int32_t>::New();
        for (int32_t i = 0; i < n; ++i)
            list->Add(i);
        benchmark::DoNotOptimize(list.object());
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_ListAdd)->Arg(1000);

void BM_StdVectorPushBack(benchmark::State& state)
{
    const int32_t n = int32_t(state.range(0));
    for (auto _ : state)
    {
        std::vector<int32_t> v;
        for (int32_t i = 0; i < n; ++i)
            v.push_back(i);
        benchmark::DoNotOptimize(v.data());
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_StdVectorPushBack)->Arg(1000);

void BM_ListIterate(benchmark::State& state)
{
    EnsureRuntime();
    auto list = List<int32_t>::New();
    for (int32_t i = 0; i < int32_t(state.range(0)); ++i)
        list->Add(i);
    for (auto _ : state)
    {
        int64_t sum = 0;
        for (int32_t v : *list)
            sum += v;
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ListIterate)->Arg(1000);

void BM_StdVectorIterate(benchmark::State& state)
{
    std::vector<int32_t> v;
    for (int32_t i = 0; i < int32_t(state.range(0)); ++i)
        v.push_back(i);
    for (auto _ : state)
    {
        int64_t sum = 0;
        for (int32_t x : v)
            sum += x;
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_StdVectorIterate)->Arg(1000);

void BM_DelegateInvoke(benchmark::State& state)
{
    EnsureRuntime();
    auto counter = Counter::New();
    Ref<Tick> tick = scriptrt::Bind<&Counter::Add>(counter);
    for (int i = 1; i < state.range(0); ++i)
        tick = System::Delegate::Combine(tick, Ref<Tick>(scriptrt::Bind<&Counter::Add>(counter)));
    for (auto _ : state)
        tick->Invoke(1);
    benchmark::DoNotOptimize(counter->total);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DelegateInvoke)->Arg(1)->Arg(4);

void BM_DirectMemberCall(benchmark::State& state)
{
    EnsureRuntime();
    auto counter = Counter::New();
    Counter* c = counter.get();
    for (auto _ : state)
        c->Add(1);
    benchmark::DoNotOptimize(counter->total);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DirectMemberCall);

} // namespace
