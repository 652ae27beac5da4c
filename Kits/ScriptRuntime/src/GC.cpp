// Collector set-up, allocation kinds, the stress mode and the finaliser pump.
#include "scriptrt/GC.h"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>

#include <gc/gc_inline.h>
#include <gc/gc_mark.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#define SCRIPTRT_LEAK_CHECKED 1
#endif

#include "Internal.h"
#include "scriptrt/AppDomain.h"
#include "scriptrt/Box.h"
#include "scriptrt/Exception.h"
#include "scriptrt/Log.h"
#include "scriptrt/ObjectRuns.h"
#include "scriptrt/String.h"
#include "scriptrt/SystemBasics.h"
#include "scriptrt/Object.h"
#include "scriptrt/Threads.h"

namespace scriptrt
{

constinit thread_local detail::ObjectRuns detail::t_objectRuns __attribute__((tls_model("local-exec"))) = {};
std::atomic<uint32_t> detail::g_gcStressInterval{0};
using detail::g_gcStressInterval;

namespace
{

// Large blocks are only recognised from pointers near their start (we always hold the start),
// which keeps stray words from retaining them.
constexpr size_t kLargeObject = 64 * 1024;
thread_local uint32_t t_allocationsSinceStress = 0;
std::atomic<bool> g_stopped{false};
std::atomic<int64_t> g_finalizersRun{0};

void FinalizerProc(void* object, void*)
{
    if (g_stopped.load(std::memory_order_relaxed))
        return; // native targets are gone at shut-down
    auto* o = static_cast<System::Object*>(object);
    try
    {
        o->Finalize();
    }
    catch (const ThrownBase& t)
    {
        System::Exception* e = t.exception();
        if (RaiseUnhandledException(e, false))
        {
            g_finalizersRun.fetch_add(1, std::memory_order_relaxed);
            return;
        }
        std::string message = e && e->_message.object() ? e->_message->ToUTF8() : std::string();
        Log(LogLevel::Error, "%s escaped the finaliser of %s: %s",
            e ? ClassGetFullName(e->GetClassInfo()) : "An exception",
            o->GetClassInfo() ? ClassGetFullName(o->GetClassInfo()) : "?", message.c_str());
    }
    catch (...)
    {
        Log(LogLevel::Error, "An exception escaped the finaliser of %s",
            o->GetClassInfo() ? ClassGetFullName(o->GetClassInfo()) : "?");
    }
    g_finalizersRun.fetch_add(1, std::memory_order_relaxed);
}

inline void StressTick()
{
    const uint32_t every = g_gcStressInterval.load(std::memory_order_relaxed);
    if (every) [[unlikely]]
    {
        if (++t_allocationsSinceStress >= every)
        {
            t_allocationsSinceStress = 0;
            GC_gcollect();
        }
    }
}

// The collector's kind entry (its per-thread free lists), skipping the wrapper per kind.
inline void* CollectorAlloc(size_t size, bool atomic)
{
    if (size >= kLargeObject) [[unlikely]]
        return atomic ? GC_MALLOC_ATOMIC_IGNORE_OFF_PAGE(size) : GC_MALLOC_IGNORE_OFF_PAGE(size);
    return GC_malloc_kind(size, atomic ? GC_I_PTRFREE : GC_I_NORMAL);
}

// ---- Small-object cache ----
// The collector's own per-thread free lists sit behind a call into the shared library, a
// general-dynamic thread-local lookup and a load of the next link from the fresh object. Small
// instances (boxes, strings, most script objects) come instead from per-thread runs of fresh
// objects, one per size and kind, taken a block at a time from the collector.
//
// A block comes back as a list of its free objects in falling address order. For scanned objects
// the stretch of neighbours at the list's head becomes a run handed out by address arithmetic,
// each link cleared as the run is cut (a collection must not trace a handed-out object's stale
// link); the rest of the list (a block with survivors in it) waits for the next run. Pointer-free
// objects need no clearing, so their list is kept whole and handed out link by link: the refill
// never walks the block, and each take reads the link from the object it is about to write.
//
// The runs (declared in ObjectRuns.h, where the invokers take their results' boxes inline) live
// in thread-local storage, which the collector does not scan, and the links of
// pointer-free objects are never traced: a collection would take a cached object back as garbage.
// So the cache belongs to the collection count it was filled under. An object taken under the
// same count is safe: a collection stops this thread, and one that stopped it after the object
// was taken found the object in a register or on the stack; one that stopped it before has
// moved the count, which is read after the object is taken. A cache of an older count is dropped
// whole (its objects are garbage like any other). A thread empties its runs when it detaches:
// runs are filled only on an attached thread, so a run with objects in it proves the thread
// attached and the takes below need no attachment test of their own.
constexpr size_t kGranule = GC_GRANULE_BYTES;
size_t g_extraBytes = 1; // the collector's byte past the end (interior pointers)
static_assert(kGranule == detail::kRunGranule);
static_assert(std::is_same_v<GC_word, unsigned long>, "the runs keep the collector's count as it is");

using detail::CollectorCount;
using detail::kRunMaxGranules;
using detail::ObjectRun;
using detail::ObjectRuns;

// Cuts the run of neighbours off the head of a scanned `list`, clearing their links; returns the
// head, the rest stays in `run`. Each load's address comes from arithmetic, not from the previous
// load, so they overlap.
void* CutRun(ObjectRun& run, void* list, size_t stride)
{
    const uintptr_t head = reinterpret_cast<uintptr_t>(list);
    uintptr_t q = head;
    for (;;)
    {
        void* link = *reinterpret_cast<void**>(q);
        *reinterpret_cast<void**>(q) = nullptr; // scanned objects come cleared but for the link
        if (reinterpret_cast<uintptr_t>(link) != q - stride)
        {
            run.rest = link;
            break;
        }
        q -= stride;
    }
    run.next = head - stride;
    run.end = q - stride;
    return list;
}

// Fresh blocks come from the collector cold (it went through the whole heap since they were last
// used), and the processor's own prefetching stops at a page's edge: each refill would wait for a
// block's worth of memory. The collector cuts fresh blocks off its free space in rising order, so
// the next refill's block almost always follows this one; it is fetched now, while this block's
// objects go out. A wrong guess costs only the fetch (prefetches never fault). Kept blocks (below)
// come back from the collector's sweep lists in rising order too.
constexpr uintptr_t kBlockBytes = 4096; // the collector's block, a page
constexpr uintptr_t kCacheLine = 64;
inline void PrefetchFollowingBlock(void* list)
{
    const uintptr_t next = (reinterpret_cast<uintptr_t>(list) & ~(kBlockBytes - 1)) + kBlockBytes;
    // Unrolled: a loop's count, add and branch would triple the instructions of a refill's fetch.
#pragma GCC unroll 64
    for (uintptr_t line = 0; line < kBlockBytes; line += kCacheLine)
        __builtin_prefetch(reinterpret_cast<const void*>(next + line), 1, 3);
}

// ---- Kept blocks of boxes ----
// Boxes mostly die at once, so every collection found their blocks wholly empty and gave them back
// to the collector's block heap, where freed neighbours merge into a few large stretches; each new
// block of boxes was then cut off a large stretch after a search through the collector's lists of
// free stretches by size, at a cost of several boxes' worth per box. A thread instead keeps one
// object of each block of its box size class, the block's last (the head of the list a fresh block
// comes back as), never handed out and held from
// a table the collector scans: the block is never wholly empty, so a collection leaves it among
// the collector's blocks to be swept as they are needed, and the next refill takes its dead
// objects back at the cost of reading its mark bits.
//
// Kept blocks are heap the other sizes cannot use, so the heap must not grow for them:
//  - all threads together keep at most half of what a collection leaves free (the free blocks
//    plus the kept ones), so after a collection the other sizes always find as many free blocks
//    as the kept ones;
//  - a kept block that served no refill of its thread between two collections is let go (its
//    keeper dropped), so the blocks kept follow the thread's use of boxes and go back to the heap
//    when it falls; a thread lets all of its blocks go when it detaches.
struct BlockKeepers
{
    // Scanned (uncollectable) memory: each slot a kept block's last object, or kEmpty/kRemoved.
    uintptr_t* slots = nullptr;
    GC_word* used = nullptr; // not scanned: the collection count of each slot's last refill
    size_t capacity = 0;     // a power of two, or 0 before the first keeper
    size_t filled = 0;       // slots kept or removed
    size_t kept = 0;
};
constexpr uintptr_t kEmptySlot = 0;
constexpr uintptr_t kRemovedSlot = 1; // never an object's address (objects are granule-aligned)
thread_local BlockKeepers t_keepers;
std::atomic<size_t> g_keptBlocks{0};
std::atomic<size_t> g_keptBlockBudget{0};
std::atomic<GC_word> g_keptBudgetCollection{~GC_word(0)};

inline size_t KeeperHome(uintptr_t block, size_t capacity)
{
    return size_t(((block / kBlockBytes) * 0x9E3779B97F4A7C15ull) >> 20) & (capacity - 1);
}

// The slot holding `block`, or the capacity when it is not kept.
size_t FindKeeper(const BlockKeepers& k, uintptr_t block)
{
    if (!k.capacity)
        return 0;
    for (size_t i = KeeperHome(block, k.capacity);; i = (i + 1) & (k.capacity - 1))
    {
        if (k.slots[i] == block)
            return i;
        if (k.slots[i] == kEmptySlot)
            return k.capacity;
    }
}

// The table's slots are scattered by the hash, and the table (a few hundred KiB at a large heap)
// does not stay cached while a heap's worth of boxes streams through: each refill's lookup of its
// block's slot waited on a line from memory. The next refill's block is almost always the one
// following this one (see PrefetchFollowingBlock), so its home slot and count are fetched now,
// while this block's boxes go out; a probe past the home is rare at the table's load.
// Always inlined: GCC takes a function that only reads memory and prefetches for one without
// effects, and drops the call.
[[gnu::always_inline]] inline void PrefetchKeeperOfFollowingBlock(const BlockKeepers& k, void* list)
{
    if (!k.capacity)
        return;
    const uintptr_t next = (reinterpret_cast<uintptr_t>(list) & ~(kBlockBytes - 1)) + kBlockBytes;
    const size_t i = KeeperHome(next, k.capacity);
    __builtin_prefetch(&k.slots[i], 0, 3);
    __builtin_prefetch(&k.used[i], 1, 3);
}

void PlaceKeeper(BlockKeepers& k, uintptr_t block, GC_word collection)
{
    size_t i = KeeperHome(block, k.capacity);
    while (k.slots[i] != kEmptySlot)
        i = (i + 1) & (k.capacity - 1);
    k.slots[i] = block;
    k.used[i] = collection;
    ++k.filled;
    ++k.kept;
}

// A new table with room for four times the kept blocks, their slots moved over; the old slots
// stay scanned until the new ones hold every keeper.
bool RehashKeepers(BlockKeepers& k)
{
    size_t capacity = 256;
    while (capacity < 4 * (k.kept + 1))
        capacity *= 2;
    auto* slots = static_cast<uintptr_t*>(GC_MALLOC_UNCOLLECTABLE(capacity * sizeof(uintptr_t)));
    auto* used = static_cast<GC_word*>(std::malloc(capacity * sizeof(GC_word)));
    if (!slots || !used)
    {
        GC_FREE(slots);
        std::free(used);
        return false;
    }
    std::memset(slots, 0, capacity * sizeof(uintptr_t));
    BlockKeepers fresh{slots, used, capacity, 0, 0};
    for (size_t i = 0; i < k.capacity; ++i)
    {
        if (k.slots[i] > kRemovedSlot)
            PlaceKeeper(fresh, k.slots[i], k.used[i]);
    }
    GC_FREE(k.slots);
    std::free(k.used);
    k = fresh;
    return true;
}

// The budget of kept blocks, set again once after each collection by the first thread to refill.
void UpdateKeptBudget(GC_word collection)
{
    GC_word seen = g_keptBudgetCollection.load(std::memory_order_relaxed);
    if (seen == collection || !g_keptBudgetCollection.compare_exchange_strong(seen, collection))
        return;
    const size_t freeBlocks = GC_get_free_bytes() / kBlockBytes;
    g_keptBlockBudget.store((freeBlocks + g_keptBlocks.load(std::memory_order_relaxed)) / 2, std::memory_order_relaxed);
}

// Keeps `block` by its first object (fresh memory the caller holds, taken under `collection`).
// False when the budget or the table has no room: the caller hands the object out as usual.
bool KeepBlock(BlockKeepers& k, uintptr_t block, GC_word collection)
{
    if (g_keptBlocks.load(std::memory_order_relaxed) >= g_keptBlockBudget.load(std::memory_order_relaxed))
        return false;
    if (4 * (k.filled + 1) > 3 * k.capacity && !RehashKeepers(k))
        return false;
    PlaceKeeper(k, block, collection);
    g_keptBlocks.fetch_add(1, std::memory_order_relaxed);
    return true;
}

// Lets go of the blocks that served no refill of this thread since the collection before last.
void PruneKeepers(BlockKeepers& k, GC_word collection)
{
    size_t dropped = 0;
    for (size_t i = 0; i < k.capacity; ++i)
    {
        if (k.slots[i] > kRemovedSlot && k.used[i] + 1 < collection)
        {
            k.slots[i] = kRemovedSlot;
            ++dropped;
        }
    }
    k.kept -= dropped;
    g_keptBlocks.fetch_sub(dropped, std::memory_order_relaxed);
}

void DropKeepers(BlockKeepers& k)
{
    g_keptBlocks.fetch_sub(k.kept, std::memory_order_relaxed);
    GC_FREE(k.slots);
    std::free(k.used);
    k = {};
}

[[gnu::noinline]] void* CacheRefill(size_t granules, bool atomic, size_t size)
{
    ObjectRuns& c = detail::t_objectRuns;
    const int kind = atomic ? GC_I_PTRFREE : GC_I_NORMAL;
    const size_t stride = granules * kGranule;
    ObjectRun& run = c.runs[atomic][granules];
    const bool keepBlocks = atomic && granules == detail::kBoxRunGranules;
    static_assert(kBlockBytes % (detail::kBoxRunGranules * kGranule) == 0, "a block's last box ends the block");
    for (int attempt = 0; attempt < 4; ++attempt)
    {
        const GC_word collection = CollectorCount();
        if (c.collection != collection)
        {
            std::memset(c.runs, 0, sizeof c.runs);
            c.collection = collection;
            if (t_keepers.kept)
                PruneKeepers(t_keepers, collection);
            if (keepBlocks)
                UpdateKeptBudget(collection);
        }
        void* list = run.rest;
        run.rest = nullptr;
        if (!list)
        {
            GC_generic_malloc_many(stride, kind, &list);
            if (!list)
                break;
            PrefetchFollowingBlock(list);
            if (keepBlocks)
                PrefetchKeeperOfFollowingBlock(t_keepers, list);
        }
        if (!atomic)
        {
            void* p = CutRun(run, list, stride);
            // A collection since the list was taken may have swept it: use it only when none came.
            std::atomic_signal_fence(std::memory_order_seq_cst);
            if (CollectorCount() != collection)
                continue;
            return p;
        }
        // A pointer-free list is held by its head alone (its links are never traced): a collection
        // since it was taken may have swept the rest, so it is used only when none came.
        std::atomic_signal_fence(std::memory_order_seq_cst);
        if (CollectorCount() != collection)
            continue;
        uintptr_t head = reinterpret_cast<uintptr_t>(list);
        if (keepBlocks)
        {
            // The list's head ends its block when the block came fresh or wholly free (then it may
            // become the block's keeper); it ends one box short when the keeper is held (by this
            // thread's table, or by anyone).
            if (((head + stride) & (kBlockBytes - 1)) == 0)
            {
                if (KeepBlock(t_keepers, head, collection))
                    head = *reinterpret_cast<const uintptr_t*>(head); // the keeper leaves the list
            }
            else if (((head + 2 * stride) & (kBlockBytes - 1)) == 0)
            {
                const size_t i = FindKeeper(t_keepers, head + stride);
                if (i != t_keepers.capacity)
                    t_keepers.used[i] = collection;
            }
        }
        run.next = head;
        run.end = 0;
        // Taken as every other object is: the count is tested again once the first is held.
        if (const uintptr_t p = detail::TakeFromRun(granules, true))
            return reinterpret_cast<void*>(p);
    }
    return CollectorAlloc(size, atomic);
}

using detail::TakeFromRun;

[[gnu::always_inline]] inline void* CachedAlloc(size_t size, bool atomic)
{
    const size_t granules = (size + g_extraBytes + kGranule - 1) / kGranule;
    if (granules > kRunMaxGranules) [[unlikely]]
        return CollectorAlloc(size, atomic);
    const uintptr_t p = TakeFromRun(granules, atomic);
    if (p == 0) [[unlikely]]
        return CacheRefill(granules, atomic, size);
    return reinterpret_cast<void*>(p);
}

[[gnu::cold, gnu::noinline]] void* RefuseAllocation(const ClassInfo* klass, size_t size)
{
    if (!internal::CurrentThreadAttached())
    {
        Log(LogLevel::Error, "Cannot allocate %s: the calling thread is not attached to the script runtime",
            klass && klass->name ? klass->name : "an object");
    }
    else if (!klass->built)
    {
        Log(LogLevel::Error, "Cannot allocate an object of an unregistered class (SCRIPT_REFLECT missing, or before "
                             "scriptrt::Initialize)");
    }
    else
    {
        Log(LogLevel::Error, "Out of memory allocating %zu bytes for %s", size, klass->name);
    }
    return nullptr;
}

// What every collected instance passes: the attachment and class checks, the stress tick, the
// take from the cache and the finaliser's registration.
[[gnu::noinline]] void* AllocGeneral(const ClassInfo* klass, size_t size, bool atomic)
{
    if (!internal::CurrentThreadAttached() || !klass->built) [[unlikely]]
        return RefuseAllocation(klass, size);
    StressTick();
    void* memory = CachedAlloc(size, atomic);
    if (!memory) [[unlikely]]
        return RefuseAllocation(klass, size);
    if (klass->hasFinalizer) [[unlikely]]
        GC_register_finalizer_no_order(memory, &FinalizerProc, nullptr, nullptr, nullptr);
    return memory;
}

// The usual instance, a built class without a finaliser of a cached size outside the stress
// mode, is one take from a run with objects in it (so an attached thread) filled under the
// current collection count; anything else goes the general way, which refuses and logs as before.
[[gnu::always_inline]] inline void* AllocInline(const ClassInfo* klass, size_t size, bool atomic)
{
    const size_t granules = (size + g_extraBytes + kGranule - 1) / kGranule;
    if (granules <= kRunMaxGranules && klass->built && !klass->hasFinalizer &&
        !g_gcStressInterval.load(std::memory_order_relaxed)) [[likely]]
    {
        if (const uintptr_t p = TakeFromRun(granules, atomic)) [[likely]]
            return reinterpret_cast<void*>(p);
    }
    return AllocGeneral(klass, size, atomic);
}

// Boxes of the primitives and enums: a header and 8 bytes of value, two granules whether or not
// the collector keeps a byte past the end. Their classes are pointer-free and have no finaliser.
constexpr size_t kBoxBytes = 16 + 8;
static_assert(detail::kBoxRunGranules == (kBoxBytes + 1 + kGranule - 1) / kGranule &&
              detail::kBoxRunGranules == (kBoxBytes + kGranule - 1) / kGranule &&
              detail::kBoxRunGranules <= kRunMaxGranules);

using detail::FillBox;

[[gnu::noinline]] System::Object* BoxPrimitiveSlow(const ClassInfo* valueClass, uint64_t bits)
{
    if (!valueClass) [[unlikely]]
        return nullptr;
    void* memory = AllocInline(valueClass, kBoxBytes, true);
    return memory ? FillBox(memory, valueClass, bits) : nullptr;
}

#if defined(SCRIPTRT_LEAK_CHECKED)
// The leak checker scans stacks, static data and the native heap, never the collector's heap, and
// finalisers do not run at exit: a native record held by a managed object (freed by that object's
// finaliser) would read as leaked. Before the check, every object the collector still keeps (what is
// reachable and what awaits its finaliser) is handed to the checker as a root, in runs of adjacent
// objects. A native block that only garbage pointed to still counts as leaked.
struct KeptRun
{
    char* start = nullptr;
    char* end = nullptr;
};

void GC_CALLBACK AddKeptObject(void* object, size_t bytes, void* data)
{
    KeptRun& run = *static_cast<KeptRun*>(data);
    char* start = static_cast<char*>(object);
    if (start == run.end)
    {
        run.end = start + bytes;
        return;
    }
    if (run.start)
        __lsan_register_root_region(run.start, size_t(run.end - run.start));
    run.start = start;
    run.end = start + bytes;
}

void* ShowKeptObjectsLocked(void*)
{
    KeptRun run;
    GC_enumerate_reachable_objects_inner(&AddKeptObject, &run);
    if (run.start)
        __lsan_register_root_region(run.start, size_t(run.end - run.start));
    return nullptr;
}

void ShowKeptObjectsToLeakCheck()
{
    if (GC_is_disabled())
        return; // the marks would be stale: nothing is shown rather than a wrong set
    GC_gcollect();
    GC_call_with_alloc_lock(&ShowKeptObjectsLocked, nullptr);
}
#endif

} // namespace

namespace internal
{

void InitializeCollector()
{
    if (!GC_is_init_called())
    {
        // The collector counts the machine's processors for its marker threads; a process held to
        // fewer cores (taskset, a container's CPU set) would run more markers than it has cores,
        // and they then spin against each other. GC_MARKERS in the environment still decides.
        // A stress run (SCRIPTRT_GC_STRESS) collects every few allocations, each time a heap of a
        // few objects: waking a marker per core for each costs far more than the marking, so it
        // marks on one thread.
        cpu_set_t cpus;
        if (ReadGCEnvironmentSettings().stressInterval != 0)
            GC_set_markers_count(1);
        else if (sched_getaffinity(0, sizeof cpus, &cpus) == 0 && CPU_COUNT(&cpus) > 0)
            GC_set_markers_count(static_cast<unsigned>(std::min(CPU_COUNT(&cpus), 16))); // the collector's most
        GC_INIT();
    }
    GC_allow_register_threads();
    // The collector sweeps a partly used block again only from a kind's lists of blocks to sweep,
    // which it makes on a thread's first allocation of the kind through its kind entry, never
    // through the block-at-a-time entry the object runs use: without these, blocks with survivors
    // (and the kept blocks of boxes) would only come back once wholly empty.
    GC_malloc_kind(1, GC_I_NORMAL);
    GC_malloc_kind(1, GC_I_PTRFREE);
#if defined(SCRIPTRT_LEAK_CHECKED)
    // Registered after the sanitizer's own exit check, so it runs before it.
    static std::atomic<bool> s_leakCheckHooked{false};
    if (!s_leakCheckHooked.exchange(true))
        std::atexit(&ShowKeptObjectsToLeakCheck);
#endif
    GC_set_finalize_on_demand(1);
    GC_set_java_finalization(0);
    g_extraBytes = GC_get_all_interior_pointers() ? 1 : 0;
    const GCEnvironmentSettings settings = ReadGCEnvironmentSettings();
    const size_t initialBytes = settings.initialHeapMB << 20;
    if (initialBytes && GC_get_heap_size() < initialBytes && !GC_expand_hp(initialBytes - GC_get_heap_size()))
        Log(LogLevel::Warning,
            "scriptrt: could not reserve %zu MB for the collector at start-up; the heap grows as needed",
            settings.initialHeapMB);
    if (settings.stressInterval)
    {
        g_gcStressInterval = settings.stressInterval;
        Log(LogLevel::Info, "scriptrt: collecting every %u allocations (SCRIPTRT_GC_STRESS)",
            unsigned(settings.stressInterval));
    }
}

bool RuntimeStopped()
{
    return g_stopped.load();
}

} // namespace internal

void Shutdown()
{
    g_stopped = true;
}

void* AllocInstance(const ClassInfo* klass, size_t size)
{
    return internal::AllocChecked(klass, size, klass->pointerFree);
}

void* internal::AllocChecked(const ClassInfo* klass, size_t size, bool atomic)
{
    return AllocInline(klass, size, atomic);
}

System::Object* detail::BoxPrimitiveBits(const ClassInfo* valueClass, uint64_t bits)
{
    // No class boxes nothing and an unbuilt one goes the general way (which refuses it with a log
    // line), as before; for the rest the take tests what remains at once.
    if (!valueClass) [[unlikely]]
        return nullptr;
    if (!valueClass->built) [[unlikely]]
        return BoxPrimitiveSlow(valueClass, bits);
    if (System::Object* box = TakeBoxFromRun(valueClass, bits)) [[likely]]
        return box;
    return BoxPrimitiveSlow(valueClass, bits);
}

void internal::DropThreadObjectCache()
{
    detail::t_objectRuns = {};
    DropKeepers(t_keepers);
}

void SuppressFinalizer(System::Object* object)
{
    // A null procedure takes the object off the collector's finaliser list.
    if (object && object->GetClassInfo()->hasFinalizer)
        GC_register_finalizer_no_order(object, nullptr, nullptr, nullptr, nullptr);
}

void* AllocScanned(size_t bytes)
{
    StressTick();
    return GC_MALLOC(bytes);
}
void* AllocAtomic(size_t bytes)
{
    StressTick();
    // The collector's kind entry, which its pointer-free wrapper only calls on to.
    return GC_malloc_kind(bytes, GC_I_PTRFREE);
}
void* AllocUncollectable(size_t bytes)
{
    return GC_MALLOC_UNCOLLECTABLE(bytes);
}
void FreeUncollectable(void* memory)
{
    GC_FREE(memory);
}

void GCCollect()
{
    GC_gcollect();
}
int64_t GCCollectionCount()
{
    return int64_t(GC_get_gc_no());
}
size_t GCHeapSize()
{
    return GC_get_heap_size();
}

int RunPendingFinalizers()
{
    if (!IsMainThread())
    {
        Log(LogLevel::Error, "Finalisers run on the main thread only");
        return 0;
    }
    return GC_invoke_finalizers();
}
bool HasPendingFinalizers()
{
    return GC_should_invoke_finalizers() != 0;
}

GCEnvironmentSettings ReadGCEnvironmentSettings()
{
    // A small heap would collect every few thousand allocations, each paying a stop-the-world round
    // trip; start with room for about a million small objects. A terabyte bounds typing slips (and
    // keeps the size in bytes far from overflowing).
    GCEnvironmentSettings settings;
    settings.initialHeapMB = size_t(internal::EnvironmentNumber("SCRIPTRT_GC_INITIAL_HEAP_MB", 0, 1 << 20, 48));
    settings.stressInterval = uint32_t(internal::EnvironmentNumber("SCRIPTRT_GC_STRESS", 0, UINT32_MAX, 0));
    return settings;
}

void SetGCStressInterval(uint32_t everyAllocations)
{
    g_gcStressInterval = everyAllocations;
}
uint32_t GCStressInterval()
{
    return g_gcStressInterval;
}

} // namespace scriptrt
