// Script runtime: calls of a registered two-argument method through the raw invoker against a
// direct C++ virtual call of the same method (goal: the invoker within 5x).
#include <benchmark/benchmark.h>

#include "scriptrt/Box.h"
#include "scriptrt/GC.h"
#include "scriptrt/Invoke.h"
#include "scriptrt/Reflect.h"

namespace Bench
{

class Adder : public System::Object
{
    SCRIPT_CLASS(Adder, System::Object);

public:
    int32_t total;
    // Out of line, as a real script method is: both paths pay one call.
    __attribute__((noinline)) virtual void Add(int32_t a, float b) { total += a + int32_t(b); }
    __attribute__((noinline)) virtual int32_t Sum(int32_t a, float b) { return total + a + int32_t(b); }
};

} // namespace Bench

SCRIPT_REFLECT(Bench::Adder, "Bench", SCRIPT_FIELD(total), SCRIPT_METHOD(Add), SCRIPT_METHOD(Sum));

namespace
{

using Bench::Adder;
using scriptrt::Ref;

// Started as the engine starts it: the runtime sets up the collector (its marker threads fit
// the cores the process may use).
bool EnsureRuntime()
{
    static const bool ready = scriptrt::Initialize();
    return ready;
}

// The first pass through the collector's heap faults every page of it in, at many times the
// steady cost of an allocation; a running game has long done so. Boxes are made until the
// collector has collected once, so every allocation measured lands on memory used before.
void WarmHeap()
{
    static const bool warm = [] {
        const int64_t start = scriptrt::GCCollectionCount();
        for (int i = 0; i < (1 << 26) && scriptrt::GCCollectionCount() == start; ++i)
            benchmark::DoNotOptimize(scriptrt::Box(int32_t(i)).object());
        return true;
    }();
    (void)warm;
}

void BM_DirectVirtualCall(benchmark::State& state)
{
    if (!EnsureRuntime())
        return state.SkipWithError("runtime failed to start");
    Ref<Adder> adder = Adder::New();
    Adder* target = adder.get();
    int32_t a = 1;
    float b = 2;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(target); // an opaque pointer each time: a real virtual call
        target->Add(a, b);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DirectVirtualCall);

void RawInvoke(benchmark::State& state, const char* name)
{
    if (!EnsureRuntime())
        return state.SkipWithError("runtime failed to start");
    Ref<Adder> adder = Adder::New();
    const scriptrt::MethodInfo* m = scriptrt::FindMethodWithFlags(Adder::Class(), name, 2, 0);
    if (!m)
        return state.SkipWithError("method not registered");
    int32_t a = 1;
    float b = 2;
    void* args[] = {&a, &b};
    System::Object* exception = nullptr;
    WarmHeap();
    for (auto _ : state)
        benchmark::DoNotOptimize(scriptrt::RuntimeInvoke(m, adder.object(), args, &exception));
    state.SetItemsProcessed(state.iterations());
}
// The same void method as the direct call.
void BM_RawInvoke(benchmark::State& state)
{
    RawInvoke(state, "Add");
}
BENCHMARK(BM_RawInvoke);
// An Int32 result comes back boxed, as the engine receives it (one allocation per call).
void BM_RawInvokeBoxedResult(benchmark::State& state)
{
    RawInvoke(state, "Sum");
}
BENCHMARK(BM_RawInvokeBoxedResult);

} // namespace

BENCHMARK_MAIN();
