// Script runtime reflection: MethodInfo.Invoke of a two-argument method against the raw invoker
// (goal: within 3x), a delegate made from a method record against one bound in code (the call
// persistent listeners make), and persistent events: an int event with one persistent and one
// runtime listener against a combined delegate of the same two methods (goal: within 3x), and a
// parameterless event, which allocates nothing (the "bytes" counter, per invocation).
#include <benchmark/benchmark.h>

#include "ScriptAPI/Events/PersistentEvent.h"
#include "scriptrt/Delegate.h"
#include "scriptrt/GC.h"
#include "scriptrt/Invoke.h"
#include "scriptrt/Reflect.h"
#include "scriptrt/Reflection.h"
#include "scriptrt/String.h"

namespace Bench
{

class Listener : public System::Object
{
    SCRIPT_CLASS(Listener, System::Object);

public:
    int32_t total;
    // Out of line, as a real script method is.
    __attribute__((noinline)) virtual void Add(int32_t a, float b) { total += a + int32_t(b); }
    __attribute__((noinline)) virtual void Fire(int32_t a) { total += a; }
    __attribute__((noinline)) virtual void Count(int32_t) { ++total; }
    __attribute__((noinline)) virtual void Tick() { ++total; }
    __attribute__((noinline)) virtual void Tock() { total += 2; }
};

SCRIPT_DELEGATE(IntAction, "Bench", void(int32_t));

} // namespace Bench

SCRIPT_REFLECT(Bench::Listener, "Bench", SCRIPT_FIELD(total), SCRIPT_METHOD(Add), SCRIPT_METHOD(Fire),
               SCRIPT_METHOD(Count), SCRIPT_METHOD(Tick), SCRIPT_METHOD(Tock));

namespace
{

using Bench::IntAction;
using Bench::Listener;
using scriptrt::Ref;

bool EnsureRuntime()
{
    static const bool ready = [] {
        GC_INIT();
        if (!scriptrt::Initialize())
            return false;
        // Touch the collector's initial heap once: its first use faults every page in, which would
        // otherwise land on whichever allocating benchmark runs first.
        for (int i = 0; i < (1 << 21); ++i)
            benchmark::DoNotOptimize(scriptrt::Box(int32_t(i)).object());
        return true;
    }();
    return ready;
}

Ref<System::Type> ListenerType()
{
    return Ref<System::Type>(scriptrt::ClassGetTypeObject(Listener::Class()));
}

void BM_RawInvoker(benchmark::State& state)
{
    if (!EnsureRuntime())
        return state.SkipWithError("runtime failed to start");
    Ref<Listener> target = Listener::New();
    const scriptrt::MethodInfo* m = scriptrt::FindMethodWithFlags(Listener::Class(), "Add", 2, 0);
    int32_t a = 1;
    float b = 2;
    void* args[] = {&a, &b};
    System::Object* exception = nullptr;
    for (auto _ : state)
        benchmark::DoNotOptimize(scriptrt::RuntimeInvoke(m, target.object(), args, &exception));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RawInvoker);

void BM_MethodInfoInvoke(benchmark::State& state, bool widen)
{
    if (!EnsureRuntime())
        return state.SkipWithError("runtime failed to start");
    Ref<Listener> target = Listener::New();
    auto method = ListenerType()->GetMethod("Add"_s);
    // The boxed arguments a caller holds: an int for the int, and a float or an int widened to it.
    auto args = scriptrt::Array<Ref<System::Object>>::New(2);
    (*args)[0] = scriptrt::Box(int32_t(1));
    (*args)[1] = widen ? scriptrt::Box(int32_t(2)) : scriptrt::Box(2.0f);
    for (auto _ : state)
        benchmark::DoNotOptimize(method->Invoke(target, args));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK_CAPTURE(BM_MethodInfoInvoke, exact, false);
BENCHMARK_CAPTURE(BM_MethodInfoInvoke, widened, true);

void BM_BoundDelegate(benchmark::State& state)
{
    if (!EnsureRuntime())
        return state.SkipWithError("runtime failed to start");
    Ref<Listener> target = Listener::New();
    Ref<IntAction> d = scriptrt::Bind<&Listener::Fire>(target);
    for (auto _ : state)
    {
        d->Invoke(3);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BoundDelegate);

void BM_DelegateFromMethodInfo(benchmark::State& state)
{
    if (!EnsureRuntime())
        return state.SkipWithError("runtime failed to start");
    Ref<Listener> target = Listener::New();
    auto method = ListenerType()->GetMethod("Fire"_s);
    auto d = scriptrt::Cast<IntAction>(System::Delegate::CreateDelegate(
        Ref<System::Type>(scriptrt::ClassGetTypeObject(IntAction::Class())), target, method));
    for (auto _ : state)
    {
        d->Invoke(3);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DelegateFromMethodInfo);

// The baseline an event with one persistent and one runtime listener is to be measured against.
void BM_CombinedDelegateOfTwo(benchmark::State& state)
{
    if (!EnsureRuntime())
        return state.SkipWithError("runtime failed to start");
    Ref<Listener> target = Listener::New();
    Ref<IntAction> first = scriptrt::Bind<&Listener::Fire>(target);
    Ref<IntAction> second = scriptrt::Bind<&Listener::Count>(target);
    Ref<IntAction> both = System::Delegate::Combine(first, second);
    for (auto _ : state)
    {
        both->Invoke(3);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CombinedDelegateOfTwo);

// The event's persistent listener as its rebuild makes it (an event-defined call on Fire), and a
// runtime listener on Count.
void BM_IntEventPersistentAndRuntime(benchmark::State& state)
{
    using namespace QuellinEngine::Events;
    if (!EnsureRuntime())
        return state.SkipWithError("runtime failed to start");
    Ref<Listener> target = Listener::New();
    auto event = PersistentEvent1<int32_t>::New();
    event->get_calls()->AddPersistentListenerCall(event->GetDelegate(target, ListenerType()->GetMethod("Fire"_s)));
    event->AddListener(scriptrt::Bind<&Listener::Count>(target));
    event->Invoke(3);
    const size_t before = GC_get_total_bytes();
    for (auto _ : state)
    {
        event->Invoke(3);
        benchmark::ClobberMemory();
    }
    state.counters["bytes"] =
        benchmark::Counter(double(GC_get_total_bytes() - before), benchmark::Counter::kAvgIterations);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_IntEventPersistentAndRuntime);

void BM_ParameterlessEvent(benchmark::State& state)
{
    using namespace QuellinEngine::Events;
    if (!EnsureRuntime())
        return state.SkipWithError("runtime failed to start");
    Ref<Listener> target = Listener::New();
    auto event = PersistentEvent::New();
    event->get_calls()->AddPersistentListenerCall(event->GetDelegate(target, ListenerType()->GetMethod("Tick"_s)));
    event->AddListener(scriptrt::Bind<&Listener::Tock>(target));
    event->Invoke();
    const size_t before = GC_get_total_bytes();
    for (auto _ : state)
    {
        event->Invoke();
        benchmark::ClobberMemory();
    }
    state.counters["bytes"] =
        benchmark::Counter(double(GC_get_total_bytes() - before), benchmark::Counter::kAvgIterations);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ParameterlessEvent);

} // namespace

BENCHMARK_MAIN();
