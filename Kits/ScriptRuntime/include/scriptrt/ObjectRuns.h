#pragma once
// The calling thread's runs of fresh collected objects, one per size and kind, which the
// allocation paths of GC.cpp fill and take from (the reasoning that makes a take safe is there).
// Declared here so that the box of an invoker's result is taken inline, with no call between the
// method's return and the box.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "scriptrt/Box.h"
#include "scriptrt/Class.h"
#include "scriptrt/Object.h"

// The collector's collection count (declared again by <gc/gc.h>, which only GC.h includes).
extern "C" unsigned long GC_gc_no;

namespace scriptrt::detail
{

constexpr size_t kRunGranule = 16;    // the collector's granule
constexpr size_t kRunMaxGranules = 6; // objects of up to 96 bytes come from runs
constexpr size_t kBoxRunGranules = 2; // a primitive's box: a header, 8 bytes of value (and the
                                      // collector's byte past the end, when it keeps one)

// Scanned objects go out as a run of neighbours, cleared as it was cut; pointer-free ones straight
// off the collector's free list, each object's first word linking to the next.
struct ObjectRun
{
    uintptr_t next; // the next object to hand out; a run's go out downwards; 0: none
    uintptr_t end;  // a run: one object below its lowest; a list: 0
    void* rest;     // a run: the list it was cut from, beyond the run; a list: null
};
struct ObjectRuns
{
    ObjectRun runs[2][kRunMaxGranules + 1]; // [pointer-free][granules]
    unsigned long collection;               // the collection count the runs were filled under
};
// Local-exec, as the script stack is (Exception.h).
extern constinit thread_local ObjectRuns t_objectRuns __attribute__((tls_model("local-exec")));
// Non-zero while the stress mode collects every so many allocations.
extern std::atomic<uint32_t> g_gcStressInterval;

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
// The collector raises its count with every thread stopped, so a plain load sees a count no older
// than the last collection that stopped this thread.
[[gnu::always_inline]] inline unsigned long CollectorCount()
{
    return __atomic_load_n(&GC_gc_no, __ATOMIC_RELAXED);
}
#pragma GCC diagnostic pop

// ClassOf<V>() once it is built (null before; a class is built once and stays so), kept by
// CachedBuiltClassOf.
template<class V>
constinit inline const ClassInfo* g_builtClassOf = nullptr;

// ClassOf<V>() once it is built, looked up once per type; null before, so that a take with the
// class from here needs no test of its own.
template<class V>
[[gnu::always_inline]] inline const ClassInfo* CachedBuiltClassOf()
{
    const ClassInfo* k = __atomic_load_n(&g_builtClassOf<V>, __ATOMIC_RELAXED);
    if (__builtin_expect(!k, 0))
    {
        k = ClassOf<V>();
        if (!k || !k->built)
            return nullptr;
        __atomic_store_n(&g_builtClassOf<V>, k, __ATOMIC_RELAXED);
    }
    return k;
}

// The next object of the thread's run of `granules`-granule objects (pointer-free or not), or 0
// when the run is empty or was filled under an older collection count; nothing is taken then.
[[gnu::always_inline]] inline uintptr_t TakeFromRun(size_t granules, bool pointerFree)
{
    ObjectRuns& c = t_objectRuns;
    ObjectRun& run = c.runs[pointerFree][granules];
    const uintptr_t p = run.next;
    // The count is read after the object is held, never hoisted before it.
    std::atomic_signal_fence(std::memory_order_seq_cst);
    if ((pointerFree ? p == 0 : p == run.end) || c.collection != CollectorCount()) [[unlikely]]
        return 0;
    // A run with objects in it holds addresses: the callers' own test for 0 folds away.
    if (p == 0)
        __builtin_unreachable();
    // The link of a list's object is read only once the object is held under the current count,
    // so the object is whole (a collection that came since found it held and left it be).
    run.next = pointerFree ? *reinterpret_cast<const uintptr_t*>(p) : p - granules * kRunGranule;
    return p;
}

// A box of `valueClass` holding `bits`, made in the fresh memory of a box.
[[gnu::always_inline]] inline System::Object* FillBox(void* memory, const ClassInfo* valueClass, uint64_t bits)
{
    BoxObject* box = Access::Construct<BoxObject>(memory);
    Access::SetClass(box, valueClass);
    std::memcpy(box->value(), &bits, sizeof bits);
    return box;
}

// The box of a primitive or enum value (`bits` zero-extended) of the built `valueClass` out of
// the thread's run, or null when anything else the general path tests is not so: a run with
// objects in it (so an attached thread) filled under the current collection count, no stress
// mode. Nothing is taken then.
[[gnu::always_inline]] inline System::Object* TakeBoxFromRun(const ClassInfo* valueClass, uint64_t bits)
{
    if (g_gcStressInterval.load(std::memory_order_relaxed)) [[unlikely]]
        return nullptr;
    const uintptr_t p = TakeFromRun(kBoxRunGranules, true);
    if (p == 0) [[unlikely]]
        return nullptr;
    return FillBox(reinterpret_cast<void*>(p), valueClass, bits);
}

// The box of a result of primitive or enum type V whose value is `bits`, when the inline take
// below had none to give; the class is kept here once it is built.
template<class V>
[[gnu::noinline]] System::Object* BoxResultSlow(uint64_t bits)
{
    (void)CachedBuiltClassOf<V>();
    return BoxPrimitiveBits(CachedClassOf<V>(), bits);
}

// BoxSmall for an invoker's result: the usual box is an inline take from the thread's run, and
// everything else one call in tail position, so nothing of the invoker's need outlive the box.
template<class V>
[[gnu::always_inline]] inline System::Object* BoxResult(uint64_t bits)
{
    if (const ClassInfo* k = __atomic_load_n(&g_builtClassOf<V>, __ATOMIC_RELAXED)) [[likely]]
    {
        if (System::Object* box = TakeBoxFromRun(k, bits)) [[likely]]
            return box;
    }
    return BoxResultSlow<V>(bits);
}

} // namespace scriptrt::detail
